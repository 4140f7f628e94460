# cmake -DCHECK=cmake/CheckLayerIncludes.cmake -DWORK=dir -P LayerIncludes_test.cmake
# The include check lets a layer include itself and the layers below it, and
# stops on an include of a layer above, naming the file and the line.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/dsp)
file(WRITE ${WORK}/dsp/Kernel.h "#pragma once\n#include \"sig/VectorOps.h\"\n#include \"dsp/Other.h\"\n#include <vector>\n")
file(WRITE ${WORK}/dsp/Kernel.cpp "#include \"dsp/Kernel.h\"\n#include \"support/Fixture.h\"\n")

function(run_check expect_failure what)
  execute_process(COMMAND ${CMAKE_COMMAND} -DLAYER=dsp "-DALLOWED=dsp;sig"
      "-DLAYERS=sig;dsp;processor" -DFOLDER=${WORK}/dsp -DSTAMP=${WORK}/dsp.checked -P ${CHECK}
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(expect_failure AND status EQUAL 0)
    message(FATAL_ERROR "${what}: the check passed")
  elseif(NOT expect_failure AND NOT status EQUAL 0)
    message(FATAL_ERROR "${what}: the check failed:\n${errors}")
  endif()
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

run_check(FALSE "own layer, a lower one, a folder that is no layer")

file(REMOVE ${WORK}/dsp.checked)
file(APPEND ${WORK}/dsp/Kernel.cpp "  #  include \"processor/Owner.h\"\n")
run_check(TRUE "an include of a higher layer")
if(NOT errors MATCHES "dsp/Kernel.cpp: #  include \"processor/Owner.h\"")
  message(FATAL_ERROR "the failure does not name the file and the include:\n${errors}")
endif()
if(EXISTS ${WORK}/dsp.checked)
  message(FATAL_ERROR "a failed check left its stamp")
endif()
file(REMOVE_RECURSE ${WORK})

# The program is built as one static library per folder of src/, each linked
# only to the layers below it:
#
#   sig         vector operations, the FFT layer, filters (FFTW, no JUCE)
#   auxkit      the curve library                  on sig
#   params      parameters and the state format    on auxkit
#   dsp         the voice engine and its kernels   on sig, auxkit, params
#   processor   the audio processor                on dsp (and what dsp uses)
#   editor      the editor and its windows         on processor
#   standalone  the stand-alone shell              on JUCE (and params, see below)
#   plugin      the plug-in's entry points         on all of them
#
# JUCE's modules are compiled once, into tessivox_juce. An include of a layer
# that a library may not use stops its build (cmake/CheckLayerIncludes.cmake).

juce_add_plugin(Tessivox
  PRODUCT_NAME "Tessivox"
  COMPANY_NAME "Tessivox"
  PLUGIN_MANUFACTURER_CODE Tsvx
  PLUGIN_CODE Tsvx
  FORMATS Standalone
  IS_SYNTH FALSE
  NEEDS_MIDI_INPUT FALSE
  NEEDS_MIDI_OUTPUT FALSE
  IS_MIDI_EFFECT FALSE
  COPY_PLUGIN_AFTER_BUILD FALSE)

set(TESSIVOX_JUCE_OPTIONS
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_ALSA=1
  JUCE_JACK=1
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
target_compile_definitions(Tessivox PUBLIC ${TESSIVOX_JUCE_OPTIONS})

# Every translation unit that sees a JUCE header must see the same macros as
# the modules were compiled with: the plug-in's own (names, codes, formats),
# copied from the plug-in target, and the options above.
get_target_property(TESSIVOX_PLUGIN_DEFINITIONS Tessivox COMPILE_DEFINITIONS)

add_library(tessivox_juce STATIC)
target_compile_definitions(tessivox_juce PUBLIC ${TESSIVOX_PLUGIN_DEFINITIONS} ${TESSIVOX_JUCE_OPTIONS})
target_link_libraries(tessivox_juce
  PRIVATE
    juce::juce_audio_utils
    juce::juce_audio_formats
    juce::juce_dsp
  PUBLIC
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags
    Threads::Threads
    PkgConfig::CODECS)
# What juce_add_plugin links to the targets that compile JUCE's modules.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
  target_link_libraries(tessivox_juce PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
# The plug-in's own targets hide their symbols; so do the libraries that make it.
set(TESSIVOX_LIBRARY_PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
set_target_properties(tessivox_juce PROPERTIES ${TESSIVOX_LIBRARY_PROPERTIES})

# The modules' headers and the macros that say which modules exist, without
# compiling the modules' sources a second time.
add_library(tessivox_juce_headers INTERFACE)
target_link_libraries(tessivox_juce_headers INTERFACE tessivox_juce)
target_include_directories(tessivox_juce_headers INTERFACE
  $<TARGET_PROPERTY:tessivox_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(tessivox_juce_headers INTERFACE
  $<TARGET_PROPERTY:tessivox_juce,COMPILE_DEFINITIONS>)

# Every layer, for the include check: a folder of src/ not named here is no layer.
set(TESSIVOX_LAYERS sig auxkit params dsp processor editor standalone plugin)

# tessivox_add_layer(NAME [JUCE] [OBJECT] [USES layer...] [LINKS target...])
# A static (or object) library of src/NAME; it may include its own headers and those of
# the layers it uses and of theirs.
function(tessivox_add_layer name)
  cmake_parse_arguments(LAYER "JUCE;OBJECT" "" "USES;LINKS" ${ARGN})
  set(folder ${PROJECT_SOURCE_DIR}/src/${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)

  set(allowed ${name})
  foreach(lower ${LAYER_USES})
    list(APPEND allowed ${TESSIVOX_LAYER_ALLOWS_${lower}})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set(TESSIVOX_LAYER_ALLOWS_${name} ${allowed} PARENT_SCOPE)

  set(target tessivox_${name})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layer-includes/${name}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLAYER=${name} "-DALLOWED=${allowed}"
      "-DLAYERS=${TESSIVOX_LAYERS}"
      -DFOLDER=${folder} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
    COMMENT "Checking the includes of layer ${name}"
    VERBATIM)

  if(LAYER_OBJECT)
    add_library(${target} OBJECT ${sources} ${stamp})
  else()
    add_library(${target} STATIC ${sources} ${stamp})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(${target} PROPERTIES ${TESSIVOX_LIBRARY_PROPERTIES})
  foreach(lower ${LAYER_USES})
    target_link_libraries(${target} PUBLIC tessivox_${lower})
  endforeach()
  if(LAYER_JUCE)
    target_link_libraries(${target} PUBLIC tessivox_juce_headers)
  else()
    target_link_libraries(${target} PUBLIC juce::juce_recommended_config_flags juce::juce_recommended_warning_flags)
  endif()
  if(LAYER_LINKS)
    target_link_libraries(${target} PUBLIC ${LAYER_LINKS})
  endif()
endfunction()

file(GLOB TESSIVOX_RESOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*.otf)
juce_add_binary_data(TessivoxResources NAMESPACE TessivoxBinary SOURCES ${TESSIVOX_RESOURCES})
set_target_properties(TessivoxResources PROPERTIES POSITION_INDEPENDENT_CODE ON)

tessivox_add_layer(sig LINKS PkgConfig::FFTW3F)
tessivox_add_layer(auxkit JUCE USES sig LINKS Boost::system Threads::Threads)
tessivox_add_layer(params JUCE USES auxkit)
tessivox_add_layer(dsp JUCE USES sig auxkit params)
tessivox_add_layer(processor JUCE USES dsp)
tessivox_add_layer(editor JUCE USES processor)
# The spectrum's spans are found on many verticals at once: a square root
# that may set errno, or a comparison that may trap, keeps the compiler from
# vectorising them (neither changes a result).
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set_source_files_properties(${PROJECT_SOURCE_DIR}/src/editor/AnalyzerDrawer.cpp
    TARGET_DIRECTORY tessivox_editor PROPERTIES COMPILE_OPTIONS "-fno-math-errno;-fno-trapping-math")
endif()
# The shell knows the processor only as a juce::AudioProcessor; it uses the
# state format's result kinds and its XML screen for the files it reads.
tessivox_add_layer(standalone JUCE USES params LINKS TessivoxResources)
# The entry points (the processor's and the application's factories) join the
# layers. An object library, so that they are linked whether or not something
# before them on the link line asks for them; the plug-in target carries them,
# and a test or tool of the whole program links tessivox_plugin directly.
tessivox_add_layer(plugin JUCE OBJECT USES editor standalone)
target_link_libraries(Tessivox PRIVATE tessivox_plugin)

if(TESSIVOX_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()

if(TESSIVOX_BENCH)
  add_subdirectory(bench)
endif()

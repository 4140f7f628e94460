# The plug-in's shared-code target doubles as the core library: JUCE's modules
# and all of our sources are compiled into it once, and the stand-alone program,
# the tests and the tools link it.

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

file(GLOB_RECURSE TESSIVOX_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
file(GLOB TESSIVOX_RESOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*.otf)

target_sources(Tessivox PRIVATE ${TESSIVOX_SOURCES})

if(TESSIVOX_RESOURCES)
  juce_add_binary_data(TessivoxResources NAMESPACE TessivoxBinary SOURCES ${TESSIVOX_RESOURCES})
  set_target_properties(TessivoxResources PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(Tessivox PRIVATE TessivoxResources)
endif()

target_compile_definitions(Tessivox PUBLIC
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_ALSA=1
  JUCE_JACK=1
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)

target_link_libraries(Tessivox
  PRIVATE
    juce::juce_audio_utils
    juce::juce_audio_formats
    juce::juce_dsp
  PUBLIC
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags
    Boost::system
    Threads::Threads
    PkgConfig::FFTW3F
    PkgConfig::CODECS)

target_include_directories(Tessivox PUBLIC ${PROJECT_SOURCE_DIR}/src)

# What a consumer of the core needs to include JUCE's headers as the core saw them.
add_library(tessivox_core INTERFACE)
target_link_libraries(tessivox_core INTERFACE Tessivox)
target_include_directories(tessivox_core INTERFACE
  $<TARGET_PROPERTY:Tessivox,INCLUDE_DIRECTORIES>)
target_compile_definitions(tessivox_core INTERFACE
  $<TARGET_PROPERTY:Tessivox,COMPILE_DEFINITIONS>)

if(TESSIVOX_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()

if(TESSIVOX_BENCH)
  add_subdirectory(bench)
endif()

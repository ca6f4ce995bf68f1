# The framework's modules with plug-in hosting switched on (VST3 and LV2),
# compiled once per build tree and linked by every executable that loads
# plug-ins: the host tests and the peer comparison. The plug-in targets never
# link it: hosting stays out of the bundles being loaded.
#
# Whatever links zeri_hosting_modules compiles its own code with the very
# settings the modules were compiled with (they are passed on below), so both
# sides see the same classes.
include_guard(GLOBAL)

add_library(zeri_hosting_modules STATIC)

target_compile_definitions(zeri_hosting_modules PRIVATE
  JUCE_STANDALONE_APPLICATION=1
  JUCE_PLUGINHOST_VST3=1
  JUCE_PLUGINHOST_LV2=1
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0)

# The modules' sources are compiled here only; their headers, settings and
# system libraries pass on to the executables.
target_link_libraries(zeri_hosting_modules
  PRIVATE
    juce::juce_audio_utils
    juce::juce_dsp
  PUBLIC
    zeri_strict_float
    PkgConfig::ZERI_CODECS
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)
# The image libraries the framework's applications link on Linux.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
  target_link_libraries(zeri_hosting_modules PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
target_compile_definitions(zeri_hosting_modules INTERFACE
  $<TARGET_PROPERTY:zeri_hosting_modules,COMPILE_DEFINITIONS>)
target_include_directories(zeri_hosting_modules INTERFACE
  $<TARGET_PROPERTY:zeri_hosting_modules,INCLUDE_DIRECTORIES>)

# The hosting code and the LV2 libraries it bundles (serd, sord, lilv) call C
# entry points and callbacks through pointers of a slightly different function
# type, as C code commonly does; clang's check for that is left out of them
# (the host tests leave it out of their own code too). The plug-ins they load
# keep every check.
if(ZERI_SANITIZE MATCHES "undefined" AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(zeri_hosting_modules PRIVATE -fno-sanitize=function)
endif()

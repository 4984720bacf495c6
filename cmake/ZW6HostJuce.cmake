# A second configuration of the JUCE modules, with plug-in hosting switched on, for
# the programs that load the built plug-in (the host test, the benchmark). It is a
# static library compiled once; those programs link it.

add_library(zw6_host_juce STATIC)
target_link_libraries(zw6_host_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_gui_extra
    PUBLIC
        zw6_system_libraries
        juce::juce_recommended_config_flags)
set(ZW6_HOST_DEFINITIONS
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_STANDALONE_APPLICATION=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
target_compile_definitions(zw6_host_juce PUBLIC ${ZW6_HOST_DEFINITIONS})
target_compile_definitions(zw6_host_juce INTERFACE $<TARGET_PROPERTY:zw6_host_juce,COMPILE_DEFINITIONS>)
target_include_directories(zw6_host_juce PUBLIC ${JUCE_MODULES_DIR})

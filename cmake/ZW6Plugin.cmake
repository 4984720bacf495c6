# The plug-in's shared code: one static library (target ZW6II) holding the JUCE
# modules and every subsystem's sources. The VST3, the standalone program and the
# tests all link it, so the JUCE modules compile once per configuration.

# The LV2 bundle's description is written after the build by a program that loads the
# plug-in; ours does it in an empty temporary home (tools/lv2-turtle). The framework
# builds its own such program unless a target of this name is there already.
add_executable(juce_lv2_helper "${CMAKE_SOURCE_DIR}/tools/lv2-turtle/TurtleWriter.cpp")
set_target_properties(juce_lv2_helper PROPERTIES OUTPUT_NAME zw6_lv2_turtle_writer)
target_link_libraries(juce_lv2_helper PRIVATE ${CMAKE_DL_LIBS})

juce_add_plugin(ZW6II
    PRODUCT_NAME "ZW6-II"
    PLUGIN_NAME "ZW6-II"
    COMPANY_NAME "Velstrand"
    DESCRIPTION "Tonewheel organ"
    VERSION 2.3.0
    PLUGIN_MANUFACTURER_CODE Qvo0
    PLUGIN_CODE ZW62
    FORMATS VST3 LV2 Standalone
    LV2URI "https://zw6.invalid/plugins/zw6-ii"
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Instrument Synth
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# Debian's copy of the framework names the LV2 plug-in by its product name before the
# generated header can give the URI above; the LV2 wrapper is told the URI itself.
get_target_property(zw6_lv2_uri ZW6II JUCE_LV2URI)
target_compile_definitions(ZW6II_LV2 PRIVATE "JucePlugin_LV2URI=\"${zw6_lv2_uri}\"")

set(ZW6_JUCE_DEFINITIONS
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_CURL=1
    JUCE_WEB_BROWSER=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    # The standalone program is our own shell (standalone/), not the framework's stock one.
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)

target_compile_definitions(ZW6II PUBLIC ${ZW6_JUCE_DEFINITIONS})

target_link_libraries(ZW6II
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_core
        juce::juce_cryptography
        juce::juce_data_structures
        juce::juce_events
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
    PUBLIC
        zw6_system_libraries
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Whatever links the shared code (the tests, the benchmark) compiles against the
# same headers and definitions without compiling the modules a second time.
target_include_directories(ZW6II PUBLIC ${JUCE_MODULES_DIR} ${CMAKE_SOURCE_DIR})
# (The module-availability flags and the plug-in's identity are exported by JUCE itself.)
target_compile_definitions(ZW6II INTERFACE JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
# GCC 12 reports a false dangling-pointer warning inside JUCE's ListenerList.
target_compile_options(ZW6II PUBLIC -Wno-dangling-pointer)

include(${CMAKE_CURRENT_LIST_DIR}/ZW6LazyLibraries.cmake)

# Subsystem folders add their sources with this helper.
function(zw6_add_sources folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_SOURCE_DIR}/${folder}/*.cpp"
        "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    target_sources(ZW6II PRIVATE ${sources})
endfunction()

# The libraries a host that only renders never needs (the network, the audio codecs, the
# image formats, the font renderer, the sound devices) are bound when something first
# calls them, not when the plug-in is loaded: the plug-in and the programs that host it
# link zw6_lazy_libraries (cmake/lazy-libraries) in their place, and only the headers
# come from the packages. Before, every host that loaded the organ mapped some forty
# libraries it never called, the network's dependencies among them (README, "The
# plug-ins"). A library that cannot be opened refuses its own feature, never the host.
# zlib stays linked: it is small, and the host state and the files use it.

set(zw6_lazy_library_packages
    curl libcurl
    flac flac
    vorbis vorbis
    vorbisenc vorbisenc
    vorbisfile vorbisfile
    ogg ogg
    png libpng
    jpeg libjpeg
    freetype freetype2
    alsa alsa)

add_library(zw6_lazy_libraries STATIC "${CMAKE_SOURCE_DIR}/cmake/lazy-libraries/LazyLibraries.cpp")
target_link_libraries(zw6_lazy_libraries PUBLIC ${CMAKE_DL_LIBS})

# The headers of every library, for the framework's modules.
add_library(zw6_system_libraries INTERFACE)
target_include_directories(zw6_system_libraries SYSTEM INTERFACE ${ZW6_SYSTEM_CODECS_INCLUDE_DIRS})
pkg_check_modules(ZW6_ZLIB REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(zw6_system_libraries INTERFACE PkgConfig::ZW6_ZLIB zw6_lazy_libraries)

list(LENGTH zw6_lazy_library_packages zw6_lazy_count)
math(EXPR zw6_lazy_last "${zw6_lazy_count} - 1")
foreach(i RANGE 0 ${zw6_lazy_last} 2)
    math(EXPR j "${i} + 1")
    list(GET zw6_lazy_library_packages ${i} key)
    list(GET zw6_lazy_library_packages ${j} package)
    pkg_check_modules(ZW6_LAZY_${key} REQUIRED ${package})

    # The file the library is opened by at run time: the name the linker would have
    # recorded (its SONAME), of the library pkg-config names first.
    list(GET ZW6_LAZY_${key}_LINK_LIBRARIES 0 library_file)
    execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${library_file}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
    string(REGEX MATCH "SONAME +([^\n ]+)" found "${dump}")
    if(failed OR NOT found)
        message(FATAL_ERROR "The run-time name of ${library_file} (${package}) could not be read")
    endif()
    target_compile_definitions(zw6_lazy_libraries PRIVATE "ZW6_LAZY_SONAME_${key}=\"${CMAKE_MATCH_1}\"")
endforeach()

# The framework links the font renderer and the sound devices to its modules, and the
# network and the image formats to the plug-in's targets, itself: their headers stay,
# their libraries are bound as above.
foreach(deps pkgconfig_juce_graphics_LINUX_DEPS pkgconfig_juce_audio_devices_LINUX_DEPS
             pkgconfig_JUCE_CURL_LINUX_DEPS pkgconfig_JUCE_IMG_LINUX_DEPS)
    if(NOT TARGET ${deps})
        message(FATAL_ERROR "The framework's ${deps} is not where the lazy binding expects it")
    endif()
    set_target_properties(${deps} PROPERTIES INTERFACE_LINK_LIBRARIES "")
endforeach()

# Mends of the framework's VST3 wrapper that cannot wait for a new JUCE: a host state
# whose private-data trailer is damaged, a one-byte or a too large system-exclusive
# event, and a query for a controller assignment past the wrapper's table were met with
# reads outside a buffer (or a loop that never ended) before any code of ours ran; many
# changes of the MIDI controller stand-ins in one block grew a buffer on the audio
# thread; values that are not numbers on the wrapper's own parameters, and blocks before
# activation, reached the sound. The patched header takes the largest event a MIDI
# buffer carries from core/MidiEventSize.h, which the VST3 target finds through the
# shared code's include path.
# cmake/patches/README.md gives each patch's test or figure and how later framework
# releases stand. Each is applied at configure time to a copy of the Debian JUCE sources
# in the build folder; /usr/share/juce is never changed. The VST3 target compiles the
# wrapper from the copy and finds the copy's headers first; everything else uses
# Debian's (but for the modules patched whole, below).

include(${CMAKE_CURRENT_LIST_DIR}/ZW6ApplyPatch.cmake)

set(ZW6_PATCHED_JUCE_DIR "${CMAKE_BINARY_DIR}/juce-patched")
set(zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-vst3-wrapper-hostile-input.patch")
set(zw6_patched_files
    juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    juce_audio_processors/format_types/juce_VST3Common.h)

# The run loop (and its X11 side): events that Xlib has already read off the display
# connection waited in its queue until the next event arrived; each wake-up took three
# polls where one does; the queue's wake-up write was a cancellation point inside
# noexcept code, which a thread cancelled at once (JACK's notification thread) ended the
# program from. Patched for the shared code, so for the standalone program, the VST3 and
# the tests that link it.
list(APPEND zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-linux-run-loop.patch")
list(APPEND zw6_patched_files
    juce_events/native/juce_linux_Messaging.cpp
    juce_gui_basics/native/x11/juce_linux_XWindowSystem.cpp)
set(zw6_patched_modules juce_events juce_gui_basics)

# The plug-in clients' own message thread (both formats): it opened the display for every
# instance, so that a host that only renders was connected to a display it never asked
# for, and killed when that went away; only the editor opens it now. Compiled from the
# copy with each client.
list(APPEND zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-plugin-message-thread-headless.patch")
list(APPEND zw6_patched_files juce_audio_plugin_client/utility/juce_LinuxMessageThread.h)

# The window's frame clock: it rests while nothing is to be painted and no one listens,
# and while a caller with a clock of its own paints at once; it runs at 60 Hz on a
# display that reports no rate; it is a timer descriptor polled by the message loop, not
# a framework Timer.
list(APPEND zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-x11-window-frame-clock.patch")
list(APPEND zw6_patched_files
    juce_gui_basics/native/juce_linux_Windowing.cpp
    juce_gui_basics/windows/juce_VBlankAttachement.cpp)

# The standalone program's audio road, from the device to the processor: the device
# manager sized a scratch buffer only a second callback uses on every period (a JACK
# period that grew allocated on the audio thread), and the device manager's callback
# list, the processor player, its MIDI collector and the processor's callback lock were
# each locked on the audio thread every period. Each is now only tried: held elsewhere,
# the period is played silent and what was collected waits for the next.
list(APPEND zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-audio-road-realtime.patch")
list(APPEND zw6_patched_files
    juce_audio_devices/audio_io/juce_AudioDeviceManager.cpp
    juce_audio_devices/midi_io/juce_MidiMessageCollector.cpp
    juce_audio_utils/players/juce_AudioProcessorPlayer.cpp)
list(APPEND zw6_patched_modules juce_audio_devices juce_audio_utils)

# The LV2 client: blocks before activation or longer than prepared, a host that
# announces no block length, MIDI events it cannot carry, values that are not numbers,
# and the wrong values of a discrete parameter's points in the plug-in's description.
# Compiled from the copy, like the VST3 wrapper.
list(APPEND zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-lv2-client.patch")
list(APPEND zw6_patched_files juce_audio_plugin_client/LV2/juce_LV2_Client.cpp)

# The LV2 client again, after the patch above: a state the client refuses is told (the
# organ's host log and editor, and the host's log feature, where the host offers one),
# one larger than a state may be is refused before it is decoded, and a preset the organ
# does not apply says why.
list(APPEND zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-lv2-state-log.patch")

# And the description the client writes (manifest.ttl, dsp.ttl, ui.ttl): what Debian's
# lv2_validate refuses in it (a preset property never declared, port properties on
# parameters, a maintainer without a project, a feature given as extension data and the
# other way round) is written as the LV2 vocabularies define it.
list(APPEND zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-lv2-turtle.patch")

# The LV2 client's work per run() beyond the processor's: a block with no news (state,
# free-wheeling) writes no flag. The organ still renders in the client's scratch buffer:
# the host's output ports hold only finished samples, whoever reads them when.
list(APPEND zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-lv2-client-per-call.patch")
# And its run(): a cancellation of the host's thread (JACK's client library cancels it at
# any instruction as the host deactivates its client) met the client's and the organ's
# noexcept code and aborted the host; it now waits for the call's end.
list(APPEND zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-lv2-run-cancellation.patch")
# And its free: while an editor is open the host's UI thread is the message thread, and
# a free on a worker waited for it, for ever when that UI thread waited for the worker.
# Such a free now hands the instance to the message thread and returns.
list(APPEND zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-lv2-free-without-waiting.patch")

# A window's snapshot (the image the display reads back) left its shared-memory flag
# unset, and its end then detached a segment that never was: an X error that ended the
# program now and then.
list(APPEND zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-x11-snapshot-shm-flag.patch")

# A text caret whose owner has no keyboard focus blinked, unseen, for as long as the
# owner existed (every text field of every page): its timer now rests until the caret is
# placed again.
list(APPEND zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-caret-rests-unfocused.patch")
list(APPEND zw6_patched_files juce_gui_basics/keyboard/juce_CaretComponent.cpp)
# Every text field listened to every click on the desktop, which kept the desktop asking
# the display where the pointer is ten times a second; it now listens only when clicks
# elsewhere are to dismiss a virtual keyboard, the one use of what it hears.
list(APPEND zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-text-editor-clicks-listener.patch")
list(APPEND zw6_patched_files juce_gui_basics/widgets/juce_TextEditor.cpp)

# The framework's start and end in a plug-in (both formats), whose instances a host makes
# and frees on several threads at once: the count of the framework's users is kept under
# a lock, and the plug-in's message thread, when it ends, no longer leaves the message
# manager refusing every message for the one that follows it. The message manager is
# compiled from the copy with the shared code.
list(APPEND zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-plugin-framework-lifetime.patch")
list(APPEND zw6_patched_files juce_events/messages/juce_MessageManager.cpp)

# The timer thread woke ten times a second whatever its timers' periods, to keep an
# approximate clock fresh; it now sleeps until its first timer is due, a second at most.
list(APPEND zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-timer-thread-sleeps-until-due.patch")
list(APPEND zw6_patched_files juce_events/timers/juce_Timer.cpp)

# The software renderer copied an opaque picture onto the window's image one pixel at a
# time through the general blend, several times the work of the copy itself: the
# turning rotors' frames, 30 times a second, were most of what the message thread did
# while the organ rested.
list(APPEND zw6_juce_patches "${CMAKE_SOURCE_DIR}/cmake/patches/juce-graphics-opaque-row-copy.patch")
list(APPEND zw6_patched_files juce_graphics/native/juce_RenderingHelpers.h)
list(APPEND zw6_patched_modules juce_graphics)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zw6_juce_patches})

# Copied and patched again only when the patch or the framework changed, so that a
# new configure does not rebuild the wrapper.
set(zw6_patch_key "${JUCE_VERSION}")
foreach(patch_file IN LISTS zw6_juce_patches)
    file(MD5 "${patch_file}" patch_hash)
    string(APPEND zw6_patch_key " ${patch_hash}")
endforeach()
foreach(relative IN LISTS zw6_patched_files)
    file(MD5 "${JUCE_MODULES_DIR}/${relative}" source_hash)
    string(APPEND zw6_patch_key " ${source_hash}")
endforeach()

set(zw6_patch_stamp "${ZW6_PATCHED_JUCE_DIR}/.patched")
set(zw6_stamp_content "")
if(EXISTS "${zw6_patch_stamp}")
    file(READ "${zw6_patch_stamp}" zw6_stamp_content)
endif()

if(NOT zw6_stamp_content STREQUAL zw6_patch_key)
    file(REMOVE_RECURSE "${ZW6_PATCHED_JUCE_DIR}")
    file(MAKE_DIRECTORY "${ZW6_PATCHED_JUCE_DIR}/juce_audio_processors/format_types")
    # The wrapper's sources include each other by relative paths: the module is copied whole.
    file(COPY "${JUCE_MODULES_DIR}/juce_audio_plugin_client" DESTINATION "${ZW6_PATCHED_JUCE_DIR}")
    file(COPY "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h"
         DESTINATION "${ZW6_PATCHED_JUCE_DIR}/juce_audio_processors/format_types")

    # A module's source includes its files by relative paths: each patched one is copied whole.
    foreach(module IN LISTS zw6_patched_modules)
        file(COPY "${JUCE_MODULES_DIR}/${module}" DESTINATION "${ZW6_PATCHED_JUCE_DIR}")
    endforeach()

    # Debian ships these files with CRLF line ends; the patch is written with LF.
    foreach(relative IN LISTS zw6_patched_files)
        file(READ "${ZW6_PATCHED_JUCE_DIR}/${relative}" text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE "${ZW6_PATCHED_JUCE_DIR}/${relative}" "${text}")
    endforeach()

    foreach(patch_file IN LISTS zw6_juce_patches)
        zw6_apply_patch("${ZW6_PATCHED_JUCE_DIR}" "${patch_file}")
    endforeach()

    file(WRITE "${zw6_patch_stamp}" "${zw6_patch_key}")
endif()

set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES
             "${ZW6_PATCHED_JUCE_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
target_include_directories(ZW6II_VST3 BEFORE PRIVATE "${ZW6_PATCHED_JUCE_DIR}")
set_property(TARGET juce_audio_plugin_client_LV2 PROPERTY INTERFACE_SOURCES
             "${ZW6_PATCHED_JUCE_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp")
target_include_directories(ZW6II_LV2 BEFORE PRIVATE "${ZW6_PATCHED_JUCE_DIR}")

# The targets with the property ZW6_PATCHED_JUCE_MODULES compile the patched modules'
# sources from the copy; every other one (the host programs' own JUCE) as shipped. The
# headers are unchanged, so both find them in /usr/share/juce.
foreach(module IN LISTS zw6_patched_modules)
    get_target_property(module_sources ${module} INTERFACE_SOURCES)
    set(chosen_sources "")
    foreach(source IN LISTS module_sources)
        string(REPLACE "${JUCE_MODULES_DIR}/" "${ZW6_PATCHED_JUCE_DIR}/" patched_source "${source}")
        list(APPEND chosen_sources "$<IF:$<BOOL:$<TARGET_PROPERTY:ZW6_PATCHED_JUCE_MODULES>>,${patched_source},${source}>")
    endforeach()
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "${chosen_sources}")
endforeach()
set_property(TARGET ZW6II PROPERTY ZW6_PATCHED_JUCE_MODULES TRUE)

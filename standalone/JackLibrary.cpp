/*
 * Loads libjack at run time and looks up each function the JACK device and its scan call. One
 * static instance, built on the first call to get, holds the pointers; `loaded` becomes true only
 * when every lookup succeeded, so callers check it before using any pointer.
 */
#include "standalone/JackLibrary.h"

#include <dlfcn.h>
#include <type_traits>

namespace QvoStandalone
{
const JackLibrary& JackLibrary::get()
{
    // A function-local static: built once, with thread-safe initialisation; the library handle is
    // never closed.
    static const JackLibrary library;
    return library;
}

JackLibrary::JackLibrary()
{
    // Tries the versioned name first, then the unversioned one; with neither, every pointer stays
    // null and `loaded` stays false.
    void* handle = dlopen ("libjack.so.0", RTLD_LAZY);
    if (handle == nullptr)
        handle = dlopen ("libjack.so", RTLD_LAZY);
    if (handle == nullptr)
        return;

    bool all = true;
    // Casts each symbol to its member's own pointer type and clears `all` on any missing one;
    // later lookups still run, so some pointers may be set while `loaded` is false.
    const auto load = [handle, &all] (auto& fn, const char* name)
    {
        fn = reinterpret_cast<std::remove_reference_t<decltype (fn)>> (dlsym (handle, name));
        all = all && fn != nullptr;
    };

    load (clientOpen, "jack_client_open");
    load (clientClose, "jack_client_close");
    load (activate, "jack_activate");
    load (deactivate, "jack_deactivate");
    load (getBufferSize, "jack_get_buffer_size");
    load (getSampleRate, "jack_get_sample_rate");
    load (portRegister, "jack_port_register");
    load (portName, "jack_port_name");
    load (portGetBuffer, "jack_port_get_buffer");
    load (portConnected, "jack_port_connected");
    load (portGetLatencyRange, "jack_port_get_latency_range");
    load (getPorts, "jack_get_ports");
    load (free, "jack_free");
    load (connect, "jack_connect");
    load (setProcessCallback, "jack_set_process_callback");
    load (setBufferSizeCallback, "jack_set_buffer_size_callback");
    load (setPortConnectCallback, "jack_set_port_connect_callback");
    load (setXrunCallback, "jack_set_xrun_callback");
    load (onInfoShutdown, "jack_on_info_shutdown");
    load (setThreadInitCallback, "jack_set_thread_init_callback");
    load (lastFrameTime, "jack_last_frame_time");
    load (midiGetEventCount, "jack_midi_get_event_count");
    load (midiEventGet, "jack_midi_event_get");
    loaded = all;
}
} // namespace QvoStandalone

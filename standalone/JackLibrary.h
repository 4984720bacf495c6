#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

namespace QvoStandalone
{
/** The libjack functions the program's JACK device and its scan use, loaded at run time
    (as the framework loads libjack), so that the program runs on machines without it.
    `loaded` is false when the library or any of these functions is missing. */
struct JackLibrary
{
    decltype (&::jack_client_open) clientOpen = nullptr;
    decltype (&::jack_client_close) clientClose = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_get_buffer_size) getBufferSize = nullptr;
    decltype (&::jack_get_sample_rate) getSampleRate = nullptr;
    decltype (&::jack_port_register) portRegister = nullptr;
    decltype (&::jack_port_name) portName = nullptr;
    decltype (&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype (&::jack_port_connected) portConnected = nullptr;
    decltype (&::jack_port_get_latency_range) portGetLatencyRange = nullptr;
    decltype (&::jack_get_ports) getPorts = nullptr;
    decltype (&::jack_free) free = nullptr;
    decltype (&::jack_connect) connect = nullptr;
    decltype (&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&::jack_set_buffer_size_callback) setBufferSizeCallback = nullptr;
    decltype (&::jack_set_port_connect_callback) setPortConnectCallback = nullptr;
    decltype (&::jack_set_xrun_callback) setXrunCallback = nullptr;
    decltype (&::jack_on_info_shutdown) onInfoShutdown = nullptr;
    decltype (&::jack_set_thread_init_callback) setThreadInitCallback = nullptr;
    decltype (&::jack_last_frame_time) lastFrameTime = nullptr;
    decltype (&::jack_midi_get_event_count) midiGetEventCount = nullptr;
    decltype (&::jack_midi_event_get) midiEventGet = nullptr;

    bool loaded = false;

    /** The library, loaded on first use; its handle stays open for the life of the process. */
    static const JackLibrary& get();

private:
    JackLibrary();
};
} // namespace QvoStandalone

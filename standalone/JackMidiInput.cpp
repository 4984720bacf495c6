#include "standalone/JackMidiInput.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <dlfcn.h>
#include <array>
#include <chrono>
#include <semaphore>

namespace QvoStandalone
{
namespace
{
/** The few libjack functions this port needs, loaded at run time. */
struct JackLibrary
{
    decltype (&::jack_client_open) clientOpen = nullptr;
    decltype (&::jack_client_close) clientClose = nullptr;
    decltype (&::jack_get_client_name) getClientName = nullptr;
    decltype (&::jack_port_register) portRegister = nullptr;
    decltype (&::jack_port_name) portName = nullptr;
    decltype (&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype (&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&::jack_on_info_shutdown) onInfoShutdown = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_get_sample_rate) getSampleRate = nullptr;
    decltype (&::jack_midi_get_event_count) midiGetEventCount = nullptr;
    decltype (&::jack_midi_event_get) midiEventGet = nullptr;

    bool loaded = false;

    static const JackLibrary& get()
    {
        static const JackLibrary library;
        return library;
    }

private:
    JackLibrary()
    {
        void* handle = dlopen ("libjack.so.0", RTLD_LAZY);
        if (handle == nullptr)
            handle = dlopen ("libjack.so", RTLD_LAZY);
        if (handle == nullptr)
            return;

        auto load = [handle] (auto& fn, const char* name)
        {
            fn = reinterpret_cast<std::remove_reference_t<decltype (fn)>> (dlsym (handle, name));
            return fn != nullptr;
        };

        loaded = load (clientOpen, "jack_client_open") && load (clientClose, "jack_client_close")
              && load (getClientName, "jack_get_client_name") && load (portRegister, "jack_port_register")
              && load (portName, "jack_port_name") && load (portGetBuffer, "jack_port_get_buffer")
              && load (setProcessCallback, "jack_set_process_callback") && load (onInfoShutdown, "jack_on_info_shutdown")
              && load (activate, "jack_activate")
              && load (deactivate, "jack_deactivate") && load (getSampleRate, "jack_get_sample_rate")
              && load (midiGetEventCount, "jack_midi_get_event_count") && load (midiEventGet, "jack_midi_event_get");
        // The handle stays open for the life of the process, as the framework's own is.
    }
};

constexpr int queueSize = 512;
constexpr int maxEventBytes = 256;

struct QueuedEvent
{
    double time = 0;
    int size = 0;
    juce::uint8 data[maxEventBytes] {};
};
} // namespace

struct JackMidiInput::Impl : private juce::Thread
{
    Impl (JackMidiInput& ownerIn, juce::MidiMessageCollector& targetIn)
        : juce::Thread ("JACK MIDI input"), owner (ownerIn), target (targetIn)
    {
    }

    ~Impl() override
    {
        close();
    }

    bool open (const juce::String& clientName)
    {
        const auto& jack = JackLibrary::get();
        if (! jack.loaded)
            return false;

        jack_status_t status {};
        client = jack.clientOpen (clientName.toRawUTF8(), JackNoStartServer, &status);
        if (client == nullptr)
            return false;

        port = jack.portRegister (client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        sampleRate = (double) jack.getSampleRate (client);
        jack.onInfoShutdown (client, shutdownCallback, this);

        if (port == nullptr || sampleRate <= 0 || jack.setProcessCallback (client, processCallback, this) != 0)
        {
            close();
            return false;
        }

        startThread (juce::Thread::Priority::high);

        if (jack.activate (client) != 0)
        {
            close();
            return false;
        }

        return true;
    }

    void close()
    {
        const auto& jack = JackLibrary::get();
        if (client != nullptr)
        {
            // A client whose server has gone has nothing left to deactivate.
            if (! serverGone.load())
                jack.deactivate (client);
            jack.clientClose (client);
            client = nullptr;
            port = nullptr;
        }

        signalThreadShouldExit();
        wake.release();
        stopThread (1000);
    }

    static int processCallback (jack_nframes_t numFrames, void* arg)
    {
        static_cast<Impl*> (arg)->process (numFrames);
        return 0;
    }

    static void shutdownCallback (jack_status_t, const char*, void* arg)
    {
        static_cast<Impl*> (arg)->serverGone.store (true);
    }

    // JACK's process thread: copies the events and wakes the worker; nothing else.
    void process (jack_nframes_t numFrames)
    {
        const auto& jack = JackLibrary::get();
        auto* buffer = jack.portGetBuffer (port, numFrames);
        if (buffer == nullptr)
            return;

        const auto count = jack.midiGetEventCount (buffer);
        if (count == 0)
            return;

        const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
        bool added = false;

        for (uint32_t i = 0; i < count; ++i)
        {
            jack_midi_event_t event {};
            if (jack.midiEventGet (&event, buffer, i) != 0)
                continue;

            if (event.size == 0 || event.size > (size_t) maxEventBytes)
            {
                owner.dropped.fetch_add (1, std::memory_order_relaxed);
                continue;
            }

            const auto scope = fifo.write (1);
            if (scope.blockSize1 + scope.blockSize2 == 0)
            {
                owner.dropped.fetch_add (1, std::memory_order_relaxed);
                continue;
            }

            auto& slot = queue[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
            slot.time = now + event.time / sampleRate;
            slot.size = (int) event.size;
            std::memcpy (slot.data, event.buffer, event.size);
            added = true;
        }

        if (added)
            wake.release();
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            (void) wake.try_acquire_for (std::chrono::milliseconds (100));

            for (;;)
            {
                const auto scope = fifo.read (1);
                if (scope.blockSize1 + scope.blockSize2 == 0)
                    break;

                // The collector places an event by its time stamp relative to the last
                // audio block and drops what lies too far back, so an event that waited
                // here is stamped no earlier than now.
                const auto& slot = queue[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
                const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
                juce::MidiMessage message (slot.data, slot.size, juce::jmax (slot.time, now));
                target.addMessageToQueue (message);
            }
        }
    }

    JackMidiInput& owner;
    juce::MidiMessageCollector& target;
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::atomic<bool> serverGone { false };
    double sampleRate = 0;

    juce::AbstractFifo fifo { queueSize };
    std::array<QueuedEvent, queueSize> queue;
    std::counting_semaphore<> wake { 0 };
};

JackMidiInput::JackMidiInput (const juce::String& clientName, juce::MidiMessageCollector& target)
    : impl (std::make_unique<Impl> (*this, target))
{
    if (! impl->open (clientName))
        impl.reset();
}

JackMidiInput::~JackMidiInput() = default;

bool JackMidiInput::isOpen() const noexcept
{
    return impl != nullptr;
}

juce::String JackMidiInput::getPortName() const
{
    if (impl == nullptr || impl->port == nullptr)
        return {};
    return juce::String::fromUTF8 (JackLibrary::get().portName (impl->port));
}
} // namespace QvoStandalone

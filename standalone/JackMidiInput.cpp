#include "standalone/JackMidiInput.h"
#include "standalone/JackPeriodClock.h"
#include "processor/MidiBufferRoom.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <dlfcn.h>
#include <array>
#include <cstring>

namespace QvoStandalone
{
namespace
{
/** The few libjack functions this port needs, loaded at run time. */
struct JackLibrary
{
    decltype (&::jack_client_open) clientOpen = nullptr;
    decltype (&::jack_client_close) clientClose = nullptr;
    decltype (&::jack_port_register) portRegister = nullptr;
    decltype (&::jack_port_name) portName = nullptr;
    decltype (&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype (&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&::jack_set_buffer_size_callback) setBufferSizeCallback = nullptr;
    decltype (&::jack_on_info_shutdown) onInfoShutdown = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_last_frame_time) lastFrameTime = nullptr;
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
              && load (portRegister, "jack_port_register") && load (portName, "jack_port_name")
              && load (portGetBuffer, "jack_port_get_buffer") && load (setProcessCallback, "jack_set_process_callback")
              && load (setBufferSizeCallback, "jack_set_buffer_size_callback")
              && load (onInfoShutdown, "jack_on_info_shutdown") && load (activate, "jack_activate")
              && load (deactivate, "jack_deactivate") && load (lastFrameTime, "jack_last_frame_time")
              && load (midiGetEventCount, "jack_midi_get_event_count") && load (midiEventGet, "jack_midi_event_get");
        // The handle stays open for the life of the process, as the framework's own is.
    }
};

constexpr int queueSize = 512;
constexpr int maxEventBytes = 256;

struct QueuedEvent
{
    jack_nframes_t frame = 0;
    int size = 0;
    juce::uint8 data[maxEventBytes] {};
};

/** How far `frame` lies after `reference` on the server's clock, which wraps. */
int framesAfter (jack_nframes_t frame, jack_nframes_t reference) noexcept
{
    return (int) (int32_t) (frame - reference);
}
} // namespace

struct JackMidiInput::Impl
{
    Impl (JackMidiInput& ownerIn, PeriodChange onPeriodChangeIn)
        : owner (ownerIn), onPeriodChange (std::move (onPeriodChangeIn)) {}

    ~Impl()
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
        jack.onInfoShutdown (client, shutdownCallback, this);

        if (port == nullptr || jack.setProcessCallback (client, processCallback, this) != 0
            || jack.setBufferSizeCallback (client, bufferSizeCallback, this) != 0 || jack.activate (client) != 0)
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
    }

    static int processCallback (jack_nframes_t numFrames, void* arg)
    {
        static_cast<Impl*> (arg)->process (numFrames);
        return 0;
    }

    // JACK's notification thread, with no period running: the server also calls this
    // once at activation with the length it has.
    static int bufferSizeCallback (jack_nframes_t numFrames, void* arg)
    {
        auto& self = *static_cast<Impl*> (arg);
        if (self.onPeriodChange)
            self.onPeriodChange ((int) numFrames);
        return 0;
    }

    static void shutdownCallback (jack_status_t, const char*, void* arg)
    {
        static_cast<Impl*> (arg)->serverGone.store (true);
    }

    // JACK's process thread: copies the events with their frames; nothing else. The
    // events of a period whose start is provisional are held back until the next period
    // settles it.
    void process (jack_nframes_t numFrames)
    {
        const auto& jack = JackLibrary::get();
        const auto period = portClock.next (jack.lastFrameTime (client), (int) numFrames);

        if (period.previousShift != 0)
            for (auto i = published.load (std::memory_order_relaxed); i != written; ++i)
                queue[i % queueSize].frame += (jack_nframes_t) period.previousShift;

        published.store (written, std::memory_order_release);

        if (period.provisional || period.steppedBack)
            irregularPeriods.fetch_add (1, std::memory_order_relaxed);

        if (auto* buffer = jack.portGetBuffer (port, numFrames))
        {
            const auto count = jack.midiGetEventCount (buffer);

            for (uint32_t i = 0; i < count; ++i)
            {
                jack_midi_event_t event {};
                if (jack.midiEventGet (&event, buffer, i) != 0)
                    continue;

                if (event.size == 0 || event.size > (size_t) maxEventBytes
                    || written - taken.load (std::memory_order_acquire) >= (uint32_t) queueSize)
                {
                    owner.dropped.fetch_add (1, std::memory_order_relaxed);
                    continue;
                }

                auto& slot = queue[written % queueSize];
                slot.frame = period.start + event.time;
                slot.size = (int) event.size;
                std::memcpy (slot.data, event.buffer, event.size);
                ++written;
            }
        }

        if (! period.provisional)
            published.store (written, std::memory_order_release);
    }

    // The audio device's process thread.
    void takeBlockEvents (int numSamples, juce::MidiBuffer& block, int blockRoom, int& framesDropped) noexcept
    {
        const auto& jack = JackLibrary::get();
        if (client == nullptr || numSamples <= 0)
            return;

        if (clockRestarted.exchange (false))
            audioClock.restart();

        const auto period = audioClock.next (jack.lastFrameTime (client), numSamples);
        framesDropped += period.missedFrames;
        if (period.steppedBack)
            irregularPeriods.fetch_add (1, std::memory_order_relaxed);

        // This block plays the events of the period before its own.
        const auto windowStart = period.start - (jack_nframes_t) numSamples;
        const auto end = published.load (std::memory_order_acquire);
        auto next = taken.load (std::memory_order_relaxed);

        for (; next != end; ++next)
        {
            const auto& slot = queue[next % queueSize];
            if (framesAfter (slot.frame, period.start) >= 0)
                break;   // its period is not over yet: its turn is the next block

            const int sample = juce::jlimit (0, numSamples - 1, framesAfter (slot.frame, windowStart));
            if (! addEventWithinRoom (block, blockRoom, slot.data, slot.size, sample))
                break;   // the block is full: the rest waits, in order
        }

        taken.store (next, std::memory_order_release);
    }

    JackMidiInput& owner;
    const PeriodChange onPeriodChange;
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::atomic<bool> serverGone { false };

    // The events in a ring with one writer (the port's thread) and one reader (the audio
    // thread): `written` counts every event put in, `published` those the reader may
    // take (the rest are held until their period is settled), `taken` those taken.
    std::array<QueuedEvent, queueSize> queue;
    uint32_t written = 0;
    std::atomic<uint32_t> published { 0 }, taken { 0 };
    JackPeriodClock portClock;

    // The audio thread's own clock, restarted with the device.
    JackPeriodClock audioClock;
    std::atomic<bool> clockRestarted { false };

    std::atomic<int> irregularPeriods { 0 };
};

JackMidiInput::JackMidiInput (const juce::String& clientName, PeriodChange onPeriodChange)
    : impl (std::make_unique<Impl> (*this, std::move (onPeriodChange)))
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

void JackMidiInput::takeBlockEvents (int numSamples, juce::MidiBuffer& block, int blockRoom, int& framesDropped) noexcept
{
    if (impl != nullptr)
        impl->takeBlockEvents (numSamples, block, blockRoom, framesDropped);
}

int JackMidiInput::getIrregularPeriods() const noexcept
{
    return impl != nullptr ? impl->irregularPeriods.load (std::memory_order_relaxed) : 0;
}

void JackMidiInput::restartClock() noexcept
{
    if (impl != nullptr)
        impl->clockRestarted.store (true);
}
} // namespace QvoStandalone

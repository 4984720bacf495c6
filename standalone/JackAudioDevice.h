#pragma once

#include "standalone/JackPeriodClock.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <jack/types.h>

#include <array>
#include <atomic>
#include <functional>

namespace QvoStandalone
{
/** The program's JACK client: its audio ports and its MIDI input port "midi_in", in one
    client that the server wakes once a period.

    The framework's JACK device carries audio only, so JACK MIDI needed a client of its
    own, which the server woke every period as well, and whose events reached the audio
    a period later, placed by comparing two clients' clocks. Here the MIDI port's events
    of a period are played in that period's block, each at its own frame.

    As the framework's device, it connects its ports to those of the JACK clients chosen
    as input and output, plays the channels whose ports are connected, and is closed by a
    server that goes away. It takes a new period length (jack_bufsize) in the running
    client: the same client, ports and connections, the callback called with the new
    length. Its process callback takes no lock: the callback is handed over through an
    atomic pointer, and a stop waits (off the audio thread) until a period in progress
    has left it. libjack is loaded at run time. */
class JackAudioDevice : public juce::AudioIODevice
{
public:
    /** `onDeviceChange` is called on the message thread when the device's channels or
        period length change (the type tells its listeners, the device manager among them). */
    JackAudioDevice (const juce::String& clientName, const juce::String& inputClient, const juce::String& outputClient,
                     std::function<void()> onDeviceChange);
    ~JackAudioDevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override;
    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    int getXRunCount() const noexcept override { return xruns.load (std::memory_order_relaxed); }

    /** The JACK clients this device plays from and to. */
    const juce::String inputClient, outputClient;

    /** The MIDI port's full name ("client:midi_in"), empty without a client. */
    juce::String getMidiPortName() const;

    /** Audio thread, inside this device's callback: adds the MIDI port's events of the
        period being played to `block`, each at its frame, as far as they fit the
        `blockRoom` bytes reserved for it (what does not fit comes in the next block, in
        order, at its start), and adds to `framesDropped` the frames of the periods that
        the device missed since its last block. Allocates nothing and waits on nothing. */
    void takeBlockEvents (int numSamples, juce::MidiBuffer& block, int blockRoom, int& framesDropped) noexcept;

    /** The next block begins a new run (a start or a restart): the time since the last
        block is no missed period. Any thread. */
    void restartClock() noexcept { clockRestarted.store (true); }

    /** MIDI events dropped: longer than the device carries, or with no room left. */
    int getDroppedEvents() const noexcept { return dropped.load (std::memory_order_relaxed); }

    /** Periods whose start a late callback left uncertain for a while, or that a wrong
        guess set back (see JackPeriodClock): on a machine that keeps up, none. */
    int getIrregularPeriods() const noexcept { return irregularPeriods.load (std::memory_order_relaxed); }

    /** Frames by which the clock moved periods after the fact: a period placed where the
        last one ended that turned out to follow missed ones, or a start read behind the
        last period's end (see JackPeriodClock). An event of such a period reached the
        organ (and a take) up to that many frames off its own: on a machine that keeps
        up, none. */
    int getUncertainFrames() const noexcept { return uncertainFrames.load (std::memory_order_relaxed); }

    /** The most ports of each direction the device plays. */
    static constexpr int maxChannels = 64;

    /** What libjack's notification thread calls, `arg` being the device: a new period
        length, a connection made or broken, the server gone. Each hands its news to the
        message thread. libjack ends that thread by cancelling it, at any instruction,
        when the client closes, so each holds cancellation off until it has done. */
    static int bufferSizeCallback (jack_nframes_t numFrames, void* arg);
    static void portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* arg);
    static void shutdownCallback (jack_status_t, const char*, void* arg);

private:
    static int processCallback (jack_nframes_t numFrames, void* arg);
    static int xrunCallback (void* arg);
    static void threadInitCallback (void*);

    void process (int numFrames) noexcept;
    /** Audio thread: an event for the next block's start, after those already waiting;
        dropped and counted when too long or with no room left. */
    void keepWaiting (const juce::uint8* data, int size) noexcept;
    /** Audio thread: the events of a period that reached no block wait for the next one. */
    void keepPeriodEvents() noexcept;
    void updateActivePorts();
    juce::StringArray portsOfClient (const juce::String& client, unsigned long direction) const;
    void connectChosen (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels);

    jack_client_t* client = nullptr;
    juce::Array<jack_port_t*> inputPorts, outputPorts;
    jack_port_t* midiPort = nullptr;
    std::array<float*, maxChannels> inputData {}, outputData {}, portData {};
    // The organ renders a period here and is copied out to the server's port buffers
    // finished: a client downstream may read those while a period of ours is still
    // running (the server lets it after an overrun), and must never hear the chain's
    // unfinished samples (the organ before its volume). As long as the longest period
    // JACK allows, so that a period that grows never allocates.
    static constexpr int longestPeriod = 8192;
    juce::AudioBuffer<float> rendered;
    juce::String lastError;
    bool deviceIsOpen = false;
    std::atomic<bool> serverGone { false };

    // The callback of the running device, handed to the audio thread through an atomic:
    // `inProcess` marks a period that may be using it, so that a stop can wait for it to
    // leave before the callback is told it stopped.
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    std::atomic<bool> inProcess { false };

    // libjack ends the process thread by cancelling it when the client is deactivated,
    // at whatever instruction it is (on a loaded machine, in the middle of a period): a
    // cancellation inside the device's own code, which is noexcept like the whole audio
    // road, ends the program. Once `deactivating` is set, a period stays out of it;
    // `inCallback` marks one that may be in it, so that the deactivation waits for it.
    std::atomic<bool> deactivating { false }, inCallback { false };
    // The callback as started and not yet told of its stop: taken by the stop that tells
    // it (the message thread's, or the server's going away on JACK's thread).
    std::atomic<juce::AudioIODeviceCallback*> startedCallback { nullptr };

    std::atomic<uint64_t> activeInputs { 0 }, activeOutputs { 0 };
    std::atomic<int> xruns { 0 };

    // The period being processed, for takeBlockEvents.
    void* periodMidi = nullptr;
    uint32_t periodStartRead = 0;
    int periodFrames = 0;
    // Whether the period's events were taken into a block (takeBlockEvents ran in it).
    bool periodEventsTaken = false;

    // Events that found the block full wait here for the next block, in order.
    static constexpr int waitingSize = 256;
    static constexpr int maxEventBytes = 256;
    struct WaitingEvent
    {
        int size = 0;
        juce::uint8 data[maxEventBytes] {};
    };
    std::array<WaitingEvent, waitingSize> waiting;
    int waitingFirst = 0, waitingCount = 0;

    JackPeriodClock clock;
    std::atomic<bool> clockRestarted { true };
    std::atomic<int> dropped { 0 }, irregularPeriods { 0 }, uncertainFrames { 0 };
    std::atomic<int> knownPeriod { 0 };

    /** Hops the port connections' and the period's changes onto the message thread. */
    struct ChangeNotice final : juce::AsyncUpdater
    {
        explicit ChangeNotice (JackAudioDevice& d) : device (d) {}
        ~ChangeNotice() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;
        JackAudioDevice& device;
        std::atomic<bool> portsChanged { false }, periodChanged { false };
    };
    std::function<void()> onDeviceChange;
    ChangeNotice changeNotice { *this };

    JUCE_DECLARE_NON_COPYABLE (JackAudioDevice)
};
} // namespace QvoStandalone

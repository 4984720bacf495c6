#pragma once

#include "miditools/remote/RemoteInputHeader.h"
#include "miditools/remote/RemoteInputQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** Receives audio and MIDI from a companion sender over a local TCP connection and
    hands one message per block to the audio thread.

    A network thread listens on 127.0.0.1 only, takes one sender at a time (a second
    one is refused while the first is connected), reads the framing (magic 0x0051766F
    and a byte count, little-endian, then the message), checks every message against
    its own length and queues it. `popBlock` runs on the audio thread, never waits and
    allocates nothing: it writes the oldest queued message's audio into the stereo
    buffer and its MIDI into `midiBuffer`, which the processor reads and empties. */
class IPCReceiverClass : private juce::Thread
{
public:
    explicit IPCReceiverClass (int blockSize);
    ~IPCReceiverClass() override;

    static constexpr juce::uint32 framingMagic = 0x0051766F;
    static constexpr int framingHeadBytes = 8;

    /** Longest audio run per channel that a message may carry. */
    static constexpr juce::uint32 maxSamplesPerChannel = 16384;

    /** A sender that stops in the middle of a message for this long is dropped, so that
        it does not keep the one place for a sender from everyone else. */
    static constexpr int stalledSenderTimeoutMs = 3000;

    /** Closes any open connection, then listens on the port (loopback only). True when
        the port could be bound; port 0 picks a free one (see getListeningPort). */
    bool startListening (int port);

    /** The bound port while listening, otherwise 0. */
    int getListeningPort() const noexcept { return listeningPort.load (std::memory_order_relaxed); }

    /** Audio thread: takes the oldest queued message, if any, into the stereo buffer
        (at most numSamples per channel) and `midiBuffer`; returns the stereo buffer. */
    juce::AudioBuffer<float>& popBlock (int numSamples) noexcept;

    /** The received MIDI, read and emptied by the processor after each popBlock. */
    juce::MidiBuffer midiBuffer;

    bool isConnected() const noexcept { return connected.load (std::memory_order_relaxed); }
    int getBlockSize() const noexcept { return blockSize; }

    //==============================================================================
    /** Connection events, on the network thread. */
    void connectionMade();
    void connectionLost();
    void messageReceived (const void* data, size_t numBytes);

    //==============================================================================
    int getNumQueuedMessages() const noexcept { return queue.getNumQueued(); }
    juce::uint64 getNumAcceptedMessages() const noexcept { return accepted.load (std::memory_order_relaxed); }
    juce::uint64 getNumRefusedMessages() const noexcept { return refused.load (std::memory_order_relaxed); }
    juce::uint64 getNumOverwrittenMessages() const noexcept { return queue.getNumOverwritten(); }
    juce::uint64 getNumRefusedConnections() const noexcept { return refusedConnections.load (std::memory_order_relaxed); }
    juce::uint64 getNumDroppedStalledSenders() const noexcept { return droppedStalled.load (std::memory_order_relaxed); }
    /** MIDI events left out of messages because they are too large for a block's buffer
        (see core/MidiEventSize.h); the other events of their messages arrive. */
    juce::uint64 getNumDroppedOversizedEvents() const noexcept { return droppedOversized.load (std::memory_order_relaxed); }

private:
    void run() override;
    void stopListening();
    void waitForActivity();
    void acceptPending();
    void readFromClient();
    void dropClient();
    bool consume (const juce::uint8* data, int numBytes);
    bool isMidMessage() const noexcept;

    const int blockSize;
    const juce::uint32 maxMidiBytes;
    const size_t maxMessageBytes;

    juce::AudioBuffer<float> audioBuffer;
    RemoteInputQueue queue;
    RemoteInputQueue::Slot current;

    // Network thread only (and the message thread while that thread is stopped).
    juce::StreamingSocket listener;
    std::unique_ptr<juce::StreamingSocket> client;
    juce::uint8 head[framingHeadBytes] = {};
    int headFilled = 0;
    juce::HeapBlock<juce::uint8> payload;
    size_t payloadExpected = 0;
    size_t payloadFilled = 0;
    size_t bytesToSkip = 0;
    juce::uint32 lastArrivalMs = 0;
    juce::HeapBlock<juce::uint8> readBuffer;
    /** Wakes the network thread from its wait for a socket (an eventfd). */
    int wakeFd = -1;

    std::atomic<bool> connected { false };
    std::atomic<bool> clearRequested { false };
    std::atomic<int> listeningPort { 0 };
    std::atomic<juce::uint64> accepted { 0 }, refused { 0 }, refusedConnections { 0 }, droppedStalled { 0 }, droppedOversized { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IPCReceiverClass)
};

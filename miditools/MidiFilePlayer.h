#pragma once

#include "core/MidiEventSize.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <vector>

/** Plays a Standard MIDI File, or a recorded session, into the organ one sample at a
    time: each event that falls due is handed to `onMidiEvent`.

    `processSample` runs on the audio thread; everything else on the message thread.
    The tracks and the play position are guarded by a spin lock that the audio thread
    only try-locks: a sample that finds it taken is counted and caught up on the next
    call, so timing does not drift. New tracks are built aside and swapped in. */
class MidiFilePlayer
{
public:
    MidiFilePlayer();
    ~MidiFilePlayer();

    //==============================================================================
    /** Makes `file` the player's sequence. False, with nothing changed but the stop,
        for a time format that gives no time per tick (division 0, SMPTE with 0 ticks
        per frame). */
    bool setSequence (const juce::MidiFile& file);

    /** Reads a Standard MIDI File and makes it the sequence. Does nothing for an empty
        path, a folder or a missing file; a file that cannot be read leaves the previous
        sequence (stopped). True when the file was loaded. */
    bool loadFile (const juce::String& path);

    /** The largest MIDI file read (far beyond any real song: a crowded file of 100,000
        events is about 600 KB). */
    static constexpr juce::int64 maxMidiFileBytes = 32 * 1024 * 1024;

    /** Starts, or stops: a first stop pauses, a stop while stopped rewinds. */
    void setPlaying (bool shouldPlay);

    /** Jumps to a fraction 0..1 of the length; events before it are skipped. */
    void setPosition (float fraction);

    /** Stops and drops the sequence. */
    void unload();

    /** The processor's preparation: new sample rate, timing recomputed, rewound. */
    void prepare (double newSampleRate);

    /** Audio thread: advances by one sample. */
    void processSample() noexcept;

    /** Audio thread, at the start of every block of `numSamples` samples: until the next
        call, processSample may hand over up to eventsForBlock (numSamples) events and look
        at up to stepsForBlock (numSamples) events. The room grows with the block's length,
        so a file keeps its tempo whatever the host's block size, up to far more events per
        second than a MIDI file at ordinary tempi carries. Only a tick that holds more than
        the room stops where the room ends and goes on, in order, at the next block, before
        the clock moves on: a crowded file costs each block a time in proportion to its
        length. */
    void beginBlock (int numSamples) noexcept;

    // A block's room: a floor, and one event (sixteen steps) per sample on top, some
    // 44,000 events a second at 44.1 kHz.
    static constexpr int baseEventsPerBlock = 256;
    static constexpr int eventsPerSample = 1;
    static constexpr int baseStepsPerBlock = 8192;
    static constexpr int stepsPerSample = 16;

    static constexpr int eventsForBlock (int numSamples) noexcept
    {
        return baseEventsPerBlock + eventsPerSample * std::clamp (numSamples, 0, 1 << 20);
    }

    static constexpr int stepsForBlock (int numSamples) noexcept
    {
        return baseStepsPerBlock + stepsPerSample * std::clamp (numSamples, 0, 1 << 20);
    }

    /** What one call of processSample hands over fits this many bytes, counted as a MIDI
        buffer stores them: the room the processor reserves for the player's MIDI, which it
        takes after every call. A tick that holds more goes on at the next call. */
    static constexpr int maxBytesPerHandOver = 4096;
    /** What a MIDI buffer stores beside each event's bytes (time and size). */
    static constexpr int eventHeaderBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
    static_assert (maxBytesPerHandOver - eventHeaderBytes <= largestMidiEventBytes,
                   "an event that fits the hand-over also fits a framework MIDI buffer");

    /** Events too large for the hand-over's room (long texts, System Exclusive dumps,
        anything a framework MIDI buffer cannot carry), left out (counted). */
    int getOversizedEvents() const noexcept { return oversizedEvents.load (std::memory_order_relaxed); }
    /** True while a tick's events are still being handed over across blocks. */
    bool isCatchingUp() const noexcept { return catchingUp.load (std::memory_order_relaxed); }

    //==============================================================================
    bool isPlaying() const noexcept { return playing.load (std::memory_order_relaxed); }
    bool isLoaded() const noexcept { return loaded.load (std::memory_order_relaxed); }
    int getCurrentTick() const noexcept { return currentTick.load (std::memory_order_relaxed); }
    int getLength() const noexcept { return length.load (std::memory_order_relaxed); }

    /** Current tick / length, 0 when nothing is loaded. */
    float getPositionFraction() const noexcept;

    juce::String getFilePath() const { return filePath; }
    /** Counts the sequences the player was given and dropped: the same number means the
        same sequence. Message thread. */
    int getSequenceNumber() const noexcept { return sequenceNumber; }
    double getTempo() const;
    double getSampleRate() const;
    int getSamplesPerTick() const;
    double getRemainder() const;
    int getTicksPerQuarter() const;
    short getTimeFormat() const;

    //==============================================================================
    /** Audio thread: one due event (its bytes and byte count), meta events included. */
    std::function<void (const juce::uint8*, int)> onMidiEvent;
    /** Silences the organ; called on stops, seeks and at the end of the sequence. */
    std::function<void()> onAllNotesOff;
    /** The play state changed in a way the buttons should show. */
    std::function<void()> onStateChanged;

    /** Velocity scale per MIDI velocity: entry i = i / 127. */
    std::array<float, 128> velocityTable;

private:
    struct Tracks
    {
        juce::OwnedArray<juce::MidiMessageSequence> sequences;
        std::vector<int> nextEvent;
        short timeFormat = (short) 0xe728;
    };

    static double fixedSecondsPerTick (short timeFormat) noexcept;
    void stop();
    void rewindLocked() noexcept;
    void computeSamplesPerTickLocked() noexcept;
    void takeTempoLocked (const juce::MidiMessage& tempoEvent) noexcept;
    bool advanceOneSampleLocked() noexcept;
    /** Hands over the current tick's events within the block's room; false when the
        room ran out first (the tick goes on at the next block). */
    bool playTickLocked() noexcept;
    void clearTickInProgressLocked() noexcept;

    mutable juce::SpinLock lock;
    std::unique_ptr<Tracks> tracks;

    std::atomic<bool> playing { false };
    std::atomic<bool> loaded { false };
    std::atomic<int> currentTick { 0 };
    std::atomic<int> length { 0 };

    int ticksPerQuarter = 480;
    double secondsPerTick = 60.0 / 120.0 / 480.0;
    int sampleCounter = 0;
    int samplesPerTick = 0;
    double sampleRate = 44100.0;
    double remainder = 0.0;
    double tempo = 120.0;
    // Counted by the audio thread when the message thread holds the lock, so it is
    // written outside the lock too.
    std::atomic<int> missedSamples { 0 };

    // The room left in this block and in this call (audio thread only), and where a tick
    // that did not fit stopped: the track it stopped in (its next-event index holds the
    // event).
    int eventsLeftInBlock = baseEventsPerBlock;
    int stepsLeftInBlock = baseStepsPerBlock;
    int bytesLeftInCall = maxBytesPerHandOver;
    bool tickInProgress = false;
    int resumeTrack = 0;
    std::atomic<bool> catchingUp { false };
    std::atomic<int> oversizedEvents { 0 };

    juce::String filePath;
    int sequenceNumber = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiFilePlayer)
};

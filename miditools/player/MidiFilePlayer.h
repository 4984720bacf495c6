#pragma once

#include "core/MidiEventSize.h"
#include "miditools/midifile/MidiFileContent.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <vector>

/** Plays a Standard MIDI File, or a recorded session, into the organ one sample at a
    time: each event that falls due is handed to `onMidiEvent`.

    The timing follows the file's tempo map exactly: the events of tick n are handed over
    at the sample the map gives for the tick (rounded), counted from where playback
    started, so a first play, a play after a rewind or a seek and the offline render
    agree, and a recorded take plays at the tempo it was played.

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
    /** The same for a sequence in the player's own form, taken over whole. */
    bool setSequence (MidiFileContent content);

    /** Reads a Standard MIDI File and makes it the sequence. Does nothing for an empty
        path, a folder or a missing file; a file that cannot be read leaves the previous
        sequence (stopped). True when the file was loaded. */
    bool loadFile (const juce::String& path);

    /** The largest MIDI file read (far beyond any real song: a crowded file of 100,000
        events is about 600 KB). */
    static constexpr juce::int64 maxMidiFileBytes = 32 * 1024 * 1024;

    /** Starts, or stops: a first stop pauses, a stop while stopped rewinds. */
    void setPlaying (bool shouldPlay);

    /** Jumps to a fraction 0..1 of the length (the tick the product truncates to);
        events before it are skipped. */
    void setPosition (float fraction);

    /** Stops and drops the sequence. */
    void unload();

    /** The processor's preparation: new sample rate, timing recomputed, rewound. */
    void prepare (double newSampleRate);

    /** Audio thread: advances by one sample. */
    void processSample() noexcept;

    /** Audio thread, at the start of every block of `numSamples` samples: the room of
        work for processSample until the next call grows by what the block's samples earn,
        one event and 32 steps a sample, a step being a tick advanced, a track visited or
        an event looked at. Room a block leaves unused carries over to the next, up to
        maxCarriedEvents and maxCarriedSteps, so that a chord on a quiet stretch goes out
        at once however short the host's blocks are; a block can therefore take at most
        eventsForBlock (numSamples) events and stepsForBlock (numSamples) steps.

        The room follows the samples played, not the blocks, so the player's cost stays a
        small, fixed share of the time played whatever the file holds and whatever the
        blocks' length. What does not fit is handed over late, in order, at the next
        block; the clock does not wait for it, so once the backlog is through, playback
        is back on the tempo map. */
    void beginBlock (int numSamples) noexcept;

    // One event (32 steps) a sample, some 44,000 events a second at 44.1 kHz (a step
    // costs some tens of nanoseconds, a sample lasts 22.7 microseconds); what may carry
    // over is the room a block of 32 samples earns, and a chord of 256 notes.
    static constexpr int eventsPerSample = 1;
    static constexpr int stepsPerSample = 32;
    static constexpr int maxCarriedEvents = 256;
    static constexpr int maxCarriedSteps = 1024;

    static constexpr int eventsForBlock (int numSamples) noexcept
    {
        return maxCarriedEvents + eventsPerSample * std::clamp (numSamples, 0, 1 << 20);
    }

    static constexpr int stepsForBlock (int numSamples) noexcept
    {
        return maxCarriedSteps + stepsPerSample * std::clamp (numSamples, 0, 1 << 20);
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
    /** True while the player is behind its clock: a tick that has fallen due is still
        waiting for room to be handed over. */
    bool isCatchingUp() const noexcept { return catchingUp.load (std::memory_order_relaxed); }

    //==============================================================================
    bool isPlaying() const noexcept { return playing.load (std::memory_order_relaxed); }
    bool isLoaded() const noexcept { return loaded.load (std::memory_order_relaxed); }
    int getCurrentTick() const noexcept { return currentTick.load (std::memory_order_relaxed); }
    int getLength() const noexcept { return length.load (std::memory_order_relaxed); }

    /** Current tick / length, 0 when nothing is loaded. */
    float getPositionFraction() const noexcept;

    juce::String getFilePath() const { return filePath; }
    /** The sequence the player holds, as it was given or read (no tracks while nothing is
        loaded), for what draws it or writes it: the player's own copy, so that nothing
        reads the file again. Message thread; valid until the player is given another
        sequence or unloaded (the audio thread only reads it). */
    const MidiFileContent& getContent() const noexcept { return tracks->content; }
    /** Counts the sequences the player was given and dropped: the same number means the
        same sequence. Message thread. */
    int getSequenceNumber() const noexcept { return sequenceNumber; }
    /** The tempo in force at the current tick (beats per minute). */
    double getTempo() const;
    double getSampleRate() const;
    /** The length of the current tick in samples, exact (not rounded). */
    double getSamplesPerTick() const;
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
    /** From `tick` on (until the next change) a tick lasts this long. */
    struct TempoChange
    {
        int tick = 0;
        double secondsPerTick = 0.0;
        double tempo = 120.0;   // beats per minute, for a time format in ticks per quarter
    };

    struct Tracks
    {
        MidiFileContent content;
        std::vector<int> nextEvent;
        /** Sorted by tick, one change per tick, the first at tick 0. */
        std::vector<TempoChange> tempoMap;
    };

    static double fixedSecondsPerTick (short timeFormat) noexcept;
    static std::vector<TempoChange> buildTempoMap (const MidiFileContent& content, double startTempo);
    void stop();
    void rewindLocked() noexcept;
    /** Playback (re)starts its clock at `tick`: sample 0 is where that tick begins. */
    void startClockAtLocked (int tick) noexcept;
    /** The clock has reached `tick`: takes a tempo change that begins there. */
    void enterTickLocked (int tick) noexcept;
    /** Where a tick of the current stretch begins, on the clock. */
    juce::int64 startOfTickLocked (int tick) const noexcept;
    /** Plays every tick whose start the clock has reached, within the block's room. True
        when the sequence came to its end. */
    bool catchUpLocked() noexcept;
    /** Hands over the current tick's events within the block's room; false when the
        room ran out first (the tick goes on at the next call or block). */
    bool playTickLocked() noexcept;
    bool takeStepLocked() noexcept;
    void clearTickInProgressLocked() noexcept;

    mutable juce::SpinLock lock;
    std::unique_ptr<Tracks> tracks;

    std::atomic<bool> playing { false };
    std::atomic<bool> loaded { false };
    std::atomic<int> currentTick { 0 };
    std::atomic<int> length { 0 };

    int ticksPerQuarter = 480;
    double sampleRate = 44100.0;
    double tempo = 120.0;

    // The clock: samples since playback started (at tick 0, or where it was moved to),
    // and where the tempo map's current stretch begins on it (exactly, in samples).
    juce::int64 clockSamples = 0;
    size_t tempoIndex = 0;
    int stretchTick = 0;
    double stretchSample = 0.0;
    double samplesPerTick = 0.0;
    juce::int64 tickStartSample = 0;

    // Counted by the audio thread when the message thread holds the lock, so it is
    // written outside the lock too.
    std::atomic<int> missedSamples { 0 };

    // The room left in this block (with what earlier blocks left) and in this call (audio
    // thread only), and where a tick that did not fit stopped: the track it stopped in
    // (its next-event index holds the event).
    int eventsLeftInBlock = maxCarriedEvents;
    int stepsLeftInBlock = maxCarriedSteps;
    int bytesLeftInCall = maxBytesPerHandOver;
    bool tickInProgress = false;
    int resumeTrack = 0;
    // The first tick at which any track has an event not yet passed (the lowest while a
    // walk is under way): ticks before it hold nothing, and no track is visited for them.
    int nextBusyTick = std::numeric_limits<int>::min();
    int walkBusyTick = std::numeric_limits<int>::max();
    std::atomic<bool> catchingUp { false };
    std::atomic<int> oversizedEvents { 0 };

    juce::String filePath;
    int sequenceNumber = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiFilePlayer)
};

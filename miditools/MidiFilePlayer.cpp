/*
 * Plays a loaded MIDI file in step with the audio: the message thread loads, starts, stops, seeks
 * and unloads, while the audio thread calls beginBlock per block and processSample per sample.
 * Both share tracks and clock under one spin lock; the audio side only tries it, counting missed
 * samples to make up later. Every samplesPerTick samples playTickLocked passes the due events to
 * onMidiEvent within per-block and per-call budgets, resuming a cut-short tick where it stopped.
 * Tempo events retime tempo-based files; SMPTE files keep a fixed tick.
 */
#include "miditools/MidiFilePlayer.h"
#include "core/files/UserFiles.h"

#include <cmath>
#include <limits>

MidiFilePlayer::MidiFilePlayer() : tracks (std::make_unique<Tracks>())
{
    for (size_t i = 0; i < velocityTable.size(); ++i)
        velocityTable[i] = (float) i / 127.0f;

    computeSamplesPerTickLocked();
}

MidiFilePlayer::~MidiFilePlayer() = default;

//==============================================================================
double MidiFilePlayer::fixedSecondsPerTick (short timeFormat) noexcept
{
    // Positive: ticks per quarter note, timed by the tempo. Negative: SMPTE frames per
    // second in the high byte and ticks per frame in the low byte, a fixed time.
    if (timeFormat >= 0)
        return 0.0;

    // A zero ticks-per-frame byte returns 0, which setSequence treats as unusable.
    const int ticksPerFrame = timeFormat & 0xff;

    if (ticksPerFrame == 0)
        return 0.0;

    double framesPerSecond = 30.0;

    // The high byte is the negated frame rate; negating the whole word would let the
    // ticks-per-frame byte borrow from it (25 frames would read as 24).
    switch (-(int) (juce::int8) ((timeFormat >> 8) & 0xff))
    {
        // Example: 25 frames at 40 ticks per frame gives 1 / 25 / 40 = 0.001 s per tick. Any rate
        // not listed, 30 included, keeps 30.
        case 24: framesPerSecond = 24.0; break;
        case 25: framesPerSecond = 25.0; break;
        case 29: framesPerSecond = 30000.0 / 1001.0; break;
        default: break;
    }

    return 1.0 / framesPerSecond / ticksPerFrame;
}

void MidiFilePlayer::computeSamplesPerTickLocked() noexcept
{
    // The fraction left from the previous computation is added before truncating: at 44100 Hz, 120
    // bpm and 480 ticks per quarter, x is 44100 / 960 = 45.9375, giving 45 samples with 0.9375
    // carried.
    const double x = secondsPerTick * sampleRate + remainder;

    // 0 samples per tick makes advanceOneSampleLocked start a tick at every sample.
    if (! std::isfinite (x) || x < 0.0)
    {
        samplesPerTick = 0;
        remainder = 0.0;
        return;
    }

    // Capped at half the int range so the cast cannot overflow.
    const double limited = std::min (x, (double) (std::numeric_limits<int>::max() / 2));
    samplesPerTick = (int) limited;
    remainder = limited - samplesPerTick;
}

void MidiFilePlayer::clearTickInProgressLocked() noexcept
{
    tickInProgress = false;
    resumeTrack = 0;
    catchingUp.store (false, std::memory_order_relaxed);
}

void MidiFilePlayer::rewindLocked() noexcept
{
    // Back to tick 0 with every track reading from its first event; samples missed under the lock
    // are dropped.
    clearTickInProgressLocked();
    sampleCounter = 0;
    remainder = 0.0;
    currentTick = 0;
    missedSamples.store (0, std::memory_order_relaxed);
    std::fill (tracks->nextEvent.begin(), tracks->nextEvent.end(), 0);
}

void MidiFilePlayer::stop()
{
    // Notes are silenced first, outside the lock, whether or not a file is loaded.
    if (onAllNotesOff)
        onAllNotesOff();

    if (loaded)
    {
        const juce::SpinLock::ScopedLockType sl (lock);

        // Stopping while already stopped rewinds: the first stop pauses at the current tick, a
        // second returns to the start.
        if (! playing)
            rewindLocked();

        playing = false;
    }
    else if (onStateChanged)
    {
        onStateChanged();
    }
}

//==============================================================================
bool MidiFilePlayer::setSequence (const juce::MidiFile& file)
{
    stop();

    const short timeFormat = file.getTimeFormat();

    // A zero time format, or an SMPTE one without a usable tick length, is refused; playback has
    // already stopped and the old tracks stay.
    if (timeFormat == 0 || (timeFormat < 0 && fixedSecondsPerTick (timeFormat) <= 0.0))
        return false;

    auto fresh = std::make_unique<Tracks>();
    fresh->timeFormat = timeFormat;
    double last = 0.0;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        // Each track is copied; the latest end time among non-empty tracks becomes the length in
        // ticks, clamped to the int range.
        auto* sequence = fresh->sequences.add (new juce::MidiMessageSequence (*file.getTrack (t)));

        if (sequence->getNumEvents() > 0)
            last = std::max (last, sequence->getEndTime());
    }

    fresh->nextEvent.assign ((size_t) fresh->sequences.size(), 0);
    const int newLength = (int) std::min (last, (double) std::numeric_limits<int>::max());

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        // The old tracks are left in fresh and freed after the lock is released.
        std::swap (tracks, fresh);
        clearTickInProgressLocked();
        loaded = true;
        currentTick = 0;
        sampleCounter = 0;
        missedSamples.store (0, std::memory_order_relaxed);
        length = newLength;
        remainder = 0.0;
        ticksPerQuarter = timeFormat;
        // Tempo-based files start at the tempo held from before, until their own tempo events
        // change it; 120 bpm at 480 ticks per quarter gives 1/960 s per tick.
        secondsPerTick = timeFormat > 0 ? 60.0 / tempo / ticksPerQuarter : fixedSecondsPerTick (timeFormat);
        computeSamplesPerTickLocked();
    }

    ++sequenceNumber;
    return true;   // the previous tracks are released here, outside the lock
}

bool MidiFilePlayer::loadFile (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);

    if (! file.existsAsFile())
        return false;

    // Playback stops before the read, so a file that then fails still leaves the player stopped.
    stop();

    // Only a regular file within the cap is read: a FIFO chosen by mistake would block
    // the message thread in its open, a link to a device would be read without end.
    juce::MemoryBlock bytes;
    if (UserFiles::read (file, bytes, maxMidiFileBytes) != UserFiles::Outcome::ok)
        return false;

    juce::MemoryInputStream in (bytes, false);
    juce::MidiFile midiFile;

    if (! midiFile.readFrom (in) || ! setSequence (midiFile))
        return false;

    filePath = file.getFullPathName();
    return true;
}

void MidiFilePlayer::setPlaying (bool shouldPlay)
{
    if (! shouldPlay && onAllNotesOff)
        onAllNotesOff();

    if (! loaded)
    {
        if (onStateChanged)
            onStateChanged();

        return;
    }

    const juce::SpinLock::ScopedLockType sl (lock);

    if (shouldPlay)
    {
        playing = true;
        return;
    }

    if (! playing)
        rewindLocked();

    playing = false;
}

void MidiFilePlayer::setPosition (float fraction)
{
    if (onAllNotesOff)
        onAllNotesOff();

    if (! std::isfinite (fraction))
        return;

    fraction = juce::jlimit (0.0f, 1.0f, fraction);

    const juce::SpinLock::ScopedLockType sl (lock);
    // 0.5 of a 1920-tick length is tick 960. Every track reads again from its first event;
    // playTickLocked skips those before the tick unsent, each costing a step of the block's
    // budget.
    currentTick = (int) ((float) length.load() * fraction);
    std::fill (tracks->nextEvent.begin(), tracks->nextEvent.end(), 0);
    clearTickInProgressLocked();
}

void MidiFilePlayer::unload()
{
    stop();

    if (onStateChanged)
        onStateChanged();

    auto empty = std::make_unique<Tracks>();

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        std::swap (tracks, empty);
        clearTickInProgressLocked();
        loaded = false;
        playing = false;
        length = 0;
        currentTick = 0;
    }

    ++sequenceNumber;
}

void MidiFilePlayer::prepare (double newSampleRate)
{
    const juce::SpinLock::ScopedLockType sl (lock);

    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;

    const short timeFormat = tracks->timeFormat;
    // SMPTE files keep their fixed tick; otherwise at least one tick per quarter avoids a division
    // by zero. The rewind below always returns to the start.
    secondsPerTick = (loaded && timeFormat < 0) ? fixedSecondsPerTick (timeFormat)
                                                : 60.0 / tempo / juce::jmax (1, ticksPerQuarter);
    computeSamplesPerTickLocked();
    rewindLocked();
}

//==============================================================================
void MidiFilePlayer::takeTempoLocked (const juce::MidiMessage& tempoEvent) noexcept
{
    const short timeFormat = tracks->timeFormat;

    // SMPTE time is absolute: tempo events do not change it.
    if (timeFormat <= 0)
        return;

    // 500000 microseconds per quarter at 480 ticks per quarter gives 0.5 / 480 s, so tempo becomes
    // 60 / 480 / (0.5 / 480) = 120 bpm.
    const double tickLength = tempoEvent.getTempoMetaEventTickLength (timeFormat);

    if (! std::isfinite (tickLength) || tickLength <= 0.0)
        return;

    ticksPerQuarter = timeFormat;
    tempo = 60.0 / ticksPerQuarter / tickLength;
    secondsPerTick = 60.0 / tempo / ticksPerQuarter;
    computeSamplesPerTickLocked();
}

bool MidiFilePlayer::playTickLocked() noexcept
{
    const double tick = (double) currentTick.load (std::memory_order_relaxed);
    auto& t = *tracks;

    // A cut-short tick resumes at the track where it stopped; earlier tracks were already played.
    for (int track = tickInProgress ? resumeTrack : 0; track < t.sequences.size(); ++track)
    {
        auto& sequence = *t.sequences.getUnchecked (track);
        const int numEvents = sequence.getNumEvents();
        int i = juce::jlimit (0, numEvents, t.nextEvent[(size_t) track]);

        for (; i < numEvents; ++i)
        {
            const auto& message = sequence.getEventPointer (i)->message;
            const double time = message.getTimeStamp();

            // The break relies on each track's events being in time order.
            if (time > tick)
                break;

            const int size = message.getRawDataSize();
            // fitsMidiBuffer must accept the size, and the event with its header must fit within
            // one hand-over.
            const bool fits = fitsMidiBuffer (size) && size <= maxBytesPerHandOver - eventHeaderBytes;
            const int cost = size + eventHeaderBytes;
            // Only events at exactly this tick are sent; earlier ones are what a seek left behind.
            const bool due = time >= tick && fits;

            // The room of this block, or of this call, is used up: the tick goes on from
            // this event at the next block, or at the next call.
            if (stepsLeftInBlock <= 0 || (due && (eventsLeftInBlock <= 0 || cost > bytesLeftInCall)))
            {
                // Saving the index and track lets the next attempt restart at this event without
                // replaying earlier ones.
                t.nextEvent[(size_t) track] = i;
                resumeTrack = track;
                tickInProgress = true;
                catchingUp.store (true, std::memory_order_relaxed);
                return false;
            }

            --stepsLeftInBlock;

            if (time < tick)
                continue;

            if (! due)
            {
                // Larger than the whole room of a hand-over (a long text or a System
                // Exclusive dump): it could never be handed over without growing the
                // buffer, and beyond largestMidiEventBytes no framework buffer keeps it.
                oversizedEvents.fetch_add (1, std::memory_order_relaxed);
                continue;
            }

            --eventsLeftInBlock;
            bytesLeftInCall -= cost;

            // The new tempo applies at once: the next tick already lasts the new number of
            // samples.
            if (message.isTempoMetaEvent())
                takeTempoLocked (message);

            if (onMidiEvent)
                onMidiEvent (message.getRawData(), message.getRawDataSize());
        }

        t.nextEvent[(size_t) track] = i;
    }

    if (tickInProgress)
        clearTickInProgressLocked();
    return true;
}

bool MidiFilePlayer::advanceOneSampleLocked() noexcept
{
    // While a crowded tick is still being handed over, the clock waits for it, so that
    // everything after keeps its distance to it.
    if (! tickInProgress)
    {
        if (++sampleCounter < samplesPerTick)
            return false;

        sampleCounter = 0;
    }

    // An unfinished tick keeps currentTick, and the next call retries it without counting samples.
    if (! playTickLocked())
        return false;

    const int next = currentTick.load (std::memory_order_relaxed) + 1;
    currentTick.store (next, std::memory_order_relaxed);

    // The file ends once the next tick reaches the length; true tells processSample to run the
    // callbacks after releasing the lock.
    if (next < length.load (std::memory_order_relaxed))
        return false;

    playing = false;
    return true;
}

void MidiFilePlayer::beginBlock (int numSamples) noexcept
{
    eventsLeftInBlock = eventsForBlock (numSamples);
    stepsLeftInBlock = stepsForBlock (numSamples);
}

void MidiFilePlayer::processSample() noexcept
{
    if (! playing.load (std::memory_order_relaxed))
        return;

    bool finished = false;
    // The caller has taken what the previous call handed over.
    bytesLeftInCall = maxBytesPerHandOver;

    {
        const juce::SpinLock::ScopedTryLockType sl (lock);

        // The audio thread never waits: a busy lock costs only this sample, counted to be made up.
        if (! sl.isLocked())
        {
            missedSamples.fetch_add (1, std::memory_order_relaxed);
            return;
        }

        // Makes up missed samples plus this one, stopping early at the end or if playback stopped:
        // two missed samples mean three advances.
        for (int n = missedSamples.exchange (0, std::memory_order_relaxed) + 1; n > 0 && ! finished && playing.load (std::memory_order_relaxed); --n)
            finished = advanceOneSampleLocked();

    }

    if (finished)
    {
        if (onAllNotesOff)
            onAllNotesOff();

        if (onStateChanged)
            onStateChanged();
    }
}

//==============================================================================
float MidiFilePlayer::getPositionFraction() const noexcept
{
    const int len = getLength();
    return (isLoaded() && len > 0) ? (float) getCurrentTick() / (float) len : 0.0f;
}

double MidiFilePlayer::getTempo() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return tempo;
}

double MidiFilePlayer::getSampleRate() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return sampleRate;
}

int MidiFilePlayer::getSamplesPerTick() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return samplesPerTick;
}

double MidiFilePlayer::getRemainder() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return remainder;
}

int MidiFilePlayer::getTicksPerQuarter() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return ticksPerQuarter;
}

short MidiFilePlayer::getTimeFormat() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return tracks->timeFormat;
}

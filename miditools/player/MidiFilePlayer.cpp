#include "miditools/player/MidiFilePlayer.h"
#include "core/files/UserFiles.h"
#include "miditools/midifile/MidiFileReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

MidiFilePlayer::MidiFilePlayer() : tracks (std::make_unique<Tracks>())
{
    for (size_t i = 0; i < velocityTable.size(); ++i)
        velocityTable[i] = (float) i / 127.0f;

    tracks->tempoMap = buildTempoMap (tracks->content, tempo);
    startClockAtLocked (0);
}

MidiFilePlayer::~MidiFilePlayer() = default;

//==============================================================================
double MidiFilePlayer::fixedSecondsPerTick (short timeFormat) noexcept
{
    // Positive: ticks per quarter note, timed by the tempo. Negative: SMPTE frames per
    // second in the high byte and ticks per frame in the low byte, a fixed time.
    if (timeFormat >= 0)
        return 0.0;

    const int ticksPerFrame = timeFormat & 0xff;

    if (ticksPerFrame == 0)
        return 0.0;

    double framesPerSecond = 30.0;

    // The high byte is the negated frame rate; negating the whole word would let the
    // ticks-per-frame byte borrow from it (25 frames would read as 24).
    switch (-(int) (juce::int8) ((timeFormat >> 8) & 0xff))
    {
        case 24: framesPerSecond = 24.0; break;
        case 25: framesPerSecond = 25.0; break;
        case 29: framesPerSecond = 30000.0 / 1001.0; break;
        default: break;
    }

    return 1.0 / framesPerSecond / ticksPerFrame;
}

std::vector<MidiFilePlayer::TempoChange> MidiFilePlayer::buildTempoMap (const MidiFileContent& content, double startTempo)
{
    std::vector<TempoChange> map;
    const short timeFormat = content.timeFormat;

    // SMPTE time is absolute: tempo events do not change it.
    if (timeFormat < 0)
    {
        map.push_back ({ 0, fixedSecondsPerTick (timeFormat), startTempo });
        return map;
    }

    const int ticksPerQuarterNote = juce::jmax (1, (int) timeFormat);
    map.push_back ({ 0, 60.0 / startTempo / ticksPerQuarterNote, startTempo });

    // Only an event on a whole tick is ever played, so only such a tempo event counts.
    // Events play track by track: of several changes on one tick the last one played
    // holds.
    std::vector<TempoChange> changes;
    for (const auto& track : content.tracks)
        for (const auto& event : track.events)
        {
            const double time = event.tick;

            if (! (time >= 0.0) || time > (double) std::numeric_limits<int>::max() || time != std::floor (time))
                continue;

            // A tempo event: 0xff 0x51, its length, then three bytes of microseconds per
            // quarter note (one that holds fewer is no tempo).
            const auto* data = track.dataOf (event);
            const auto size = (size_t) event.size;

            if (size < 3 || data[0] != 0xff || data[1] != 0x51)
                continue;

            const auto length = juce::MidiMessage::readVariableLengthValue (data + 2, (int) std::min (size - 2, (size_t) 8));

            if (! length.isValid() || length.value < 3 || size < 2 + (size_t) length.bytesUsed + 3)
                continue;

            const auto* tempoBytes = data + 2 + length.bytesUsed;
            const auto microseconds = ((unsigned int) tempoBytes[0] << 16) | ((unsigned int) tempoBytes[1] << 8) | tempoBytes[2];
            const double tickLength = microseconds / 1000000.0 / timeFormat;

            if (std::isfinite (tickLength) && tickLength > 0.0)
                changes.push_back ({ (int) time, tickLength, 60.0 / ticksPerQuarterNote / tickLength });
        }

    std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });

    for (const auto& change : changes)
    {
        if (map.back().tick == change.tick)
            map.back() = change;
        else
            map.push_back (change);
    }

    return map;
}

void MidiFilePlayer::clearTickInProgressLocked() noexcept
{
    tickInProgress = false;
    resumeTrack = 0;
    walkBusyTick = std::numeric_limits<int>::max();
}

juce::int64 MidiFilePlayer::startOfTickLocked (int tick) const noexcept
{
    const double start = stretchSample + ((double) tick - (double) stretchTick) * samplesPerTick;

    // Far beyond any real file's length: such a tick never comes.
    constexpr double never = 4.0e18;
    return std::isfinite (start) && start < never ? (juce::int64) std::llround (start) : (juce::int64) never;
}

void MidiFilePlayer::startClockAtLocked (int tick) noexcept
{
    const auto& map = tracks->tempoMap;
    tempoIndex = 0;

    while (tempoIndex + 1 < map.size() && map[tempoIndex + 1].tick <= tick)
        ++tempoIndex;

    clockSamples = 0;
    stretchTick = tick;
    stretchSample = 0.0;
    samplesPerTick = map.empty() ? 0.0 : map[tempoIndex].secondsPerTick * sampleRate;
    if (! map.empty() && tracks->content.timeFormat > 0)
        tempo = map[tempoIndex].tempo;
    tickStartSample = startOfTickLocked (tick);

    // The tracks are walked afresh from the tick on.
    nextBusyTick = std::numeric_limits<int>::min();
    clearTickInProgressLocked();
}

void MidiFilePlayer::enterTickLocked (int tick) noexcept
{
    const auto& map = tracks->tempoMap;

    while (tempoIndex + 1 < map.size() && map[tempoIndex + 1].tick <= tick)
    {
        const auto& change = map[++tempoIndex];
        stretchSample += (double) (change.tick - stretchTick) * samplesPerTick;
        stretchTick = change.tick;
        samplesPerTick = change.secondsPerTick * sampleRate;
        if (tracks->content.timeFormat > 0)
            tempo = change.tempo;
    }

    tickStartSample = startOfTickLocked (tick);
}

void MidiFilePlayer::rewindLocked() noexcept
{
    currentTick = 0;
    missedSamples.store (0, std::memory_order_relaxed);
    catchingUp.store (false, std::memory_order_relaxed);
    std::fill (tracks->nextEvent.begin(), tracks->nextEvent.end(), 0);
    startClockAtLocked (0);
}

void MidiFilePlayer::stop()
{
    if (onAllNotesOff)
        onAllNotesOff();

    if (loaded)
    {
        const juce::SpinLock::ScopedLockType sl (lock);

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
    return setSequence (MidiFileContent::fromMidiFile (file));
}

bool MidiFilePlayer::setSequence (MidiFileContent content)
{
    stop();

    const short timeFormat = content.timeFormat;

    if (timeFormat == 0 || (timeFormat < 0 && fixedSecondsPerTick (timeFormat) <= 0.0))
        return false;

    double last = 0.0;

    for (const auto& track : content.tracks)
        if (! track.events.empty())
            last = std::max (last, track.getEndTime());

    auto fresh = std::make_unique<Tracks>();
    fresh->nextEvent.assign (content.tracks.size(), 0);
    const int newLength = (int) std::min (last, (double) std::numeric_limits<int>::max());

    // A file without a tempo of its own plays at the tempo the previous one was left at.
    fresh->tempoMap = buildTempoMap (content, getTempo());
    fresh->content = std::move (content);

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        std::swap (tracks, fresh);
        loaded = true;
        length = newLength;
        ticksPerQuarter = timeFormat;
        rewindLocked();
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

    stop();

    // Only a regular file within the cap is read: a FIFO chosen by mistake would block
    // the message thread in its open, a link to a device would be read without end.
    juce::MemoryBlock bytes;
    if (UserFiles::read (file, bytes, maxMidiFileBytes) != UserFiles::Outcome::ok)
        return false;

    auto content = MidiFileReader().read (bytes.getData(), bytes.getSize());

    if (! content.has_value() || ! setSequence (std::move (*content)))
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
    // In double precision: a length near 2^31 ticks rounds up in single precision, past
    // what an int holds. The product never exceeds the length; the clamp says so.
    const int len = length.load();
    const int tick = (int) std::clamp (std::floor ((double) len * (double) fraction), 0.0, (double) len);
    currentTick = tick;
    missedSamples.store (0, std::memory_order_relaxed);
    catchingUp.store (false, std::memory_order_relaxed);
    std::fill (tracks->nextEvent.begin(), tracks->nextEvent.end(), 0);
    // The clock goes on from the new tick at the tempo the map gives there, whether or
    // not the tempo events before it were played.
    startClockAtLocked (tick);
}

void MidiFilePlayer::unload()
{
    stop();

    if (onStateChanged)
        onStateChanged();

    auto empty = std::make_unique<Tracks>();
    empty->tempoMap = buildTempoMap (empty->content, getTempo());

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        std::swap (tracks, empty);
        loaded = false;
        playing = false;
        length = 0;
        rewindLocked();
    }

    ++sequenceNumber;
}

void MidiFilePlayer::prepare (double newSampleRate)
{
    const juce::SpinLock::ScopedLockType sl (lock);

    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;

    rewindLocked();
}

//==============================================================================
bool MidiFilePlayer::takeStepLocked() noexcept
{
    if (stepsLeftInBlock <= 0)
        return false;

    --stepsLeftInBlock;
    return true;
}

bool MidiFilePlayer::playTickLocked() noexcept
{
    const int tickNumber = currentTick.load (std::memory_order_relaxed);

    // No track holds anything before its next busy tick: nothing to walk.
    if (! tickInProgress && tickNumber < nextBusyTick)
        return true;

    const double tick = (double) tickNumber;
    auto& t = *tracks;

    const int numTracks = t.content.getNumTracks();

    for (int track = tickInProgress ? resumeTrack : 0; track < numTracks; ++track)
    {
        // The room of this block, or of this call, is used up: the tick goes on from
        // this track (its next-event index holds the event) at the next block or call.
        auto suspend = [&]
        {
            resumeTrack = track;
            tickInProgress = true;
            return false;
        };

        if (! takeStepLocked())
            return suspend();

        const auto& sequence = t.content.tracks[(size_t) track];
        const int numEvents = (int) std::min (sequence.events.size(), (size_t) std::numeric_limits<int>::max());
        int i = juce::jlimit (0, numEvents, t.nextEvent[(size_t) track]);

        for (; i < numEvents; ++i)
        {
            const auto& event = sequence.events[(size_t) i];
            const double time = event.tick;

            if (time > tick)
            {
                const double busy = std::ceil (time);
                walkBusyTick = std::min (walkBusyTick, busy < (double) std::numeric_limits<int>::max()
                                                           ? (int) busy : std::numeric_limits<int>::max());
                break;
            }

            const int size = (int) std::min (event.size, (juce::uint32) std::numeric_limits<int>::max());
            const bool fits = fitsMidiBuffer (size) && size <= maxBytesPerHandOver - eventHeaderBytes;
            const int cost = size + eventHeaderBytes;
            const bool due = time >= tick && fits;

            if (due && (eventsLeftInBlock <= 0 || cost > bytesLeftInCall))
            {
                t.nextEvent[(size_t) track] = i;
                return suspend();
            }

            if (! takeStepLocked())
            {
                t.nextEvent[(size_t) track] = i;
                return suspend();
            }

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

            if (onMidiEvent)
                onMidiEvent (sequence.dataOf (event), size);
        }

        t.nextEvent[(size_t) track] = i;
    }

    nextBusyTick = walkBusyTick;
    clearTickInProgressLocked();
    return true;
}

bool MidiFilePlayer::catchUpLocked() noexcept
{
    // Ticks 0 .. length - 1 play (tick 0 also when everything lies on it); the sequence
    // ends where the tick after them would begin, so an event on the last tick, a
    // closing note off say, is never handed over.
    const int endTick = juce::jmax (1, length.load (std::memory_order_relaxed));

    while (tickInProgress || clockSamples >= tickStartSample)
    {
        const int tick = currentTick.load (std::memory_order_relaxed);

        if (tick >= endTick)
        {
            playing = false;
            catchingUp.store (false, std::memory_order_relaxed);
            return true;
        }

        // Advancing the clock by a tick is a step of its own, so that a file whose ticks
        // are far shorter than a sample costs no more than any other.
        if (! tickInProgress && ! takeStepLocked())
            break;

        if (! playTickLocked())
            break;

        currentTick.store (tick + 1, std::memory_order_relaxed);
        enterTickLocked (tick + 1);
    }

    catchingUp.store (tickInProgress || clockSamples >= tickStartSample, std::memory_order_relaxed);
    return false;
}

void MidiFilePlayer::beginBlock (int numSamples) noexcept
{
    const int samples = std::clamp (numSamples, 0, 1 << 20);
    eventsLeftInBlock = std::clamp (eventsLeftInBlock, 0, maxCarriedEvents) + eventsPerSample * samples;
    stepsLeftInBlock = std::clamp (stepsLeftInBlock, 0, maxCarriedSteps) + stepsPerSample * samples;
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

        if (! sl.isLocked())
        {
            missedSamples.fetch_add (1, std::memory_order_relaxed);
            return;
        }

        if (playing.load (std::memory_order_relaxed))
        {
            // The clock stands at this sample: what falls due on it is handed over now.
            clockSamples += missedSamples.exchange (0, std::memory_order_relaxed);
            finished = catchUpLocked();
            ++clockSamples;
        }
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

double MidiFilePlayer::getSamplesPerTick() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return samplesPerTick;
}

int MidiFilePlayer::getTicksPerQuarter() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return ticksPerQuarter;
}

short MidiFilePlayer::getTimeFormat() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return tracks->content.timeFormat;
}

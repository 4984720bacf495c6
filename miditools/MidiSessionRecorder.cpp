/*
 * Records live MIDI into takes. On the audio thread, recordBlock turns each block's take-worthy
 * events into records in a lock-free ring; each record holds a generation, a size and a tick.
 * Under readerLock, collect moves whole records of the current generation into the sequence, both
 * from the timer and from every reader method. Each take starts with a tempo and a time signature
 * event at tick 0, so a sequence of two or fewer events holds nothing played. A kept take, set by
 * endTake or keepTake, stays the latest until newer events are recorded, and writes compare its
 * identity with the one last marked written.
 */
#include "miditools/MidiSessionRecorder.h"
#include "core/files/ReplacingStream.h"
#include "miditools/MidiFileWriter.h"
#include "miditools/TakeContent.h"
#include "miditools/TakeEvents.h"

#include <cmath>
#include <cstring>

namespace
{
    // The ring holds 262144 bytes, shared by record headers and MIDI bytes.
    constexpr int ringBytes = 1 << 18;
    constexpr int collectIntervalMs = 100;
}

MidiSessionRecorder::MidiSessionRecorder()
    : ring ((size_t) ringBytes), fifo (ringBytes)
{
    // Reserved up front so that collect rarely has to grow it.
    collectScratch.reserve (1024);
    // Starts the first take, so the sequence already holds its two header events and the timer
    // runs.
    reset();
}

MidiSessionRecorder::~MidiSessionRecorder()
{
    stopTimer();
}

void MidiSessionRecorder::prepare (double newSampleRate, int newBlockSize)
{
    // A non-finite or non-positive rate keeps the previous one; samplesPerTick divides every
    // event's sample position in recordBlock.
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;

    blockSize = juce::jmax (1, newBlockSize);
    // Microseconds per quarter note. At 120 bpm this is 500000, so at 48000 Hz a quarter is 24000
    // samples, split into ticksPerQuarterNote ticks.
    quarterLength = (int) (60000000.0 / tempo);
    samplesPerTick = sampleRate * ((double) quarterLength / ticksPerQuarterNote) / 1000000.0;
}

//==============================================================================
void MidiSessionRecorder::recordBlock (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    if (! recording.load (std::memory_order_relaxed))
        return;

    // Acquire pairs with the acq_rel increment in beginTakeLocked.
    const auto currentGeneration = generation.load (std::memory_order_acquire);

    // A new take has begun, so the sample count restarts and this take's ticks are measured from
    // the first block that sees it.
    if (currentGeneration != audioGeneration)
    {
        audioGeneration = currentGeneration;
        sampleCounter = 0;
    }

    for (const auto m : midi)
    {
        // Realtime messages are dropped silently, and any other message left out of a take is
        // counted as refused.
        if (! TakeEvents::belongsInTake (m.data, m.numBytes))
        {
            if (! TakeEvents::isRealtime (m.data, m.numBytes))
                refusedEvents.fetch_add (1, std::memory_order_relaxed);
            continue;
        }

        // A negative block position counts as 0. With sampleCounter 48000, position 100 and
        // samplesPerTick 25, the tick is 1924.
        double tick = (double) (sampleCounter + (uint64_t) juce::jmax (0, m.samplePosition)) / samplesPerTick;

        // A note-on with velocity 0 acts as a note-off, so it is not quantised.
        const bool isNoteOn = m.numBytes >= 3 && (m.data[0] & 0xf0) == 0x90 && m.data[2] > 0;

        // With a grid of 240, tick 1924 gives floor(8.017 + 0.5) * 240 = 1920.
        if (quantise && isNoteOn && quantiseGrid > 0)
            tick = std::floor (tick / quantiseGrid + 0.5) * quantiseGrid;

        // The nearest tick: never more than half a tick from where the event came (cut
        // to the tick before it, an event late in a tick would move almost a tick early).
        writeRecord ({ currentGeneration, (uint32_t) m.numBytes, std::floor (tick + 0.5) }, m.data);
    }

    sampleCounter += (uint64_t) juce::jmax (0, numSamples);
}

void MidiSessionRecorder::writeRecord (const RecordHeader& header, const juce::uint8* data) noexcept
{
    // A record is its header followed directly by the message bytes.
    const int total = (int) sizeof (RecordHeader) + (int) header.size;

    // A record goes in whole or not at all, so collect never finds half of one; an empty message
    // is counted as dropped too.
    if (header.size == 0 || fifo.getFreeSpace() < total)
    {
        droppedEvents.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    int start1, size1, start2, size2;
    fifo.prepareToWrite (total, start1, size1, start2, size2);

    // When the write wraps, the fifo gives two regions, and copyAt maps a linear offset in the
    // record onto them.
    auto copyAt = [&] (int offset, const void* source, int numBytes)
    {
        const auto* src = static_cast<const juce::uint8*> (source);

        for (int i = 0; i < numBytes; ++i)
        {
            const int linear = offset + i;
            ring[(size_t) (linear < size1 ? start1 + linear : start2 + linear - size1)] = src[i];
        }
    };

    copyAt (0, &header, (int) sizeof (RecordHeader));
    copyAt ((int) sizeof (RecordHeader), data, (int) header.size);
    // One finishedWrite publishes header and data together.
    fifo.finishedWrite (total);
}

// Callers ask only for bytes that are ready, so both regions together cover numBytes.
void MidiSessionRecorder::readBytes (void* destination, int numBytes) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (numBytes, start1, size1, start2, size2);
    auto* dest = static_cast<juce::uint8*> (destination);

    if (size1 > 0)
        std::memcpy (dest, ring.data() + start1, (size_t) size1);

    if (size2 > 0)
        std::memcpy (dest + size1, ring.data() + start2, (size_t) size2);

    fifo.finishedRead (size1 + size2);
}

void MidiSessionRecorder::collect()
{
    // Only readers take this lock; the audio thread never does.
    const juce::ScopedLock sl (readerLock);
    const auto current = generation.load (std::memory_order_acquire);

    // Whole records only: the writer publishes a record in one step. Only what was ready
    // when the collection began is taken, so a writer that never pauses cannot keep the
    // reader here for ever.
    int available = fifo.getNumReady();

    while (available >= (int) sizeof (RecordHeader))
    {
        RecordHeader header;
        readBytes (&header, (int) sizeof (RecordHeader));

        // header.size comes from a whole record, so the data bytes are ready as well.
        collectScratch.resize (header.size);
        readBytes (collectScratch.data(), (int) header.size);
        available -= (int) sizeof (RecordHeader) + (int) header.size;

        // Records from older takes are consumed but discarded. Subtracting rebasedTicks keeps late
        // records in line with a rebased sequence, and times below 0 are clamped to 0.
        if (header.generation == current)
            sequence.addEvent (juce::MidiMessage (collectScratch.data(), (int) header.size,
                                                  juce::jmax (0.0, header.tick - rebasedTicks)));
    }
}

void MidiSessionRecorder::timerCallback()
{
    collect();

    // Not recording, the ring fills no more: the timer sleeps until a recording starts,
    // which always begins with reset().
    if (! recording.load (std::memory_order_relaxed))
        stopTimer();
}

//==============================================================================
void MidiSessionRecorder::reset()
{
    // Starts a take and forgets any kept take, so only new recording counts after a reset.
    const juce::ScopedLock sl (readerLock);
    beginTakeLocked();
    kept = {};
    keptAgainst = {};
}

void MidiSessionRecorder::endTake()
{
    const juce::ScopedLock sl (readerLock);
    TakeIdentity latest;
    // The live sequence becomes the kept take only if it is the latest and holds played events;
    // the swap moves it without a copy.
    if (latestLocked (latest) == &sequence && sequence.getNumEvents() > 2)
    {
        kept.sequence.swapWith (sequence);
        kept.identity = latest;
    }

    beginTakeLocked();
    // Notes the new, empty take, so the kept one stays the latest until something is recorded
    // after it.
    keptAgainst = { currentTake, sequence.getNumEvents() };
}

void MidiSessionRecorder::beginTakeLocked()
{
    // Drains the ring while the old generation still holds; the events it adds are cleared below.
    // Records written between this call and the increment carry the old generation, so later
    // collects drop them.
    collect();
    startTimer (collectIntervalMs);
    // The increment makes the audio thread restart its sample counter and makes collect ignore
    // older records.
    generation.fetch_add (1, std::memory_order_acq_rel);
    currentTake = ++takeNumbers;

    sequence.clear();
    rebasedTicks = 0.0;
    // These two events at tick 0 are what every "> 2 events" test counts past.
    auto tempoEvent = juce::MidiMessage::tempoMetaEvent (quarterLength);
    tempoEvent.setTimeStamp (0.0);
    sequence.addEvent (tempoEvent);
    auto signature = juce::MidiMessage::timeSignatureMetaEvent (numerator, denominator);
    signature.setTimeStamp (0.0);
    sequence.addEvent (signature);
}

// Example: endTake keeps 50 events with keptAgainst {7, 2}. While the recorder shows {7, 2}, the
// kept take is returned. After one recorded note it shows {7, 3}, which is returned instead.
const juce::MidiMessageSequence* MidiSessionRecorder::latestLocked (TakeIdentity& identity)
{
    collect();
    const TakeIdentity recorded { currentTake, sequence.getNumEvents() };

    // The kept take is the latest until the recorder records something after it was kept.
    const bool recordedSince = recorded.take != keptAgainst.take || recorded.events > keptAgainst.events;
    if (kept.sequence.getNumEvents() > 2 && ! (recorded.events > 2 && recordedSince))
    {
        identity = kept.identity;
        return &kept.sequence;
    }

    identity = recorded;
    return &sequence;
}

juce::MidiMessageSequence MidiSessionRecorder::getSequence()
{
    const juce::ScopedLock sl (readerLock);
    collect();
    // The live sequence, even while a kept take is the latest.
    return sequence;
}

bool MidiSessionRecorder::copyTake (Take& into)
{
    const juce::ScopedLock sl (readerLock);
    TakeIdentity identity;
    const auto* latest = latestLocked (identity);

    // Only the two header events, so nothing was played.
    if (identity.events <= 2)
        return false;

    into.sequence = *latest;
    into.identity = identity;
    return true;
}

MidiSessionRecorder::TakeIdentity MidiSessionRecorder::getTakeIdentity()
{
    const juce::ScopedLock sl (readerLock);
    TakeIdentity identity;
    latestLocked (identity);
    return identity;
}

bool MidiSessionRecorder::copyUnwrittenTake (Take& into)
{
    const juce::ScopedLock sl (readerLock);
    TakeIdentity identity;
    const auto* latest = latestLocked (identity);

    // An unchanged take that was last marked written is not returned again.
    if (identity.events <= 2 || identity == written)
        return false;

    into.sequence = *latest;
    into.identity = identity;
    return true;
}

void MidiSessionRecorder::markWritten (TakeIdentity identity)
{
    const juce::ScopedLock sl (readerLock);
    written = identity;
}

void MidiSessionRecorder::keepTake (const juce::MidiMessageSequence& take)
{
    const juce::ScopedLock sl (readerLock);
    collect();
    kept.sequence = take;
    // A fresh take number, so its identity differs from any identity marked written before.
    kept.identity = { ++takeNumbers, take.getNumEvents() };
    keptAgainst = { currentTake, sequence.getNumEvents() };
}

bool MidiSessionRecorder::isEmpty()
{
    return getTakeIdentity().events <= 2;
}

int MidiSessionRecorder::getNumEvents()
{
    const juce::ScopedLock sl (readerLock);
    collect();
    return sequence.getNumEvents();
}

// Shifts played events so the first one sits at tick 0, while the header events stay at 0.
// rebasedTicks adds up the shifts for collect. Example: the first event at 1920 moves to 0, and a
// later record at 2400 arrives at 480.
void MidiSessionRecorder::rebaseToFirstEvent()
{
    const juce::ScopedLock sl (readerLock);
    collect();

    if (sequence.getNumEvents() <= 2)
        return;

    // addEvent keeps the sequence in time order and places an event after those of equal time, so
    // index 2 is the earliest played event.
    const double first = sequence.getEventPointer (2)->message.getTimeStamp();
    rebasedTicks += first;

    for (int i = 2; i < sequence.getNumEvents(); ++i)
    {
        auto& message = sequence.getEventPointer (i)->message;
        message.setTimeStamp (message.getTimeStamp() - first);
    }

    sequence.sort();
}

bool MidiSessionRecorder::writeMidiFile (const juce::File& file)
{
    Take take;
    // The take is marked written only once the file has been committed.
    if (! copyTake (take) || ! writeMidiFile (TakeContent::of (take.sequence), file))
        return false;

    markWritten (take.identity);
    return true;
}

bool MidiSessionRecorder::writeMidiFile (const MidiFileContent& take, const juce::File& file)
{
    UserFiles::ReplacingStream aside (file);

    // The result is true only when the write succeeds and commit reports success.
    if (! aside.openedOk() || ! MidiFileWriter::write (take, *aside.getStream(), 1, true))
        return false;

    return aside.commit();
}

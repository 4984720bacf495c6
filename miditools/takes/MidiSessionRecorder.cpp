#include "miditools/takes/MidiSessionRecorder.h"
#include "core/files/JournalFile.h"
#include "core/files/ReplacingStream.h"
#include "miditools/midifile/MidiFileWriter.h"
#include "miditools/takes/TakeContent.h"
#include "miditools/takes/TakeEvents.h"
#include "miditools/takes/TakeJournal.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr int ringBytes = 1 << 18;
    constexpr int collectIntervalMs = 100;
}

MidiSessionRecorder::MidiSessionRecorder()
    : ring ((size_t) ringBytes), fifo (ringBytes)
{
    collectScratch.reserve (1024);
    preparedSamplesPerTick.store (samplesPerTick);
    reset();
}

MidiSessionRecorder::~MidiSessionRecorder()
{
    stopTimer();

    // A clean end: the take was kept or saved by whoever ends the recorder.
    const juce::ScopedLock sl (readerLock);
    endJournalLocked();
}

void MidiSessionRecorder::setJournalFolder (const juce::File& folder)
{
    const juce::ScopedLock sl (readerLock);
    journalFolder = folder;
}

juce::File MidiSessionRecorder::getJournalFile()
{
    const juce::ScopedLock sl (readerLock);
    collect();
    return journal != nullptr ? journal->getFile() : juce::File();
}

void MidiSessionRecorder::flushJournalLocked()
{
    if (journalPending.getDataSize() == 0)
        return;

    if (journal == nullptr && ! journalFailed && journalFolder != juce::File())
    {
        // A name of its own, taken by making the file.
        auto made = std::make_unique<UserFiles::JournalFile>();
        const auto stem = "Take " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S");
        for (int number = 1; number < 100 && journal == nullptr; ++number)
            if (made->create (journalFolder.getChildFile (stem + (number > 1 ? " " + juce::String (number) : juce::String())
                                                          + TakeJournal::extension)))
                journal = std::move (made);

        juce::MemoryOutputStream header;
        TakeJournal::writeHeader (header, quarterLength);
        journalFailed = journal == nullptr || ! journal->append (header.getData(), header.getDataSize());
    }

    if (journal != nullptr && ! journalFailed)
        journalFailed = ! journal->append (journalPending.getData(), journalPending.getDataSize());
    journalPending.reset();
}

void MidiSessionRecorder::endJournalLocked()
{
    if (journal != nullptr)
        journal->remove();
    journal.reset();
    journalPending.reset();
    journalFailed = false;
}

void MidiSessionRecorder::prepare (double newSampleRate, int newBlockSize)
{
    // Under the lock: a new take reads the quarter length for its tempo event.
    const juce::ScopedLock sl (readerLock);

    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;

    blockSize = juce::jmax (1, newBlockSize);
    quarterLength = (int) (60000000.0 / tempo);
    samplesPerTick = sampleRate * ((double) quarterLength / ticksPerQuarterNote) / 1000000.0;
    preparedSamplesPerTick.store (samplesPerTick, std::memory_order_release);
}

//==============================================================================
void MidiSessionRecorder::recordBlock (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    if (! recording.load (std::memory_order_relaxed))
        return;

    const auto currentGeneration = generation.load (std::memory_order_acquire);

    const double prepared = preparedSamplesPerTick.load (std::memory_order_acquire);

    if (currentGeneration != audioGeneration)
    {
        audioGeneration = currentGeneration;
        sampleCounter = 0;
        ticksBeforeRate = 0.0;
        audioSamplesPerTick = prepared;
    }
    else if (prepared != audioSamplesPerTick)
    {
        // The host prepared again at another rate: the take goes on from where it was,
        // and the samples from here count at the new rate.
        ticksBeforeRate += (double) sampleCounter / audioSamplesPerTick;
        sampleCounter = 0;
        audioSamplesPerTick = prepared;
    }

    for (const auto m : midi)
    {
        if (! TakeEvents::belongsInTake (m.data, m.numBytes))
        {
            if (! TakeEvents::isRealtime (m.data, m.numBytes))
                refusedEvents.fetch_add (1, std::memory_order_relaxed);
            continue;
        }

        double tick = ticksBeforeRate + (double) (sampleCounter + (uint64_t) juce::jmax (0, m.samplePosition)) / audioSamplesPerTick;

        const bool isNoteOn = m.numBytes >= 3 && (m.data[0] & 0xf0) == 0x90 && m.data[2] > 0;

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
    const int total = (int) sizeof (RecordHeader) + (int) header.size;

    if (header.size == 0 || fifo.getFreeSpace() < total)
    {
        droppedEvents.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    int start1, size1, start2, size2;
    fifo.prepareToWrite (total, start1, size1, start2, size2);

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
    fifo.finishedWrite (total);
}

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
    const juce::ScopedLock sl (readerLock);
    collectRing();

    // The kept take is replaced once the recorder records something after it.
    const bool recordedSince = currentTake != keptAgainst.take || sequence.getNumEvents() > keptAgainst.events;
    if (kept.sequence.getNumEvents() > 2 && sequence.getNumEvents() > 2 && recordedSince)
    {
        if (kept.identity != written && onSetAside)
            onSetAside (kept.sequence);
        kept = {};
        keptAgainst = {};
    }
}

void MidiSessionRecorder::collectRing()
{
    const auto current = generation.load (std::memory_order_acquire);

    // Whole records only: the writer publishes a record in one step. Only what was ready
    // when the collection began is taken, so a writer that never pauses cannot keep the
    // reader here for ever.
    int available = fifo.getNumReady();

    while (available >= (int) sizeof (RecordHeader))
    {
        RecordHeader header;
        readBytes (&header, (int) sizeof (RecordHeader));

        collectScratch.resize (header.size);
        readBytes (collectScratch.data(), (int) header.size);
        available -= (int) sizeof (RecordHeader) + (int) header.size;

        if (header.generation == current)
        {
            sequence.addEvent (juce::MidiMessage (collectScratch.data(), (int) header.size,
                                                  juce::jmax (0.0, header.tick - rebasedTicks)));
            if (journalFolder != juce::File())
                TakeJournal::writeRecord (journalPending, header.tick, collectScratch.data(), (int) header.size);
        }
    }

    flushJournalLocked();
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
    replaceTake (nullptr);
}

void MidiSessionRecorder::discard()
{
    const juce::ScopedLock sl (readerLock);
    beginTakeLocked();
    kept = {};
    keptAgainst = {};
}

namespace
{
    bool sameEvents (const juce::MidiMessageSequence& a, const juce::MidiMessageSequence& b)
    {
        if (a.getNumEvents() != b.getNumEvents())
            return false;
        for (int i = 0; i < a.getNumEvents(); ++i)
        {
            const auto& x = a.getEventPointer (i)->message;
            const auto& y = b.getEventPointer (i)->message;
            if (x.getTimeStamp() != y.getTimeStamp() || x.getRawDataSize() != y.getRawDataSize()
                || std::memcmp (x.getRawData(), y.getRawData(), (size_t) x.getRawDataSize()) != 0)
                return false;
        }
        return true;
    }
}

void MidiSessionRecorder::replaceTake (const juce::MidiMessageSequence* take)
{
    const juce::ScopedLock sl (readerLock);

    // A host that gives back the state it just saved brings the same take again: that
    // replaces nothing.
    TakeIdentity identity;
    const auto* latest = latestLocked (identity);
    if (take == nullptr || ! sameEvents (*latest, *take))
        setAsideLatestLocked();
    beginTakeLocked();
    kept = {};
    keptAgainst = {};

    if (take != nullptr && take->getNumEvents() > 2)
    {
        kept.sequence = *take;
        kept.identity = { ++takeNumbers, take->getNumEvents() };
        keptAgainst = { currentTake, sequence.getNumEvents() };
    }
}

void MidiSessionRecorder::setAsideLatest()
{
    const juce::ScopedLock sl (readerLock);
    setAsideLatestLocked();
}

void MidiSessionRecorder::setAsideLatestLocked()
{
    TakeIdentity identity;
    const auto* latest = latestLocked (identity);

    if (identity.events <= 2 || identity == written)
        return;

    if (onSetAside)
        onSetAside (*latest);
    written = identity;
}

void MidiSessionRecorder::beginTakeLocked()
{
    collectRing();
    endJournalLocked();   // the take it kept was set aside, replaced or thrown away
    startTimer (collectIntervalMs);
    generation.fetch_add (1, std::memory_order_acq_rel);
    currentTake = ++takeNumbers;

    sequence.clear();
    rebasedTicks = 0.0;
    auto tempoEvent = juce::MidiMessage::tempoMetaEvent (quarterLength);
    tempoEvent.setTimeStamp (0.0);
    sequence.addEvent (tempoEvent);
    auto signature = juce::MidiMessage::timeSignatureMetaEvent (numerator, denominator);
    signature.setTimeStamp (0.0);
    sequence.addEvent (signature);
}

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
    return sequence;
}

bool MidiSessionRecorder::copyTake (Take& into)
{
    const juce::ScopedLock sl (readerLock);
    TakeIdentity identity;
    const auto* latest = latestLocked (identity);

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

void MidiSessionRecorder::rebaseToFirstEvent()
{
    const juce::ScopedLock sl (readerLock);
    collect();

    if (sequence.getNumEvents() <= 2)
        return;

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
    if (! copyTake (take) || ! writeMidiFile (TakeContent::of (take.sequence), file))
        return false;

    markWritten (take.identity);
    return true;
}

bool MidiSessionRecorder::writeMidiFile (const MidiFileContent& take, const juce::File& file)
{
    UserFiles::ReplacingStream aside (file);

    if (! aside.openedOk() || ! MidiFileWriter::write (take, *aside.getStream(), 1, true))
        return false;

    return aside.commit();
}

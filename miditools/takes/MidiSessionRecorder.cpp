#include "miditools/takes/MidiSessionRecorder.h"
#include "core/files/JournalFile.h"
#include "core/files/ReplacingStream.h"
#include "miditools/midifile/MidiFileWriter.h"
#include "miditools/takes/TakeContent.h"
#include "miditools/takes/TakeEvents.h"
#include "miditools/takes/TakeJournal.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace
{
    constexpr int ringBytes = 1 << 18;
    constexpr int collectIntervalMs = 100;
}

//==============================================================================
/** Empties the ring while the recorder records (see the class): a thread of its own, so
    that neither a busy message thread nor a slow disk holds the take back, and it waits
    for the disk without holding the lock the take's readers take. */
class MidiSessionRecorder::Collector : public juce::Thread
{
public:
    explicit Collector (MidiSessionRecorder& r) : juce::Thread ("Take collector"), recorder (r) {}

    ~Collector() override { stopThread (-1); }

    void run() override
    {
        int roundsOff = 0;
        while (! threadShouldExit())
        {
            const bool on = recorder.recording.load();
            roundsOff = on ? 0 : roundsOff + 1;

            // Off for a whole interval: a block that began before the switch went off
            // has put its events in the ring by the second round, which takes them and
            // makes the journal durable before the collector sleeps.
            recorder.collectAndJournal (roundsOff >= 2);
            if (roundsOff >= 2)
            {
                recorder.collectorAwake = false;
                if (recorder.recording.load())
                    recorder.collectorAwake = true;   // switched on meanwhile
                else
                    wait (-1);                        // until it is (wakeCollector)
                roundsOff = 0;
                continue;
            }
            wait (collectIntervalMs);
        }
    }

private:
    MidiSessionRecorder& recorder;
};

void MidiSessionRecorder::RecordingSwitch::store (bool on)
{
    value.store (on);
    if (on)
        owner.wakeCollector();
}

bool MidiSessionRecorder::RecordingSwitch::exchange (bool on)
{
    const bool was = value.exchange (on);
    if (on)
        owner.wakeCollector();
    return was;
}

void MidiSessionRecorder::wakeCollector()
{
    collectorAwake = true;
    if (collector != nullptr)
        collector->notify();
}

//==============================================================================
MidiSessionRecorder::MidiSessionRecorder()
    : ring ((size_t) ringBytes), fifo (ringBytes)
{
    collectScratch.reserve (1024);
    preparedSamplesPerTick.store (samplesPerTick);
    reset();
    collector = std::make_unique<Collector> (*this);
    collector->startThread();
}

MidiSessionRecorder::~MidiSessionRecorder()
{
    collector.reset();
    cancelPendingUpdate();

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
    flushJournalLocked();
    const juce::ScopedLock jl (journalLock);
    return journal != nullptr ? journal->getFile() : juce::File();
}

juce::File MidiSessionRecorder::keepJournal()
{
    const juce::ScopedLock sl (readerLock);
    collect();
    flushJournalLocked();
    const juce::ScopedLock jl (journalLock);
    if (journal == nullptr)
        return {};

    const auto file = journal->getFile();
    journal->sync();
    journal->close();
    journal.reset();
    journalRecords = 0;
    journalUnsynced = false;
    return file;
}

void MidiSessionRecorder::flushJournalLocked (bool mayWait)
{
    if (journalPending.getDataSize() == 0)
        return;

    // The collector syncing holds journalLock for as long as the disk takes: a reader of
    // the take leaves what it collected for the collector's next round.
    juce::GenericScopedTryLock<juce::CriticalSection> tried (journalLock);
    std::optional<juce::ScopedLock> waited;
    if (! tried.isLocked())
    {
        if (! mayWait)
            return;
        waited.emplace (journalLock);
    }

    if (journal == nullptr && ! journalFailed && journalFolder != juce::File())
    {
        // A name of its own, taken by making the file.
        auto made = std::make_unique<UserFiles::JournalFile>();
        const auto stem = "Take " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S");
        juce::String problem;
        for (int number = 1; number < 100 && journal == nullptr; ++number)
            if (made->create (journalFolder.getChildFile (stem + (number > 1 ? " " + juce::String (number) : juce::String())
                                                          + TakeJournal::extension), &problem))
                journal = std::move (made);

        juce::MemoryOutputStream header;
        TakeJournal::writeHeader (header, quarterLength);
        if (journal == nullptr)
        {
            journalFailed = true;
            journalProblemLocked ("The take being recorded has no journal in " + journalFolder.getFullPathName()
                                  + (problem.isNotEmpty() ? " (" + problem + ")" : juce::String())
                                  + ": if the organ ends without warning, what is played is lost. Save it with SAVE MIDI FILE.");
        }
        else if (! journal->append (header.getData(), header.getDataSize()))
        {
            journalFailed = true;
            journalProblemLocked ("The journal " + journal->getFile().getFullPathName()
                                  + " cannot be written (is the disk full?): if the organ ends without warning, what is played is lost. Save the take with SAVE MIDI FILE.");
        }
    }

    if (journal != nullptr && ! journalFailed)
    {
        if (journal->append (journalPending.getData(), journalPending.getDataSize()))
            journalUnsynced = true;
        else
        {
            journalFailed = true;
            journalProblemLocked ("The journal " + journal->getFile().getFullPathName()
                                  + " stopped growing (is the disk full?): if the organ ends without warning, what was played since is lost. Save the take with SAVE MIDI FILE.");
        }
    }
    journalPending.reset();
}

void MidiSessionRecorder::journalProblemLocked (const juce::String& line)
{
    {
        const juce::ScopedLock nl (noticeLock);
        journalProblems.add (line);
    }
    triggerAsyncUpdate();
}

void MidiSessionRecorder::syncJournal (bool evenIfNotDue)
{
    const juce::ScopedLock jl (journalLock);
    if (journal == nullptr || journalFailed || ! journalUnsynced)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    if (! evenIfNotDue && now - lastJournalSyncMs < (juce::uint32) journalSyncIntervalMs)
        return;

    lastJournalSyncMs = now;
    journalUnsynced = false;
    journalSyncs.fetch_add (1, std::memory_order_relaxed);
    if (! journal->sync())
    {
        journalFailed = true;
        journalProblemLocked ("The journal " + journal->getFile().getFullPathName()
                              + " could not be made durable on the disk: if the power fails, what was played since is lost. Save the take with SAVE MIDI FILE.");
    }
}

void MidiSessionRecorder::collectAndJournal (bool syncNow)
{
    {
        const juce::ScopedLock sl (readerLock);
        collectRing();
        flushJournalLocked();

        // The kept take goes once the recorder records something after it: told on the
        // message thread, where the set-aside is written.
        const bool recordedSince = currentTake != keptAgainst.take || sequence.getNumEvents() > keptAgainst.events;
        if (kept.sequence.getNumEvents() > 2 && sequence.getNumEvents() > 2 && recordedSince)
            triggerAsyncUpdate();
    }
    syncJournal (syncNow);
}

void MidiSessionRecorder::handleAsyncUpdate()
{
    {
        const juce::ScopedLock sl (readerLock);
        collect();
    }

    juce::StringArray problems;
    uint64_t lost = 0;
    double at = 0.0;
    {
        const juce::ScopedLock nl (noticeLock);
        problems.swapWith (journalProblems);
        std::swap (lost, lostToTell);
        at = lostAtSeconds;
    }

    for (const auto& line : problems)
        if (onJournalProblem)
            onJournalProblem (line);
    if (lost > 0 && onLoss)
        onLoss (lost, at);
}

void MidiSessionRecorder::endJournalLocked()
{
    const juce::ScopedLock jl (journalLock);
    if (journal != nullptr)
        journal->remove();
    journal.reset();
    journalPending.reset();
    journalRecords = 0;
    journalFailed = false;
    journalUnsynced = false;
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
        if (firstLossTick.load (std::memory_order_relaxed) < 0.0)
            firstLossTick.store (header.tick, std::memory_order_relaxed);
        droppedEvents.fetch_add (1, std::memory_order_release);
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
    flushJournalLocked (false);

    // The kept take is replaced once the recorder records something after it.
    const bool recordedSince = currentTake != keptAgainst.take || sequence.getNumEvents() > keptAgainst.events;
    if (kept.sequence.getNumEvents() > 2 && sequence.getNumEvents() > 2 && recordedSince)
    {
        if (kept.identity != written && onSetAside && ! onSetAside (kept.sequence, SetAside::recordedOver))
            continueKeptTakeLocked();
        kept = {};
        keptAgainst = {};
    }
}

void MidiSessionRecorder::continueKeptTakeLocked()
{
    // The kept take is nowhere else the organ could find it again: what was recorded
    // since goes on its end, and so does what the ring brings later (rebasedTicks), so
    // that the host's state and the quit keep one take holding both. The journal goes on
    // as it was, with the recording's own ticks: the kept take came from a state, which
    // still holds it should the program be killed.
    const double offset = kept.sequence.getEndTime();
    juce::MidiMessageSequence joined;
    for (int i = 0; i < juce::jmin (2, sequence.getNumEvents()); ++i)
        joined.addEvent (sequence.getEventPointer (i)->message);
    for (int i = 2; i < kept.sequence.getNumEvents(); ++i)
        joined.addEvent (kept.sequence.getEventPointer (i)->message);
    for (int i = 2; i < sequence.getNumEvents(); ++i)
        joined.addEvent (sequence.getEventPointer (i)->message, offset);
    sequence.swapWith (joined);
    rebasedTicks -= offset;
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
                TakeJournal::writeRecord (journalPending, header.tick, collectScratch.data(), (int) header.size, journalRecords++);
        }
    }

    noteLossesLocked();
}

void MidiSessionRecorder::noteLossesLocked()
{
    const auto dropped = droppedEvents.load (std::memory_order_acquire);
    if (dropped == lossesSeen)
        return;

    const auto lost = dropped - lossesSeen;
    lossesSeen = dropped;
    auto tick = firstLossTick.exchange (-1.0, std::memory_order_relaxed);
    if (tick < 0.0)
        tick = sequence.getEndTime() + rebasedTicks;
    const double at = juce::jmax (0.0, tick - rebasedTicks);

    // The take itself says where it has a gap: a marker that players pass over.
    auto marker = juce::MidiMessage::textMetaEvent (6, juce::String (lost) + " events lost here: the recorder could not keep up");
    marker.setTimeStamp (at);
    sequence.addEvent (marker);

    const double seconds = at * ((double) quarterLength / ticksPerQuarterNote) / 1000000.0;
    {
        const juce::ScopedLock nl (noticeLock);
        if (lostToTell == 0)
            lostAtSeconds = seconds;
        lostToTell += lost;
    }
    triggerAsyncUpdate();
}

//==============================================================================
bool MidiSessionRecorder::reset()
{
    const juce::ScopedLock sl (readerLock);
    return replaceTakeLocked (nullptr, SetAside::newTake);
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

bool MidiSessionRecorder::replaceTake (const juce::MidiMessageSequence* take)
{
    const juce::ScopedLock sl (readerLock);
    return replaceTakeLocked (take, SetAside::replaced);
}

bool MidiSessionRecorder::replaceTakeLocked (const juce::MidiMessageSequence* take, SetAside why)
{
    // A host that gives back the state it just saved brings the same take again: that
    // replaces nothing.
    TakeIdentity identity;
    const auto* latest = latestLocked (identity);
    if ((take == nullptr || ! sameEvents (*latest, *take))
        && ! setAsideLatestLocked (why))
        return false;
    beginTakeLocked();
    kept = {};
    keptAgainst = {};

    if (take != nullptr && take->getNumEvents() > 2)
    {
        kept.sequence = *take;
        kept.identity = { ++takeNumbers, take->getNumEvents() };
        keptAgainst = { currentTake, sequence.getNumEvents() };
    }
    return true;
}

bool MidiSessionRecorder::setAsideLatest()
{
    const juce::ScopedLock sl (readerLock);
    if (! setAsideLatestLocked (SetAside::fileLoaded))
        return false;

    // The recording is written where the musician finds it: its journal would bring it
    // back a second time after a kill, told as a take nobody kept.
    TakeIdentity identity;
    latestLocked (identity);
    if (identity.take == currentTake && identity.events > 2 && identity == written)
        endJournalLocked();
    return true;
}

bool MidiSessionRecorder::setAsideLatestLocked (SetAside why)
{
    TakeIdentity identity;
    const auto* latest = latestLocked (identity);

    if (identity.events <= 2 || identity == written)
        return true;

    if (onSetAside && ! onSetAside (*latest, why))
        return false;
    written = identity;
    return true;
}

void MidiSessionRecorder::beginTakeLocked()
{
    collectRing();
    endJournalLocked();   // the take it kept was set aside, replaced or thrown away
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

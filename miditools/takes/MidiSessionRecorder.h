#pragma once

#include "miditools/midifile/MidiFileContent.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <functional>
#include <cstdint>
#include <vector>

/** Records the MIDI that reaches the organ as a sequence in ticks of 480 per quarter
    note at a fixed tempo, to be auditioned through the file player or saved as a
    Standard MIDI File.

    A take is the musician's work, and only the musician throws it away: it lasts for as
    long as the recorder is on, whatever the host prepares meanwhile (a new rate or block
    size only changes how later samples count in ticks), and a take that something else
    replaces (a new take, a state a host brings, a file loaded in its place) is first
    handed to `onSetAside` unless it was written to a file as it stands; it counts as
    written only once that says it is somewhere, and a take that could not be written
    stays the recorder's own, journal and all, in place of what would have replaced it
    (SetAside). Beside the take being recorded the recorder may keep one that a stored
    state brought back (replaceTake): it is the latest, the one the operations below
    copy, write and name, until the new take records something, which sets it aside.

    `recordBlock` runs on the audio thread and allocates nothing: it stamps each event
    with its tick and writes it into a fixed ring. The ring has one reader at a time:
    the collector (a thread of the recorder's own), replaceTake (which a host calls from
    its own thread) and the operations that read the sequence all take `readerLock`
    before they move the ring's events into the sequence, and the audio thread never
    takes it.

    The collector is awake whenever `recording` is on, whoever switched it: setting the
    switch wakes it, and it sleeps only once it has found the switch off for a whole
    interval. Awake, it empties the ring some ten times a second into the sequence and
    the take's journal, and makes the journal durable at least every half second, so
    that a loss of power costs no more than the last second of playing. Events that
    find the ring full are counted and told (onLoss), with a marker in the take where
    they were lost; a journal that cannot be written is told (onJournalProblem). */
namespace UserFiles { class JournalFile; }

class MidiSessionRecorder : private juce::AsyncUpdater
{
public:
    /** The recorder's switch: events are recorded only while it is on. The audio thread
        reads it; switching it on, from any thread but the audio thread, wakes the
        collector, so that nothing records into the ring that is not taken out of it. */
    class RecordingSwitch
    {
    public:
        explicit RecordingSwitch (MidiSessionRecorder& r) noexcept : owner (r) {}

        RecordingSwitch& operator= (bool on) { store (on); return *this; }
        void store (bool on);
        /** Sets the switch and returns what it was. */
        bool exchange (bool on);
        bool load (std::memory_order order = std::memory_order_seq_cst) const noexcept { return value.load (order); }
        operator bool() const noexcept { return load(); }

    private:
        std::atomic<bool> value { false };
        MidiSessionRecorder& owner;

        JUCE_DECLARE_NON_COPYABLE (RecordingSwitch)
    };

    MidiSessionRecorder();
    ~MidiSessionRecorder() override;

    static constexpr int ticksPerQuarterNote = 480;

    //==============================================================================
    /** Sets the rate and block size; the quarter length and samples per tick follow
        from the tempo. A take being recorded goes on: what the audio thread records
        after this counts its samples at the new rate from where the take had got to.
        Any thread but the audio thread. */
    void prepare (double newSampleRate, int newBlockSize);

    /** Audio thread: while recording, appends the block's events at their ticks and
        advances the time base by the block's real length. Only whole messages are
        recorded, never the link's real-time messages (TakeEvents). */
    void recordBlock (const juce::MidiBuffer& midi, int numSamples) noexcept;

    /** Starts a new recording: empty sequence with the tempo and time-signature events
        at tick 0, time base back to 0. The latest take, when not written as it stands,
        is set aside first: the user began a new take. A take that could not be set aside
        is the musician's only copy: no new take begins, the recording goes on with it,
        and this is false. */
    bool reset();

    /** Starts a new recording as reset does, and throws the latest take away: the
        musician discarded it. */
    void discard();

    /** Sets the latest take aside (unless written as it stands), begins a new recording
        and keeps `take` (a take a stored state brought back, the tempo and
        time-signature events first, times in ticks) as the latest until the recorder
        records something after it; with no take, the new recording is the latest. Any
        thread but the audio thread. False, with everything left as it was (the latest
        take stays the recorder's, `take` is not taken), when the latest take could not
        be set aside. */
    bool replaceTake (const juce::MidiMessageSequence* take);

    /** Hands the latest take to `onSetAside` unless it was written as it stands, and
        counts it written: something takes its place on the page while the recorder
        keeps it. Once the take is written, its journal ends, as the take's end does: a
        program killed later must not bring it back a second time (what the recorder
        records after it goes into a journal of its own). False, with the take not
        counted written and its journal kept, when it could not be set aside. */
    bool setAsideLatest();

    /** Why a take is set aside (onSetAside), so that what becomes of it when it cannot
        be can be told. */
    enum class SetAside
    {
        newTake,        // the musician began a new take: the recording goes on with it instead
        replaced,       // a stored state brought its own take (or none): the state's is not taken
        fileLoaded,     // a MIDI file takes its place on the page: the file is not loaded
        recordedOver    // a take a state brought back, and the recorder recorded after it:
                        // what was recorded goes on the end of it
    };

    /** Called, under the recorder's lock and never on the audio thread, with a take
        that is about to be replaced and was not written to a file as it stands; it
        should write the take where the musician finds it and say whether it did. A take
        that could not be written stays the recorder's, not counted written (see
        SetAside for what happens in place of the replacement). Set before recording;
        with none set, a replaced take goes without a word. */
    std::function<bool (const juce::MidiMessageSequence& take, SetAside why)> onSetAside;

    /** Shifts the recorded events so that the first one is at tick 0; what is recorded
        after it, when recording goes on, keeps its distance to them. Message thread. */
    void rebaseToFirstEvent();

    /** Writes the latest take as a format-1 Standard MIDI File with one track (its notes
        paired as TakeContent pairs them, keys still down let go at its end), replacing
        `file` atomically, and marks it written. False for an empty recording or a failed
        write. */
    bool writeMidiFile (const juce::File& file);

    /** Writes a take in the player's form (TakeContent) as the recorder writes its
        recording, replacing `file` atomically. False for a failed write. */
    static bool writeMidiFile (const MidiFileContent& take, const juce::File& file);

    /** Which take, and how far it has grown: two looks that see the same identity see
        the same events. */
    struct TakeIdentity
    {
        uint32_t take = 0;   // each take has a number of its own
        int events = 0;      // the tempo and time-signature events included

        bool operator== (const TakeIdentity&) const = default;
    };

    /** A copy of a take, and the identity it had when it was copied. */
    struct Take
    {
        juce::MidiMessageSequence sequence;
        TakeIdentity identity;
    };

    /** Copies the latest take with everything recorded so far, under the lock that a
        host preparing on its own thread takes to end it, so that the copy is whole:
        false, with `into` left alone, while it holds nothing but the tempo and time
        signature. Any thread but the audio thread. */
    bool copyTake (Take& into);

    /** The identity of the latest take, with everything recorded so far. Any thread but
        the audio thread. */
    TakeIdentity getTakeIdentity();

    /** Copies the latest take, as copyTake does, unless it holds nothing or was written
        to a file as it stands now (markWritten): the take that quitting or a host's
        save must not lose. Any thread but the audio thread. */
    bool copyUnwrittenTake (Take& into);

    /** The take of this identity was written to a file. Message thread. */
    void markWritten (TakeIdentity identity);

    /** Journals the take being recorded into a new file of this folder (TakeJournal)
        from the thread that collects the ring, from its first event until the take ends;
        the file is removed when the next take begins or the recorder goes. An empty
        File journals nothing. Any thread but the audio thread. */
    void setJournalFolder (const juce::File& folder);

    /** Called on the message thread with a line for the musician when the journal of
        the take being recorded cannot be made or stops growing: from then on a program
        that ends without warning loses what is played. Set before recording. */
    std::function<void (const juce::String& line)> onJournalProblem;

    /** Called on the message thread when events found the ring full: how many, and
        where in the take (in seconds from its start) the first of them was lost. A
        marker event in the take says the same at that place. Set before recording. */
    std::function<void (uint64_t events, double secondsIntoTake)> onLoss;

    /** How often the journal was made durable (JournalFile::sync) so far. */
    int getJournalSyncCount() const noexcept { return journalSyncs.load (std::memory_order_relaxed); }

    /** Longest the collector lets written journal bytes wait for a sync. */
    static constexpr int journalSyncIntervalMs = 500;

    /** The journal of the take being recorded; an empty File while there is none. */
    juce::File getJournalFile();

    /** The take could not be kept elsewhere as the recorder goes: its journal is made
        durable and closed, not removed, for the next start to recover. The file, or an
        empty File when the take has none. */
    juce::File keepJournal();

    /** A copy of the sequence being recorded, with everything recorded so far. */
    juce::MidiMessageSequence getSequence();

    /** True while the latest take holds no more than the tempo and time-signature events. */
    bool isEmpty();

    /** The events of the sequence being recorded, the tempo and time-signature events
        included, with everything recorded so far. */
    int getNumEvents();

    /** True while the collector is awake: from the moment recording is switched on until
        it has found it off for a whole interval. */
    bool isCollecting() const noexcept { return collectorAwake.load(); }

    /** Events that did not fit into the ring between two collections. */
    uint64_t getDroppedEventCount() const noexcept { return droppedEvents.load (std::memory_order_relaxed); }

    /** Events left out because they were no whole MIDI message (real-time messages,
        which are no playing, are left out without being counted). */
    uint64_t getRefusedEventCount() const noexcept { return refusedEvents.load (std::memory_order_relaxed); }

    //==============================================================================
    int blockSize = 256;
    double sampleRate = 44100.0;
    double tempo = 120.0;
    RecordingSwitch recording { *this };
    int quarterLength = 500000;   // microseconds per quarter note (set under the lock)
    int numerator = 4;
    int denominator = 4;
    double samplesPerTick = (500000.0 / ticksPerQuarterNote) * 44100.0 / 1000000.0;
    bool quantise = false;
    int quantiseGrid = 240;

private:
    struct RecordHeader
    {
        uint32_t generation;
        uint32_t size;
        double tick;
    };

    class Collector;

    void handleAsyncUpdate() override;
    /** The collector's round: the ring into the sequence and the journal, the journal
        made durable when its interval is up (or `syncNow`), losses counted. */
    void collectAndJournal (bool syncNow);
    void syncJournal (bool evenIfNotDue);
    void wakeCollector();
    void collect();
    void beginTakeLocked();
    void collectRing();
    /** Appends what the last collection brought to the journal, making it first; when
        `mayWait` is false and the collector is syncing, leaves it for the collector. */
    void flushJournalLocked (bool mayWait = true);
    /** Tells a journal problem on the message thread (readerLock or journalLock held). */
    void journalProblemLocked (const juce::String& line);
    /** Puts a marker at the place of events lost since the last look, and tells them. */
    void noteLossesLocked();
    void endJournalLocked();
    /** Sets the latest take aside when it holds something not written as it stands:
        false when it could not be (it stays unwritten). */
    bool setAsideLatestLocked (SetAside why);
    bool replaceTakeLocked (const juce::MidiMessageSequence* take, SetAside why);
    /** The kept take could not be set aside and the recorder recorded after it: the
        recording goes on the end of it, one take. */
    void continueKeptTakeLocked();
    /** The latest take, the kept one or the one being recorded, and its identity. */
    const juce::MidiMessageSequence* latestLocked (TakeIdentity& identity);
    void writeRecord (const RecordHeader& header, const juce::uint8* data) noexcept;
    void readBytes (void* destination, int numBytes) noexcept;

    // The one reader of the ring, and the sequence it fills.
    juce::CriticalSection readerLock;
    juce::MidiMessageSequence sequence;
    // How far rebaseToFirstEvent moved the recording: what the ring brings later moves
    // as far (guarded by readerLock).
    double rebasedTicks = 0.0;
    // The number of the take being recorded, and the numbers given so far (guarded by
    // readerLock).
    uint32_t currentTake = 0;
    uint32_t takeNumbers = 0;
    // A take ended by a preparation or brought back from a state, and the recording as
    // it stood when it was kept; the take last written to a file (guarded by readerLock).
    Take kept;
    TakeIdentity keptAgainst;
    TakeIdentity written;

    // The journal of the take being recorded, and what goes into it next (guarded by
    // readerLock; the file itself also by journalLock, which a sync holds alone, so that
    // a reader of the take never waits for the disk). Lock order: readerLock, then
    // journalLock.
    juce::File journalFolder;
    juce::CriticalSection journalLock;
    std::unique_ptr<UserFiles::JournalFile> journal;
    juce::MemoryOutputStream journalPending;
    /** Records written for the journal so far: each carries its number, so that a reader
        of a damaged journal can count what it lost. */
    juce::uint32 journalRecords = 0;
    bool journalFailed = false;
    bool journalUnsynced = false;           // journalLock
    juce::uint32 lastJournalSyncMs = 0;     // journalLock
    std::atomic<int> journalSyncs { 0 };

    // What the message thread is told next (guarded by noticeLock).
    juce::CriticalSection noticeLock;
    juce::StringArray journalProblems;
    uint64_t lostToTell = 0;
    double lostAtSeconds = 0.0;
    bool keptMayGo = false;

    // Events lost to a full ring that were marked and told so far, and the tick of the
    // first loss since (the audio thread's, published with the count).
    uint64_t lossesSeen = 0;
    std::atomic<double> firstLossTick { -1.0 };

    std::unique_ptr<Collector> collector;
    std::atomic<bool> collectorAwake { false };

    // Ring of records (header then bytes) from the audio thread to the message thread.
    std::vector<juce::uint8> ring;
    juce::AbstractFifo fifo;
    std::vector<juce::uint8> collectScratch;

    // Each reset starts a generation, the take's number; records of an earlier one are
    // discarded.
    std::atomic<uint32_t> generation { 0 };
    uint32_t audioGeneration = 0;
    uint64_t sampleCounter = 0;
    // The audio thread's time base: the ticks reached before the last change of rate,
    // and the samples a tick lasted since (prepare publishes the next).
    double ticksBeforeRate = 0.0;
    double audioSamplesPerTick = 0.0;
    std::atomic<double> preparedSamplesPerTick { 0.0 };
    std::atomic<uint64_t> droppedEvents { 0 }, refusedEvents { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSessionRecorder)
};

// The recorder's collector: it empties the ring into the take's journal whenever the
// recorder records, whoever switched it on, with nobody reading the take meanwhile; it
// makes the journal durable as it grows and before it sleeps; events that find the ring
// full are told, with a marker in the take where they were lost. Every check waits for
// the file or the call it looks for, never for time to pass (running the message loop meanwhile, where a
// collector on the message thread would run), and nothing here reads the
// take (which would collect the ring itself) until the journal is checked.

#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/TakeJournal.h"
#include "support/JournalSyncCount.h"
#include "support/MessagePump.h"
#include "tests/miditools/MidiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
struct CollectorFixture : ::testing::Test
{
    juce::TemporaryFile temporary;
    juce::File folder = temporary.getFile();
    MidiSessionRecorder recorder;

    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        recorder.setJournalFolder (folder);
        recorder.prepare (44100.0, 512);
        recorder.reset();
    }

    void TearDown() override
    {
        recorder.recording = false;
        folder.deleteRecursively();
    }

    /** Plays each key, struck and let go, in a block of its own. */
    void play (std::initializer_list<int> keys)
    {
        for (const int key : keys)
            recorder.recordBlock (makeBuffer ({ { 10, { 0x90, key, 100 } }, { 300, { 0x80, key, 0 } } }), 512);
    }

    /** The note-ons the journal file holds, read from the disk as the next start would. */
    int journalledNotes() const
    {
        int notes = 0;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.journal"))
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            if (const auto take = TakeJournal::read (bytes))
                for (const auto* e : *take)
                    notes += e->message.isNoteOn() ? 1 : 0;
        }
        return notes;
    }
};

using TakeCollector = CollectorFixture;
} // namespace

TEST_F (TakeCollector, EveryRoadThatSwitchesRecordingOnIsCollectedIntoTheJournal)
{
    // The roads by which the recorder comes to record: the switch, the page's CLOSE after
    // an audition cleared it (the recorder asleep by then), a take copied for the page
    // (recording paused and resumed in one step), and a take a state brought back.
    int expected = 0;
    const auto playAndExpect = [&] (std::initializer_list<int> keys, const char* road)
    {
        play (keys);
        expected += (int) keys.size();
        EXPECT_TRUE (MessagePump::until ([&] { return journalledNotes() == expected; })) << road << ": " << journalledNotes() << " of " << expected;
    };

    recorder.recording = true;
    playAndExpect ({ 60, 62 }, "switched on");

    recorder.recording = false;   // the page's audition
    ASSERT_TRUE (MessagePump::until ([&] { return ! recorder.isCollecting(); })) << "asleep while nothing records";
    recorder.recording = true;   // CLOSE: the switch is still on
    EXPECT_TRUE (recorder.isCollecting());
    playAndExpect ({ 64, 65 }, "after CLOSE");

    recorder.recording = false;
    ASSERT_TRUE (MessagePump::until ([&] { return ! recorder.isCollecting(); }));
    const bool was = recorder.recording.exchange (true);
    EXPECT_FALSE (was);
    playAndExpect ({ 67 }, "switched on by exchange");

    // A new preparation at another rate, with the recorder on: the take goes on.
    recorder.prepare (48000.0, 256);
    playAndExpect ({ 69, 71 }, "after a new preparation");
}

TEST_F (TakeCollector, TheJournalIsMadeDurableAsItGrowsAndBeforeTheCollectorSleeps)
{
    recorder.recording = true;
    const auto before = JournalSyncCount::count();

    // Each stretch of playing reaches the disk: once it is in the journal, a sync of the
    // journal follows without anyone asking for it.
    for (int round = 0; round < 3; ++round)
    {
        const auto synced = JournalSyncCount::count();
        play ({ 48 + round });
        ASSERT_TRUE (MessagePump::until ([&] { return journalledNotes() == round + 1; })) << round;
        EXPECT_TRUE (MessagePump::until ([&] { return JournalSyncCount::count() > synced; })) << "round " << round << ": the journal is synced";
    }

    // Switched off: what came last is synced before the collector goes to sleep.
    play ({ 72 });
    recorder.recording = false;
    ASSERT_TRUE (MessagePump::until ([&] { return ! recorder.isCollecting(); }));
    EXPECT_EQ (journalledNotes(), 4);
    const auto asleep = JournalSyncCount::count();
    EXPECT_GE (asleep - before, 4u);

    // Asleep, with nothing new, nothing more is synced (the journal is not synced for its own sake).
    MessagePump::drain (3);
    EXPECT_EQ (JournalSyncCount::count(), asleep);
}

TEST_F (TakeCollector, EventsThatFindTheRingFullAreToldAndMarkedInTheTake)
{
    uint64_t told = 0;
    double at = -1.0;
    recorder.onLoss = [&] (uint64_t events, double seconds)
    {
        told += events;
        at = seconds;
    };
    recorder.recording = true;

    // Two seconds in (at 120 beats a minute, 1,920 ticks), far more events than the ring
    // holds between two collections.
    for (int block = 0; block < 172; ++block)
        recorder.recordBlock (juce::MidiBuffer(), 512);
    std::vector<TestEvent> flood;
    for (int i = 0; i < 20000; ++i)
        flood.push_back ({ 0, { 0xb0, 1, i % 128 } });
    recorder.recordBlock (makeBuffer (flood), 512);

    const auto dropped = recorder.getDroppedEventCount();
    ASSERT_GT (dropped, 0u);
    EXPECT_TRUE (MessagePump::until ([&] { return told == dropped; })) << told << " of " << dropped << " told";
    EXPECT_NEAR (at, 2.0, 0.05) << "where in the take";

    const auto take = recorder.getSequence();
    int markers = 0, kept = 0;
    for (const auto* e : take)
    {
        if (e->message.isTextMetaEvent() && e->message.getMetaEventType() == 6)
        {
            ++markers;
            EXPECT_TRUE (e->message.getTextFromTextMetaEvent().startsWith (juce::String (dropped) + " events lost"))
                << e->message.getTextFromTextMetaEvent();
            EXPECT_NEAR (e->message.getTimeStamp(), 1920.0, 20.0);
        }
        kept += e->message.isController() ? 1 : 0;
    }
    EXPECT_EQ (markers, 1);
    EXPECT_EQ ((uint64_t) kept + dropped, 20000u);
}

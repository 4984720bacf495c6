// A journal left by a program that ended without warning, read at the next start as it
// may be found: damaged by a changed byte, a record that cannot be, a block of zeros a
// power cut left; in the first form journals were written in; too large; a file of the
// user's that has a journal's name; in a folder that takes no file, or on a disk that
// fills up. What can be read is kept, what cannot is told in counts, and a journal is
// removed only once its take is whole and synced in the folder: one that could not be
// read whole is kept aside, one whose take could not be written stays, and a file that
// is no journal of ours is never touched. A take is named by the time it was recorded.
// Reading costs work in proportion to the journal, whatever the order of its ticks.
// Every loss is counted and told, the last record's included; a record found twice
// counts once, records in another order lose nothing, and a number no file of that
// size could reach is damage; a file is a journal only when its header says so; a
// journal is recovered once, and an empty one the recorder left is removed and told.

#include "core/files/JournalFile.h"
#include "miditools/takes/TakeJournal.h"
#include "miditools/takes/TakesFolder.h"
#include "tests/miditools/takes/JournalBytes.h"
#include "support/CountedInstructions.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedImmutable.h"
#include "support/SyncCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <unistd.h>

namespace
{
constexpr int notes = 1000;   // 2,000 events
const juce::String recordedName = "Take 2024-03-09 21-15-30";   // JournalBytes::recordedAt

struct TakeJournalRecovery : ::testing::Test
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zw6-takes", {}, false);

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::Array<juce::File> filesLike (const char* pattern) const
    {
        return folder.findChildFiles (juce::File::findFiles, false, pattern);
    }

    /** A journal left by a program that died: made and filled as the recorder does, then
        closed without being removed. */
    juce::File leaveJournal (const juce::MemoryBlock& bytes, const juce::String& name = "Take dead.journal") const
    {
        const auto file = folder.getChildFile (name);
        UserFiles::JournalFile journal;
        EXPECT_TRUE (journal.create (file));
        EXPECT_TRUE (journal.append (bytes.getData(), bytes.getSize()));
        journal.close();
        return file;
    }
};

constexpr size_t currentHeaderBytes = 28, currentRecordBytes = 19;
constexpr size_t firstHeaderBytes = 16, firstRecordBytes = 13;

/** The notes' events of a MIDI file as the framework reads it, its note-ons, and its
    text events. */
struct ReadBack
{
    int noteEvents = 0;
    int noteOns = 0;
    juce::StringArray texts;
};

ReadBack readBack (const juce::File& file)
{
    ReadBack r;
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    if (! in.openedOk() || ! midi.readFrom (in) || midi.getNumTracks() != 1)
        return r;
    for (const auto* e : *midi.getTrack (0))
    {
        if (e->message.isNoteOnOrOff())
            ++r.noteEvents;
        if (e->message.isNoteOn())
            ++r.noteOns;
        if (e->message.isTextMetaEvent())
            r.texts.add (e->message.getTextFromTextMetaEvent());
    }
    return r;
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

struct Damage
{
    const char* what;
    bool firstForm;
    std::function<void (juce::MemoryBlock&)> damage;
    int leastEventsKept;   // of 2,000
    int mostEventsKept;
    bool partial;          // events were lost
};

void setByte (juce::MemoryBlock& b, size_t at, juce::uint8 value) { b[at] = (char) value; }

std::vector<Damage> damages()
{
    const auto zeroBlock = [] (juce::MemoryBlock& b) { std::memset (static_cast<char*> (b.getData()) + 8192, 0, 4096); };
    return {
        { "a changed byte in the magic", false, [] (auto& b) { setByte (b, 3, 'X'); }, 2000, 2000, false },
        { "a changed byte in the quarter length", false, [] (auto& b) { setByte (b, 13, 0x77); }, 2000, 2000, false },
        { "a changed byte in the recording time", false, [] (auto& b) { setByte (b, 20, 0x55); }, 2000, 2000, false },
        { "a changed byte in the header's check", false, [] (auto& b) { setByte (b, 25, (juce::uint8) (b[25] ^ 1)); }, 2000, 2000, false },
        { "an impossible size in the first record", false,
          [] (auto& b) { setByte (b, currentHeaderBytes + 10, 0xff); setByte (b, currentHeaderBytes + 11, 0xff); }, 1999, 1999, true },
        { "an impossible tick in the first record", false, [] (auto& b) { setByte (b, currentHeaderBytes + 9, 0xff); }, 1999, 1999, true },
        { "one damaged record in the middle", false, [] (auto& b) { setByte (b, currentHeaderBytes + 1000 * currentRecordBytes + 13, 0x40); },
          1999, 1999, true },
        { "a block of 4 KB zeroed", false, zeroBlock, 2000 - 4096 / (int) currentRecordBytes - 2, 2000 - 4096 / (int) currentRecordBytes, true },
        // The first form: its records prove nothing, but impossible ones are found.
        { "first form: a changed byte in the magic", true, [] (auto& b) { setByte (b, 2, '7'); }, 2000, 2000, false },
        { "first form: an impossible tick in the first record", true, [] (auto& b) { setByte (b, firstHeaderBytes + 7, 0x80); },
          1999, 1999, true },
        { "first form: an impossible size in the first record", true,
          [] (auto& b) { setByte (b, firstHeaderBytes + 8, 0xff); setByte (b, firstHeaderBytes + 9, 0xff); }, 1999, 1999, true },
        { "first form: one impossible record in the middle", true,
          [] (auto& b) { setByte (b, firstHeaderBytes + 1000 * firstRecordBytes + 4, 0x99); }, 1999, 1999, true },
        { "first form: a block of 4 KB zeroed", true, zeroBlock, 2000 - 4096 / (int) firstRecordBytes - 2, 2000 - 4096 / (int) firstRecordBytes,
          true },
    };
}
} // namespace

TEST_F (TakeJournalRecovery, ADamagedJournalGivesWhatCanBeReadToldInCountsAndIsKeptAside)
{
    for (const auto& d : damages())
    {
        SCOPED_TRACE (d.what);
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());

        auto bytes = d.firstForm ? JournalBytes::firstForm (notes) : JournalBytes::current (notes);
        d.damage (bytes);
        const auto journal = leaveJournal (bytes, recordedName + ".journal");

        const auto reading = TakeJournal::readJournal (bytes);
        EXPECT_TRUE (reading.ours);
        EXPECT_GE (reading.eventsRead, d.leastEventsKept);
        EXPECT_LE (reading.eventsRead, d.mostEventsKept);
        if (! d.firstForm)
        {
            EXPECT_EQ (reading.eventsRead + reading.recordsLost, 2 * notes) << "the numbers count what was lost exactly";
        }

        const auto lines = TakeJournal::recoverIn (folder);
        ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
        const auto takes = filesLike ("*.mid");
        ASSERT_EQ (takes.size(), 1) << lines[0];
        const auto back = readBack (takes[0]);
        int noteOnsRead = 0;
        for (const auto* e : *reading.take)
            noteOnsRead += e->message.isNoteOn() ? 1 : 0;
        EXPECT_EQ (back.noteOns, noteOnsRead) << "every key struck that was read is in the file";
        EXPECT_GE (back.noteEvents, reading.eventsRead) << "(and a key whose release was lost is let go at the end)";
        EXPECT_TRUE (lines[0].contains (takes[0].getFullPathName())) << lines[0];

        if (d.partial)
        {
            EXPECT_TRUE (lines[0].contains (juce::String (reading.eventsRead) + " events were recovered")) << lines[0];
            EXPECT_TRUE (lines[0].contains (juce::String (reading.recordsLost) + " event")) << lines[0];
            EXPECT_TRUE (lines[0].contains ("could not be read")) << lines[0];
            EXPECT_TRUE (takes[0].getFileName().endsWith (" (partial).mid")) << takes[0].getFileName();
            ASSERT_EQ (back.texts.size(), 1);
            EXPECT_TRUE (back.texts[0].startsWith ("Partial take: " + juce::String (reading.eventsRead) + " events")) << back.texts[0];
        }
        else
        {
            EXPECT_TRUE (lines[0].contains ("header was damaged")) << lines[0];
            EXPECT_EQ (takes[0].getFileName(), recordedName + ".mid");
        }

        // Never deleted, and never read again at each start.
        EXPECT_TRUE (filesLike ("*.journal").isEmpty());
        const auto kept = folder.getChildFile (journal.getFileName() + ".damaged");
        ASSERT_TRUE (kept.existsAsFile()) << lines[0];
        EXPECT_EQ (contentOf (kept), bytes);
        EXPECT_TRUE (lines[0].contains (kept.getFullPathName())) << lines[0];
        EXPECT_TRUE (TakeJournal::recoverIn (folder).isEmpty());
    }
}

TEST_F (TakeJournalRecovery, AWholeJournalIsRemovedOnlyOnceItsTakeIsSyncedAndIsNamedByItsRecordingTime)
{
    for (const bool firstForm : { false, true })
    {
        SCOPED_TRACE (firstForm ? "first form" : "current form");
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());

        // A name that says nothing of the time: the current form's header says it; the
        // first form's name is all there is, else when it was last written.
        const auto journal = leaveJournal (firstForm ? JournalBytes::firstForm (notes) : JournalBytes::current (notes),
                                           firstForm ? recordedName + ".journal" : "Take x.journal");
        const auto syncsBefore = SyncCount::under (folder);
        const auto lines = TakeJournal::recoverIn (folder);
        ASSERT_EQ (lines.size(), 1);
        const auto take = folder.getChildFile (recordedName + ".mid");
        ASSERT_TRUE (take.existsAsFile()) << lines[0];
        EXPECT_TRUE (lines[0].contains ("was kept in " + take.getFullPathName())) << lines[0];
        EXPECT_EQ (readBack (take).noteEvents, 2 * notes);
        EXPECT_GE (SyncCount::under (folder) - syncsBefore, 2u) << "the take and its folder were synced";
        EXPECT_FALSE (journal.exists());
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
    }
}

TEST_F (TakeJournalRecovery, AFileThatIsNoJournalOfOursIsNeverTouched)
{
    // A file of the user's that has a journal's name, beside one the organ left.
    const auto users = folder.getChildFile ("notes.journal");
    ASSERT_TRUE (users.replaceWithText ("Monday: practise the pedals."));
    const auto binary = folder.getChildFile ("data.journal");
    juce::MemoryBlock random (20000);
    juce::Random (17).fillBitsRandomly (random.getData(), random.getSize());
    ASSERT_TRUE (binary.replaceWithData (random.getData(), random.getSize()));
    const auto empty = folder.getChildFile ("empty.journal");
    ASSERT_TRUE (empty.create());
    leaveJournal (JournalBytes::current (10));

    const auto lines = TakeJournal::recoverIn (folder);
    EXPECT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    EXPECT_EQ (users.loadFileAsString(), "Monday: practise the pedals.");
    EXPECT_EQ (contentOf (binary), random);
    EXPECT_TRUE (empty.existsAsFile());

    // A takes folder that is a link to a folder of the user's: what is there stays.
    const auto elsewhere = folder.getSiblingFile (folder.getFileName() + "-elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto theirs = elsewhere.getChildFile ("diary.journal");
    ASSERT_TRUE (theirs.replaceWithText ("not a take"));
    const auto linked = folder.getChildFile ("Takes");
    ASSERT_TRUE (elsewhere.createSymbolicLink (linked, true));
    EXPECT_TRUE (TakeJournal::recoverIn (linked).isEmpty());
    EXPECT_EQ (theirs.loadFileAsString(), "not a take");
    elsewhere.deleteRecursively();
}

TEST_F (TakeJournalRecovery, ATakeThatCouldNotBeWrittenWholeKeepsItsJournalAndSaysWhy)
{
    const auto bytes = JournalBytes::current (notes);
    const auto journal = leaveJournal (bytes);

    // A disk that fills up: the take's file is cut short (it was reported kept, and the
    // journal deleted, with 8 bytes written).
    juce::StringArray lines;
    {
        ScopedFileSizeLimit limit (8);
        ASSERT_TRUE (limit.isApplied());
        lines = TakeJournal::recoverIn (folder);
    }
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].contains ("could not be written")) << lines[0];
    EXPECT_TRUE (lines[0].contains ("only 8 of")) << lines[0];
    EXPECT_TRUE (lines[0].contains ("The journal stays")) << lines[0];
    EXPECT_EQ (contentOf (journal), bytes);
    EXPECT_TRUE (filesLike ("*.mid").isEmpty()) << "no file that looks kept";

    // A folder that takes no file is told as such (it said no free name was left).
    {
        ScopedImmutable immutable (folder);
        if (! immutable.isApplied())
            GTEST_SKIP() << ScopedImmutable::skipReason;
        lines = TakeJournal::recoverIn (folder);
    }
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].contains ("is read-only")) << lines[0];
    EXPECT_EQ (contentOf (journal), bytes);

    // Once the folder takes it, the take is kept and the journal goes.
    lines = TakeJournal::recoverIn (folder);
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].contains ("was kept in")) << lines[0];
    EXPECT_FALSE (journal.exists());
}

TEST_F (TakeJournalRecovery, AJournalPastTheCapGivesItsBeginningAndIsKeptAside)
{
    // Records beyond what is read are told, never thrown away with the file: a journal
    // of 257 MB, its first records those of a take, then a stretch never written (as a
    // file system leaves a hole).
    const auto bytes = JournalBytes::current (100);
    const auto journal = leaveJournal (bytes);
    ASSERT_EQ (::truncate (journal.getFullPathName().toRawUTF8(), (off_t) 257 * 1024 * 1024), 0);

    const auto lines = TakeJournal::recoverIn (folder);
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].contains ("larger than 256 MB")) << lines[0];
    EXPECT_TRUE (lines[0].contains ("200 events were recovered")) << lines[0];
    EXPECT_TRUE (folder.getChildFile (journal.getFileName() + ".damaged").existsAsFile());
    ASSERT_EQ (filesLike ("*.mid").size(), 1);
    EXPECT_EQ (readBack (filesLike ("*.mid")[0]).noteEvents, 200);
}

TEST_F (TakeJournalRecovery, TheWholeTakesFileIsRewrittenInPlaceButNeverThroughALink)
{
    auto take = *TakeJournal::read (JournalBytes::current (10));
    juce::String problem;
    const auto file = TakesFolder::write (folder, take, problem, JournalBytes::recordedAt);
    ASSERT_EQ (file, folder.getChildFile (recordedName + ".mid")) << problem;

    // The take grows: its file is rewritten whole.
    take = *TakeJournal::read (JournalBytes::current (20));
    ASSERT_TRUE (TakesFolder::rewrite (file, take, problem)) << problem;
    EXPECT_EQ (readBack (file).noteEvents, 40);

    // A link put at its name: what it leads to stays as it was (a user's file was replaced
    // by the take).
    const auto users = folder.getChildFile ("letter.txt");
    ASSERT_TRUE (users.replaceWithText ("Dear organist,"));
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (users.createSymbolicLink (file, true));
    EXPECT_FALSE (TakesFolder::rewrite (file, take, problem));
    EXPECT_TRUE (problem.contains ("is a link")) << problem;
    EXPECT_EQ (users.loadFileAsString(), "Dear organist,");
    EXPECT_TRUE (file.isSymbolicLink());
}

TEST (TakeJournalCost, ReadingGrowsWithTheJournalWhateverTheOrderOfItsTicks)
{
    // Ticks that fall (a journal of takes rebased while recorded) put each event before
    // all the others: the reading cost the square of the journal (320,000 records, 101 s).
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zw6-journal-cost", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    constexpr int n = 1000;
    std::vector<juce::File> files;
    for (const bool firstForm : { false, true })
        for (const int size : { n, 8 * n })
        {
            const auto bytes = firstForm ? JournalBytes::firstForm (size, true) : JournalBytes::current (size, true, true);
            files.push_back (folder.getChildFile (juce::String (firstForm ? "first-" : "current-") + juce::String (size) + ".journal"));
            ASSERT_TRUE (files.back().replaceWithData (bytes.getData(), bytes.getSize()));
        }

    std::vector<CountedInstructions::Reading> readings;
    ASSERT_TRUE (CountedInstructions::count ("journal", files, readings));
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i == 0 ? "current form" : "first form");
        EXPECT_EQ (readings[2 * i].read, 2L * n);
        EXPECT_EQ (readings[2 * i + 1].read, 16L * n);
        EXPECT_TRUE (CountedInstructions::perItemGrowsAtMost (readings[2 * i], readings[2 * i + 1], 1.5));
    }
    folder.deleteRecursively();
}

namespace
{
/** A journal of the current form whose records are given one by one: each the note-on
    or note-off of note `note` (key 36 + note % 60, at tick 10 * note), numbered
    `number` as the recorder numbers it (2 * note for the note-on). */
struct ShapedRecord
{
    int note;
    bool on;
    juce::uint32 number;
};

juce::MemoryBlock shapedJournal (const std::vector<ShapedRecord>& records)
{
    juce::MemoryOutputStream out;
    TakeJournal::writeHeader (out, 600000, JournalBytes::recordedAt);
    for (const auto& r : records)
    {
        const juce::uint8 data[] { (juce::uint8) (r.on ? 0x90 : 0x80), (juce::uint8) (36 + r.note % 60), (juce::uint8) (r.on ? 100 : 0) };
        TakeJournal::writeRecord (out, 10.0 * r.note + (r.on ? 0 : 5), data, 3, r.number);
    }
    return out.getMemoryBlock();
}

std::vector<ShapedRecord> inOrder (int numNotes)
{
    std::vector<ShapedRecord> records;
    for (int i = 0; i < numNotes; ++i)
    {
        records.push_back ({ i, true, (juce::uint32) (2 * i) });
        records.push_back ({ i, false, (juce::uint32) (2 * i + 1) });
    }
    return records;
}

struct Shape
{
    const char* what;
    std::function<juce::MemoryBlock()> bytes;
    int eventsRead;        // into the take
    int recordsLost;       // counted and told
    bool kept;             // a take is written
    bool keptAside;        // the journal is kept as ".damaged" (else it goes)
    const char* told;      // in the line said, when a take is written
};

std::vector<Shape> shapes()
{
    constexpr int n = 100;   // 200 records
    return {
        { "a damaged size field in the last record", []
          {
              auto b = JournalBytes::current (n);
              b[b.getSize() - currentRecordBytes + 10] = (char) 0x40;   // a size larger than what is left
              return b;
          }, 199, 1, true, true, "1 event (19 damaged bytes) could not be read" },
        { "a file cut inside its last record", []
          {
              auto b = JournalBytes::current (n);
              b.setSize (b.getSize() - 7);
              return b;
          }, 199, 1, true, true, "1 event (12 damaged bytes) could not be read" },
        { "every record present twice", []
          {
              auto records = inOrder (n);
              auto twice = records;
              twice.insert (twice.end(), records.begin(), records.end());
              return shapedJournal (twice);
          }, 200, 0, true, true, "held 200 records twice, each read once" },
        { "records in another order, none missing", []
          {
              auto records = inOrder (n);
              for (size_t i = 0; i + 3 < records.size(); i += 4)
                  std::swap (records[i + 1], records[i + 2]);
              std::reverse (records.begin() + 50, records.begin() + 90);
              return shapedJournal (records);
          }, 200, 0, true, false, "was kept in" },
        { "a record numbered past what the file could hold", []
          {
              auto records = inOrder (n);
              records[121].number = 0x7fffffe0;
              return shapedJournal (records);
          }, 199, 1, true, true, "1 event (19 damaged bytes) could not be read" },
        { "the last record numbered past what the file could hold", []
          {
              auto records = inOrder (n);
              records.back().number = 1000;
              return shapedJournal (records);
          }, 199, 1, true, true, "1 event (19 damaged bytes) could not be read" },
    };
}
} // namespace

TEST_F (TakeJournalRecovery, EveryShapeOfAJournalIsCountedAndToldAsItIs)
{
    for (const auto& shape : shapes())
    {
        SCOPED_TRACE (shape.what);
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());

        const auto bytes = shape.bytes();
        const auto reading = TakeJournal::readJournal (bytes);
        EXPECT_TRUE (reading.ours);
        EXPECT_EQ (reading.eventsRead, shape.eventsRead);
        EXPECT_EQ (reading.recordsLost, shape.recordsLost);
        EXPECT_FALSE (reading.recordsLostEstimated) << "one record's bytes are one record";

        const auto journal = leaveJournal (bytes, recordedName + ".journal");
        const auto lines = TakeJournal::recoverIn (folder);
        ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
        EXPECT_TRUE (lines[0].contains (shape.told)) << lines[0];

        const auto takes = filesLike ("*.mid");
        ASSERT_EQ (takes.size(), 1) << lines[0];
        const auto back = readBack (takes[0]);
        EXPECT_EQ (back.noteOns, (shape.eventsRead + 1) / 2) << "each key struck once";
        EXPECT_EQ (takes[0].getFileName().endsWith (" (partial).mid"), shape.recordsLost > 0) << takes[0].getFileName();
        if (shape.recordsLost == 0 && back.noteOns > 0)
        {
            // In the order they were played, whatever the order of the records.
            juce::FileInputStream in (takes[0]);
            juce::MidiFile midi;
            ASSERT_TRUE (midi.readFrom (in));
            int expected = 0;
            for (const auto* e : *midi.getTrack (0))
            {
                if (e->message.isNoteOn())
                {
                    EXPECT_EQ (e->message.getNoteNumber(), 36 + expected++ % 60);
                }
            }
        }

        EXPECT_FALSE (journal.exists());
        EXPECT_EQ (folder.getChildFile (journal.getFileName() + ".damaged").existsAsFile(), shape.keptAside) << lines[0];
        EXPECT_TRUE (TakeJournal::recoverIn (folder).isEmpty()) << "recovered once";
        EXPECT_EQ (filesLike ("*.mid").size(), 1);
    }
}

TEST_F (TakeJournalRecovery, AFileIsAJournalOnlyWhenItsHeaderSaysSo)
{
    // A user's binary file with a journal's name that holds one record as the organ
    // writes them (bytes copied from a journal), but no journal's header: it was renamed
    // ".damaged" and a one-event partial take written.
    juce::MemoryBlock users (4000);
    juce::Random (5).fillBitsRandomly (users.getData(), users.getSize());
    const auto record = JournalBytes::current (1);
    users.copyFrom (static_cast<const char*> (record.getData()) + currentHeaderBytes, 1000, currentRecordBytes);
    const auto file = folder.getChildFile ("sound bank.journal");
    ASSERT_TRUE (file.replaceWithData (users.getData(), users.getSize()));

    EXPECT_FALSE (TakeJournal::readJournal (users).ours);
    EXPECT_TRUE (TakeJournal::recoverIn (folder).isEmpty());
    EXPECT_EQ (contentOf (file), users);
    EXPECT_TRUE (filesLike ("*.mid").isEmpty());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);

    // What the recorder writes now is one, and recovers whole.
    leaveJournal (JournalBytes::current (50), recordedName + ".journal");
    const auto lines = TakeJournal::recoverIn (folder);
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].contains ("was kept in")) << lines[0];
    EXPECT_EQ (readBack (folder.getChildFile (recordedName + ".mid")).noteEvents, 100);
}

TEST_F (TakeJournalRecovery, AJournalIsRecoveredOnceEvenWhenEveryNumberedNameForItIsTaken)
{
    auto bytes = JournalBytes::current (100);
    bytes.setSize (bytes.getSize() - 5);   // cut: a partial take, kept aside
    const auto journal = leaveJournal (bytes, recordedName + ".journal");
    for (int number = 1; number < 100; ++number)
        ASSERT_TRUE (folder.getChildFile (journal.getFileName() + ".damaged" + (number > 1 ? "(" + juce::String (number) + ")" : juce::String()))
                         .replaceWithText ("an older one"));

    // Every start wrote another copy of the same partial take.
    for (int start = 0; start < 3; ++start)
        TakeJournal::recoverIn (folder);
    EXPECT_EQ (filesLike ("*.mid").size(), 1);
    EXPECT_FALSE (journal.exists());
    const auto kept = filesLike ("*.journal.damaged(*");
    int withItsBytes = 0;
    for (const auto& f : kept)
        withItsBytes += contentOf (f) == bytes ? 1 : 0;
    EXPECT_EQ (withItsBytes, 1);
}

TEST_F (TakeJournalRecovery, AnEmptyJournalTheRecorderLeftIsRemovedAndTold)
{
    // The recorder made it, and the disk was full before its header was written: it
    // stayed for ever, passed over in silence at every start.
    const auto empty = folder.getChildFile ("Take 2024-03-09 21-15-30.journal");
    const auto cutHeader = folder.getChildFile ("Take 2024-03-09 21-15-31 2.journal");
    {
        UserFiles::JournalFile journal;
        ASSERT_TRUE (journal.create (empty));
        UserFiles::JournalFile cut;
        ASSERT_TRUE (cut.create (cutHeader));
        ASSERT_TRUE (cut.append ("ZW6TA", 5));
    }
    // A user's empty file of that extension, with a name of its own, is left as it is.
    const auto users = folder.getChildFile ("ideas.journal");
    ASSERT_TRUE (users.create());

    const auto lines = TakeJournal::recoverIn (folder);
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.joinIntoString ("\n").contains (empty.getFullPathName() + " was empty")) << lines[0];
    EXPECT_TRUE (lines[0].contains ("was removed")) << lines[0];
    EXPECT_FALSE (empty.exists());
    EXPECT_FALSE (cutHeader.exists());
    EXPECT_TRUE (users.existsAsFile());
    EXPECT_TRUE (TakeJournal::recoverIn (folder).isEmpty());
}

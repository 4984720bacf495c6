// The journal a take grows into while it is recorded: it holds what was collected, a
// file cut inside its last record still reads up to it, it goes when the take ends, and
// one that no living program holds is turned into a take of the takes folder at the next
// start, while a living program's journal is left alone.

#include "core/files/JournalFile.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/TakeJournal.h"
#include "tests/miditools/MidiTestHelpers.h"
#include "support/RefusedRenames.h"

#include <gtest/gtest.h>

namespace
{
struct TakesFolderFixture : ::testing::Test
{
    juce::TemporaryFile temporary;
    juce::File folder = temporary.getFile();

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::Array<juce::File> filesLike (const char* pattern) const
    {
        return folder.findChildFiles (juce::File::findFiles, false, pattern);
    }
};

using TakesFolderTest = TakesFolderFixture;

/** The keys struck in a take, in order. */
std::vector<int> keysOf (const juce::MidiMessageSequence& take)
{
    std::vector<int> keys;
    for (const auto* e : take)
        if (e->message.isNoteOn())
            keys.push_back (e->message.getNoteNumber());
    return keys;
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

void record (MidiSessionRecorder& recorder, std::initializer_list<int> keys)
{
    for (const int key : keys)
        recorder.recordBlock (makeBuffer ({ { 10, { 0x90, (juce::uint8) key, 100 } }, { 20, { 0x80, (juce::uint8) key, 0 } },
                                            { 30, { 0xf8 } } }),
                              512);
}
} // namespace

TEST_F (TakesFolderTest, TheJournalHoldsWhatWasCollectedAndGoesWithTheTake)
{
    MidiSessionRecorder recorder;
    recorder.setJournalFolder (folder);
    recorder.prepare (44100.0, 512);
    recorder.reset();
    recorder.recording = true;
    EXPECT_EQ (recorder.getJournalFile(), juce::File()) << "no journal before the first event";

    record (recorder, { 60, 62, 64 });
    const auto journal = recorder.getJournalFile();
    ASSERT_TRUE (journal.existsAsFile());
    auto read = TakeJournal::read (contentOf (journal));
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (keysOf (*read), (std::vector<int> { 60, 62, 64 }));
    EXPECT_EQ (read->getNumEvents(), 2 + 6) << "the tempo, the time signature, the notes; no clock";

    record (recorder, { 65 });
    read = TakeJournal::read (contentOf (recorder.getJournalFile()));
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (keysOf (*read), (std::vector<int> { 60, 62, 64, 65 })) << "appended as it grows";

    // Cut anywhere inside its last record: the events before it still read.
    const auto whole = contentOf (journal);
    for (size_t cut = whole.getSize() - 13; cut < whole.getSize(); ++cut)
    {
        const juce::MemoryBlock part (whole.getData(), cut);
        const auto partial = TakeJournal::read (part);
        ASSERT_TRUE (partial.has_value()) << cut;
        EXPECT_EQ (keysOf (*partial), (std::vector<int> { 60, 62, 64, 65 })) << cut;
        EXPECT_EQ (partial->getNumEvents(), 2 + 7) << cut;
    }

    // A new take: the one before was set aside or thrown away, its journal goes.
    recorder.reset();
    EXPECT_FALSE (journal.exists());
    record (recorder, { 70 });
    const auto second = recorder.getJournalFile();
    EXPECT_TRUE (second.existsAsFile());

    // A clean end removes it too.
    {
        MidiSessionRecorder gone;
        gone.setJournalFolder (folder);
        gone.reset();
        gone.recording = true;
        record (gone, { 40 });
        ASSERT_TRUE (gone.getJournalFile().existsAsFile());
        EXPECT_EQ (filesLike ("*.journal").size(), 2);
    }
    EXPECT_EQ (filesLike ("*.journal").size(), 1);
}

TEST_F (TakesFolderTest, AJournalNoLivingProgramHoldsBecomesATakeOfTheFolder)
{
    // One journal left by a program that died (its file closed, its lock gone with it),
    // one still recorded into by a living recorder, one of nothing but its header.
    {
        UserFiles::JournalFile dead;
        ASSERT_TRUE (dead.create (folder.getChildFile ("Take dead.journal")));
        juce::MemoryOutputStream bytes;
        TakeJournal::writeHeader (bytes, 500000);
        const juce::uint8 on[] { 0x90, 48, 100 }, off[] { 0x80, 48, 0 }, cut[] { 0x90, 50 };
        TakeJournal::writeRecord (bytes, 1000.0, on, 3);
        TakeJournal::writeRecord (bytes, 1480.0, off, 3);
        TakeJournal::writeRecord (bytes, 1500.0, cut, 2);   // no whole message: left out
        ASSERT_TRUE (dead.append (bytes.getData(), bytes.getDataSize() - 1));   // died while writing
        dead.close();

        UserFiles::JournalFile empty;
        ASSERT_TRUE (empty.create (folder.getChildFile ("Take empty.journal")));
        juce::MemoryOutputStream header;
        TakeJournal::writeHeader (header, 500000);
        ASSERT_TRUE (empty.append (header.getData(), header.getDataSize()));
        empty.close();
    }
    MidiSessionRecorder living;
    living.setJournalFolder (folder);
    living.reset();
    living.recording = true;
    record (living, { 72 });
    const auto livingJournal = living.getJournalFile();
    ASSERT_TRUE (livingJournal.existsAsFile());

    const auto lines = TakeJournal::recoverIn (folder);

    const auto takes = filesLike ("*.mid");
    ASSERT_EQ (takes.size(), 1);
    EXPECT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].contains (takes[0].getFullPathName())) << lines[0];
    EXPECT_EQ (filesLike ("*.journal"), juce::Array<juce::File> { livingJournal }) << "the living one stays, the others go";

    juce::FileInputStream in (takes[0]);
    juce::MidiFile file;
    ASSERT_TRUE (file.readFrom (in));
    ASSERT_EQ (file.getNumTracks(), 1);
    const auto& track = *file.getTrack (0);
    EXPECT_EQ (keysOf (track), (std::vector<int> { 48 }));
    int offs = 0;
    for (const auto* e : track)
        if (e->message.isNoteOff())
        {
            ++offs;
            EXPECT_EQ (e->message.getTimeStamp(), 480.0) << "a quarter note after it was struck";
        }
    EXPECT_EQ (offs, 1);
}

TEST_F (TakesFolderTest, ATakeIsJournaledWhereNoReplaceRenamesAreRefused)
{
    // A home on NFS refuses them with EINVAL: no take was ever journaled there.
    ScopedRefusedRenames refusedRenames;
    MidiSessionRecorder recorder;
    recorder.setJournalFolder (folder);
    recorder.prepare (44100.0, 512);
    recorder.reset();
    recorder.recording = true;
    record (recorder, { 60, 64 });

    const auto journal = recorder.getJournalFile();
    EXPECT_GT (refusedRenames.refused(), 0u) << "the refusal was met";
    ASSERT_TRUE (journal.existsAsFile());
    const auto read = TakeJournal::read (contentOf (journal));
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (keysOf (*read), (std::vector<int> { 60, 64 }));
    EXPECT_EQ (filesLike ("*").size(), 1) << "no temporary name is left";
}

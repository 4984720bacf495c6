// A take that something replaces goes into the takes folder first, and counts as kept only
// once it is there: on a disk with no room (a file-size limit, as a full disk or a quota
// refuses writes) a new take, a project the host opens and a MIDI file loaded in its place
// all leave the take the organ's own, journal and all, told in the window, until it can
// be written. A take written there leaves no journal behind that a killed program would
// bring back a second time.

#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/TakeJournal.h"
#include "miditools/takes/UnsavedTake.h"
#include "processor/ProgramHostState.h"
#include "support/FileSizeLimit.h"
#include "tests/processor/ProcessorSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include <unistd.h>

namespace
{
using Notes = std::vector<int>;

void switchRecorder (PluginProjectAudioProcessor& p, bool on)
{
    p.sessionRecorderOn = on;
    p.setSessionRecorderEnabled (on);
}

/** Each key struck and let go, in blocks of their own. */
void play (PluginProjectAudioProcessor& p, std::initializer_list<int> keys)
{
    juce::AudioBuffer<float> audio (2, 512);
    for (const int key : keys)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 10);
        midi.addEvent (juce::MidiMessage::noteOff (1, key), 400);
        p.processBlock (audio, midi);
    }
}

Notes notesIn (const juce::MidiMessageSequence& take)
{
    Notes keys;
    for (const auto* e : take)
        if (e->message.isNoteOn())
            keys.push_back (e->message.getNoteNumber());
    return keys;
}

Notes latestTakeOf (PluginProjectAudioProcessor& p)
{
    MidiSessionRecorder::Take take;
    return p.sessionRecorder->copyTake (take) ? notesIn (take.sequence) : Notes();
}

Notes journalNotes (const juce::File& journal)
{
    juce::MemoryBlock bytes;
    if (! journal.loadFileAsData (bytes))
        return {};
    const auto take = TakeJournal::read (bytes);
    return take ? notesIn (*take) : Notes();
}

Notes stateNotes (const juce::MemoryBlock& state)
{
    const auto document = ProgramHostState::parseStateBlock (state.getData(), (int) state.getSize());
    const auto* element = document != nullptr ? document->getChildByName (UnsavedTake::tagName) : nullptr;
    const auto take = element != nullptr ? UnsavedTake::fromXml (*element) : std::nullopt;
    return take ? notesIn (*take) : Notes();
}

juce::File takesFolder() { return CleanSettingsFolder::folder().getChildFile ("Takes"); }

/** The keys struck in each MIDI file of the takes folder, sorted by file name. */
std::vector<Notes> takesIn (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.mid");
    files.sort();
    std::vector<Notes> takes;
    for (const auto& file : files)
    {
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        Notes keys;
        if (in.openedOk() && midi.readFrom (in))
            for (const auto* e : *midi.getTrack (0))
                if (e->message.isNoteOn())
                    keys.push_back (e->message.getNoteNumber());
        takes.push_back (keys);
    }
    return takes;
}

/** The state of an instance that recorded the keys (none: an instance with no take). */
juce::MemoryBlock projectState (std::initializer_list<int> keys)
{
    PluginProjectAudioProcessor other;
    other.prepareToPlay (44100.0, 512);
    switchRecorder (other, true);
    play (other, keys);
    switchRecorder (other, false);
    auto state = stateOf (other);
    other.releaseResources();
    return state;
}
} // namespace

TEST (TakesSetAside, ATakeThatCannotBeWrittenStaysTheOrgansOwnUntilItCanBe)
{
    juce::MemoryBlock withTake, withoutTake;
    {
        CleanSettingsFolder clean;
        withTake = projectState ({ 40, 44 });
        withoutTake = projectState ({});
        ASSERT_EQ (stateNotes (withTake), (Notes { 40, 44 }));
    }

    struct Case
    {
        const char* name;
        std::function<void (PluginProjectAudioProcessor&)> replace;
        const char* saying;   // what the window says became of it instead
    };
    const Case cases[] {
        { "a new take", [] (auto& p) { switchRecorder (p, false); switchRecorder (p, true); }, "no new take began" },
        { "a project with another take", [&] (auto& p) { restore (p, withTake); }, "the take the host's state brought was left out" },
        { "a project without a take", [&] (auto& p) { restore (p, withoutTake); }, "the take the host's state brought was left out" },
        { "a MIDI file loaded in its place", [] (auto& p) { EXPECT_FALSE (p.sessionRecorder->setAsideLatest()); },
          "the MIDI file was not loaded" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CleanSettingsFolder clean;
        PluginProjectAudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        switchRecorder (p, true);
        play (p, { 60, 64 });
        const auto journal = p.sessionRecorder->getJournalFile();
        ASSERT_EQ (journalNotes (journal), (Notes { 60, 64 }));
        p.takeRecoveryReports();

        {
            ScopedFileSizeLimit full (0);
            ASSERT_TRUE (full.isApplied());
            c.replace (p);
        }

        const auto told = p.takeRecoveryReports().joinIntoString ("\n");
        EXPECT_TRUE (told.contains ("could not be written") && told.contains (c.saying)) << told;
        EXPECT_EQ (latestTakeOf (p), (Notes { 60, 64 })) << "still the recorder's take";
        MidiSessionRecorder::Take unwritten;
        EXPECT_TRUE (p.sessionRecorder->copyUnwrittenTake (unwritten)) << "not counted written";
        EXPECT_EQ (journalNotes (journal), (Notes { 60, 64 })) << "its journal kept";
        EXPECT_EQ (p.sessionRecorder->getJournalFile(), journal);
        EXPECT_TRUE (takesIn (takesFolder()).empty());

        // The recorder is still on: the take goes on, into its journal, and the host's
        // next save holds it.
        play (p, { 67 });
        EXPECT_EQ (latestTakeOf (p), (Notes { 60, 64, 67 }));
        EXPECT_EQ (journalNotes (journal), (Notes { 60, 64, 67 }));
        EXPECT_EQ (stateNotes (stateOf (p)), (Notes { 60, 64, 67 })) << "in the host's state";

        // With room again, the next new take writes it: the whole take, once.
        switchRecorder (p, false);
        switchRecorder (p, true);
        EXPECT_EQ (takesIn (takesFolder()), (std::vector<Notes> { { 60, 64, 67 } }));
        EXPECT_FALSE (journal.exists()) << "its journal ends once it is in the takes folder";
        EXPECT_TRUE (p.takeRecoveryReports().joinIntoString ("\n").contains ("was kept in " + takesFolder().getFullPathName()));
        EXPECT_TRUE (latestTakeOf (p).empty());
        p.releaseResources();
    }
}

TEST (TakesSetAside, ATakeNotInTheHostsStateIsKeptAtTheQuitAfterAFailedSetAside)
{
    // Played, refused a new take on a full disk, never saved by the host: the instance
    // freed afterwards (with room again) writes it, whole.
    CleanSettingsFolder clean;
    {
        PluginProjectAudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        switchRecorder (p, true);
        play (p, { 60, 64 });
        {
            ScopedFileSizeLimit full (0);
            ASSERT_TRUE (full.isApplied());
            EXPECT_FALSE (p.setSessionRecorderEnabled (true));
        }
        play (p, { 67 });
        p.releaseResources();
    }
    EXPECT_EQ (takesIn (takesFolder()), (std::vector<Notes> { { 60, 64, 67 } }));
    EXPECT_TRUE (takesFolder().findChildFiles (juce::File::findFiles, false, "*.journal").isEmpty());
}

TEST (TakesSetAside, ATakeSetAsideForALoadedFileIsNotBroughtBackASecondTimeAfterAKill)
{
    // A program that recorded, had LOAD MIDI FILE set its take aside, played on into
    // the same take and was then killed: the next start keeps what was played after the
    // load, and not the take it already kept.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    CleanSettingsFolder clean;
    EXPECT_EXIT (
        {
            PluginProjectAudioProcessor p;
            p.prepareToPlay (44100.0, 512);
            switchRecorder (p, true);
            play (p, { 60, 64 });
            if (journalNotes (p.sessionRecorder->getJournalFile()) != Notes { 60, 64 })
                std::_Exit (1);
            // What the page's LOAD MIDI FILE does before it loads the file.
            if (! p.sessionRecorder->setAsideLatest() || takesIn (takesFolder()) != std::vector<Notes> { { 60, 64 } })
                std::_Exit (2);
            play (p, { 67 });
            if (journalNotes (p.sessionRecorder->getJournalFile()) != Notes { 67 })
                std::_Exit (3);
            ::kill (::getpid(), SIGKILL);
        },
        ::testing::KilledBySignal (SIGKILL), "");

    PluginProjectAudioProcessor next;
    auto takes = takesIn (takesFolder());
    std::sort (takes.begin(), takes.end());
    EXPECT_EQ (takes, (std::vector<Notes> { { 60, 64 }, { 67 } })) << "the take once, and what was played after it";
    const auto told = next.takeRecoveryReports().joinIntoString ("\n");
    EXPECT_EQ (told.indexOf ("was kept in"), told.lastIndexOf ("was kept in")) << "one take recovered: " << told;
}

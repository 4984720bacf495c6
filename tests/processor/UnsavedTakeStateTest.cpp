// A take the session recorder holds and SAVE MIDI FILE has not written travels with the
// processor's state, as a host saves and reopens a project and the standalone program
// quits and starts again; once written, it stays out.

#include "miditools/takes/MidiSessionRecorder.h"
#include "core/files/UserFiles.h"
#include "miditools/takes/SessionTake.h"
#include "tests/miditools/MidiTestHelpers.h"
#include "tests/processor/ProcessorSupport.h"

#include "support/ConsoleLines.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Contents = TicksAndBytes;

/** The take the recorder's page would take now; empty when there is none. */
Contents latestTakeOf (PluginProjectAudioProcessor& p)
{
    MidiSessionRecorder::Take take;
    return p.sessionRecorder->copyTake (take) ? ticksAndBytesOf (take.sequence) : Contents();
}

void switchRecorder (PluginProjectAudioProcessor& p, bool on)
{
    p.sessionRecorderOn = on;
    p.setSessionRecorderEnabled (on);
}

/** Plays into the processor, one event every few blocks: notes, a controller, a bend
    and a System Exclusive message, each at its own place in its block. */
void play (PluginProjectAudioProcessor& p, int firstNote)
{
    const std::vector<std::vector<juce::uint8>> events {
        { 0x90, (juce::uint8) firstNote, 100 }, { 0xb0, 7, 90 }, { 0x80, (juce::uint8) firstNote, 0 },
        { 0xe0, 0, 80 }, { 0xf0, 0x43, 0x10, 0x4c, 0x00, 0xf7 }, { 0x90, (juce::uint8) (firstNote + 4), 1 },
        { 0x80, (juce::uint8) (firstNote + 4), 64 },
    };
    juce::AudioBuffer<float> audio (2, 512);
    for (size_t block = 0; block < events.size() * 3; ++block)
    {
        juce::MidiBuffer midi;
        if (block % 3 == 1)
        {
            const auto& bytes = events[block / 3];
            midi.addEvent (bytes.data(), (int) bytes.size(), (int) (block * 37 % 512));
        }
        p.processBlock (audio, midi);
    }
}
} // namespace

TEST (UnsavedTakeState, ATakeNotWrittenYetComesBackWholeFromTheStateOnAnyThread)
{
    CleanSettingsFolder clean;
    juce::MemoryBlock state;
    Contents played;
    {
        PluginProjectAudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        switchRecorder (p, true);
        play (p, 60);
        switchRecorder (p, false);
        played = latestTakeOf (p);
        ASSERT_EQ (played.size(), 9u) << "the tempo, the time signature and seven events";
        state = stateOf (p);
        p.releaseResources();
    }

    struct Case { const char* name; bool fromHostThread; bool recorderOn; };
    const Case cases[] {
        { "on the message thread", false, false },
        { "on a host's thread", true, false },
        { "into a recorder that is on", false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginProjectAudioProcessor q;
        q.prepareToPlay (44100.0, 512);
        switchRecorder (q, c.recorderOn);
        if (c.fromHostThread)
        {
            std::thread host ([&] { restore (q, state); });
            host.join();
        }
        else
        {
            restore (q, state);
        }

        EXPECT_EQ (latestTakeOf (q), played) << "every event, byte for byte, at its tick";
        EXPECT_EQ (latestTakeOf (q), played) << "still there once looked at";

        // Still not written: the next state holds it again, and so on.
        PluginProjectAudioProcessor r;
        restore (r, stateOf (q));
        EXPECT_EQ (latestTakeOf (r), played);
        q.releaseResources();
    }
}

TEST (UnsavedTakeState, ATakeWrittenToAFileStaysOutUntilItGrows)
{
    CleanSettingsFolder clean;
    const auto file = CleanSettingsFolder::folder().getChildFile ("take.mid");

    struct Case { const char* name; bool fromThePlayersCopy; };
    const Case cases[] { { "written from the player's copy", true }, { "written by the recorder", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginProjectAudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        switchRecorder (p, true);
        play (p, 60);

        const auto unsaved = stateOf (p);
        if (c.fromThePlayersCopy)
        {
            ASSERT_TRUE (p.sessionTake->take());
            ASSERT_TRUE (p.sessionTake->writeMidiFile (file));
        }
        else
        {
            ASSERT_TRUE (p.sessionRecorder->writeMidiFile (file));
        }

        const auto saved = stateOf (p);
        EXPECT_LT (saved.getSize(), unsaved.getSize());
        PluginProjectAudioProcessor q;
        restore (q, saved);
        EXPECT_TRUE (latestTakeOf (q).empty()) << "a written take is not kept again";

        // Recording goes on (as when the recorder's page closes): the take has grown past
        // what was written, and is kept again, whole.
        p.sessionRecorder->recording = true;
        play (p, 70);
        PluginProjectAudioProcessor r;
        restore (r, stateOf (p));
        EXPECT_EQ (latestTakeOf (r).size(), 16u);
        p.releaseResources();
    }
}

namespace
{
/** The keys struck in a take, in the order they were struck. */
std::vector<int> notesOf (const juce::MidiMessageSequence& take)
{
    std::vector<int> notes;
    for (const auto* e : take)
        if (e->message.isNoteOn())
            notes.push_back (e->message.getNoteNumber());
    return notes;
}

std::vector<int> latestNotesOf (PluginProjectAudioProcessor& p)
{
    MidiSessionRecorder::Take take;
    return p.sessionRecorder->copyTake (take) ? notesOf (take.sequence) : std::vector<int>();
}

/** The takes in the takes folder, each as its keys in the order struck (read by the
    framework's reader). */
std::vector<std::vector<int>> takesInFolder (PluginProjectAudioProcessor& p)
{
    std::vector<std::vector<int>> takes;
    for (const auto& file : p.getTakesFolder().findChildFiles (juce::File::findFiles, false, "*.mid"))
    {
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        if (! in.openedOk() || ! midi.readFrom (in) || midi.getNumTracks() != 1)
        {
            ADD_FAILURE() << file.getFullPathName() << " is no MIDI file of one track";
            continue;
        }
        takes.push_back (notesOf (*midi.getTrack (0)));
    }
    return takes;
}

/** One key struck in one block, let go in another. */
void strike (PluginProjectAudioProcessor& p, int key, bool down)
{
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (down ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, key), 10);
    p.processBlock (audio, midi);
}
} // namespace

TEST (UnsavedTakeState, OneTakeLastsAcrossEveryWayAHostPreparesAgain)
{
    // Notes with a key held down, the host prepares again, notes after, the key let go:
    // one take holds them all in the order played, the key still down across, and the
    // state brings all of it back.
    struct Case { const char* name; bool release; double rate; int block; };
    const Case cases[] {
        { "the same settings", true, 44100.0, 512 },
        { "256-sample blocks", true, 44100.0, 256 },
        { "48 kHz", true, 48000.0, 512 },
        { "prepared without a release", false, 44100.0, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CleanSettingsFolder clean;
        PluginProjectAudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        switchRecorder (p, true);
        play (p, 60);
        strike (p, 50, true);
        if (c.release)
            p.releaseResources();
        p.prepareToPlay (c.rate, c.block);
        play (p, 72);
        strike (p, 50, false);

        const std::vector<int> all { 60, 64, 50, 72, 76 };
        EXPECT_EQ (latestNotesOf (p), all);
        MidiSessionRecorder::Take take;
        ASSERT_TRUE (p.sessionRecorder->copyTake (take));
        int heldOffs = 0;
        for (const auto* e : take.sequence)
            if (e->message.isNoteOff() && e->message.getNoteNumber() == 50)
            {
                ++heldOffs;
                EXPECT_GT (e->message.getTimeStamp(), take.sequence.getEventTime (take.sequence.getNumEvents() - 2))
                    << "the key let go after everything else";
            }
        EXPECT_EQ (heldOffs, 1) << "the held key is let go once, where it was";

        PluginProjectAudioProcessor q;
        restore (q, stateOf (p));
        EXPECT_EQ (latestNotesOf (q), all);
        EXPECT_TRUE (takesInFolder (p).empty());
        p.releaseResources();
    }
}

TEST (UnsavedTakeState, ATakeThatIsReplacedGoesIntoTheTakesFolderAndIsTold)
{
    // A project's take is its own: a state with another take, or with none, replaces the
    // unsaved one, which goes into the takes folder first; so does a restored take when
    // the recorder, remembered on, records anew. The window says where, each time.
    juce::MemoryBlock withTake, withoutTake;
    {
        CleanSettingsFolder clean;
        PluginProjectAudioProcessor a;
        a.prepareToPlay (44100.0, 512);
        withoutTake = stateOf (a);
        switchRecorder (a, true);
        play (a, 40);
        withTake = stateOf (a);
        a.releaseResources();
    }

    struct Case
    {
        const char* name;
        const juce::MemoryBlock& state;
        bool playAfter;
        std::vector<int> latest;
        std::vector<int> keptAside;
    };
    const Case cases[] {
        { "a state without a take", withoutTake, false, {}, { 60, 64 } },
        { "a state with another take", withTake, false, { 40, 44 }, { 60, 64 } },
        { "a restored take, then playing", withTake, true, { 80, 84 }, { 40, 44 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CleanSettingsFolder clean;
        ConsoleLines console;
        PluginProjectAudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        switchRecorder (p, true);
        if (! c.playAfter)
            play (p, 60);
        p.takeRecoveryReports();

        restore (p, c.state);
        if (c.playAfter)
            play (p, 80);

        EXPECT_EQ (latestNotesOf (p), c.latest);
        EXPECT_EQ (takesInFolder (p), (std::vector<std::vector<int>> { c.keptAside }));
        const auto reports = p.takeRecoveryReports().joinIntoString ("\n");
        EXPECT_TRUE (reports.contains ("was kept in " + p.getTakesFolder().getFullPathName())) << reports;
        EXPECT_TRUE (console.text().contains (p.getTakesFolder().getFullPathName())) << console.text();

        // The next state carries the project's take, or none.
        PluginProjectAudioProcessor q;
        restore (q, stateOf (p));
        EXPECT_EQ (latestNotesOf (q), c.latest);
        p.releaseResources();
    }
}

TEST (UnsavedTakeState, ATakeTooLongForTheStateGoesWholeIntoTheTakesFolder)
{
    // An hour of expression pedal: more than the state holds. The state keeps the
    // beginning and names the file that holds all of it; nothing is cut without a word,
    // and the state stays well inside what the standalone's settings reader takes.
    CleanSettingsFolder clean;
    constexpr int events = 600000;
    juce::MidiMessageSequence take;
    take.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    take.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    for (int i = 0; i < events; ++i)
        take.addEvent (juce::MidiMessage::controllerEvent (1, 11, i % 128), (double) i);

    PluginProjectAudioProcessor p;
    p.sessionRecorder->replaceTake (&take);
    p.takeRecoveryReports();
    const auto state = stateOf (p);
    EXPECT_LT (state.getSize() * 4 / 3, (size_t) UserFiles::maxFileBytes / 2) << "the settings file stays readable";

    const auto files = p.getTakesFolder().findChildFiles (juce::File::findFiles, false, "*.mid");
    ASSERT_EQ (files.size(), 1);
    {
        juce::FileInputStream in (files.getFirst());
        juce::MidiFile midi;
        ASSERT_TRUE (midi.readFrom (in));
        int controllers = 0;
        for (const auto* e : *midi.getTrack (0))
            controllers += e->message.isController() ? 1 : 0;
        EXPECT_EQ (controllers, events) << "the whole take";
    }
    const auto saying = p.takeRecoveryReports().joinIntoString ("\n");
    EXPECT_TRUE (saying.contains (files.getFirst().getFullPathName())) << saying;

    // A second save of the same take writes no second file and says nothing new.
    stateOf (p);
    EXPECT_EQ (p.getTakesFolder().findChildFiles (juce::File::findFiles, false, "*.mid").size(), 1);
    EXPECT_TRUE (p.takeRecoveryReports().isEmpty());

    PluginProjectAudioProcessor q;
    q.takeRecoveryReports();
    restore (q, state);
    MidiSessionRecorder::Take restored;
    ASSERT_TRUE (q.sessionRecorder->copyTake (restored));
    EXPECT_GT (restored.sequence.getNumEvents() - 2, events / 2) << "the state keeps the beginning";
    EXPECT_LT (restored.sequence.getNumEvents() - 2, events);
    const auto told = q.takeRecoveryReports().joinIntoString ("\n");
    EXPECT_TRUE (told.contains (files.getFirst().getFullPathName())) << "the restore says where the rest is: " << told;
}

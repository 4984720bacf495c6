// No take ends without a file, and nothing said about a take goes unheard: an instance
// freed with playing the host never had writes it into the takes folder; a project keeps
// saying where its whole take is however often it is restored and saved; a take that
// cannot be journaled is told at once; what one process found (a host's plug-in scanner
// recovering a killed program's take) is told by the next editor to open, once.

#include "core/files/JournalFile.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/TakeJournal.h"
#include "miditools/takes/UnsavedTake.h"
#include "processor/MusicianNotices.h"
#include "processor/ProgramHostState.h"
#include "tests/processor/ProcessorSupport.h"

#include <gtest/gtest.h>

namespace
{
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

/** The keys struck in each MIDI file of the takes folder, sorted by file name. */
std::vector<std::vector<int>> takesIn (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.mid");
    files.sort();
    std::vector<std::vector<int>> takes;
    for (const auto& file : files)
    {
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        std::vector<int> keys;
        if (in.openedOk() && midi.readFrom (in))
            for (const auto* e : *midi.getTrack (0))
                if (e->message.isNoteOn())
                    keys.push_back (e->message.getNoteNumber());
        takes.push_back (keys);
    }
    return takes;
}

juce::File takesFolder() { return CleanSettingsFolder::folder().getChildFile ("Takes"); }

/** The attributes of the unsaved take a state carries; empty when it carries none. */
juce::StringPairArray takeAttributesOf (const juce::MemoryBlock& state)
{
    juce::StringPairArray attributes;
    const auto document = ProgramHostState::parseStateBlock (state.getData(), (int) state.getSize());
    if (const auto* element = document != nullptr ? document->getChildByName (UnsavedTake::tagName) : nullptr)
        for (int i = 0; i < element->getNumAttributes(); ++i)
            if (element->getAttributeName (i) != "Events")
                attributes.set (element->getAttributeName (i), element->getAttributeValue (i));
    return attributes;
}
} // namespace

TEST (TakesKeptToTheEnd, AnInstanceFreedWithPlayingTheHostNeverHadWritesItIntoTheTakesFolder)
{
    struct Case
    {
        const char* name;
        bool stateBefore;                  // the host took the state after the first keys
        std::initializer_list<int> after;  // played after that
        std::vector<std::vector<int>> kept;
    };
    const Case cases[] = {
        { "closed without saving", false, {}, { { 60, 64 } } },
        { "saved, nothing played since", true, {}, {} },
        { "played after the last save", true, { 67 }, { { 60, 64, 67 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CleanSettingsFolder clean;
        {
            PluginProjectAudioProcessor p;
            p.prepareToPlay (44100.0, 512);
            switchRecorder (p, true);
            play (p, { 60, 64 });
            if (c.stateBefore)
                stateOf (p);
            play (p, c.after);
            p.releaseResources();
        }

        EXPECT_EQ (takesIn (takesFolder()), c.kept);
        EXPECT_TRUE (takesFolder().findChildFiles (juce::File::findFiles, false, "*.journal").isEmpty());

        // Told to the next editor to open, wherever it is.
        PluginProjectAudioProcessor next;
        const auto told = next.takeRecoveryReports().joinIntoString ("\n");
        if (c.kept.empty())
            EXPECT_FALSE (told.contains ("take")) << told;
        else
            EXPECT_TRUE (told.contains ("kept in " + takesFolder().getFullPathName())) << told;
        EXPECT_TRUE (next.takeRecoveryReports().isEmpty()) << "told once";
    }
}

TEST (TakesKeptToTheEnd, AProjectKeepsSayingWhereItsWholeTakeIsAcrossRestoreAndSave)
{
    // A take too long for the state: the state keeps its beginning, or (a state with no
    // room at all for events) nothing but its tempo, and names the file with the whole.
    CleanSettingsFolder clean;
    constexpr int events = 600000;
    juce::MidiMessageSequence take;
    take.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    take.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    for (int i = 0; i < events; ++i)
        take.addEvent (juce::MidiMessage::controllerEvent (1, 11, i % 128), (double) i);

    juce::MemoryBlock first;
    {
        PluginProjectAudioProcessor p;
        p.sessionRecorder->replaceTake (&take);
        first = stateOf (p);
    }
    const auto said = takeAttributesOf (first);
    ASSERT_TRUE (said["WholeTake"].isNotEmpty());
    ASSERT_GT (said["EventsLeftOut"].getIntValue(), 0);

    // Restored and saved again, twice: the project still says it.
    auto state = first;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        PluginProjectAudioProcessor q;
        restore (q, state);
        state = stateOf (q);
        EXPECT_EQ (takeAttributesOf (state), said);
    }

    // A project whose state kept no event of the take, only where all of it is.
    auto document = ProgramHostState::parseStateBlock (first.getData(), (int) first.getSize());
    ASSERT_NE (document, nullptr);
    auto* element = document->getChildByName (UnsavedTake::tagName);
    juce::MidiMessageSequence header;
    header.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    header.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    header.addEvent (juce::MidiMessage::controllerEvent (1, 11, 0), 0.0);
    auto bare = UnsavedTake::toXml (header, 0, nullptr, true);
    ASSERT_NE (bare, nullptr);
    element->setAttribute ("Events", bare->getStringAttribute ("Events"));
    juce::MemoryBlock headerOnly;
    juce::AudioProcessor::copyXmlToBinary (*document, headerOnly);
    {
        PluginProjectAudioProcessor q;
        restore (q, headerOnly);
        EXPECT_EQ (takeAttributesOf (stateOf (q)), said) << "no event, and still where the take is";
    }
}

TEST (TakesKeptToTheEnd, AWholeTakeFileIsNeverWrittenThroughALink)
{
    // A take recorded past what the state holds: its whole goes into a file of the takes
    // folder, which a later save of the grown take writes again.
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    auto& recorder = *p.sessionRecorder;
    recorder.prepare (44100.0, 512);
    recorder.reset();
    recorder.recording = true;
    juce::MidiBuffer pressure;
    for (int i = 0; i < 5000; ++i)
        pressure.addEvent (juce::MidiMessage::channelPressureChange (1, i % 128), i % 512);
    for (int block = 0; block < 120; ++block)
    {
        recorder.recordBlock (pressure, 512);
        recorder.getNumEvents();   // collected before the ring fills
    }
    const auto name = takeAttributesOf (stateOf (p))["WholeTake"];
    ASSERT_TRUE (name.isNotEmpty());

    // Something puts a link to a file of the user's at the whole take's name; the take
    // grows, and the next save writes it whole again.
    const auto whole = takesFolder().getChildFile (name);
    const juce::TemporaryFile users (".txt");
    ASSERT_TRUE (users.getFile().replaceWithText ("the user's own words"));
    ASSERT_TRUE (whole.deleteFile());
    ASSERT_TRUE (users.getFile().createSymbolicLink (whole, true));
    recorder.recordBlock (pressure, 512);

    const auto next = takeAttributesOf (stateOf (p))["WholeTake"];
    EXPECT_EQ (users.getFile().loadFileAsString(), "the user's own words");
    EXPECT_TRUE (whole.isSymbolicLink()) << "left as it was";
    EXPECT_NE (next, name) << "the whole take went into a file of its own";
    EXPECT_TRUE (takesFolder().getChildFile (next).existsAsFile());
    recorder.recording = false;
}

TEST (TakesKeptToTheEnd, ATakeThatCannotBeJournaledIsToldAtOnce)
{
    struct Case
    {
        const char* name;
        std::function<void()> spoil;   // what is in the way of the takes folder
    };
    const Case cases[] = {
        { "a file where the folder goes", [] { takesFolder().replaceWithText ("not a folder"); } },
        { "a link to nowhere", [] { juce::File ("/nonexistent/zw6-takes").createSymbolicLink (takesFolder(), true); } },
        { "a folder that cannot be written", [] { takesFolder().createDirectory(); takesFolder().setReadOnly (true); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (::geteuid() == 0 && juce::String (c.name).contains ("cannot be written"))
            continue;   // the superuser writes into any folder
        CleanSettingsFolder clean;
        CleanSettingsFolder::folder().createDirectory();
        c.spoil();
        {
            PluginProjectAudioProcessor p;
            p.takeRecoveryReports();
            p.prepareToPlay (44100.0, 512);
            switchRecorder (p, true);
            play (p, { 60 });
            EXPECT_TRUE (MessagePump::until ([&] { return p.takeRecoveryReports().joinIntoString ("\n").contains ("has no journal"); }))
                << "told at once";
            stateOf (p);   // the take is the project's: nothing is left to tell at the end
            p.releaseResources();
        }
        takesFolder().setReadOnly (false);
        takesFolder().deleteRecursively();
        takesFolder().deleteFile();

        PluginProjectAudioProcessor next;
        EXPECT_FALSE (next.takeRecoveryReports().joinIntoString ("\n").contains ("no journal"))
            << "a clean end lost nothing";
    }
}

TEST (TakesKeptToTheEnd, WhatAScannersInstanceRecoveredIsToldByTheNextEditorOnce)
{
    // A killed program's journal: its owner gone, its lock gone with it.
    CleanSettingsFolder clean;
    {
        UserFiles::JournalFile dead;
        ASSERT_TRUE (dead.create (takesFolder().getChildFile ("Take killed.journal")));
        juce::MemoryOutputStream bytes;
        TakeJournal::writeHeader (bytes, 500000);
        const juce::uint8 on[] { 0x90, 48, 100 }, off[] { 0x80, 48, 0 };
        TakeJournal::writeRecord (bytes, 0.0, on, 3);
        TakeJournal::writeRecord (bytes, 480.0, off, 3);
        ASSERT_TRUE (dead.append (bytes.getData(), bytes.getDataSize()));
        dead.close();
    }

    // The scanner's instance finds it, and goes without an editor.
    {
        PluginProjectAudioProcessor scanner;
    }
    ASSERT_EQ (takesIn (takesFolder()), (std::vector<std::vector<int>> { { 48 } }));

    PluginProjectAudioProcessor organ;
    const auto told = organ.takeRecoveryReports().joinIntoString ("\n");
    EXPECT_TRUE (told.contains ("was kept in " + takesFolder().getFullPathName())) << told;

    PluginProjectAudioProcessor another;
    EXPECT_TRUE (another.takeRecoveryReports().isEmpty()) << "told once, not once per process";
    EXPECT_TRUE (MusicianNotices::folderIn (CleanSettingsFolder::folder()).findChildFiles (juce::File::findFiles, false, "*").isEmpty());
}

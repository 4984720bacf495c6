// Two instances of the organ on one settings folder, as two tracks of one host or the
// plug-in beside the standalone program: neither may write its stale view of the bank
// or the MIDI map over what the other has written.

#include "processor/ProgramBank.h"
#include "processor/QvoMidiMapManager.h"
#include "processor/SubPresets.h"
#include "ProcessorSupport.h"
#include "support/CountedInstructions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace
{
juce::StringArray namesIn (const ProgramBank& bank)
{
    juce::StringArray names;
    for (const auto& p : bank.getPrograms())
        names.add (p.name);
    return names;
}

void learn (PluginProjectAudioProcessor& p, const char* controlId, int controller, int channel)
{
    auto& map = *p.midiMapManager;
    map.learnState.cc = controller;
    map.learnState.channel = channel;
    map.completeLearn (map.findEntryIndex (controlId));
}

const ControlInfo& entryOf (PluginProjectAudioProcessor& p, const char* controlId)
{
    return *p.midiMapManager->entries[p.midiMapManager->findEntryIndex (controlId)];
}
} // namespace

TEST (SharedSettingsFolder, TwoInstancesNeverWriteOverEachOthersPrograms)
{
    CleanSettingsFolder clean;
    auto a = std::make_unique<PluginProjectAudioProcessor>();
    auto b = std::make_unique<PluginProjectAudioProcessor>();
    auto& bankA = *a->programManager;
    auto& bankB = *b->programManager;
    ASSERT_EQ (bankA.getNumPrograms(), 100);
    const auto firstFactoryName = bankA.getProgramName (0);

    // Each stores a program the other does not know of ...
    parameterOf (*b, "sld_Volume").setValueNotifyingHost (0.25f);
    ASSERT_GE (bankB.storeProgram ("Stored by B"), 0);
    ASSERT_GE (bankA.storeProgram ("Stored by A"), 0);

    // ... then B, whose list lacks A's program, moves a program and renames another.
    ASSERT_TRUE (bankB.moveProgram (0, 3));
    EXPECT_EQ (bankB.getProgramName (3), firstFactoryName);
    bankB.setProgramAttribute (5, "Name", "Renamed by B");

    // And A, whose list lacks B's changes, selects the program it stored.
    const int indexOfA = namesIn (bankA).indexOf ("Stored by A");
    ASSERT_GE (indexOfA, 0);
    EXPECT_TRUE (bankA.applyProgram (indexOfA));
    EXPECT_EQ (bankA.getCurrentProgramName(), juce::String ("Stored by A"));

    // A third instance reads everything both wrote, each program once with its own ID.
    PluginProjectAudioProcessor c;
    const auto names = namesIn (*c.programManager);
    EXPECT_EQ (names.size(), 102);
    EXPECT_TRUE (names.contains ("Stored by A"));
    EXPECT_TRUE (names.contains ("Stored by B"));
    EXPECT_TRUE (names.contains ("Renamed by B"));
    EXPECT_EQ (c.programManager->getProgramName (3), firstFactoryName);

    std::set<int> ids;
    for (const auto& p : c.programManager->getPrograms())
        ids.insert (p.id);
    EXPECT_EQ ((int) ids.size(), names.size());

    // A's own list caught up with the file when it acted.
    EXPECT_EQ (namesIn (bankA), names);
}

TEST (SharedSettingsFolder, TwoInstancesKeepEachOthersLearnedControllers)
{
    CleanSettingsFolder clean;
    auto a = std::make_unique<PluginProjectAudioProcessor>();
    auto b = std::make_unique<PluginProjectAudioProcessor>();

    learn (*a, "sld_Bass", 20, 1);
    learn (*b, "sld_Mid", 21, 2);

    // A map imported into A is this instance's change: saved at once, not at close.
    const auto imported = CleanSettingsFolder::folder().getChildFile ("import.midimap");
    ASSERT_TRUE (imported.replaceWithText ("<MIDIMAP><PARAM ID=\"sld_Treble\" CC=\"30\" Channel=\"3\" Min=\"0\" Max=\"127\"/></MIDIMAP>"));
    ASSERT_TRUE (a->midiMapManager->loadFromFile (imported));
    {
        PluginProjectAudioProcessor reader;
        EXPECT_EQ (entryOf (reader, "sld_Treble").cc, 30);
        EXPECT_EQ (entryOf (reader, "sld_Bass").cc, 20);
        EXPECT_EQ (entryOf (reader, "sld_Mid").cc, 21);
    }

    // Closing in either order loses nothing that either one learned.
    a.reset();
    learn (*b, "sld_Volume", 22, 4);
    b.reset();

    PluginProjectAudioProcessor c;
    EXPECT_EQ (entryOf (c, "sld_Bass").cc, 20);
    EXPECT_EQ (entryOf (c, "sld_Bass").channel, 1);
    EXPECT_EQ (entryOf (c, "sld_Mid").cc, 21);
    EXPECT_EQ (entryOf (c, "sld_Mid").channel, 2);
    EXPECT_EQ (entryOf (c, "sld_Treble").cc, 30);
    EXPECT_EQ (entryOf (c, "sld_Volume").cc, 22);
    EXPECT_EQ (entryOf (c, "sld_Volume").channel, 4);
}

TEST (SharedSettingsFolder, UserFilesThatAreLinksStayLinks)
{
    // A user who keeps the settings elsewhere (a synchronised folder) links them into
    // the settings folder: every save replaces the file behind the link, never the link.
    CleanSettingsFolder clean;
    {
        // Writes every file once (the map only when something in it changed).
        PluginProjectAudioProcessor first;
        learn (first, "sld_Mid", 21, 1);
    }

    const auto folder = CleanSettingsFolder::folder();
    const auto elsewhere = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("synced-settings");
    elsewhere.deleteRecursively();
    elsewhere.createDirectory();

    const juce::StringArray names { "ZW6II.programs", "ZW6-II.midimap", "ZW6-II.globals", "ROT_Presets.xml" };
    for (const auto& name : names)
    {
        const auto target = elsewhere.getChildFile (name);
        ASSERT_TRUE (folder.getChildFile (name).moveFileTo (target)) << name;
        ASSERT_TRUE (target.createSymbolicLink (folder.getChildFile (name), true)) << name;
    }

    {
        PluginProjectAudioProcessor p;
        ASSERT_GE (p.programManager->storeProgram ("Kept behind the link"), 0);
        learn (p, "sld_Bass", 33, 1);
        p.setGlobalSetting ("MidiChannelUpper", "5");
        p.settingsFile->saveShared();
        p.storeSubPreset (SubPresets::rotary, "Linked rotary");
    }

    const juce::StringArray expected { "Kept behind the link", "CC=\"33\"", "MidiChannelUpper", "Linked rotary" };
    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE (names[i]);
        const auto link = folder.getChildFile (names[i]);
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (link.getLinkedTarget(), elsewhere.getChildFile (names[i]));
        EXPECT_TRUE (elsewhere.getChildFile (names[i]).loadFileAsString().contains (expected[i]));
    }

    elsewhere.deleteRecursively();
}

TEST (SharedSettingsFolder, TwoInstancesKeepEachOthersGlobalSettings)
{
    CleanSettingsFolder clean;
    auto a = std::make_unique<PluginProjectAudioProcessor>();
    auto b = std::make_unique<PluginProjectAudioProcessor>();

    // Each changes its own settings; A's are written first, then B's, then A closes
    // holding its old copy of what B changed.
    a->setGlobalSetting ("MidiChannelUpper", "4");
    a->setGlobalSetting ("SendCCsnapshot", "1");
    ASSERT_TRUE (a->settingsFile->saveShared());
    b->setGlobalSetting ("MidiChannelLower", "6");
    b->setGlobalSetting ("SendCCsnapshot", "0");   // the later change of one key wins
    b.reset();
    a->setGlobalSetting ("MidiChannelPedal", "9");
    a.reset();

    PluginProjectAudioProcessor c;
    EXPECT_EQ (c.getGlobalSetting ("MidiChannelUpper", {}), juce::String ("4"));
    EXPECT_EQ (c.getGlobalSetting ("MidiChannelLower", {}), juce::String ("6"));
    EXPECT_EQ (c.getGlobalSetting ("MidiChannelPedal", {}), juce::String ("9"));
    EXPECT_EQ (c.getGlobalSetting ("SendCCsnapshot", {}), juce::String ("0"));
}

TEST (SharedSettingsFolder, TakingInAnotherInstancesWriteGrowsInProportionToTheKeys)
{
    // Taking in what another instance wrote looked every key up in the other's list, and
    // every key of the file in this one's: n² comparisons for n keys. Four times the keys
    // take about the same instructions per key (a search adds a logarithm), counted by
    // callgrind in a program of its own, the framework's work included; the walk would
    // take about four times as many per key.
    constexpr int n = 2000;
    constexpr double mostGrowthPerKey = 1.4;
    const auto keyOf = [] (int i) { return "Key" + juce::String (i).paddedLeft ('0', 6); };
    const auto document = [&keyOf] (int count)
    {
        juce::MemoryOutputStream text;
        text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
        for (int i = 0; i < count; ++i)
            text << "<VALUE name=\"" << keyOf (i) << "\" val=\"" << i << "\"/>\n";
        text << "<VALUE name=\"key000001\" val=\"differs only in case\"/>\n</PROPERTIES>\n";
        return text.toString();
    };

    CleanSettingsFolder clean;
    ASSERT_TRUE (CleanSettingsFolder::folder().createDirectory());

    // What the merge keeps: every key of both instances and the file, case and all.
    {
        const auto file = CleanSettingsFolder::globals();
        ASSERT_TRUE (file.replaceWithText (document (4 * n)));
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        SharedSettingsFile a (file, options), b (file, options);
        ASSERT_EQ (a.getAllProperties().size(), 4 * n + 1);

        a.setSharedValue (keyOf (1), "changed by A");
        ASSERT_TRUE (a.saveShared());
        b.setSharedValue ("OnlyB", "set by B");
        ASSERT_TRUE (b.saveShared());

        SharedSettingsFile c (file, options);
        EXPECT_EQ (c.getAllProperties().size(), 4 * n + 2);
        EXPECT_EQ (c.getValue (keyOf (1)), juce::String ("changed by A"));
        EXPECT_EQ (c.getValue ("key000001"), juce::String ("differs only in case"));
        EXPECT_EQ (c.getValue ("OnlyB"), juce::String ("set by B"));
        EXPECT_EQ (c.getValue (keyOf (4 * n - 1)), juce::String (4 * n - 1));
    }

    // The same merge at two sizes, counted.
    std::vector<juce::File> files;
    for (const int count : { n, 4 * n })
    {
        files.push_back (CleanSettingsFolder::folder().getChildFile ("merged-" + juce::String (count) + ".settings"));
        ASSERT_TRUE (files.back().replaceWithText (document (count)));
    }

    std::vector<CountedInstructions::Reading> readings;
    ASSERT_TRUE (CountedInstructions::count ("merge", files, readings));
    EXPECT_EQ (readings[0].read, n + 2);
    EXPECT_EQ (readings[1].read, 4 * n + 2);
    EXPECT_TRUE (CountedInstructions::perItemGrowsAtMost (readings[0], readings[1], mostGrowthPerKey));
}

TEST (SharedSettingsFolder, InstancesSavingAtOnceOnSeveralThreadsFailNoneAndLoseNoValue)
{
    // Several instances in one process (tracks a host makes at once on several threads)
    // each take in the shared file, merge their own values and write it. Each wrote under
    // its own lock only: a write of another's between one's reading and its writing was
    // written over (its value lost), and instances that made the settings folder at the
    // same moment failed their save ("could not be written"). Each saves several times,
    // a new value each time, starting together into a folder not made yet.
    constexpr int threads = 8;
    constexpr int rounds = 12;

    CleanSettingsFolder clean;
    const auto file = CleanSettingsFolder::globals();
    ASSERT_FALSE (CleanSettingsFolder::folder().exists());

    std::atomic<int> ready { 0 };
    std::atomic<int> failedSaves { 0 };
    juce::CriticalSection reportsLock;
    juce::StringArray reports;
    std::vector<std::thread> workers;

    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back ([&, t]
        {
            juce::PropertiesFile::Options options;
            options.millisecondsBeforeSaving = -1;
            SharedSettingsFile instance (file, options);
            instance.onFileReport = [&] (const juce::String& line)
            {
                const juce::ScopedLock sl (reportsLock);
                reports.add (line);
            };

            // All start their first save together.
            ++ready;
            while (ready.load() < threads)
                std::this_thread::yield();

            for (int round = 0; round < rounds; ++round)
            {
                instance.setSharedValue ("Instance" + juce::String (t), juce::String (round));
                instance.setSharedValue ("Round" + juce::String (round) + "Instance" + juce::String (t), "kept");
                if (! instance.saveShared())
                    ++failedSaves;
            }
        });
    }

    for (auto& w : workers)
        w.join();

    EXPECT_EQ (failedSaves.load(), 0);
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");

    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    SharedSettingsFile reader (file, options);
    int lost = 0;
    for (int t = 0; t < threads; ++t)
    {
        lost += reader.getValue ("Instance" + juce::String (t)) != juce::String (rounds - 1) ? 1 : 0;
        for (int round = 0; round < rounds; ++round)
            lost += reader.getValue ("Round" + juce::String (round) + "Instance" + juce::String (t)) != "kept" ? 1 : 0;
    }
    EXPECT_EQ (lost, 0) << "of " << threads * (rounds + 1) << " values";
}

/*
 * Exercises the MIDI map manager against a real processor's parameters: the default entry table,
 * how a controller value becomes a parameter value through each entry's range, channel, reversed
 * and latched settings, controller learning, saving to and loading from its XML file, recovery
 * from a damaged file, export and reset, and the queue that holds controllers while the entries
 * are locked. Each test builds its maps through the fixture, which gives the test a fresh
 * processor and a new, empty folder for the map file, and removes that folder afterwards.
 */
#include "core/ControlTable.h"
#include "processor/PluginProcessor.h"
#include "processor/QvoMidiMapManager.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Keeps every action message broadcast to it, so a test can wait until a given one has arrived;
// action messages are delivered through the message loop, so tests pump it rather than reading the
// array at once.
struct MessageCollector : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

// Maps are local to each test and are destroyed before the fixture, so a map's save on destruction
// reaches the folder before the folder is deleted.
struct MidiMapFixture : ::testing::Test
{
    MidiMapFixture()
    {
        // getNonexistentChildFile picks a name not yet taken, so a map file left by an earlier run
        // is never read back.
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("zw6-map", {}, false);
        folder.createDirectory();
    }

    ~MidiMapFixture() override { folder.deleteRecursively(); }

    std::unique_ptr<QvoMidiMapManager> makeMap()
    {
        // The folder is passed with a trailing separator; the damaged-file test finds the map file
        // directly inside this folder.
        return std::make_unique<QvoMidiMapManager> (folder.getFullPathName() + "/", processor.getParameters());
    }

    // Uses the id's row in the control table as the parameter index, so it relies on the
    // processor's parameters being in table order.
    juce::AudioProcessorParameter& param (const char* id) { return *processor.getParameters()[findControlIndex (id)]; }

    PluginProjectAudioProcessor processor;
    juce::File folder;
};

// Controller status byte for a 1-based channel: channel 1 gives 0xB0, channel 3 gives 0xB2,
// channel 16 gives 0xBF.
juce::uint8 ccStatus (int channel) { return (juce::uint8) (0xB0 + channel - 1); }
} // namespace

TEST_F (MidiMapFixture, FreshMapHoldsTheMappableRowsInTableOrder)
{
    auto map = makeMap();
    // A new map has 139 entries, the first for the volume slider, each for a row whose controller
    // number is at most 127.
    ASSERT_EQ (map->entries.size(), 139);
    EXPECT_EQ (map->entries[0]->id, juce::String ("sld_Volume"));

    // Rows must strictly rise, so entries follow table order with no duplicates.
    int previous = -1;
    for (auto* e : map->entries)
    {
        const int row = findControlIndex (e->id);
        EXPECT_GT (row, previous);
        EXPECT_LE (controlInfoTable[(size_t) row].cc, 127);
        previous = row;
    }

    // A row left out of the map, such as the split note, is not locked and has no entry index, -1.
    EXPECT_FALSE (map->isLocked ("sld_Volume"));
    EXPECT_FALSE (map->isLocked ("cmb_SplitNote"));
    EXPECT_EQ (map->findEntryIndex ("cmb_SplitNote"), -1);
    EXPECT_FALSE (map->getMapFile().exists()) << "construction does not write the file";
}

TEST_F (MidiMapFixture, ControllerValuesThroughRangesAndFlags)
{
    // Each case sets the volume entry's range and reversed flag, then sends controller 7 on
    // channel 1: with 64..127, value 64 gives 0, 127 gives 1 and 10 clamps to 0; with equal ends
    // 100..100, 100 gives 0 and 101 gives 1; reversed 0..127 turns 0 into 1.
    struct Case { const char* name; int min, max; bool reversed; int value; float expected; };
    const Case cases[] = {
        { "default range", 0, 127, false, 64, 64.0f / 127.0f },
        { "upper half, bottom", 64, 127, false, 64, 0.0f },
        { "upper half, top", 64, 127, false, 127, 1.0f },
        { "upper half, below", 64, 127, false, 10, 0.0f },
        { "lower half, top", 0, 63, false, 63, 1.0f },
        { "lower half, clamped", 0, 63, false, 100, 1.0f },
        { "equal ends, at min", 100, 100, false, 100, 0.0f },
        { "equal ends, above", 100, 100, false, 101, 1.0f },
        { "reversed, zero", 0, 127, true, 0, 1.0f },
        { "reversed, full", 0, 127, true, 127, 0.0f },
    };

    auto map = makeMap();
    auto& volume = param ("sld_Volume");
    auto& entry = *map->entries[map->findEntryIndex ("sld_Volume")];

    for (auto& c : cases)
    {
        entry.midiMin = c.min;
        entry.midiMax = c.max;
        entry.reversed = c.reversed;
        // No expected value is 0.25, so a message that changed nothing would fail the case.
        volume.setValue (0.25f);
        map->handleController (ccStatus (1), 7, (juce::uint8) c.value);
        // The parameter keeps its own 0.001 grid.
        EXPECT_NEAR (volume.getValue(), c.expected, 0.0011f) << c.name;
    }
}

TEST_F (MidiMapFixture, ChannelFilter)
{
    auto map = makeMap();
    auto& volume = param ("sld_Volume");
    auto& entry = *map->entries[map->findEntryIndex ("sld_Volume")];

    // Channel 3 accepts only status 0xB2; channel 0, set below, accepts all sixteen channels.
    entry.channel = 3;
    volume.setValue (0.0f);
    map->handleController (ccStatus (4), 7, 127);
    EXPECT_EQ (volume.getValue(), 0.0f) << "another channel is ignored";
    map->handleController (ccStatus (3), 7, 127);
    EXPECT_EQ (volume.getValue(), 1.0f);

    entry.channel = 0;
    for (int ch = 1; ch <= 16; ++ch)
    {
        volume.setValue (0.0f);
        map->handleController (ccStatus (ch), 7, 127);
        EXPECT_EQ (volume.getValue(), 1.0f) << "channel " << ch;
    }
}

TEST_F (MidiMapFixture, LatchedSwitchToggles)
{
    auto map = makeMap();
    auto& perc = param ("btn_TabPercussion");
    auto& entry = *map->entries[map->findEntryIndex ("btn_TabPercussion")];
    // A latched switch toggles on a value of 127, from 1 to 0 and back to 1; a value of 126 leaves
    // it as it is.
    entry.latched = true;
    perc.setValue (1.0f);

    map->handleController (ccStatus (1), (juce::uint8) entry.cc, 127);
    EXPECT_EQ (perc.getValue(), 0.0f);
    map->handleController (ccStatus (1), (juce::uint8) entry.cc, 127);
    EXPECT_EQ (perc.getValue(), 1.0f);
    map->handleController (ccStatus (1), (juce::uint8) entry.cc, 126);
    EXPECT_EQ (perc.getValue(), 1.0f);
}

TEST_F (MidiMapFixture, LatchedContinuousPicksUpAndStopsTheMessage)
{
    auto map = makeMap();
    auto& volume = param ("sld_Volume");
    auto& bass = param ("sld_Bass");
    auto& volumeEntry = *map->entries[map->findEntryIndex ("sld_Volume")];
    auto& bassEntry = *map->entries[map->findEntryIndex ("sld_Bass")];
    // Volume is latched and starts at 0.5, about 63.5 in controller steps; bass is moved onto
    // controller 7 as well, after volume in entry order.
    volumeEntry.latched = true;
    bassEntry.cc = 7;   // a second entry on the same controller, after the latched one
    volume.setValue (0.5f);
    bass.setValue (0.0f);

    // 127 is too far from the volume's value to pick it up, and the latched entry also stops the
    // message before bass is reached.
    map->handleController (ccStatus (1), 7, 127);
    EXPECT_EQ (volume.getValue(), 0.5f) << "too far from the parameter";
    EXPECT_EQ (bass.getValue(), 0.0f) << "the rest of the message is dropped";

    // 70 lies near enough to the volume's value to pick it up, and then both entries on controller
    // 7 follow.
    map->handleController (ccStatus (1), 7, 70);
    EXPECT_NEAR (volume.getValue(), 70.0f / 127.0f, 0.0011f);
    EXPECT_NEAR (bass.getValue(), 70.0f / 127.0f, 0.0011f) << "entries sharing a controller move together";
}

TEST_F (MidiMapFixture, LearnAssignsTheNextControllerAndSavesOnTheMessageThread)
{
    auto map = makeMap();
    MessageCollector collector;
    map->addActionListener (&collector);

    // The target parameter is found through getParameterIndex, so the test does not depend on
    // which control entry 5 is.
    auto& entry = *map->entries[5];
    auto& target = *processor.getParameters()[map->getParameterIndex (entry)];
    const float before = target.getValue();

    // With learn pending for entry 5, the next controller, 20 on channel 2, becomes the entry's
    // controller and channel, is not mapped itself, and resets the pending index to -1.
    map->setPendingLearnEntry (true, 5);
    map->handleController (ccStatus (2), 20, 127);
    EXPECT_EQ (entry.cc, 20);
    EXPECT_EQ (entry.channel, 2);
    EXPECT_EQ (target.getValue(), before) << "the learning message moves nothing";
    EXPECT_EQ (map->pendingLearnEntry.load(), -1);

    // Saved on the message thread, and then the dialog is told to close.
    EXPECT_TRUE (MessagePump::until ([&] { return collector.messages.contains ("CloseDialog"); }));
    ASSERT_TRUE (map->getMapFile().existsAsFile());
    EXPECT_TRUE (map->getMapFile().loadFileAsString().contains ("CC=\"20\" Channel=\"2\""));

    // Value 0 on the learned controller now sets the parameter to 0.
    map->handleController (ccStatus (2), 20, 0);
    EXPECT_EQ (target.getValue(), 0.0f) << "the learned controller now moves the parameter";
    map->removeActionListener (&collector);
}

TEST_F (MidiMapFixture, CompleteLearnNeedsAControllerWithAChannel)
{
    auto map = makeMap();
    // completeLearn takes the last controller received; before any has arrived it changes nothing.
    const int before = map->entries[3]->cc;
    map->completeLearn (3);
    EXPECT_EQ (map->entries[3]->cc, before) << "nothing received yet";

    // A controller is remembered even with no learn pending, so completeLearn then gives entry 3
    // controller 33 on channel 5 and clears the remembered controller to -1.
    map->handleController (ccStatus (5), 33, 10);
    map->completeLearn (3);
    EXPECT_EQ (map->entries[3]->cc, 33);
    EXPECT_EQ (map->entries[3]->channel, 5);
    EXPECT_EQ (map->learnState.cc, -1);
}

TEST_F (MidiMapFixture, FileRoundTripAndFormat)
{
    {
        // The map is destroyed at the end of this scope, and its destructor writes the file that
        // the later maps read.
        auto map = makeMap();
        auto& e = *map->entries[map->findEntryIndex ("sld_Reverb")];
        e.cc = 99;
        e.channel = 4;
        e.midiMin = 10;
        e.midiMax = 90;
        e.reversed = e.latched = e.locked = true;
    } // the destructor saves

    auto text = makeMap()->getMapFile().loadFileAsString();
    // The saved document starts with the XML declaration, CRLF line ends and a blank line before
    // MIDIMAP, and a PARAM carries ID, CC, Channel, Min and Max in that order; a NUL character
    // anywhere fails the test.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MIDIMAP>\r\n"));
    EXPECT_TRUE (text.contains ("<PARAM ID=\"sld_Volume\" CC=\"7\" Channel=\"0\" Min=\"0\" Max=\"127\""));
    EXPECT_FALSE (text.containsChar (0));

    // A new map reads every changed field back, including the locked flag that isLocked reports.
    auto map = makeMap();
    EXPECT_TRUE (map->isLocked ("sld_Reverb"));
    auto& e = *map->entries[map->findEntryIndex ("sld_Reverb")];
    EXPECT_EQ (e.cc, 99);
    EXPECT_EQ (e.channel, 4);
    EXPECT_EQ (e.midiMin, 10);
    EXPECT_EQ (e.midiMax, 90);
    EXPECT_TRUE (e.reversed && e.latched);
}

TEST_F (MidiMapFixture, DocumentsFromOutside)
{
    auto map = makeMap();
    // Text that is not XML, or whose root element is not MIDIMAP, is refused.
    EXPECT_FALSE (map->loadFromXmlText ("not xml"));
    EXPECT_FALSE (map->loadFromXmlText ("<OTHER/>"));

    // Lower-case root accepted; a lower-case attribute name matches nothing.
    EXPECT_TRUE (map->loadFromXmlText ("<midimap><param ID=\"sld_Bass\" CC=\"44\" Locked=\"yes\"/>"
                                       "<PARAM id=\"sld_Mid\" CC=\"45\"/></midimap>"));
    // The lower-case param element is read: its CC of 44 and Locked of yes are applied, while the
    // absent Channel and Max read as 0; sld_Mid keeps its default controller 9 because its id
    // attribute is lower-case.
    auto& bass = *map->entries[map->findEntryIndex ("sld_Bass")];
    EXPECT_EQ (bass.cc, 44);
    EXPECT_EQ (bass.channel, 0) << "missing attributes read as 0";
    EXPECT_EQ (bass.midiMax, 0);
    EXPECT_TRUE (bass.locked);
    EXPECT_EQ (map->entries[map->findEntryIndex ("sld_Mid")]->cc, 9);

    // Values a map table cannot show are clamped; a controller number outside 0..127
    // is no controller (500 must not become 127, a channel-mode message).
    EXPECT_TRUE (map->loadFromXmlText ("<MIDIMAP><PARAM ID=\"sld_Treble\" CC=\"500\" Channel=\"-3\" "
                                       "Min=\"120\" Max=\"9999\"/><PARAM ID=\"sld_Drive\" CC=\"-7\" "
                                       "Channel=\"40\" Min=\"100\" Max=\"20\"/></MIDIMAP>"));
    // Out of range: controllers 500 and -7 both become -1, channel -3 becomes 0 and 40 becomes 16,
    // Max 9999 becomes 127, and a Min above Max ends no greater than Max.
    auto& treble = *map->entries[map->findEntryIndex ("sld_Treble")];
    EXPECT_EQ (treble.cc, -1);
    EXPECT_EQ (treble.channel, 0);
    EXPECT_EQ (treble.midiMin, 120);
    EXPECT_EQ (treble.midiMax, 127);
    auto& drive = *map->entries[map->findEntryIndex ("sld_Drive")];
    EXPECT_EQ (drive.cc, -1);
    EXPECT_EQ (drive.channel, 16);
    EXPECT_LE (drive.midiMin, drive.midiMax);

    // Such an entry still maps without dividing by zero.
    drive.cc = 76;
    // Channel 0 accepts every channel, so the message on channel 1 reaches the clamped entry.
    drive.channel = 0;
    map->handleController (ccStatus (1), 76, 127);
    EXPECT_TRUE (std::isfinite (param ("sld_Drive").getValue()));
}

TEST_F (MidiMapFixture, DamagedFileIsMovedAsideNotOverwritten)
{
    // A truncated document is written under the map file's name before any map exists.
    auto file = folder.getChildFile ("ZW6-II.midimap");
    file.replaceWithText ("<MIDIMAP><PARAM");
    {
        auto map = makeMap();
        // The map reports a load problem and falls back to its defaults, controller 7 on the first
        // entry; destroying it then saves a whole map.
        EXPECT_TRUE (map->lastLoadProblem.isNotEmpty());
        EXPECT_EQ (map->entries[0]->cc, 7);
    }
    // The damaged text is kept byte for byte under a .unreadable name, and the map file itself now
    // holds a full document.
    auto aside = folder.getChildFile ("ZW6-II.midimap.unreadable");
    ASSERT_TRUE (aside.existsAsFile());
    EXPECT_EQ (aside.loadFileAsString(), juce::String ("<MIDIMAP><PARAM"));
    EXPECT_TRUE (file.loadFileAsString().contains ("<MIDIMAP>"));
}

TEST_F (MidiMapFixture, ExportIsTheMapDocumentAloneAndResets)
{
    auto map = makeMap();
    auto exported = folder.getChildFile ("export.midimap");
    // Export to a local file writes exactly the bytes of createXml, with nothing after the closing
    // MIDIMAP tag.
    ASSERT_TRUE (map->exportToFile (juce::URL (exported)));

    juce::MemoryBlock bytes;
    exported.loadFileAsData (bytes);
    const auto document = map->createXml();
    ASSERT_EQ (bytes.getSize(), document.getNumBytesAsUTF8()) << "nothing follows the document";
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize()), document);
    EXPECT_TRUE (document.trimEnd().endsWith ("</MIDIMAP>"));
    // A URL that is not a local file cannot be exported to.
    EXPECT_FALSE (map->exportToFile (juce::URL ("https://example.invalid/map")));

    MessageCollector collector;
    map->addActionListener (&collector);
    // resetEntry restores entry 0's default controller 7 and unlocks it, and resetAll restores
    // entry 1 to 8; together the two resets broadcast exactly two action messages, one of them
    // RefreshMidiMap.
    map->entries[0]->cc = 50;
    map->entries[0]->locked = true;
    map->resetEntry (0);
    EXPECT_EQ (map->entries[0]->cc, 7);
    EXPECT_FALSE (map->entries[0]->locked);
    map->entries[1]->cc = 51;
    map->resetAll();
    EXPECT_EQ (map->entries[1]->cc, 8);
    EXPECT_TRUE (MessagePump::until ([&] { return collector.messages.size() >= 2; }));
    MessagePump::drain (2);   // a third would have come by now
    EXPECT_EQ (collector.messages.size(), 2);
    EXPECT_TRUE (collector.messages.contains ("RefreshMidiMap"));
    map->removeActionListener (&collector);
}

TEST_F (MidiMapFixture, AFailedExportLeavesTheOldFileWhole)
{
    auto map = makeMap();
    const auto exported = folder.getChildFile ("export.midimap");
    const juce::String previous ("<MIDIMAP><PARAM ID=\"sld_Volume\" CC=\"7\"/></MIDIMAP>");
    // The previous export is a short, valid document that the failing export must leave unchanged.
    ASSERT_TRUE (exported.replaceWithText (previous));

    {
        // The full map is several kilobytes: it cannot be written under this limit.
        ProgramTests::ScopedFileSizeLimit limit (1024);
        EXPECT_FALSE (map->exportToFile (juce::URL (exported)));
    }

    // The old text is intact and the folder holds only the exported file, so nothing partly
    // written is left.
    EXPECT_EQ (exported.loadFileAsString(), previous);
    const auto files = folder.findChildFiles (juce::File::findFiles, false);
    EXPECT_EQ (files, juce::Array<juce::File> (exported)) << "no half-written file left behind";

}

TEST_F (MidiMapFixture, AControllerThatFindsTheMapHeldWaitsAndIsMappedInOrder)
{
    // The audio thread never waits for the editor: while the map's entries are held, a
    // controller waits in the map's own queue, and those after it behind it; once free,
    // the next controller or block maps them all in the order they came.
    auto map = makeMap();
    auto& volume = param ("sld_Volume");
    volume.setValue (0.5f);
    {
        // While entriesLock is held, handleController queues instead of mapping: both controllers
        // wait, and a retry while the lock is still held maps nothing.
        const juce::SpinLock::ScopedLockType held (map->entriesLock);
        map->handleController (ccStatus (1), 7, 0);
        map->handleController (ccStatus (1), 7, 127);
        EXPECT_EQ (map->getNumDeferredControllers(), 2);
        map->retryDeferredControllers();
        EXPECT_EQ (map->getNumDeferredControllers(), 2) << "still held";
    }
    EXPECT_EQ (volume.getValue(), 0.5f) << "nothing mapped while the entries were held";

    // Once the lock is released, one retry maps both queued values in arrival order, 0 then 127,
    // so the volume ends at 1.
    map->retryDeferredControllers();
    EXPECT_EQ (map->getNumDeferredControllers(), 0);
    EXPECT_EQ (volume.getValue(), 1.0f) << "the last one came last";

    // A full queue drops and counts, and keeps what it holds.
    {
        // Sending three more than maxDeferred while the lock is held drops exactly those three and
        // counts them; the queue keeps the first maxDeferred.
        const juce::SpinLock::ScopedLockType held (map->entriesLock);
        for (int i = 0; i < QvoMidiMapManager::maxDeferred + 3; ++i)
            map->handleController (ccStatus (1), 7, (juce::uint8) (i % 100));
    }
    EXPECT_EQ (map->getNumDroppedControllers(), 3);
    // A controller that arrives after the release first maps the whole queue and then itself, so
    // its value of 20 is what remains.
    map->handleController (ccStatus (1), 7, 20);
    EXPECT_EQ (map->getNumDeferredControllers(), 0);
    EXPECT_NEAR (volume.getValue(), 20.0f / 127.0f, 0.0011f);
}

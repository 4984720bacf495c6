// Quick MIDI learn: a right click on one of the organ's main controls opens the waiting
// dialog, and the next controller that reaches the processor, on its own thread, is
// written into that control's map entry and closes the dialog.

#include "EditorOnScreen.h"

#include "core/ControlTable.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/QvoTableList.h"
#include "widgets/SquareButton.h"

#include <gtest/gtest.h>

#include <thread>

using MapTableTest::EditorOnScreen;

namespace
{
const char* const instructions = "\n\nMove the desired controller on your Midi device.\nClick OK to finish or cancel.";

ControlInfo entryOf (QvoMidiMapManager& map, const juce::String& controlId)
{
    const juce::SpinLock::ScopedLockType lock (map.entriesLock);
    return *map.entries[map.findEntryIndex (controlId)];
}

void playBlock (PluginProjectAudioProcessor& processor, const juce::MidiMessage& message)
{
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (message, 0);
        processor.processBlock (buffer, midi);
    });
    audio.join();
}

float parameterValue (PluginProjectAudioProcessor& processor, const char* controlId)
{
    return processor.getParameters()[findControlIndex (controlId)]->getValue();
}

/** Waits for the dialog's fade-out. */
bool dialogCloses (QvoDialogWindow& dialog)
{
    return MessagePump::until ([&dialog] { return ! dialog.isVisible(); });
}
}

TEST (QuickMidiLearn, RightClickWaitsAndTheNextControllerFromTheAudioThreadIsLearned)
{
    EditorOnScreen e;
    auto& dialog = e.editor->getDialog();
    auto* volume = e.surface().findPanelChild ("sld_Volume");
    ASSERT_NE (volume, nullptr);
    const float volumeBefore = parameterValue (*e.processor, "sld_Volume");

    e.rightClick (*volume);
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getType(), (int) QvoDialogWindow::message);
    EXPECT_EQ (dialog.getTitle(), "Quick MIDI Learn - Waiting for Midi...");
    EXPECT_EQ (dialog.getText(), juce::String ("Assigning Parameter: Volume\nCurrently Assigned to CC #7 on OMNI.") + instructions);
    EXPECT_EQ (e.map().pendingLearnEntry.load(), e.map().findEntryIndex ("sld_Volume"));

    e.map().getMapFile().deleteFile();
    playBlock (*e.processor, juce::MidiMessage::controllerEvent (5, 21, 127));
    EXPECT_TRUE (dialogCloses (dialog)) << "\"CloseDialog\" hides it";

    const auto learned = entryOf (e.map(), "sld_Volume");
    EXPECT_EQ (learned.cc, 21);
    EXPECT_EQ (learned.channel, 5);
    EXPECT_EQ (e.map().pendingLearnEntry.load(), -1);
    EXPECT_TRUE (e.map().getMapFile().existsAsFile()) << "the learn saves the map";
    EXPECT_EQ (parameterValue (*e.processor, "sld_Volume"), volumeBefore) << "the learning message moves nothing";

    // From now on the volume listens to controller 21 on channel 5 only.
    playBlock (*e.processor, juce::MidiMessage::controllerEvent (6, 21, 0));
    EXPECT_EQ (parameterValue (*e.processor, "sld_Volume"), volumeBefore);
    playBlock (*e.processor, juce::MidiMessage::controllerEvent (5, 21, 0));
    EXPECT_EQ (parameterValue (*e.processor, "sld_Volume"), 0.0f);

    // The map table shows the learned controller after the map's refresh.
    auto* table = e.surface().getTableList ("table_MidiMap");
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->getCellText (3, e.map().findEntryIndex ("sld_Volume")), "21");
}

TEST (QuickMidiLearn, OkCancelsAndOtherControlsDescribeTheirEntry)
{
    EditorOnScreen e;
    auto& dialog = e.editor->getDialog();

    e.editor->startQuickMidiLearn ("sld_MidFreq");
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getText(), juce::String ("Assigning Parameter: Middle Frequency\nCurrently Unassigned.") + instructions);

    // Another learn while waiting takes over the entry and the text. (The dialog is
    // modal, so on screen this comes from the program, not from a second right click.)
    e.editor->startQuickMidiLearn ("sld_db_up_b3");
    EXPECT_EQ (e.map().pendingLearnEntry.load(), e.map().findEntryIndex ("sld_db_up_b3"));
    EXPECT_TRUE (dialog.getText().startsWith ("Assigning Parameter: Drawbar Upper B 8'\nCurrently Assigned to CC #14 on OMNI."))
        << dialog.getText();

    // OK cancels: nothing is learned, and the next controller acts as a mapped one.
    const auto before = entryOf (e.map(), "sld_db_up_b3");
    e.click (dialog.getOkButton());
    EXPECT_TRUE (dialogCloses (dialog));
    EXPECT_EQ (e.map().pendingLearnEntry.load(), -1);
    playBlock (*e.processor, juce::MidiMessage::controllerEvent (2, 14, 0));
    MessagePump::drain (3);
    const auto after = entryOf (e.map(), "sld_db_up_b3");
    EXPECT_EQ (after.cc, before.cc);
    EXPECT_EQ (after.channel, before.channel);
    EXPECT_EQ (parameterValue (*e.processor, "sld_db_up_b3"), 0.0f) << "controller 14 moved its drawbar in";

    // Controls from the split switch on learn nothing by a right click, and an ID
    // without a map entry opens nothing.
    e.showPanel ("panel_edit_organ");
    auto* leakage = e.surface().findPanelChild ("sld_Leakage");
    ASSERT_NE (leakage, nullptr);
    e.rightClick (*leakage);
    EXPECT_FALSE (dialog.isVisible());
    e.editor->startQuickMidiLearn ("lbl_Logo");
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (e.map().pendingLearnEntry.load(), -1);
}

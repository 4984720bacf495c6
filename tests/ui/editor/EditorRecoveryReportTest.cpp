// Damaged files found at start-up are told to the user by the editor, naming the copy kept.

#include "processor/PluginProcessor.h"
#include "processor/SettingsLocation.h"
#include "support/MessagePump.h"
#include "ui/PluginProjectAudioProcessorEditor.h"
#include "widgets/QvoDialogWindow.h"

#include <gtest/gtest.h>

TEST (EditorRecoveryReport, ADamagedBankKeptAsideAtStartIsToldWhenTheEditorOpens)
{
    const juce::File folder (SettingsLocation::settingsFolderPath());
    folder.deleteRecursively();
    folder.createDirectory();
    folder.getChildFile ("ZW6II.programs").replaceWithText ("<ZW6II><Program name=\"unfinished");

    PluginProjectAudioProcessor processor;
    std::unique_ptr<PluginProjectAudioProcessorEditor> editor (
        dynamic_cast<PluginProjectAudioProcessorEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);

    auto& dialog = editor->getDialog();
    EXPECT_TRUE (MessagePump::until ([&] { return dialog.isVisible(); }));
    EXPECT_EQ (dialog.getTitle(), "FILES KEPT ASIDE");
    EXPECT_TRUE (dialog.getText().contains ("ZW6II.programs")) << dialog.getText();
    EXPECT_TRUE (dialog.getText().contains ("unreadable")) << dialog.getText();

    // Told once: a second editor has nothing left to tell.
    dialog.hideDialog();
    editor.reset();
    editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (processor.createEditor()));
    MessagePump::drain (3);   // what its construction posted, and what that posted
    EXPECT_NE (editor->getDialog().getTitle(), "FILES KEPT ASIDE");

    editor.reset();
    folder.deleteRecursively();
}

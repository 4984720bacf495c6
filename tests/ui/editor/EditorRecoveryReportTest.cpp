// Damaged files found at start-up are told to the user by the editor, naming the copy kept;
// files that could not be written are told under a title that says so.

#include "processor/PluginProcessor.h"
#include "processor/SettingsLocation.h"
#include "support/MessagePump.h"
#include "ui/PluginProjectAudioProcessorEditor.h"
#include "ui/editor/RecoveryReportTitle.h"
#include "widgets/QvoDialogWindow.h"

#include <gtest/gtest.h>

// The bank is seeded with XML that stops inside an attribute value, and the test expects the
// report built at start-up to name that file and call it unreadable under the kept-aside title.
TEST (EditorRecoveryReport, ADamagedBankKeptAsideAtStartIsToldWhenTheEditorOpens)
{
    // The folder is deleted and then made again, so each run starts empty and the seeded bank is
    // the only damaged file.
    const juce::File folder (SettingsLocation::settingsFolderPath());
    folder.deleteRecursively();
    folder.createDirectory();
    folder.getChildFile ("ZW6II.programs").replaceWithText ("<ZW6II><Program name=\"unfinished");

    PluginProjectAudioProcessor processor;
    std::unique_ptr<PluginProjectAudioProcessorEditor> editor (
        dynamic_cast<PluginProjectAudioProcessorEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);

    // The dialog may show only after messages posted by the editor's construction have run, so the
    // check waits on it instead of reading it at once.
    auto& dialog = editor->getDialog();
    EXPECT_TRUE (MessagePump::until ([&] { return dialog.isVisible(); }));
    EXPECT_EQ (dialog.getTitle(), "FILES KEPT ASIDE");
    EXPECT_TRUE (dialog.getText().contains ("ZW6II.programs")) << dialog.getText();
    EXPECT_TRUE (dialog.getText().contains ("unreadable")) << dialog.getText();

    // Told once: a second editor has nothing left to tell.
    dialog.hideDialog();
    // The first editor is destroyed before the second is created from the same processor, so the
    // second can only repeat the report if the processor still holds it.
    editor.reset();
    editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (processor.createEditor()));
    MessagePump::drain (3);   // what its construction posted, and what that posted
    // The dialog may carry some other title, so the check only requires that it is no longer this
    // report's title.
    EXPECT_NE (editor->getDialog().getTitle(), "FILES KEPT ASIDE");

    editor.reset();
    folder.deleteRecursively();
}

TEST (EditorRecoveryReport, ALinkIntoAMissingFolderIsToldAsAFileNotSaved)
{
    // The settings or the bank kept on a drive that is not mounted: nothing was kept
    // aside, the file could not be written.
    struct Case { const char* fileName; const char* told; };
    // Each case pairs a file name with the opening words its message must use for that file.
    const Case cases[] { { "ZW6-II.globals", "The settings file " }, { "ZW6II.programs", "The program bank file " } };

    const juce::File folder (SettingsLocation::settingsFolderPath());
    // The drive stands for an unmounted one: its settings subfolder is never created.
    const auto drive = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("unmounted-report-drive");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        // Both folders are removed on every round, so a link or file left by the previous case
        // cannot change this one.
        folder.deleteRecursively();
        drive.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        const auto file = folder.getChildFile (c.fileName);
        // The link sits where the settings folder expects the file and points into the missing
        // drive/settings folder, so writing through it fails.
        ASSERT_TRUE (drive.getChildFile ("settings").getChildFile (c.fileName).createSymbolicLink (file, true));

        PluginProjectAudioProcessor processor;
        std::unique_ptr<PluginProjectAudioProcessorEditor> editor (
            dynamic_cast<PluginProjectAudioProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);

        auto& dialog = editor->getDialog();
        ASSERT_TRUE (MessagePump::until ([&] { return dialog.isVisible(); }));
        // For the first case the expected text reads "The settings file ", then the link's full
        // path, then " could not be written.", which matches the first not-saved line of the next
        // test.
        EXPECT_EQ (dialog.getText(), c.told + file.getFullPathName() + " could not be written.");
        EXPECT_EQ (dialog.getTitle(), "FILES NOT SAVED");
        editor.reset();
    }

    folder.deleteRecursively();
    drive.deleteRecursively();
}

TEST (EditorRecoveryReport, TheTitleSaysWhatEveryReportShownTells)
{
    const juce::String kept[] {
        "The program bank file /s/ZW6II.programs cannot be read; it was kept as /s/ZW6II.programs.unreadable.",
        "The settings file /s/ZW6-II.globals could not be read (it is empty) and was moved to /s/ZW6-II.globals.unreadable",
        "Your previous program bank was kept as /s/ZW6II.programs.previous.",
        "The take that was not saved was kept in /s/Takes/Take 2026-01-02 03-04-05.mid.",
    };
    const juce::String notSaved[] {
        "The settings file /s/ZW6-II.globals could not be written.",
        "The MIDI map file /s/ZW6II.midimap cannot be read and could not be moved aside; the map was not saved.",
        "The settings file /s/ZW6-II.globals could not be read (it is empty) and could not be moved aside; the settings were not saved.",
        "The backup copy of the program bank was not written: /s/ZW6II.programs.bak is not a regular file.",
        "The sub-preset file /s/ROT_Presets.xml cannot be read and could not be moved aside; nothing was stored.",
    };
    const juce::String other[] {
        "The program bank was restored from its backup copy /s/ZW6II.programs.bak.",
        "The state the host gave back could not be read (it is damaged): nothing of it was restored.",
    };

    struct Case { juce::StringArray lines; const char* title; };
    // The cases expect that lines all from one group take that group's title, while lines from the
    // other group, or lines mixing groups, such as kept[0] with notSaved[0], take the general
    // title.
    const Case cases[] {
        { juce::StringArray (kept, 4), "FILES KEPT ASIDE" },
        { juce::StringArray (notSaved, 5), "FILES NOT SAVED" },
        { juce::StringArray (other, 2), "ABOUT YOUR FILES" },
        { juce::StringArray (kept[0], notSaved[0]), "ABOUT YOUR FILES" },
        { juce::StringArray (notSaved[1], other[0]), "ABOUT YOUR FILES" },
    };
    // On a failure the lines of the case are printed one per line, so the mix that got the wrong
    // title can be seen.
    for (const auto& c : cases)
        EXPECT_EQ (RecoveryReportTitle::of (c.lines), c.title) << c.lines.joinIntoString ("\n");
}

// A store that cannot be written (the settings folder read-only) is told in the editor's
// dialog, and the lists show what the files hold.

#include "ProgramsEditorFixture.h"

#include "processor/SubPresets.h"
#include "support/ScopedImmutable.h"
#include "ui/ProgramsPage.h"
#include "widgets/QvoCustomComboBox.h"

using namespace ProgramsFixture;

namespace
{
    /** Runs the message loop until the dialog shows a text containing the phrase, or a
        bound is reached; a bound, not a measurement. */
    bool dialogShows (EditorOnScreen& s, const juce::String& phrase)
    {
        return MessagePump::until ([&] { return s.dialog().isVisible() && s.dialog().getText().contains (phrase); });
    }

    juce::StringArray rotaryList (EditorOnScreen& s)
    {
        juce::StringArray names;
        auto* surface = s.editor->getSurface();
        auto* box = dynamic_cast<QvoCustomComboBox*> (surface->findComponent ("cmb_SubPreset_Rotary", surface->getPanel ("panel_edit_effects"), 0));
        if (box != nullptr)
            for (int i = 0; i < box->getNumItems(); ++i)
                names.add (box->getItemText (i));
        return names;
    }
}

TEST (FailedSavesShown, AStoreIntoAReadOnlyFolderIsToldAndTheListsStayAsTheFiles)
{
    EditorOnScreen s;
    const juce::File folder (SettingsLocation::settingsFolderPath());
    const auto rotaryBefore = rotaryList (s);
    ASSERT_TRUE (rotaryBefore.contains ("Studio 147"));
    const int programsBefore = s.bank().getNumPrograms();

    ScopedImmutable readOnly (folder);
    if (! readOnly.isApplied())
        GTEST_SKIP() << ScopedImmutable::skipReason;

    // A sub-preset: the report names the file that could not be written.
    s.editor->storeNamedSubPreset ("Lost Chorale", "btn_SubPreset_Add_Rotary");
    ASSERT_TRUE (dialogShows (s, "could not be written")) << s.dialog().getText();
    EXPECT_TRUE (s.dialog().getText().contains (folder.getChildFile (SubPresets::rotaryFileName).getFullPathName())) << s.dialog().getText();
    EXPECT_EQ (rotaryList (s), rotaryBefore);
    s.dialog().hideDialog();

    // A program: the store's own error first, then the report; the table as the bank file.
    s.editor->getProgramsPage().storeProgramNamed ("Lost Ballad");
    EXPECT_TRUE (s.dialog().isVisible());
    EXPECT_EQ (s.dialog().getText(), "There was an error trying to save the Program Bank file.");
    s.dialog().hideDialog();
    ASSERT_TRUE (dialogShows (s, "ZW6II.programs")) << s.dialog().getText();
    EXPECT_TRUE (s.dialog().getText().contains ("could not be written")) << s.dialog().getText();
    s.dialog().hideDialog();
    EXPECT_EQ (s.bank().getNumPrograms(), programsBefore);
    EXPECT_EQ (s.table().getNumRows(), programsBefore);

    readOnly.release();
}

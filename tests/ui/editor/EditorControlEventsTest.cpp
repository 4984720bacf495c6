// What the control events do to the processor, the settings and the pages: a real
// processor and its editor on the test display.

#include "EditorOnScreen.h"

#include "miditools/player/MidiFilePlayer.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "processor/ProgramBank.h"
#include "processor/QvoMidiMapManager.h"
#include "processor/SubPresets.h"
#include "services/QvoJuceAudioPlayer.h"
#include "ui/ProgramsPage.h"
#include "ui/MidiMapPage.h"
#include "ui/StandaloneServices.h"
#include "widgets/QvoTableList.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoDialogWindow.h"

#include <gtest/gtest.h>

using namespace EditorTesting;

// Each case sends one control event and reads a parameter back as its normalised value. The case
// names the parameter separately because group buttons write their group's parameter rather than
// their own. For example, the octave buttons Lo, NO and Hi give 0, 0.5 and 1, and choice item 5
// becomes index 4, which is 4/22.
TEST (EditorControlEvents, ControlsMoveTheirHostParameters)
{
    EditorOnScreen s;

    struct Case
    {
        const char* id;
        double value;
        const char* parameter;
        float expected;
    };
    const Case cases[] {
        // A choice box reports item IDs from 1; its parameter counts from 0.
        { "cmb_Generator", 5, "cmb_Generator", 4.0f / 22.0f },
        { "sld_Volume", 0.25, "sld_Volume", 0.25f },
        { "btn_TabPercussion", 1, "btn_TabPercussion", 1.0f },
        { "btn_TabPercussion", 0, "btn_TabPercussion", 0.0f },
        // The group buttons set their group's parameter from the button's own number.
        { "btn_OctUpperHi", 1, "cmb_UpperOctave", 1.0f },
        { "btn_OctUpperLo", 1, "cmb_UpperOctave", 0.0f },
        { "btn_OctLowerNO", 1, "cmb_LowerOctave", 0.5f },
        { "btn_DbPresetUpperA", 1, "cmb_UpperPreset", 10.0f / 11.0f },
        { "btn_DbPresetLower3", 1, "cmb_LowerPreset", 3.0f / 11.0f },
    };

    for (const auto& c : cases)
    {
        s.event (c.id, c.value);
        // The tolerance absorbs float rounding in fractions such as 4/22 and 10/11.
        EXPECT_NEAR (s.parameter (c.parameter), c.expected, 1.0e-6f) << c.id << " " << c.value;
    }

    // The pressed group button is the one lit.
    s.event ("btn_OctLowerHi", 1);
    // The lower octave group was last set by NO in the cases above; after Hi is pressed, Hi alone
    // must be lit and NO must have gone dark.
    auto* hi = dynamic_cast<juce::Button*> (s.surface().findPanelChild ("btn_OctLowerHi"));
    auto* no = dynamic_cast<juce::Button*> (s.surface().findPanelChild ("btn_OctLowerNO"));
    ASSERT_NE (hi, nullptr);
    ASSERT_NE (no, nullptr);
    EXPECT_TRUE (hi->getToggleState());
    EXPECT_FALSE (no->getToggleState());
}

TEST (EditorControlEvents, TheDevicePageOfTheStandaloneProgramClosesBackToTheSettingsPage)
{
    // The device page exists only in the standalone program, and is reached from the
    // settings page: its CLOSE goes back there, not to the main page.
    struct AsStandalone
    {
        // The two installed callbacks return a plain component and a constant 0.0. They are
        // installed before the editor is built so that this editor offers the device page. The
        // destructor clears them again, so later tests build without them.
        AsStandalone() { StandaloneServices::install ([] { return std::make_unique<juce::Component>(); }, [] { return 0.0; }); }
        ~AsStandalone() { StandaloneServices::clear(); }
    } standalone;
    EditorOnScreen s;

    s.event ("btn_Settings", 1);
    s.event ("btn_OpenDeviceSettings", 1);
    ASSERT_EQ (s.tabName(), "DEVICE SETTINGS");
    auto* close = dynamic_cast<juce::Button*> (s.surface().findPanelChild ("btn_CloseAudioMidiSettingsPanel"));
    ASSERT_NE (close, nullptr);
    close->triggerClick();
    // The close click is handled later on the message loop, so the tab is polled until it leaves
    // the device page before its name is compared.
    EXPECT_TRUE (MessagePump::until ([&s] { return s.tabName() != "DEVICE SETTINGS"; }));   // the click is posted
    EXPECT_EQ (s.tabName(), "SETTINGS");
}

// A snapshot of every parameter and the current tab is taken first; none of these ids may change
// either one, open the dialog or store a setting.
TEST (EditorControlEvents, UnknownControlsAndFallThroughsChangeNothing)
{
    EditorOnScreen s;
    MessagePump::drain (3);
    const auto before = s.allParameters();
    const int tab = s.tab();
    const auto settingsFile = juce::File (SettingsLocation::settingsFolderPath()).findChildFiles (juce::File::findFiles, false);

    for (auto* id : { "btn_RotaryVersion1", "cmb_FileMenu", "btn_Network_close", "btn_Program_Rename" })
        s.event (id, 1);
    // The edit menu's item 3 falls through like the ids above; the EditMenu key must then still
    // read "<unset>", so the menu stored nothing.
    s.event ("cmb_EditMenu", 3);

    EXPECT_EQ (s.allParameters(), before);
    EXPECT_EQ (s.tab(), tab);
    EXPECT_FALSE (s.editor->getDialog().isVisible());
    EXPECT_EQ (s.setting ("EditMenu"), "<unset>");
}

TEST (EditorControlEvents, PagesOpenAndCloseInOrder)
{
    EditorOnScreen s;
    // Looks a page up by its tab name; StringArray::indexOf gives -1 when no tab has that name.
    const auto tabIndexOf = [&] (const char* name) { return s.surface().getTabs().getTabNames().indexOf (name); };

    s.event ("btn_Settings", 1);
    EXPECT_EQ (s.tabName(), "SETTINGS");
    s.event ("btn_Settings_close", 1);
    EXPECT_EQ (s.tab(), 0);

    // The plain edit button reopens the edit page chosen last.
    s.event ("btn_Edit_Effects", 1);
    EXPECT_EQ (s.tabName(), "EDIT EFFECTS");
    s.event ("btn_Edit_close", 1);
    EXPECT_EQ (s.tab(), 0);
    s.event ("btn_Edit", 1);
    EXPECT_EQ (s.tabName(), "EDIT EFFECTS");
    // The organ page is opened and then left through the settings page's close button; the plain
    // edit button must still bring back EDIT ORGAN, so the last edit page outlives a close from
    // another page.
    s.event ("btn_Edit_Organ", 1);
    s.event ("btn_Settings_close", 1);
    s.event ("btn_Edit", 1);
    EXPECT_EQ (s.tabName(), "EDIT ORGAN");

    // Edit menu item 2 goes straight to the effects edit page.
    s.event ("cmb_EditMenu", 2);
    EXPECT_EQ (s.tabName(), "EDIT EFFECTS");

    // Help returns to the page it was opened from; the main help button returns home.
    s.event ("btn_Edit_Organ", 1);
    // Help opened from the organ page must close back to that page's tab index, while help opened
    // from the main button closes to tab 0.
    s.event ("btn_Edit_Organ_Help", 1);
    EXPECT_EQ (s.tabName(), "HELP");
    s.event ("btn_Help_close", 1);
    EXPECT_EQ (s.tab(), tabIndexOf ("EDIT ORGAN"));
    s.event ("btn_Help", 1);
    EXPECT_EQ (s.tabName(), "HELP");
    s.event ("btn_Help_close", 1);
    EXPECT_EQ (s.tab(), 0);

    s.event ("btn_ProgramFiles", 1);
    EXPECT_EQ (s.tabName(), "PROGRAMS");
    s.event ("btn_ProgramFiles_close", 1);
    EXPECT_EQ (s.tab(), 0);

    // Unlike the other pages here, the JavaScript page closes back to SETTINGS and not to the main
    // page.
    s.event ("btn_MidiProcessor_open", 1);
    EXPECT_EQ (s.tabName(), "JAVASCRIPT MIDI PROCESSOR");
    s.event ("btn_MidiProcessor_close", 1);
    EXPECT_EQ (s.tabName(), "SETTINGS");

    s.event ("btn_AudioPlayer", 1);
    EXPECT_EQ (s.tabName(), "AUDIO PLAYER");
    s.event ("btn_AudioPlayer_close", 1);
    EXPECT_EQ (s.tab(), 0);

    // A first search that finds nothing shows nothing; asked to go on, it says so.
    s.event ("btn_Help", 1);
    // Home keeps the HELP tab; the search prompt is opened from there.
    s.event ("btn_Help_home", 1);
    EXPECT_EQ (s.tabName(), "HELP");
    s.event ("btn_Help_search", 1);
    auto* prompt = s.editor->getSurfacePrompt().getPrompt();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getPromptLabel().getText(), "Search: ");
    // A first search with no hit shows no dialog and stays on HELP; only asking for the next hit
    // reports the end of the search.
    ASSERT_TRUE (s.answerPrompt ("no such words anywhere"));
    EXPECT_FALSE (s.editor->getDialog().isVisible());
    EXPECT_EQ (s.tabName(), "HELP");
    s.event ("btn_Help_next", 1);
    EXPECT_TRUE (s.editor->getDialog().isVisible());
    EXPECT_EQ (s.editor->getDialog().getTitle(), "End of search");
    EXPECT_EQ (s.editor->getDialog().getText(), "No more search results.");
}

// Each case sends one settings control and reads back the text stored under its key. Choice boxes
// store their item ID and switches store 0 or 1. The drawbar view button stores its own number, 4,
// under DrawbarViewType. The editor is then rebuilt to check that each widget shows the stored
// value.
TEST (EditorControlEvents, SettingsAreWrittenAndShownAgainByTheNextEditor)
{
    EditorOnScreen s;

    struct Case
    {
        const char* id;
        double value;
        const char* key;
        const char* stored;
    };
    const Case cases[] {
        { "cmb_GlobalTuning", 12, "GlobalTuning", "12" },
        { "cmb_MidiChannelUpper", 4, "MidiChannelUpper", "4" },
        { "cmb_MidiChannelLower", 17, "MidiChannelLower", "17" },
        { "cmb_MidiChannelPedal", 5, "MidiChannelPedal", "5" },
        { "btn_ReceiveMidiPC", 0, "ReceiveMidiPC", "0" },
        { "btn_ReceiveMidiCC", 0, "ReceiveMidiCC", "0" },
        { "btn_UseAftertouch", 1, "UseAftertouch", "1" },
        { "cmb_SustainPedalFunction", 6, "SustainPedalFunction", "6" },
        { "cmb_SwellPedalCurve", 3, "SwellPedalCurve", "3" },
        { "btn_DbPresetOctave", 1, "DbPresetOctave", "1" },
        { "btn_SendCCsnapshot", 1, "SendCCsnapshot", "1" },
        { "btn_EnableBackgroundAudio", 1, "EnableBackgroundAudio", "1" },
        { "btn_SessionRecorder", 1, "SessionRecorder", "1" },
        { "cmb_WindowSize", 2, "WindowSize", "2" },
        { "btn_AudioPlayer_AutoPlay", 0, "AudioPlayer_AutoPlay", "0" },
        { "btn_AudioPlayer_MMC", 0, "AudioPlayer_MMC", "0" },
        { "btn_DbView4", 1, "DrawbarViewType", "4" },
    };

    // The tab is remembered so that it can be checked later that no settings event, the audio
    // player's switches included, opened a page.
    const int tab = s.tab();
    for (const auto& c : cases)
    {
        s.event (c.id, c.value);
        EXPECT_EQ (s.setting (c.key), c.stored) << c.id;
    }

    // Further effects: the recorder runs, the window takes its size, and the audio
    // player's switches stayed settings (no page opened, the player follows).
    EXPECT_TRUE (s.processor->sessionRecorderOn.load());
    ASSERT_NE (s.processor->sessionRecorder, nullptr);
    EXPECT_TRUE (s.processor->sessionRecorder->recording.load());
    // Window size item 2 gives an editor 870 pixels wide.
    EXPECT_EQ (s.editor->getWidth(), 870);
    EXPECT_EQ (s.tab(), tab);
    ASSERT_NE (s.processor->audioPlayer, nullptr);
    EXPECT_FALSE (s.processor->audioPlayer->autoPlay.load());

    // The recorder is switched off to see recording stop with it. It is then switched back on so
    // that the stored value is 1 again, as the reopened editor is checked against.
    s.event ("btn_SessionRecorder", 0);
    EXPECT_FALSE (s.processor->sessionRecorder->recording.load());
    s.event ("btn_SessionRecorder", 1);

    // A new editor shows what was stored.
    s.close();
    s.open();
    // Each id is looked up across the panels, keeping the first match. The drawbar view case is
    // skipped here because its button is checked once the settings page is shown.
    for (const auto& c : cases)
    {
        if (juce::String (c.id).startsWith ("btn_DbView"))
            continue;
        juce::Component* widget = nullptr;
        for (auto* panel : s.surface().getPanels())
            if (widget == nullptr)
                widget = s.surface().findComponent (c.id, panel, 0);
        // The background audio switch is built in the standalone program only.
        if (juce::String (c.id) == "btn_EnableBackgroundAudio")
        {
            EXPECT_EQ (widget, nullptr);
            continue;
        }
        ASSERT_NE (widget, nullptr) << c.id;
        if (auto* button = dynamic_cast<juce::Button*> (widget))
            EXPECT_EQ (button->getToggleState(), c.value > 0) << c.id;
        else if (auto* box = dynamic_cast<QvoCustomComboBox*> (widget))
            EXPECT_EQ (box->getSelectedId(), (int) c.value) << c.id;
        else
            ADD_FAILURE() << c.id << " is neither a switch nor a choice";
    }
    // The drawbar view buttons are checked on the settings page: btn_DbView4 must be lit from the
    // stored DrawbarViewType.
    s.event ("btn_Settings", 1);
    s.picture ("settings_stored_values");
    auto* view4 = dynamic_cast<juce::Button*> (s.surface().findPanelChild ("btn_DbView4"));
    ASSERT_NE (view4, nullptr);
    EXPECT_TRUE (view4->getToggleState());
}

// A throwaway processor stores two odd values before any editor exists. The empty MidiChannelLower
// must then show its default, 2, and the non-numeric SwellPedalCurve must show 0.
TEST (EditorControlEvents, AFreshSettingsFileShowsTheDefaultsAndBuildingWritesNothing)
{
    freshSettings();
    {
        // A stored empty text counts as never stored; a text without a number as 0.
        PluginProjectAudioProcessor p;
        p.setGlobalSetting ("MidiChannelLower", "");
        p.setGlobalSetting ("SwellPedalCurve", "soft");
    }

    EditorOnScreen s (false);
    const std::pair<const char*, int> expected[] {
        { "cmb_GlobalTuning", 11 }, { "cmb_MidiChannelUpper", 1 }, { "cmb_MidiChannelLower", 2 },
        { "cmb_MidiChannelPedal", 3 }, { "btn_ReceiveMidiPC", 1 }, { "btn_ReceiveMidiCC", 1 },
        { "btn_UseAftertouch", 0 }, { "cmb_SustainPedalFunction", 1 }, { "cmb_SwellPedalCurve", 0 },
        { "btn_DbPresetOctave", 0 }, { "btn_SendCCsnapshot", 0 }, { "btn_EnableBackgroundAudio", 0 },
        { "btn_SessionRecorder", 0 }, { "btn_MidiProcessor_Enable", 0 }, { "cmb_WindowSize", 3 },
        { "btn_AudioPlayer_AutoPlay", 1 }, { "btn_AudioPlayer_MMC", 1 }, { "btn_DbView1", 1 }, { "btn_DbView2", 0 },
    };

    // Every widget with the id on any panel is checked, so a control placed on two pages must
    // agree on both; an id with no widget checks nothing.
    for (const auto& [id, value] : expected)
    {
        int shown = 0;
        for (auto* panel : s.surface().getPanels())
            for (auto* child : panel->getChildren())
                if (child->getComponentID() == id)
                {
                    if (auto* button = dynamic_cast<juce::Button*> (child))
                        shown = button->getToggleState() ? 1 : 0;
                    else if (auto* box = dynamic_cast<QvoCustomComboBox*> (child))
                        shown = box->getSelectedId();
                    EXPECT_EQ (shown, value) << id << " on " << panel->getComponentID();
                }
    }

    // Showing the settings stores none of them.
    EXPECT_EQ (s.setting ("GlobalTuning"), "<unset>");
    EXPECT_EQ (s.setting ("DrawbarViewType"), "<unset>");
    s.close();
    s.open();
    EXPECT_EQ (s.setting ("ReceiveMidiPC"), "<unset>");
}

TEST (EditorControlEvents, ProgramButtonsStepStoreMoveAndDelete)
{
    EditorOnScreen s;
    auto& bank = *s.processor->programManager;
    const int count = bank.getNumPrograms();
    ASSERT_GE (count, 3);

    // Program items count from 1, so item 1 is program 0 and item count is the last program, count
    // - 1.
    s.event ("cmb_SelectProgram", 1);
    EXPECT_EQ (s.processor->getCurrentProgram(), 0);
    // Prev on the first program and Next on the last leave the program where it is instead of
    // wrapping round.
    s.event ("btn_Prev", 1);
    EXPECT_EQ (s.processor->getCurrentProgram(), 0);
    s.event ("btn_Next", 1);
    EXPECT_EQ (s.processor->getCurrentProgram(), 1);
    s.event ("cmb_SelectProgram", count);
    s.event ("btn_Next", 1);
    EXPECT_EQ (s.processor->getCurrentProgram(), count - 1);
    s.event ("btn_Prev", 1);
    EXPECT_EQ (s.processor->getCurrentProgram(), count - 2);

    // Without a selected row the row buttons do nothing and ask nothing.
    const auto names = [&] { juce::StringArray a; for (int i = 0; i < bank.getNumPrograms(); ++i) a.add (bank.getProgramName (i)); return a; };
    const auto before = names();
    // Row -1 clears the selection, so the row buttons have no target.
    s.editor->getProgramsPage().setSelectedRow (-1);
    for (auto* id : { "btn_Program_Delete", "btn_Program_MoveUp", "btn_Program_MoveDown" })
        s.event (id, 1);
    EXPECT_FALSE (s.editor->getDialog().isVisible());
    EXPECT_EQ (names().joinIntoString ("|"), before.joinIntoString ("|"));

    // The first row cannot move up, the last cannot move down.
    s.editor->getProgramsPage().setSelectedRow (0);
    // Both moves are at the ends of the list; comparing the joined names shows the order is
    // unchanged.
    s.event ("btn_Program_MoveUp", 1);
    s.editor->getProgramsPage().setSelectedRow (count - 1);
    s.event ("btn_Program_MoveDown", 1);
    EXPECT_EQ (names().joinIntoString ("|"), before.joinIntoString ("|"));

    // Moving row 1 up swaps it with row 0, and moving row 0 down swaps them back to the first
    // order.
    s.editor->getProgramsPage().setSelectedRow (1);
    s.event ("btn_Program_MoveUp", 1);
    EXPECT_EQ (bank.getProgramName (0), before[1]);
    EXPECT_EQ (bank.getProgramName (1), before[0]);
    s.editor->getProgramsPage().setSelectedRow (0);
    s.event ("btn_Program_MoveDown", 1);
    EXPECT_EQ (names().joinIntoString ("|"), before.joinIntoString ("|"));

    // Deleting asks first; Cancel keeps the program, OK deletes the row asked about.
    s.event ("btn_Program_Delete", 1);
    auto& dialog = s.editor->getDialog();
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getTitle(), "DELETE PROGRAM?");
    s.click (dialog.getCancelButton());
    MessagePump::drain (3);
    EXPECT_EQ (names().joinIntoString ("|"), before.joinIntoString ("|"));
    // The dialog is opened for row 1 and the selection is then moved to row 2 before OK. Row 1's
    // program must be gone and row 2's must remain, so the row is fixed when the dialog is asked.
    s.editor->getProgramsPage().setSelectedRow (1);
    s.event ("btn_Program_Delete", 1);
    s.editor->getProgramsPage().setSelectedRow (2);
    s.click (s.editor->getDialog().getOkButton());
    MessagePump::drain (3);
    EXPECT_EQ (bank.getNumPrograms(), count - 1);
    EXPECT_FALSE (names().contains (before[1]));
    EXPECT_TRUE (names().contains (before[2]));
}

TEST (EditorControlEvents, TheWritePromptStoresTheSoundUnderTheTypedName)
{
    EditorOnScreen s;
    auto& bank = *s.processor->programManager;
    const int count = bank.getNumPrograms();

    // The prompt starts from the name the program selector shows.
    auto* selector = dynamic_cast<QvoCustomComboBox*> (s.surface().findPanelChild ("cmb_SelectProgram"));
    ASSERT_NE (selector, nullptr);
    // The selector's text is set to the current name so the prompt's text field can be checked
    // against it.
    selector->setText (bank.getCurrentProgramName());
    s.event ("btn_Write", 1);
    auto* prompt = s.editor->getSurfacePrompt().getPrompt();
    ASSERT_NE (prompt, nullptr);
    EXPECT_TRUE (prompt->isVisible());
    EXPECT_EQ (prompt->getPromptLabel().getText(), "Save Program as:");
    EXPECT_EQ (prompt->getBounds(), s.surface().getLocalBounds());
    EXPECT_EQ (prompt->getTextField().getText(), bank.getCurrentProgramName());
    s.picture ("prompt_store_program");

    // An empty name stores nothing.
    ASSERT_TRUE (s.answerPrompt (""));
    EXPECT_EQ (bank.getNumPrograms(), count);

    // Names are cut at 32 characters; a new name makes a new program, which becomes current.
    s.setParameter ("sld_Volume", 0.125f);
    s.event ("btn_Write", 1);
    ASSERT_TRUE (s.answerPrompt ("My Jazz Registration With A Very Long Name"));
    ASSERT_EQ (bank.getNumPrograms(), count + 1);
    const int current = s.processor->getCurrentProgram();
    EXPECT_EQ (bank.getProgramName (current), juce::String ("My Jazz Registration With A Very Long Name").substring (0, 32));

    // A second prompt replaces the first.
    s.event ("btn_Write", 1);
    auto* first = s.editor->getSurfacePrompt().getPrompt();
    s.event ("btn_SubPreset_Add_Rotary", 1);
    EXPECT_NE (s.editor->getSurfacePrompt().getPrompt(), first);
    EXPECT_EQ (s.editor->getSurfacePrompt().getPrompt()->getPromptLabel().getText(), "Save Preset as: ");
    EXPECT_EQ (s.surface().getIndexOfChildComponent (s.editor->getSurfacePrompt().getPrompt()),
               s.surface().getNumChildComponents() - 1);
}

TEST (EditorControlEvents, TheScriptSwitchStaysOffWhenTheScriptDoesNothing)
{
    EditorOnScreen s;
    ASSERT_NE (s.processor->scriptProcessor, nullptr);
    // The script holds no directive, so enabling finds nothing to run. The stored setting stays
    // "0" and the processor flag stays false. Both copies of the switch, on two panels, must stay
    // off.
    s.processor->scriptProcessor->openScriptText ("var notADirective = 1;");

    s.event ("btn_MidiProcessor_Enable", 1);

    EXPECT_EQ (s.setting ("MidiProcessor_Enable"), "0");
    EXPECT_FALSE (s.processor->scriptProcessorEnabled.load());
    int switches = 0;
    for (auto* panel : s.surface().getPanels())
        for (auto* child : panel->getChildren())
            if (child->getComponentID() == "btn_MidiProcessor_Enable")
            {
                ++switches;
                EXPECT_FALSE (dynamic_cast<juce::Button&> (*child).getToggleState());
            }
    EXPECT_EQ (switches, 2);
}

TEST (EditorControlEvents, TheScriptSwitchShowsWhatActsAsProjectsAreOpened)
{
    freshSettings();

    // Another instance ran a script never saved and quit: the global switch says on. The
    // project it saved keeps the script, marked running, and its switch.
    juce::MemoryBlock runningProject, quietProject;
    {
        PluginProjectAudioProcessor other;
        other.getStateInformation (quietProject);
        other.scriptProcessor->getTab (0)->document.insertText (0, "ZW6.fromCC(20).toCC(7);");
        other.setGlobalSetting ("MidiProcessor_Enable", "1");
        ASSERT_TRUE (other.scriptProcessor->runScript());
        other.getStateInformation (runningProject);
    }

    EditorOnScreen s (false);
    // Joins the state of every enable switch across the panels, such as "on on" when both copies
    // are lit.
    const auto switchesShown = [&s]
    {
        juce::String shown;
        for (auto* panel : s.surface().getPanels())
            for (auto* child : panel->getChildren())
                if (child->getComponentID() == "btn_MidiProcessor_Enable")
                    shown << (dynamic_cast<juce::Button&> (*child).getToggleState() ? "on " : "off ");
        return shown.trim();
    };

    // Nothing runs in a new instance, and the page says so.
    EXPECT_FALSE (s.processor->scriptProcessorEnabled.load());
    EXPECT_EQ (switchesShown(), "off off");

    // The project whose script ran: on once the script runs again.
    s.processor->setStateInformation (runningProject.getData(), (int) runningProject.getSize());
    EXPECT_TRUE (MessagePump::until ([&] { return switchesShown() == "on on"; })) << switchesShown();
    EXPECT_TRUE (s.processor->scriptProcessorEnabled.load());
    EXPECT_EQ (s.processor->scriptProcessor->getDirectives().size(), 1u);

    // A project without it: off, on the page too.
    s.processor->setStateInformation (quietProject.getData(), (int) quietProject.getSize());
    EXPECT_TRUE (MessagePump::until ([&] { return switchesShown() == "off off"; })) << switchesShown();
    EXPECT_FALSE (s.processor->scriptProcessorEnabled.load());
}

TEST (EditorControlEvents, SessionRecorderAndAudioPlayerButtons)
{
    EditorOnScreen s;
    auto& midiPlayer = *s.processor->midiFilePlayer;
    auto& audioPlayer = *s.processor->audioPlayer;

    // Nothing to save or render without a sequence or a recording: no file dialog, and
    // the button says why.
    for (const auto* button : { "btn_Audition_RenderWAV", "btn_Audition_SaveMidifile" })
    {
        // With no sequence and no recording, each button must open no file chooser and must show
        // the "NOTHING TO SAVE" dialog; the dialog is hidden before the next button.
        s.event (button, 1);
        EXPECT_EQ (s.editor->getOpenFileChooser(), nullptr) << button;
        EXPECT_TRUE (s.editor->getDialog().isVisible()) << button;
        EXPECT_EQ (s.editor->getDialog().getTitle(), "NOTHING TO SAVE") << button;
        s.editor->getDialog().hideDialog();
    }

    // Discarding a recording while the recorder is on drops the sequence and starts a
    // new one; the main page shows either way.
    s.event ("btn_SessionRecorder", 1);
    // A one-note sequence of 480 ticks is loaded into the MIDI file player so that there is
    // something to discard. The discard is sent while the settings page is up and must land on
    // MAIN, with the recorder still recording.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 480);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    ASSERT_TRUE (midiPlayer.setSequence (file));
    ASSERT_TRUE (midiPlayer.isLoaded());
    s.event ("btn_Settings", 1);
    s.event ("btn_Audition_Discard", 1);
    EXPECT_FALSE (midiPlayer.isLoaded());
    EXPECT_TRUE (s.processor->sessionRecorder->recording.load());
    EXPECT_EQ (s.tabName(), "MAIN");

    // The solo switches and the volume slider write straight into the player's atomics; the volume
    // arrives as the float 0.3.
    s.event ("btn_AudioPlayer_Solo_L", 1);
    s.event ("btn_AudioPlayer_Solo_R", 0);
    EXPECT_TRUE (audioPlayer.soloLeft.load());
    EXPECT_FALSE (audioPlayer.soloRight.load());
    s.event ("sld_AudioPlayer_Volume", 0.3);
    EXPECT_FLOAT_EQ (audioPlayer.volume.load(), 0.3f);
}

TEST (EditorControlEvents, TheMainPagesSmallPlayStartsAndPausesThePlayer)
{
    EditorOnScreen s;
    auto& player = *s.processor->audioPlayer;
    s.processor->prepareToPlay (44100.0, 512);

    // The folder is wiped and rebuilt so no earlier file is read. Five seconds of silent stereo
    // 16-bit audio at 44100 Hz are written. The writer's scope closes before the player loads the
    // file.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zw6-small-play");
    folder.deleteRecursively();
    folder.createDirectory();
    const auto file = folder.getChildFile ("Backing Track.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, 0));
        juce::AudioBuffer<float> tone (2, 44100 * 5);
        tone.clear();
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    // A playlist loaded and standing at 1.5 s: the small PLAY shows beside the player's
    // button, dim.
    player.autoPlay = false;
    player.playlist.add (juce::URL (file));
    ASSERT_TRUE (player.loadFile (juce::URL (file)));
    player.seekTo (1.5);
    MessagePump::until ([&] { return std::abs (player.transport.getCurrentPosition() - 1.5) < 1.0e-6; });
    MessagePump::drain (3);   // the player's report of the load reaches the page
    ASSERT_FALSE (player.transport.isPlaying());
    auto* smallPlay = s.surface().findPanelChild ("btn_AudioPlayer_AuxPlay");
    ASSERT_NE (smallPlay, nullptr);
    ASSERT_TRUE (smallPlay->isShowing());
    EXPECT_FLOAT_EQ (smallPlay->getAlpha(), 0.2f);
    s.picture ("main-page-small-play-stopped");

    // Each click turns it over: it plays from where it stood, then pauses there.
    for (const bool playing : { true, false, true, false })
    {
        // Each click flips the transport: alpha 0.8 and lit while playing, alpha 0.2 and dark when
        // paused. The position must stay at 1.5 s through all four clicks.
        s.click (*smallPlay);
        MessagePump::drain (3);
        EXPECT_EQ (player.transport.isPlaying(), playing);
        EXPECT_FLOAT_EQ (smallPlay->getAlpha(), playing ? 0.8f : 0.2f);
        EXPECT_EQ (dynamic_cast<juce::Button&> (*smallPlay).getToggleState(), playing) << "lit while it plays";
        EXPECT_NEAR (player.transport.getCurrentPosition(), 1.5, 1.0e-6) << "never rewound";
        if (playing)
            s.picture ("main-page-small-play-playing");
    }
    // The folder is removed only when the test gets this far; a failed ASSERT returns from the
    // test before this line.
    folder.deleteRecursively();
}

TEST (EditorControlEvents, SubPresetButtonsAskBeforeDeletingAndKeepReset)
{
    EditorOnScreen s;
    // The current rotary settings are stored under a name. The box is then filled by hand with
    // Reset as ID 1 and that name as ID 2, so the IDs used below are known.
    s.processor->storeSubPreset (SubPresets::rotary, "Slow Rotor Hall");
    const auto names = [&] { return SubPresets::getSubPresetNames (s.processor->presetFolder, SubPresets::rotaryFileName); };
    ASSERT_TRUE (names().contains ("Slow Rotor Hall"));

    QvoCustomComboBox* box = nullptr;
    if (auto* effects = s.surface().getPanel ("panel_edit_effects"))
        box = dynamic_cast<QvoCustomComboBox*> (s.surface().findComponent ("cmb_SubPreset_Rotary", effects, 0));
    ASSERT_NE (box, nullptr);
    box->clear();
    box->addItem ("Reset", 1);
    box->addItem ("Slow Rotor Hall", 2);
    auto& dialog = s.editor->getDialog();

    // ID 0 leaves the box with nothing selected, and delete only asks for a selection.
    box->setSelectedId (0);
    s.event ("btn_SubPreset_Del_Rotary", 1);
    EXPECT_EQ (dialog.getText(), "Please select a Preset from the list.");

    // Reset, ID 1, is refused with a self-closing error instead of a confirmation.
    box->setSelectedId (1);
    s.event ("btn_SubPreset_Del_Rotary", 1);
    EXPECT_EQ (dialog.getTitle(), "ERROR");
    EXPECT_EQ (dialog.getText(), "This item can't be deleted.");
    EXPECT_EQ (dialog.getType(), QvoDialogWindow::selfClosingMessage);

    box->setSelectedId (2);
    // Choosing the item through its event records it as the last sub-preset; the delete
    // confirmation quotes that name.
    s.event ("cmb_SubPreset_Rotary", 2);
    EXPECT_EQ (s.editor->getLastSubPresetName(), "Slow Rotor Hall");

    s.event ("btn_SubPreset_Del_Rotary", 1);
    EXPECT_EQ (dialog.getType(), QvoDialogWindow::confirmation);
    EXPECT_EQ (dialog.getText(), "Delete <Slow Rotor Hall> from the list?");
    // Cancel keeps the preset file and OK removes it. The drain lets the dialog's answer be
    // handled before the names are read.
    s.click (dialog.getCancelButton());
    MessagePump::drain (3);
    EXPECT_TRUE (names().contains ("Slow Rotor Hall"));

    s.event ("btn_SubPreset_Del_Rotary", 1);
    s.click (dialog.getOkButton());
    MessagePump::drain (3);
    EXPECT_FALSE (names().contains ("Slow Rotor Hall"));
}

TEST (EditorControlEvents, RandomizeByMouseMakesANewSoundAndSetsThePlayingState)
{
    EditorOnScreen s;
    // Three parameters are set away from what randomizing must leave. After the presses, split
    // must be 0, swell 1, upper preset 1 and lower octave 0.5, while bass and reverb must fall
    // within bounds.
    s.setParameter ("btn_Split", 1.0f);
    s.setParameter ("sld_Swell", 0.2f);
    s.setParameter ("cmb_UpperPreset", 0.0f);

    auto* button = s.surface().findPanelChild ("btn_Randomize");
    ASSERT_NE (button, nullptr);
    s.click (*button);
    const auto first = s.allParameters();
    s.click (*button);
    const auto second = s.allParameters();

    // The two presses are compared with each other, so each press must draw a different sound.
    EXPECT_NE (first, second) << "each press draws a new sound";
    EXPECT_EQ (s.parameter ("btn_Split"), 0.0f);
    EXPECT_EQ (s.parameter ("sld_Swell"), 1.0f);
    EXPECT_EQ (s.parameter ("cmb_UpperPreset"), 1.0f);
    EXPECT_EQ (s.parameter ("cmb_LowerOctave"), 0.5f);
    EXPECT_GE (s.parameter ("sld_Bass"), 0.35f);
    EXPECT_LE (s.parameter ("sld_Reverb"), 0.55f);
}

TEST (EditorControlEvents, MidiMapResetsTheSelectedRowOrAllAfterAsking)
{
    EditorOnScreen s;
    auto& map = *s.processor->midiMapManager;
    // Every read and write of a map entry holds the map's entries lock.
    const auto ccOf = [&] (int row) { const juce::SpinLock::ScopedLockType lock (map.entriesLock); return map.entries[row]->cc; };
    const auto setCc = [&] (int row, int cc) { const juce::SpinLock::ScopedLockType lock (map.entriesLock); map.entries[row]->cc = cc; };
    const int defaultCc5 = ccOf (5), defaultCc7 = ccOf (7);
    setCc (5, 99);
    setCc (7, 98);

    auto& list = s.editor->getMidiMapPage()->getTable()->getTableListBox();
    // With no row selected, reset-selected leaves row 5 at 99. Once row 5 is selected, only that
    // row returns to its default, and row 7 keeps 98.
    list.deselectAllRows();
    s.event ("btn_MidiMap_ResetSelected", 1);
    EXPECT_EQ (ccOf (5), 99);
    list.selectRow (5);
    s.event ("btn_MidiMap_ResetSelected", 1);
    EXPECT_EQ (ccOf (5), defaultCc5);
    EXPECT_EQ (ccOf (7), 98);

    auto& dialog = s.editor->getDialog();
    // Reset-all asks first: Cancel keeps row 7 at 98, and OK restores its factory value.
    s.event ("btn_MidiMap_ResetAll", 1);
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getTitle(), "RESET MAP?");
    EXPECT_EQ (dialog.getText(), "Are you sure you want to reset the whole MIDI MAP to factory defaults?");
    s.click (dialog.getCancelButton());
    MessagePump::drain (3);
    EXPECT_EQ (ccOf (7), 98);
    s.event ("btn_MidiMap_ResetAll", 1);
    s.click (dialog.getOkButton());
    MessagePump::drain (3);
    EXPECT_EQ (ccOf (7), defaultCc7);
}

// The order of the control event tests: which action each control ID reaches, with the
// IDs that a family prefix would otherwise take first.

#include "ui/editor/ControlDispatch.h"

#include <gtest/gtest.h>

using ControlDispatch::Action;

// Runs every control ID in the table through ControlDispatch::decide and compares the action, the
// target and, for three actions only, the number. The cases are grouped by page. Where two IDs
// share a prefix, both are listed so that the more specific ID is seen to win.
TEST (ControlDispatch, EachControlReachesItsAction)
{
    // One row of the table. The target is an empty string wherever the action has none. The number
    // is compared only for drawbarView, reopenEditPage and showEditPage; in every other row the 0
    // is not checked.
    struct Case
    {
        const char* id;
        // The value matters only for some IDs. For cmb_EditMenu, 1 and 2 pick pages 0 and 1, and 3
        // has no page, so it falls through to hostParameter.
        double value;
        Action action;
        const char* target;
        int number;
    };

    // Worked examples from the rows: cmb_EditMenu with value 2 gives panel_edit_effects and number
    // 1. btn_DbView3 gives number 3, while btn_DbView and btn_DbViewX give 0. btn_Edit gives -1,
    // btn_Edit_Organ 0 and btn_Edit_Effects 1. The upper-case BTN_SETTINGS matches nothing and
    // ends up at hostParameter.
    const Case cases[] {
        // Pages
        { "btn_Settings", 1, Action::showSettings, "SETTINGS", 0 },
        { "btn_OpenDeviceSettings", 1, Action::showDeviceSettings, "DEVICE SETTINGS", 0 },
        { "btn_MidiProcessor_open", 1, Action::showScriptPage, "panel_midi_processor", 0 },
        { "btn_MidiProcessor_close", 1, Action::closeScriptPage, "SETTINGS", 0 },
        { "cmb_EditMenu", 1, Action::showEditPage, "panel_edit_organ", 0 },
        { "cmb_EditMenu", 2, Action::showEditPage, "panel_edit_effects", 1 },
        // An edit menu item without a page falls through to a parameter that does not exist.
        { "cmb_EditMenu", 3, Action::hostParameter, "", 0 },
        { "btn_Edit", 1, Action::reopenEditPage, "", -1 },
        { "btn_Edit_Effects", 1, Action::reopenEditPage, "", 1 },
        { "btn_Edit_Organ", 1, Action::reopenEditPage, "", 0 },
        // Close buttons come before the families their names start with.
        { "btn_Edit_close", 1, Action::closePage, "", 0 },
        { "btn_Settings_close", 1, Action::closePage, "", 0 },
        { "btn_CloseAudioMidiSettingsPanel", 1, Action::showSettings, "SETTINGS", 0 },
        { "btn_ProgramFiles_close", 1, Action::closePage, "", 0 },
        // The program-files page's buttons are not program buttons.
        { "btn_ProgramFiles", 1, Action::showPrograms, "PROGRAMS", 0 },
        { "btn_ProgramFiles_Help", 1, Action::openHelpPage, "help_files.htm", 0 },
        // Help
        { "btn_Settings_Help", 1, Action::openHelpPage, "help_global_settings.htm", 0 },
        { "btn_Edit_Organ_Help", 1, Action::openHelpPage, "help_edit_organ.htm", 0 },
        { "btn_Edit_Effects_Help", 1, Action::openHelpPage, "help_edit_effects.htm", 0 },
        { "btn_MidiProcessor_Help", 1, Action::openHelpPage, "help_midi_processor.htm", 0 },
        { "btn_Audition_Help", 1, Action::openHelpPage, "help_session_recorder.htm", 0 },
        { "btn_AudioPlayer_Help", 1, Action::openHelpPage, "help_audio_player.htm", 0 },
        { "btn_Help", 1, Action::showHelp, "HELP", 0 },
        { "btn_Help_close", 1, Action::closeHelp, "", 0 },
        { "btn_Help_search", 1, Action::helpSearchPrompt, "", 0 },
        { "btn_Help_next", 1, Action::helpSearchAgain, "", 0 },
        { "btn_Help_back", 1, Action::helpBack, "", 0 },
        { "btn_Help_export", 1, Action::helpExport, "", 0 },
        { "btn_Help_home", 1, Action::helpHome, "help.htm", 0 },
        { "cmb_Help_export", 2, Action::helpExportChoice, "", 0 },
        { "lbl_Logo", 1, Action::aboutScreen, "", 0 },
        // Settings: the audio player's two switches are settings, not player buttons; the
        // script switch has its own handling.
        { "cmb_GlobalTuning", 12, Action::writeSetting, "", 0 },
        { "btn_SessionRecorder", 1, Action::writeSetting, "", 0 },
        { "btn_AudioPlayer_AutoPlay", 0, Action::writeSetting, "", 0 },
        { "btn_AudioPlayer_MMC", 0, Action::writeSetting, "", 0 },
        { "btn_MidiProcessor_Enable", 1, Action::scriptEnable, "", 0 },
        { "btn_DbView3", 1, Action::drawbarView, "", 3 },
        { "btn_DbView", 1, Action::drawbarView, "", 0 },
        { "btn_DbViewX", 1, Action::drawbarView, "", 0 },
        // MIDI map
        { "btn_MidiMap_ResetSelected", 1, Action::midiMapResetSelected, "", 0 },
        { "btn_MidiMap_ResetAll", 1, Action::midiMapResetAll, "", 0 },
        { "btn_MidiMap_Export", 1, Action::midiMapExport, "", 0 },
        { "btn_MidiMap_Import", 1, Action::midiMapImport, "", 0 },
        // Programs; an unknown program button goes on down the chain.
        { "btn_OpenProgramMenu", 1, Action::openProgramMenu, "", 0 },
        { "btn_Prev", 1, Action::previousProgram, "", 0 },
        { "btn_Next", 1, Action::nextProgram, "", 0 },
        { "btn_Write", 1, Action::storeProgramPrompt, "", 0 },
        { "cmb_SelectProgram", 3, Action::selectProgram, "", 0 },
        { "btn_Program_MoveUp", 1, Action::programMoveUp, "", 0 },
        { "btn_Program_MoveDown", 1, Action::programMoveDown, "", 0 },
        { "btn_Program_Delete", 1, Action::programDelete, "", 0 },
        { "btn_Program_PC_Auto", 1, Action::programChangesAuto, "", 0 },
        { "btn_Program_PC_AllOff", 1, Action::programChangesOff, "", 0 },
        { "btn_Program_Rename", 1, Action::hostParameter, "", 0 },
        // Main page groups and tools
        { "btn_OctUpperHi", 1, Action::upperOctave, "", 0 },
        { "btn_OctLowerLo", 1, Action::lowerOctave, "", 0 },
        { "btn_DbPresetUpperA", 1, Action::upperPreset, "", 0 },
        { "btn_DbPresetLower7", 1, Action::lowerPreset, "", 0 },
        { "btn_Show_MidiMonitor", 1, Action::toggleMidiMonitor, "", 0 },
        { "btn_KeyboardShow", 1, Action::toggleKeyboard, "", 0 },
        { "btn_Randomize", 1, Action::randomize, "", 0 },
        { "btn_Cloud_Program_Upload", 1, Action::presetExchange, "", 0 },
        { "btn_Network_open", 1, Action::remoteInputWindow, "", 0 },
        { "btn_Network_close", 1, Action::nothing, "", 0 },
        // Session recorder
        { "btn_AuditionView", 1, Action::auditionView, "", 0 },
        { "btn_Audition_close", 1, Action::auditionClose, "", 0 },
        { "btn_Audition_Discard", 1, Action::auditionDiscard, "", 0 },
        { "btn_Audition_Play", 1, Action::auditionPlay, "", 0 },
        { "btn_Audition_Rewind", 1, Action::auditionRewind, "", 0 },
        { "btn_Audition_LoadMidifile", 1, Action::auditionLoad, "", 0 },
        { "btn_Audition_SaveMidifile", 1, Action::auditionSave, "", 0 },
        { "btn_Audition_RenderWAV", 1, Action::auditionRender, "", 0 },
        // Audio player: the auxiliary play button is a play button.
        { "btn_AudioPlayer", 1, Action::showAudioPlayer, "panel_audioplayer", 0 },
        { "btn_AudioPlayer_close", 1, Action::closeAudioPlayer, "", 0 },
        { "btn_AudioPlayer_Load", 1, Action::audioPlayerLoad, "", 0 },
        { "btn_AudioPlayer_Play", 1, Action::audioPlayerPlay, "", 0 },
        { "btn_AudioPlayer_AuxPlay", 1, Action::audioPlayerPlay, "", 0 },
        { "btn_AudioPlayer_Prev", 1, Action::audioPlayerPrevious, "", 0 },
        { "btn_AudioPlayer_Next", 1, Action::audioPlayerNext, "", 0 },
        { "btn_AudioPlayer_Solo_L", 1, Action::audioPlayerSoloLeft, "", 0 },
        { "btn_AudioPlayer_Solo_R", 1, Action::audioPlayerSoloRight, "", 0 },
        { "sld_AudioPlayer_Volume", 0.4, Action::audioPlayerVolume, "", 0 },
        { "cmb_AudioPlayer_SongList", 2, Action::audioPlayerSong, "", 0 },
        // Sub-presets
        { "btn_SubPreset_Add_Rotary", 1, Action::subPresetAddPrompt, "", 0 },
        { "btn_SubPreset_Del_Reverb", 1, Action::subPresetDelete, "", 0 },
        { "cmb_SubPreset_Rotary", 2, Action::subPresetChoose, "", 0 },
        // Everything else: a host parameter or nothing, decided by the control table.
        { "sld_Volume", 0.25, Action::hostParameter, "", 0 },
        { "btn_RotaryVersion1", 1, Action::hostParameter, "", 0 },
        { "cmb_FileMenu", 2, Action::hostParameter, "", 0 },
        // Tests compare case-sensitively.
        { "BTN_SETTINGS", 1, Action::hostParameter, "", 0 },
    };

    // Every row is checked even after a failure, since EXPECT does not stop the loop, so one run
    // reports every mismatched ID.
    for (const auto& c : cases)
    {
        // decide receives only the ID and the value, with no editor, so the routing can be tested
        // without opening one.
        const auto d = ControlDispatch::decide (c.id, c.value);
        EXPECT_EQ (d.action, c.action) << c.id << " " << c.value;
        // The expected text is wrapped in juce::String so that an empty C string compares equal to
        // an empty target.
        EXPECT_EQ (d.target, juce::String (c.target)) << c.id;
        // Rows for other actions carry a 0 number that is never compared, so changing it has no
        // effect on the test.
        if (c.action == Action::drawbarView || c.action == Action::reopenEditPage || c.action == Action::showEditPage)
            EXPECT_EQ (d.number, c.number) << c.id;
    }
}

/*
 * Turns a control ID and value into an Action by a chain of string tests where the first match
 * returns. decide covers pages, help, the MIDI map, the script page, settings and program
 * controls. It hands anything unmatched to decideLater, which covers the main page, the recorder,
 * tools, the audio player and sub-presets. Exact names are tested before the prefix families that
 * would also match them, and whatever reaches the end of the chain becomes hostParameter. Only
 * SettingsControls::find and DrawbarViewPlan::modeOfButton are consulted; no editor state is read
 * here.
 */
#include "ui/editor/ControlDispatch.h"

#include "ui/editor/DrawbarViewPlan.h"
#include "ui/editor/SettingsControls.h"

namespace ControlDispatch
{
namespace
{
    // target and number default to empty and 0 for actions that need neither.
    Decision make (Action action, const juce::String& target = {}, int number = 0)
    {
        return { action, target, number };
    }

    // The tests after the program buttons: the main page's groups, the session
    // recorder, the tools, the audio player and the sub-presets.
    Decision decideLater (const juce::String& id, double value)
    {
        if (id.startsWith ("btn_OctUpper"))       return make (Action::upperOctave);
        if (id.startsWith ("btn_OctLower"))       return make (Action::lowerOctave);
        if (id.startsWith ("btn_DbPresetUpper"))  return make (Action::upperPreset);
        if (id.startsWith ("btn_DbPresetLower"))  return make (Action::lowerPreset);
        // The mode is the number after the prefix, so "btn_DbView3" carries 3.
        if (id.startsWith ("btn_DbView"))         return make (Action::drawbarView, {}, DrawbarViewPlan::modeOfButton (id));
        if (id == "btn_Show_MidiMonitor")         return make (Action::toggleMidiMonitor);

        // Tested by suffix; an audition ID with none of these suffixes leaves the block, matches
        // no later prefix and ends as hostParameter.
        if (id.startsWith ("btn_Audition"))
        {
            if (id.endsWith ("Help"))            return make (Action::openHelpPage, "help_session_recorder.htm");
            if (id.endsWith ("View"))            return make (Action::auditionView);
            if (id.endsWith ("Discard"))         return make (Action::auditionDiscard);
            // Closing the page keeps the take: only discarding starts a new one.
            if (id.endsWith ("close"))           return make (Action::auditionClose);
            if (id.endsWith ("Play"))            return make (Action::auditionPlay);
            if (id.endsWith ("Rewind"))          return make (Action::auditionRewind);
            if (id.endsWith ("LoadMidifile"))    return make (Action::auditionLoad);
            if (id.endsWith ("SaveMidifile"))    return make (Action::auditionSave);
            if (id.endsWith ("RenderWAV"))       return make (Action::auditionRender);
        }

        if (id.startsWith ("btn_KeyboardShow"))   return make (Action::toggleKeyboard);
        if (id == "btn_Randomize")                return make (Action::randomize);
        if (id.startsWith ("btn_Cloud"))          return make (Action::presetExchange);
        // Only the opening button acts; every other network ID returns nothing instead of reaching
        // hostParameter.
        if (id.startsWith ("btn_Network"))
            return make (id.endsWith ("open") ? Action::remoteInputWindow : Action::nothing);

        // Unlike the audition block, every audio-player button returns here: an ID with no listed
        // suffix shows the player panel.
        if (id.startsWith ("btn_AudioPlayer"))
        {
            if (id.endsWith ("close"))           return make (Action::closeAudioPlayer);
            if (id.endsWith ("Help"))            return make (Action::openHelpPage, "help_audio_player.htm");
            if (id.endsWith ("Load"))            return make (Action::audioPlayerLoad);
            if (id.endsWith ("Play"))            return make (Action::audioPlayerPlay);
            if (id.endsWith ("Prev"))            return make (Action::audioPlayerPrevious);
            if (id.endsWith ("Next"))            return make (Action::audioPlayerNext);
            if (id.endsWith ("Solo_L"))          return make (Action::audioPlayerSoloLeft);
            if (id.endsWith ("Solo_R"))          return make (Action::audioPlayerSoloRight);
            return make (Action::showAudioPlayer, "panel_audioplayer");
        }

        // These are exact names outside the btn_ family, so the block above cannot take them.
        if (id == "sld_AudioPlayer_Volume")       return make (Action::audioPlayerVolume);
        if (id == "cmb_AudioPlayer_SongList")     return make (Action::audioPlayerSong);
        if (id.startsWith ("btn_SubPreset_Add"))  return make (Action::subPresetAddPrompt);
        if (id.startsWith ("btn_SubPreset_Del"))  return make (Action::subPresetDelete);
        if (id.startsWith ("cmb_SubPreset"))      return make (Action::subPresetChoose);

        // The value only selects an item for the edit menu in decide; nothing here reads it.
        juce::ignoreUnused (value);
        // The end of the chain: any control no test claimed is treated as a host parameter.
        return make (Action::hostParameter);
    }
}

Decision decide (const juce::String& id, double value)
{
    // Exact settings and program-files names come first, before any family prefix is tried.
    if (id == "btn_Settings")                 return make (Action::showSettings, "SETTINGS");
    if (id == "btn_Settings_Help")            return make (Action::openHelpPage, "help_global_settings.htm");
    if (id == "btn_OpenDeviceSettings")       return make (Action::showDeviceSettings, "DEVICE SETTINGS");
    if (id == "btn_ProgramFiles")             return make (Action::showPrograms, "PROGRAMS");
    if (id == "btn_ProgramFiles_Help")        return make (Action::openHelpPage, "help_files.htm");
    // The device page is opened from the settings page, and closing it goes back there.
    if (id == "btn_CloseAudioMidiSettingsPanel") return make (Action::showSettings, "SETTINGS");
    // Matched here because "btn_Edit_close" would otherwise fall into the btn_Edit family below
    // and reopen the edit page instead of closing it.
    if (id == "btn_Settings_close" || id == "btn_Edit_close" || id == "btn_ProgramFiles_close")
        return make (Action::closePage);

    if (id == "cmb_EditMenu")
    {
        // Items are numbered from 1: item 1 opens section 0 (organ) and item 2 section 1
        // (effects).
        if (value == 1.0) return make (Action::showEditPage, "panel_edit_organ", 0);
        if (value == 2.0) return make (Action::showEditPage, "panel_edit_effects", 1);
        // Any other item falls through; no later test takes it.
    }

    if (id.startsWith ("btn_Edit"))
    {
        // The help suffixes are tested first, because both help IDs would otherwise reach the
        // section choice below.
        if (id.endsWith ("Organ_Help"))       return make (Action::openHelpPage, "help_edit_organ.htm");
        if (id.endsWith ("Effects_Help"))     return make (Action::openHelpPage, "help_edit_effects.htm");
        // The plain edit button reopens the page chosen last.
        const int section = id.length() > 8 ? (id.endsWith ("Effects") ? 1 : 0) : -1;
        // "btn_Edit" has 8 characters and gives -1, keeping the section chosen last;
        // "btn_EditEffects" gives 1, and any other longer ID gives 0.
        return make (Action::reopenEditPage, {}, section);
    }

    if (id == "lbl_Logo")                     return make (Action::aboutScreen);

    // Suffixes before the catch-all: "btn_Help" with none of them opens the help tab.
    if (id.startsWith ("btn_Help"))
    {
        if (id.endsWith ("close"))            return make (Action::closeHelp);
        if (id.endsWith ("search"))           return make (Action::helpSearchPrompt);
        if (id.endsWith ("next"))             return make (Action::helpSearchAgain);
        if (id.endsWith ("back"))             return make (Action::helpBack);
        if (id.endsWith ("export"))           return make (Action::helpExport);
        if (id.endsWith ("home"))             return make (Action::helpHome, "help.htm");
        return make (Action::showHelp, "HELP");
    }

    // Does not start with "btn_Help", so it needs its own test.
    if (id == "cmb_Help_export")              return make (Action::helpExportChoice);
    if (id == "btn_MidiMap_ResetSelected")    return make (Action::midiMapResetSelected);
    if (id == "btn_MidiMap_ResetAll")         return make (Action::midiMapResetAll);
    if (id == "btn_MidiMap_Export")           return make (Action::midiMapExport);
    if (id == "btn_MidiMap_Import")           return make (Action::midiMapImport);
    if (id == "btn_MidiProcessor_open")       return make (Action::showScriptPage, "panel_midi_processor");
    if (id == "btn_MidiProcessor_close")      return make (Action::closeScriptPage, "SETTINGS");
    if (id == "btn_MidiProcessor_Enable")     return make (Action::scriptEnable);
    if (id == "btn_MidiProcessor_Help")       return make (Action::openHelpPage, "help_midi_processor.htm");

    // A listed settings control is caught after the page, help and MIDI-map buttons above, so
    // those keep their own actions; the tests below never see a listed ID.
    if (SettingsControls::find (id) != nullptr)
        return make (Action::writeSetting);

    if (id == "btn_OpenProgramMenu")          return make (Action::openProgramMenu);
    if (id == "btn_Prev")                     return make (Action::previousProgram);
    if (id == "btn_Next")                     return make (Action::nextProgram);
    if (id == "btn_Write")                    return make (Action::storeProgramPrompt);
    if (id == "cmb_SelectProgram")            return make (Action::selectProgram);

    // An ID in this family without a listed suffix falls on to decideLater, matches none of its
    // tests and becomes hostParameter.
    if (id.startsWith ("btn_Program"))
    {
        if (id.endsWith ("MoveUp"))           return make (Action::programMoveUp);
        if (id.endsWith ("MoveDown"))         return make (Action::programMoveDown);
        if (id.endsWith ("Delete"))           return make (Action::programDelete);
        if (id.endsWith ("PC_Auto"))          return make (Action::programChangesAuto);
        if (id.endsWith ("PC_AllOff"))        return make (Action::programChangesOff);
    }

    // Split only for length; decideLater continues the same first-match order.
    return decideLater (id, value);
}
}

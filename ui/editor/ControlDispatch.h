#pragma once

#include <juce_core/juce_core.h>

/** What a control event of the surface asks for. The tests on the control ID run in a
    fixed order and the first that matches decides, so that a family prefix never
    swallows a control that has its own meaning (the audio player's settings switches,
    the edit page's close button, the program-files buttons). The editor carries out the
    action; conditions on editor state (a selected row, a loaded sequence) are checked
    there. */
namespace ControlDispatch
{
    enum class Action
    {
        nothing,
        // Pages
        showSettings, showDeviceSettings, showPrograms, closePage, showEditPage,
        reopenEditPage, showScriptPage, closeScriptPage, showAudioPlayer, closeAudioPlayer,
        // Help
        openHelpPage, closeHelp, helpSearchPrompt, helpSearchAgain, helpBack, helpExport,
        helpHome, showHelp, helpExportChoice, aboutScreen,
        // Settings
        writeSetting, scriptEnable, drawbarView,
        // MIDI map
        midiMapResetSelected, midiMapResetAll, midiMapExport, midiMapImport,
        // Programs
        openProgramMenu, previousProgram, nextProgram, storeProgramPrompt, selectProgram,
        programMoveUp, programMoveDown, programDelete, programChangesAuto, programChangesOff,
        // Main page groups
        upperOctave, lowerOctave, upperPreset, lowerPreset,
        // Session recorder and MIDI file player
        toggleMidiMonitor, auditionView, auditionDiscard, auditionClose, auditionPlay, auditionRewind,
        auditionLoad, auditionSave, auditionRender,
        // Tools
        toggleKeyboard, randomize, presetExchange, remoteInputWindow,
        // Audio player
        audioPlayerLoad, audioPlayerPlay, audioPlayerPrevious, audioPlayerNext,
        audioPlayerSoloLeft, audioPlayerSoloRight, audioPlayerVolume, audioPlayerSong,
        // Sub-presets
        subPresetAddPrompt, subPresetDelete, subPresetChoose,
        // Everything else
        hostParameter
    };

    struct Decision
    {
        Action action = Action::nothing;
        /** The help page of openHelpPage, the tab or panel of a page switch. */
        juce::String target {};
        /** showEditPage / reopenEditPage: the edit section (0 organ, 1 effects), -1 to
            keep the one chosen last. drawbarView: the mode. */
        int number = 0;
    };

    /** The decision for a control ID and value. Families that end by falling through
        (the drawbar view buttons, the keyboard button) report their own action; the
        rest of the chain would do nothing for them. */
    Decision decide (const juce::String& controlId, double value);
}

// The surface's control events: every control of the program ends here. The order of
// the tests lives in ControlDispatch; this file carries the decisions out. Also the two
// things the main page's tool buttons do themselves: the drawbar views and randomize.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "core/ActionMessages.h"
#include "core/ControlTable.h"
#include "miditools/player/MidiFilePlayer.h"
#include "miditools/monitors/MidiMonitor.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "miditools/monitors/VoiceMonitor.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramBank.h"
#include "processor/QvoMidiMapManager.h"
#include "resources/EmbeddedResources.h"
#include "ui/AudioPlayerPage.h"
#include "ui/HelpPage.h"
#include "ui/ProgramsPage.h"
#include "ui/SessionRecorderPage.h"
#include "ui/SubPresetLists.h"
#include "services/QvoJuceAudioPlayer.h"
#include "ui/KeyboardWindowController.h"
#include "ui/MidiMapPage.h"
#include "ui/RemoteInputWindowController.h"
#include "ui/editor/ControlDispatch.h"
#include "ui/editor/DrawbarViewPlan.h"
#include "ui/editor/EditGestures.h"
#include "ui/editor/SettingsControls.h"
#include "ui/editor/SoundRandomizer.h"
#include "ui/layout/PluginUI.h"
#include "widgets/ImgRotaryKnob.h"
#include "widgets/MobileStyleTextEditor.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/QvoHtmlTextEdit.h"
#include "widgets/QvoSlideMenu.h"

using ControlDispatch::Action;

// Every surface control event arrives here. ControlDispatch::decide turns the control id and value
// into one action. Each action goes either to the page object that handles its group (help,
// programs, MIDI map, session recorder, audio player, sub-presets) or to a method of this editor.
// The product code argument is ignored.
void PluginProjectAudioProcessorEditor::handleControlEvent (const juce::String& /*productCode*/,
                                                            const juce::String& controlId, double value)
{
    // Without a surface the event is dropped, since almost every action below reaches into it.
    if (surface == nullptr)
        return;

    // Whatever this event changes in the host parameters, directly or through the
    // processor (programs, sub-presets, coupled switches), is the user's edit.
    const auto edit = gestures->edit();

    // Besides the action, the decision carries a target panel and a number. Each case reads only
    // the parts its action uses.
    const auto decision = ControlDispatch::decide (controlId, value);

    switch (decision.action)
    {
        case Action::nothing:
            break;

        case Action::showSettings:
        case Action::showDeviceSettings:
        case Action::showPrograms:
        case Action::closeScriptPage:
            // These pages are shown with showPanel and the decision's target. The script and edit
            // pages below go through showPanelById instead.
            surface->showPanel (decision.target);
            break;

        case Action::showScriptPage:
            surface->showPanelById (decision.target);
            break;

        case Action::closePage:
            // Closing a page also hides the remote-input window and returns to the first tab.
            remoteInputWindowController->hide();
            selectTabIndex (0);
            break;

        case Action::showEditPage:
            surface->showPanelById (decision.target);
            break;

        case Action::reopenEditPage:
            // A negative number keeps the edit section chosen before, so a reopen returns to the
            // same page. Section 1 opens the effects page, and any other section opens the organ
            // page.
            if (decision.number >= 0)
                editSection = decision.number;
            surface->showPanelById (editSection == 1 ? "panel_edit_effects" : "panel_edit_organ");
            showEditPageButtons();
            // The cover masks follow the page at once, before anything is painted.
            actionListenerCallback (ActionMessages::updateCoverMask);
            break;

        case Action::showHelp:
        case Action::openHelpPage:
        case Action::closeHelp:
        case Action::helpSearchPrompt:
        case Action::helpSearchAgain:
        case Action::helpBack:
        case Action::helpExport:
        case Action::helpExportChoice:
        case Action::helpHome:
            helpPage->handle (decision, value);
            break;

        case Action::aboutScreen:
            showAboutScreen();
            break;

        case Action::midiMapResetSelected:
        case Action::midiMapResetAll:
        case Action::midiMapExport:
        case Action::midiMapImport:
            midiMapPage->handle (decision);
            break;

        case Action::scriptEnable:
            switchScriptProcessor (value);
            break;

        case Action::writeSetting:
            writeSettingFromControl (controlId, value);
            break;

        case Action::openProgramMenu:
        case Action::previousProgram:
        case Action::nextProgram:
        case Action::storeProgramPrompt:
        case Action::selectProgram:
        case Action::programMoveUp:
        case Action::programMoveDown:
        case Action::programDelete:
        case Action::programChangesAuto:
        case Action::programChangesOff:
            programsPage->handle (decision, value);
            break;

        case Action::upperOctave:
            // Each octave or preset button press returns the value for its combo. That value is
            // written through the same path as a widget change, so the host parameter follows the
            // button.
            setHostParameterFromControlValue ("cmb_UpperOctave", (float) pressUpperOctaveButton (controlId));
            break;

        case Action::lowerOctave:
            setHostParameterFromControlValue ("cmb_LowerOctave", (float) pressLowerOctaveButton (controlId));
            break;

        case Action::upperPreset:
            setHostParameterFromControlValue ("cmb_UpperPreset", (float) pressUpperDrawbarPresetButton (controlId));
            break;

        case Action::lowerPreset:
            setHostParameterFromControlValue ("cmb_LowerPreset", (float) pressLowerDrawbarPresetButton (controlId));
            break;

        case Action::drawbarView:
            // selectDrawbarView has already laid out the knobs. Here the mode number is stored as
            // text in the global setting.
            audioProcessor.setGlobalSetting (SettingsControls::drawbarViewKey, juce::String (selectDrawbarView (controlId)));
            break;

        case Action::toggleMidiMonitor:
            // Without a MIDI monitor the button does nothing.
            if (auto* monitor = midiMonitor.get())
                monitor->setVisible (! monitor->isVisible());
            break;

        case Action::auditionView:
        case Action::auditionDiscard:
        case Action::auditionClose:
        case Action::auditionPlay:
        case Action::auditionRewind:
        case Action::auditionLoad:
        case Action::auditionSave:
        case Action::auditionRender:
            sessionRecorderPage->handle (decision, value);
            break;

        case Action::toggleKeyboard:
            keyboardWindowController->toggle();
            break;

        case Action::randomize:
            randomizeSound();
            break;

        case Action::presetExchange:
            openPresetExchange (controlId);
            break;

        case Action::remoteInputWindow:
            remoteInputWindowController->show();
            break;

        case Action::showAudioPlayer:
        case Action::closeAudioPlayer:
        case Action::audioPlayerLoad:
        case Action::audioPlayerPlay:
        case Action::audioPlayerPrevious:
        case Action::audioPlayerNext:
        case Action::audioPlayerSoloLeft:
        case Action::audioPlayerSoloRight:
        case Action::audioPlayerVolume:
        case Action::audioPlayerSong:
            audioPlayerPage->handle (decision, value);
            break;

        case Action::subPresetAddPrompt:
        case Action::subPresetDelete:
        case Action::subPresetChoose:
            subPresetLists->handle (decision, controlId);
            break;

        case Action::hostParameter:
            // A plain widget's value goes straight to its host parameter.
            setHostParameterFromWidget (controlId, value);
            break;
    }
}

//==============================================================================
void PluginProjectAudioProcessorEditor::selectTabIndex (int index)
{
    auto& tabs = surface->getTabs();
    // An index below zero or past the last tab is ignored rather than passed to the tab control.
    if (index >= 0 && index < tabs.getNumTabs())
        tabs.setCurrentTabIndex (index);
}

//==============================================================================
void PluginProjectAudioProcessorEditor::writeSettingFromControl (const juce::String& controlId, double value)
{
    // Only ids listed in SettingsControls are written. Any other id returns with nothing changed.
    const auto* row = SettingsControls::find (controlId);
    if (row == nullptr)
        return;

    if (controlId == "btn_SessionRecorder")
        audioProcessor.sessionRecorderOn = value > 0.0;

    audioProcessor.setGlobalSetting (row->key, SettingsControls::storedText (value));

    if (controlId == "btn_SessionRecorder")
    {
        // The processor reports whether switching on began a new take, and the recorder page is
        // told the result.
        const bool newTake = audioProcessor.setSessionRecorderEnabled (audioProcessor.sessionRecorderOn.load());
        sessionRecorderPage->recorderSwitched (newTake);
    }
    else if (controlId == "cmb_WindowSize")
        setGuiScale (juce::roundToInt (value));
}

// Stores the switch and mirrors it on the button. When it is switched on and a script processor
// exists, it runs the script and records the script's file on success.
void PluginProjectAudioProcessorEditor::switchScriptProcessor (double value)
{
    audioProcessor.setGlobalSetting ("MidiProcessor_Enable", SettingsControls::storedText (value));
    surface->setControlValue ("btn_MidiProcessor_Enable", value);

    auto* script = audioProcessor.scriptProcessor.get();
    // Switching off, or having no script processor, ends here once the setting and button are
    // written.
    if (value <= 0.0 || script == nullptr)
        return;

    if (script->runScript())
    {
        audioProcessor.setGlobalSetting ("MidiProcessor_Script", script->lastScriptFile.toString (false));
        return;
    }

    // A script that does not run must not stay switched on: it would do nothing to the
    // MIDI while the page says it works.
    audioProcessor.setGlobalSetting ("MidiProcessor_Enable", "0");
    // The stored setting and the button both go back to off, so the two agree.
    surface->setControlValue ("btn_MidiProcessor_Enable", 0.0);
}

//==============================================================================
int PluginProjectAudioProcessorEditor::selectDrawbarView (const juce::String& controlId)
{
    // modeOfButton maps the pressed button's id to a view mode. The mode is applied here and
    // returned so the caller can store it.
    const int mode = DrawbarViewPlan::modeOfButton (controlId);
    setDrawbarView (mode);
    return mode;
}

// Lights the button of the mode and moves the background. It then shows or hides each knob in the
// mode's plan and places and re-skins the shown ones. Last, it sets the drag distance of every
// drawbar on the first page.
void PluginProjectAudioProcessorEditor::setDrawbarView (int mode)
{
    if (surface == nullptr)
        return;

    // Only the mode's own button gets 1. A mode outside firstMode..lastMode leaves every button at
    // 0.
    for (int i = DrawbarViewPlan::firstMode; i <= DrawbarViewPlan::lastMode; ++i)
        surface->setControlValue (DrawbarViewPlan::buttonId (i), i == mode ? 1.0 : 0.0);
    surface->setControlValue ("VariableDbBackground", DrawbarViewPlan::backgroundPosition (mode));

    for (const auto& placement : DrawbarViewPlan::plan (mode))
    {
        // A plan entry whose control is missing, or is not a rotary knob, is skipped.
        auto* knob = dynamic_cast<ImgRotaryKnob*> (surface->findPanelChild (placement.controlId));
        if (knob == nullptr)
            continue;

        knob->setVisible (placement.visible);
        // A hidden knob keeps its old bounds and strip.
        if (! placement.visible)
            continue;

        knob->setBounds (placement.bounds);

        // A strip that is missing or does not decode leaves the knob's own strip.
        int size = 0;
        // The resource name is the strip name with dots turned into underscores and hyphens
        // removed. For example, "db-white.png" is looked up as "dbwhite_png".
        const auto resourceName = placement.stripName.replace (".", "_").removeCharacters ("-");
        const char* data = EmbeddedResources::lookup (resourceName.toRawUTF8(), size);
        if (data == nullptr || size <= 0)
            continue;
        const auto strip = juce::ImageCache::getFromMemory (data, size);
        if (! strip.isValid())
            continue;
        knob->setStrip (strip, 9);
        knob->repaint();
    }

    // Every drawbar, shown or not, moves over its full range with a drag of its own height.
    if (auto* firstPage = surface->getTabs().getTabContentComponent (0))
        for (auto* child : firstPage->getChildren())
            if (auto* knob = dynamic_cast<ImgRotaryKnob*> (child))
                if (knob->getComponentID().startsWith ("sld_db_"))
                    knob->setMouseDragSensitivity (juce::jmax (1, DrawbarViewPlan::dragDistance (knob->getHeight())));
}

//==============================================================================
void PluginProjectAudioProcessorEditor::randomizeSound()
{
    // A fresh generator each time: two presses in a row give two different sounds.
    juce::Random random;
    random.setSeedRandomly();

    // The first parameters are read here, before any write.
    const auto& parameters = audioProcessor.getParameters();
    // makeRegistration draws every control id and value from the one generator. findControlIndex
    // maps each id to a parameter index. Array indexing gives null for an index outside the list,
    // and that write is skipped. setValueNotifyingHost tells the host of each change, so the
    // random sound lands as the user's edit.
    for (const auto& write : SoundRandomizer::makeRegistration (random))
        if (auto* parameter = parameters[findControlIndex (write.controlId)])
            parameter->setValueNotifyingHost (write.value);
}

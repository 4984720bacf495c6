// The surface's control events: every control of the program ends here. The order of
// the tests lives in ControlDispatch; this file carries the decisions out. Also the two
// things the main page's tool buttons do themselves: the drawbar views and randomize.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "core/ControlTable.h"
#include "miditools/MidiFilePlayer.h"
#include "miditools/MidiMonitor.h"
#include "miditools/QvoMidiJSProcessor.h"
#include "miditools/VoiceMonitor.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramBank.h"
#include "processor/QvoMidiMapManager.h"
#include "processor/SubPresets.h"
#include "resources/EmbeddedResources.h"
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

void PluginProjectAudioProcessorEditor::handleControlEvent (const juce::String& /*productCode*/,
                                                            const juce::String& controlId, double value)
{
    if (surface == nullptr)
        return;

    // Whatever this event changes in the host parameters, directly or through the
    // processor (programs, sub-presets, coupled switches), is the user's edit.
    const auto edit = gestures->edit();

    const auto decision = ControlDispatch::decide (controlId, value);
    auto* bank = audioProcessor.programManager.get();

    switch (decision.action)
    {
        case Action::nothing:
            break;

        case Action::showSettings:
        case Action::showDeviceSettings:
        case Action::showPrograms:
        case Action::closeScriptPage:
            surface->showPanel (decision.target);
            break;

        case Action::showHelp:
            // Help opened from its own button closes back to the main page.
            helpReturnTab = 0;
            surface->showPanel (decision.target);
            break;

        case Action::showScriptPage:
            surface->showPanelById (decision.target);
            break;

        case Action::closePage:
            remoteInputWindowController->hide();
            selectTabIndex (0);
            break;

        case Action::showEditPage:
            surface->showPanelById (decision.target);
            break;

        case Action::reopenEditPage:
            if (decision.number >= 0)
                editSection = decision.number;
            surface->showPanelById (editSection == 1 ? "panel_edit_effects" : "panel_edit_organ");
            showEditPageButtons();
            // The cover masks follow the page at once, before anything is painted.
            actionListenerCallback ("UpdateCoverMask");
            break;

        case Action::openHelpPage:
            openHelpPage (decision.target);
            break;

        case Action::closeHelp:
            selectTabIndex (helpReturnTab);
            break;

        case Action::helpSearchPrompt:
        {
            auto* view = findHelpView();
            showTextPrompt (juce::Colour (0xF02A2A2Au), "Search: ", view != nullptr ? view->lastSearchText() : juce::String(),
                            560, 0, {}, [this] (const juce::String& text) { searchHelp (text); });
            break;
        }

        case Action::helpSearchAgain:
            searchHelpAgain();
            break;

        case Action::helpBack:
            helpGoBack();
            break;

        case Action::helpExport:
            exportManual (0);
            break;

        case Action::helpExportChoice:
            exportManual ((int) value - 1);
            break;

        case Action::helpHome:
            showHelpPage (decision.target);
            break;

        case Action::aboutScreen:
            showAboutScreen();
            break;

        case Action::midiMapResetSelected:
            midiMapPage->resetSelectedEntry();
            break;

        case Action::midiMapResetAll:
            midiMapPage->askToResetAll();
            break;

        case Action::midiMapExport:
            exportMidiMapFile();
            break;

        case Action::midiMapImport:
            importMidiMapFile();
            break;

        case Action::scriptEnable:
            switchScriptProcessor (value);
            break;

        case Action::writeSetting:
            writeSettingFromControl (controlId, value);
            break;

        case Action::openProgramMenu:
            if (programMenu != nullptr)
                programMenu->showMenu();
            break;

        case Action::previousProgram:
        {
            const int current = audioProcessor.getCurrentProgram();
            if (current - 1 >= 0)
                audioProcessor.setCurrentProgram (current - 1);
            break;
        }

        case Action::nextProgram:
        {
            const int current = audioProcessor.getCurrentProgram();
            if (bank != nullptr && current + 1 < bank->getNumPrograms())
                audioProcessor.setCurrentProgram (current + 1);
            break;
        }

        case Action::storeProgramPrompt:
            showTextPrompt (juce::Colour (0xF02A2A2Au), "Save Program as:",
                            programSelector != nullptr ? programSelector->getText() : juce::String(), 480, 32,
                            "Keep the same name to overwrite the current Program. Type a different name to create a new Program.",
                            [this] (const juce::String& name) { storeProgramNamed (name); });
            break;

        case Action::selectProgram:
            audioProcessor.setCurrentProgram (juce::roundToInt (value) - 1);
            break;

        case Action::programMoveUp:
            if (bank != nullptr && selectedProgramRow - 1 >= 0 && selectedProgramRow < bank->getNumPrograms())
            {
                bank->swapPrograms (selectedProgramRow, selectedProgramRow - 1);
                refreshProgramTable();
            }
            break;

        case Action::programMoveDown:
            if (bank != nullptr && selectedProgramRow >= 0 && selectedProgramRow + 1 < bank->getNumPrograms())
            {
                bank->swapPrograms (selectedProgramRow, selectedProgramRow + 1);
                refreshProgramTable();
            }
            break;

        case Action::programDelete:
            if (bank != nullptr && selectedProgramRow >= 0)
            {
                // The row is taken when the player confirms, not now: it is the row the
                // question was about.
                const int row = selectedProgramRow;
                dialogWindow->showDialog (QvoDialogWindow::confirmation, "DELETE PROGRAM?",
                                          "Are you sure you want to delete the selected Program?",
                                          [this, row] (bool ok)
                                          {
                                              auto* programs = audioProcessor.programManager.get();
                                              if (! ok || programs == nullptr)
                                                  return;
                                              programs->deleteProgram (row);
                                              refreshProgramTable();
                                          });
            }
            break;

        case Action::programChangesAuto:
        case Action::programChangesOff:
            if (bank != nullptr)
            {
                bank->assignProgramChanges (decision.action == Action::programChangesAuto);
                refreshProgramTable();
            }
            break;

        case Action::upperOctave:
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
            audioProcessor.setGlobalSetting (SettingsControls::drawbarViewKey, juce::String (selectDrawbarView (controlId)));
            break;

        case Action::toggleMidiMonitor:
            if (auto* monitor = midiMonitor.get())
                monitor->setVisible (! monitor->isVisible());
            break;

        case Action::auditionView:
            sendActionMessage ("AuditionMidiFile");
            sendActionMessage ("UpdateSequencer");
            break;

        case Action::auditionDiscard:
            if (audioProcessor.sessionRecorderOn.load())
            {
                if (auto* player = audioProcessor.midiFilePlayer.get())
                {
                    player->unload();
                    player->setPosition (0.0f);
                }
                audioProcessor.setSessionRecorderEnabled (true);
                if (auto* voices = voiceMonitor.get())
                    voices->clearSequence();
            }
            surface->showPanel ("MAIN");
            break;

        case Action::auditionPlay:
            if (auto* player = audioProcessor.midiFilePlayer.get())
                player->setPlaying (value > 0.0);
            break;

        case Action::auditionRewind:
            if (auto* player = audioProcessor.midiFilePlayer.get())
                player->setPosition (0.0f);
            break;

        case Action::auditionLoad:
            loadMidiFileCommand();
            break;

        case Action::auditionSave:
        case Action::auditionRender:
            // Each command takes the recorded session, or says why it has nothing to use.
            if (decision.action == Action::auditionSave)
                saveMidiFileCommand();
            else
                renderWavFileCommand();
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

        case Action::closeAudioPlayer:
            selectTabIndex (0);
            break;

        case Action::audioPlayerLoad:
            loadAudioFilesCommand();
            break;

        case Action::audioPlayerPlay:
            if (auto* player = audioProcessor.audioPlayer.get())
                player->setTransport (value > 0.0 ? 1 : 2);
            sendActionMessage ("UpdateAudioPlayer");
            break;

        case Action::audioPlayerPrevious:
            if (auto* player = audioProcessor.audioPlayer.get())
                player->previousItem();
            break;

        case Action::audioPlayerNext:
            if (auto* player = audioProcessor.audioPlayer.get())
                player->nextItem();
            break;

        case Action::audioPlayerSoloLeft:
            if (auto* player = audioProcessor.audioPlayer.get())
                player->soloLeft = value > 0.0;
            break;

        case Action::audioPlayerSoloRight:
            if (auto* player = audioProcessor.audioPlayer.get())
                player->soloRight = value > 0.0;
            break;

        case Action::showAudioPlayer:
            audioProcessor.restoreSavedPlaylistIfEmpty();
            surface->showPanelById (decision.target);
            break;

        case Action::audioPlayerVolume:
            if (auto* player = audioProcessor.audioPlayer.get())
                if (std::isfinite (value))
                    player->volume = juce::jlimit (0.0f, 1.0f, (float) value);
            break;

        case Action::audioPlayerSong:
            if (auto* player = audioProcessor.audioPlayer.get())
                player->selectItem (juce::roundToInt (value) - 1);
            break;

        case Action::subPresetAddPrompt:
            showTextPrompt (juce::Colour (0xF0242420u), "Save Preset as: ", lastSubPresetName, 560, 0, {},
                            [this, controlId] (const juce::String& name) { storeNamedSubPreset (name, controlId); });
            break;

        case Action::subPresetDelete:
            deleteSubPreset (controlId);
            break;

        case Action::subPresetChoose:
            chooseSubPreset (controlId);
            break;

        case Action::hostParameter:
            setHostParameterFromWidget (controlId, value);
            break;
    }
}

//==============================================================================
void PluginProjectAudioProcessorEditor::selectTabIndex (int index)
{
    auto& tabs = surface->getTabs();
    if (index >= 0 && index < tabs.getNumTabs())
        tabs.setCurrentTabIndex (index);
}

void PluginProjectAudioProcessorEditor::openHelpPage (const juce::String& pageName)
{
    if (surface == nullptr)
        return;
    helpReturnTab = surface->getTabs().getCurrentTabIndex();
    showHelpPage (pageName);
    surface->showPanel ("HELP");
}

QvoHtmlTextEdit* PluginProjectAudioProcessorEditor::findHelpView() const
{
    if (surface == nullptr)
        return nullptr;
    return dynamic_cast<QvoHtmlTextEdit*> (findOnPage (surface->getPanelByTabName ("HELP"), "text_Help", 0));
}

void PluginProjectAudioProcessorEditor::searchHelp (const juce::String& text)
{
    auto* view = findHelpView();
    if (view != nullptr && view->findText (text, false))
        return;
    findInHelp (text, {});
}

void PluginProjectAudioProcessorEditor::searchHelpAgain()
{
    auto* view = findHelpView();
    const auto text = view != nullptr ? view->lastSearchText() : juce::String();

    if (view != nullptr && view->findText (text, false))
        return;
    if (findInHelp (text, currentHelpPage()))
        return;

    dialogWindow->showDialog (QvoDialogWindow::selfClosingMessage, "End of search", "No more search results.", nullptr);
}

//==============================================================================
void PluginProjectAudioProcessorEditor::storeProgramNamed (const juce::String& name)
{
    auto* bank = audioProcessor.programManager.get();
    if (name.isEmpty() || bank == nullptr)
        return;

    const int index = bank->storeProgram (name);
    refreshProgramTable();

    if (index < 0)
        dialogWindow->showDialog (QvoDialogWindow::error, "ERROR!", "There was an error trying to save the Program Bank file.", nullptr);
    else
        audioProcessor.setCurrentProgram (index);
}

void PluginProjectAudioProcessorEditor::writeSettingFromControl (const juce::String& controlId, double value)
{
    const auto* row = SettingsControls::find (controlId);
    if (row == nullptr)
        return;

    if (controlId == "btn_SessionRecorder")
        audioProcessor.sessionRecorderOn = value > 0.0;

    audioProcessor.setGlobalSetting (row->key, SettingsControls::storedText (value));

    if (controlId == "btn_SessionRecorder")
        audioProcessor.setSessionRecorderEnabled (audioProcessor.sessionRecorderOn.load());
    else if (controlId == "cmb_WindowSize")
        setGuiScale (juce::roundToInt (value));
}

void PluginProjectAudioProcessorEditor::switchScriptProcessor (double value)
{
    audioProcessor.setGlobalSetting ("MidiProcessor_Enable", SettingsControls::storedText (value));
    surface->setControlValue ("btn_MidiProcessor_Enable", value);

    auto* script = audioProcessor.scriptProcessor.get();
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
    surface->setControlValue ("btn_MidiProcessor_Enable", 0.0);
}

//==============================================================================
namespace
{
    struct SubPresetKind
    {
        int kind = -1;
        const char* choiceBoxId = nullptr;
    };

    SubPresetKind subPresetKindOf (const juce::String& controlId)
    {
        if (controlId.endsWith ("Rotary"))
            return { SubPresets::rotary, "cmb_SubPreset_Rotary" };
        if (controlId.endsWith ("Reverb"))
            return { SubPresets::reverb, "cmb_SubPreset_Reverb" };
        return {};
    }

    juce::String selectedItemText (QvoCustomComboBox& box)
    {
        return box.getItemText (box.getSelectedId() - 1);
    }
}

void PluginProjectAudioProcessorEditor::deleteSubPreset (const juce::String& controlId)
{
    const auto kind = subPresetKindOf (controlId);
    if (kind.kind < 0)
        return;
    auto* box = findChoiceBox ("panel_edit_effects", kind.choiceBoxId);
    if (box == nullptr)
        return;

    const auto name = selectedItemText (*box);
    if (name.isEmpty())
    {
        dialogWindow->showDialog (QvoDialogWindow::selfClosingMessage, "ERROR", "Please select a Preset from the list.", nullptr);
        return;
    }
    if (name == SubPresets::resetName)
    {
        dialogWindow->showDialog (QvoDialogWindow::selfClosingMessage, "ERROR", "This item can't be deleted.", nullptr);
        return;
    }

    dialogWindow->showDialog (QvoDialogWindow::confirmation, "ARE YOU SURE?", "Delete <" + name + "> from the list?",
                              [this, name, file = SubPresets::fileNameFor (kind.kind)] (bool ok)
                              {
                                  if (! ok)
                                      return;
                                  SubPresets::deleteSubPreset (audioProcessor.presetFolder, file, name);
                                  refreshSubPresetLists();
                              });
}

void PluginProjectAudioProcessorEditor::chooseSubPreset (const juce::String& controlId)
{
    const auto kind = subPresetKindOf (controlId);
    if (kind.kind < 0)
        return;
    auto* box = findChoiceBox ("panel_edit_effects", kind.choiceBoxId);
    if (box == nullptr)
        return;

    const auto name = selectedItemText (*box);
    audioProcessor.applySubPreset (kind.kind, name);
    lastSubPresetName = name;
}

//==============================================================================
int PluginProjectAudioProcessorEditor::selectDrawbarView (const juce::String& controlId)
{
    const int mode = DrawbarViewPlan::modeOfButton (controlId);
    setDrawbarView (mode);
    return mode;
}

void PluginProjectAudioProcessorEditor::setDrawbarView (int mode)
{
    if (surface == nullptr)
        return;

    for (int i = DrawbarViewPlan::firstMode; i <= DrawbarViewPlan::lastMode; ++i)
        surface->setControlValue (DrawbarViewPlan::buttonId (i), i == mode ? 1.0 : 0.0);
    surface->setControlValue ("VariableDbBackground", DrawbarViewPlan::backgroundPosition (mode));

    for (const auto& placement : DrawbarViewPlan::plan (mode))
    {
        auto* knob = dynamic_cast<ImgRotaryKnob*> (surface->findPanelChild (placement.controlId));
        if (knob == nullptr)
            continue;

        knob->setVisible (placement.visible);
        if (! placement.visible)
            continue;

        knob->setBounds (placement.bounds);

        // A strip that is missing or does not decode leaves the knob's own strip.
        int size = 0;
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

    const auto& parameters = audioProcessor.getParameters();
    for (const auto& write : SoundRandomizer::makeRegistration (random))
        if (auto* parameter = parameters[findControlIndex (write.controlId)])
            parameter->setValueNotifyingHost (write.value);
}

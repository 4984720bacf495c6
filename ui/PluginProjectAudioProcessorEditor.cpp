#include "ui/PluginProjectAudioProcessorEditor.h"

#include "miditools/scripts/ScriptEditorComponent.h"

#include "miditools/monitors/MidiMonitor.h"
#include "miditools/monitors/QvoMidiChordDetector.h"
#include "miditools/monitors/VoiceMonitor.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "core/ActionMessages.h"
#include "core/ControlTable.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramBank.h"
#include "processor/QvoMidiMapManager.h"
#include "resources/EmbeddedResources.h"
#include "services/QvoJuceAudioPlayer.h"
#include "ui/AudioPlayerPage.h"
#include "ui/EditorFileDialogs.h"
#include "ui/HelpPage.h"
#include "ui/ProgramsPage.h"
#include "ui/SessionRecorderPage.h"
#include "ui/SubPresetLists.h"
#include "ui/KeyboardWindowController.h"
#include "ui/MidiMapPage.h"
#include "ui/RemoteInputWindowController.h"
#include "ui/editor/ButtonGroups.h"
#include "ui/editor/ChoiceItems.h"
#include "ui/editor/ChooserLocations.h"
#include "ui/editor/EditPageCoverMasks.h"
#include "ui/editor/EditGestures.h"
#include "ui/editor/EditorXErrors.h"
#include "ui/editor/ParameterDisplay.h"
#include "ui/editor/SurfacePrompt.h"
#include "ui/editor/ValueBubbleText.h"
#include "ui/editor/WindowSizes.h"
#include "ui/layout/PluginUI.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/MobileStyleTextEditor.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/QvoHtmlTextEdit.h"
#include "widgets/QvoLongPressSlider.h"
#include "widgets/QvoSlideMenu.h"

#include <cmath>

//==============================================================================
PluginProjectAudioProcessorEditor::PluginProjectAudioProcessorEditor (PluginProjectAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      displayRefresh ([this] { onRefreshTick(); })
{
    // Before the editor's first request to the display.
    xErrors = std::make_unique<EditorXErrors> ([this] (const juce::String& line) { audioProcessor.tellHost (line); });

    // Before the surface exists: its widgets report to it from their first event on.
    gestures = std::make_unique<EditGestures> (audioProcessor);
    surfacePrompt = std::make_unique<SurfacePrompt>();
    coverMasks = std::make_unique<EditPageCoverMasks>();

    // The file dialogs start in the folders the settings remember; the pages share them.
    fileDialogs = std::make_unique<EditorFileDialogs> (audioProcessor, *gestures, *this, [this] { return dialogWindow.get(); });
    helpPage = std::make_unique<HelpPage> (makePageContext());
    programsPage = std::make_unique<ProgramsPage> (audioProcessor, *this, makePageContext());
    audioPlayerPage = std::make_unique<AudioPlayerPage> (audioProcessor, makePageContext());
    sessionRecorderPage = std::make_unique<SessionRecorderPage> (audioProcessor, [this] { return voiceMonitor.get(); }, makePageContext());
    subPresetLists = std::make_unique<SubPresetLists> (audioProcessor, makePageContext());

    fillHelpPages();
    refreshPeriodMs = 1000.0 / refreshRate - 1.0;

    // The processor's own broadcaster is joined by createEditor, the audio player's by
    // the build step.
    addActionListener (this);
    if (audioProcessor.midiMapManager != nullptr)
        audioProcessor.midiMapManager->addActionListener (this);
    if (audioProcessor.chordDetector != nullptr)
        audioProcessor.chordDetector->addActionListener (this);

    // The monitors are the editor's: made here on the message thread, fed by the processor.
    midiMonitor = std::make_unique<MidiMonitor> (audioProcessor.midiMonitorFeed);
    voiceMonitor = std::make_unique<VoiceMonitor>();
    audioProcessor.attachVoiceMonitor (*voiceMonitor);

    setSize (baseWidth, baseHeight);
    setGuiScale (WindowSizes::stepFromSetting (audioProcessor.getGlobalSetting ("WindowSize", juce::String (WindowSizes::defaultStep))));

    // A host or the standalone window may give the editor any size; the surface scales to
    // fit it and black fills the rest.
    setResizable (true, false);

    buildUI();

    // The remote-input meter falls to 1 % in one second of refreshes.
    remoteInLevel = 0.0f;
    meterDecay = std::exp (std::log (0.01f) / (float) refreshRate);

    // The newest editor is the one a block's picture wakes.
    audioProcessor.displayWake.owner = this;
    audioProcessor.displayWake.onWake = [this] { wakeDisplayRefresh(); };
    audioProcessor.displayWake.stopResting();
    displayRefresh.start (1000.0 / refreshRate);
}

PluginProjectAudioProcessorEditor::~PluginProjectAudioProcessorEditor()
{
    // A drag or wheel burst cut short by closing still ends its gestures in the host;
    // the widgets' own reports while they are deleted are ignored.
    gestures->finishAll();

    // Nothing may reach this editor once it starts to go.
    restRequest.cancelPendingUpdate();
    if (audioProcessor.displayWake.owner == this)
    {
        audioProcessor.displayWake.owner = nullptr;
        audioProcessor.displayWake.onWake = nullptr;
        audioProcessor.displayWake.stopResting();
    }
    audioProcessor.removeActionListener (this);
    if (audioProcessor.midiMapManager != nullptr)
        audioProcessor.midiMapManager->removeActionListener (this);
    if (audioProcessor.chordDetector != nullptr)
        audioProcessor.chordDetector->removeActionListener (this);
    if (audioProcessor.audioPlayer != nullptr)
        audioProcessor.audioPlayer->removeActionListener (this);
    removeActionListener (this);

    fileDialogs->storeFolders();

    coverMasks->clear();
    cloudManager.reset();
    upperPresetIcons.clear();
    lowerPresetIcons.clear();
    fileDialogs->close();
    keyboardWindowController.reset();
    remoteInputWindowController.reset();
    valueBubble.reset();
    aboutScreen.reset();
    cloudManager.reset();
    dialogWindow.reset();
    surfacePrompt->close();
    scriptEditor.reset();

    // The components of processor-owned objects (the audio player, the notification
    // bell) sit in the surface's pages; deleting the surface only takes them out.
    programsPage->detach();
    helpPage->detachView();
    midiMapPage.reset();
    surface.reset();

    displayRefresh.stop();
}

//==============================================================================
void PluginProjectAudioProcessorEditor::setGuiScale (int step)
{
    const auto size = WindowSizes::sizeOf (step);
    if (size.isEmpty())
        return;
    setSize (size.getWidth(), size.getHeight());
}

void PluginProjectAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF000000));
}

void PluginProjectAudioProcessorEditor::resized()
{
    if (surface == nullptr)
        return;

    // The surface keeps its size in surface units; the transform scales it uniformly and
    // puts it in the middle, with whole-pixel offsets so that its edges stay sharp.
    surfaceScale = WindowSizes::fitScale (getWidth(), getHeight());
    const float offsetX = std::round (((float) getWidth() - (float) surface->getWidth() * surfaceScale) * 0.5f);
    const float offsetY = std::round (((float) getHeight() - (float) surface->getHeight() * surfaceScale) * 0.5f);
    surface->setTransform (juce::AffineTransform::scale (surfaceScale).translated (offsetX, offsetY));
}

//==============================================================================
void PluginProjectAudioProcessorEditor::buildUI()
{
    helpPage->detachView();   // the old surface takes its help view with it
    programsPage->detach();
    surface.reset();
    surface = std::make_unique<PluginUI>();
    addAndMakeVisible (*surface);
    // Pages are switched by the program only; no tab bar is shown.
    surface->getTabs().setTabBarDepth (0);

    int layoutSize = 0;
    const char* layoutData = EmbeddedResources::lookup ("ZW6II_xml", layoutSize);
    surface->loadLayout (layoutData != nullptr ? juce::String::fromUTF8 (layoutData, layoutSize) : juce::String());
    if (surface->getWidth() <= 0 || surface->getHeight() <= 0)
        surface->setSize (baseWidth, baseHeight);

    surface->addMouseListener (this, true);

    dialogWindow = std::make_unique<QvoDialogWindow>();
    dialogWindow->setTransform (juce::AffineTransform::scale (1.25f));
    dialogWindow->setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xFA1A1010));
    surface->addChildComponent (*dialogWindow);

    midiMapPage = std::make_unique<MidiMapPage> (*surface, *dialogWindow, *this, audioProcessor.midiMapManager.get());
    midiMapPage->useFileCommands (*fileDialogs,
                                  [this]
                                  {
                                      return audioProcessor.programManager != nullptr ? audioProcessor.programManager->getCurrentProgramName()
                                                                                      : juce::String (ProgramBank::notLoadedName);
                                  },
                                  [this] (const CommandOutcome& outcome) { showOutcome (outcome); });
    keyboardWindowController = std::make_unique<KeyboardWindowController> (*surface, audioProcessor.keyboardHandOver, audioProcessor.globalSettings);
    remoteInputWindowController = std::make_unique<RemoteInputWindowController> (*surface, *dialogWindow, audioProcessor);

    installLongPressPrompts();
    installQuickMidiLearn();

    valueBubble = std::make_unique<juce::BubbleMessageComponent> (150);
    valueBubble->setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xFF000000));
    valueBubble->setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xFFFFFFFF));
    valueBubble->setAllowedPlacement (juce::BubbleComponent::above);
    surface->addChildComponent (*valueBubble);

    if (auto* version = surface->getLabel ("lbl_VersionInfo"))
        version->setText (juce::String ("v.") + versionText, juce::dontSendNotification);

    programsPage->attach (*surface);

    if (auto* helpPanel = surface->getPanelByTabName ("HELP"))
        if (auto* helpView = dynamic_cast<QvoHtmlTextEdit*> (findOnPage (helpPanel, "text_Help", 0)))
            setupHelpView (*helpView);

    placeAudioPlayer();
    createCoverMasks();

    showEditPageButtons();

    // The script editor fills its page below the title row, in the page's own units, so
    // that it fits at every window size. The scripts belong to the processor; their window
    // belongs to this editor and goes with it.
    if (auto* scriptPanel = surface->getPanel ("panel_midi_processor"))
        if (auto* scripts = audioProcessor.scriptProcessor.get())
        {
            scriptEditor = std::make_unique<ScriptEditorComponent> (*scripts);
            scriptEditor->onAskToDiscard = [this] (const juce::String& title, const juce::String& text, std::function<void (bool)> answer)
            {
                if (dialogWindow != nullptr)
                    dialogWindow->showDialog (QvoDialogWindow::confirmation, title, text, std::move (answer));
            };
            // Scripts go through the editor's one file dialog, like every other file: it
            // starts where the last script was, or at home when that is gone, and a name
            // typed without ".js" gets it. The folder is the scripts' own ("lastScriptPath").
            scriptEditor->onChooserRequested = [this, scripts] (const juce::String& title, bool save)
            {
                FileChooserRequest request;
                request.title = title;
                request.pattern = "*.js";
                request.saving = save;
                request.startLocation = ChooserLocations::startFolderOfFileOrFolder (scripts->currentPath);
                fileDialogs->launch (request, scripts->currentPath, "lastScriptPath", [this, save] (const juce::Array<juce::File>& chosen)
                {
                    if (scriptEditor == nullptr)
                        return;
                    if (save)
                        scriptEditor->saveToChosenFile (juce::URL (chosen.getFirst()));
                    else
                        scriptEditor->openChosenFile (juce::URL (chosen.getFirst()));
                });
            };
            scriptEditor->setBounds (5, 50, scriptPanel->getWidth() - 10, scriptPanel->getHeight() - 55);
            scriptPanel->addAndMakeVisible (*scriptEditor);
        }

    // The MIDI monitor lies over the settings page, shown and hidden by its button there,
    // so the page opens on its own controls; the voice monitor fills the audition page.
    if (auto* settingsPanel = surface->getPanel ("panel_settings"); settingsPanel != nullptr && midiMonitor != nullptr)
    {
        midiMonitor->setBounds (300, 100, 700, 640);
        settingsPanel->addChildComponent (*midiMonitor);
    }

    if (auto* auditionPage = surface->getPanelByTabName ("AUDITION"); auditionPage != nullptr && voiceMonitor != nullptr)
    {
        voiceMonitor->setBounds (4, 180, 1016, 400);
        auditionPage->addAndMakeVisible (*voiceMonitor);
    }

    surface->onControlEvent = [this] (const juce::String& productCode, const juce::String& controlId, double value)
    {
        handleControlEvent (productCode, controlId, value);
    };
    surface->onWidgetGesture = [this] (juce::Component& widget, PluginUI::WidgetGesture what)
    {
        switch (what)
        {
            case PluginUI::WidgetGesture::held:     gestures->widgetHeld (&widget); break;
            case PluginUI::WidgetGesture::released: gestures->widgetReleased (&widget); break;
            case PluginUI::WidgetGesture::wheel:    gestures->wheelMoved (&widget); break;
        }
    };

    fillGeneratorChoices();
    fillSplitNoteChoices();

    refreshProgramTable();
    loadSettingsControls();
    refreshMidiMapTable();
    refreshDrawbarPresetIcons();
    setupValuePrompts();
    refreshSubPresetLists();

    actionListenerCallback (ActionMessages::updateUI);

    sendActionMessage (ActionMessages::showNotifications);
    sendActionMessage (ActionMessages::updateAudioPlayer);

    // Files found damaged and kept aside before this editor opened are told now.
    showRecoveryReports();

    // A keyboard window left open when the previous editor closed comes back.
    showKeyboardWindow (audioProcessor.keyboardWindowOpen.load());

    resized();
}

void PluginProjectAudioProcessorEditor::installLongPressPrompts()
{
    for (auto* panel : surface->getPanels())
        for (auto* child : panel->getChildren())
            if (auto* slider = dynamic_cast<QvoLongPressSlider*> (child))
            {
                juce::Component::SafePointer<QvoLongPressSlider> target (slider);
                slider->onLongPress = [this, target]
                {
                    if (target != nullptr)
                        showValueEntry (*target);
                };
            }
}

void PluginProjectAudioProcessorEditor::installQuickMidiLearn()
{
    // The organ's playing controls come first in the control table, up to the split
    // switch; each of them on the main page learns its controller by a right click.
    const int splitRow = findControlIndex ("btn_Split");
    if (splitRow < 0)
        return;

    juce::Component* page = mainPage();
    if (page == nullptr)
        page = surface.get();

    for (int row = 0; row < splitRow; ++row)
    {
        const juce::String controlId = controlInfoTable[(size_t) row].id;
        juce::Component* widget = nullptr;
        for (auto* child : page->getChildren())
            if (child->getComponentID() == controlId)
            {
                widget = child;
                break;
            }
        if (widget == nullptr && page->getNumChildComponents() > 0)
            widget = surface->findComponent (controlId, page->getChildComponent (0), 1);

        auto learn = [this, controlId] { startQuickMidiLearn (controlId); };
        if (auto* slider = dynamic_cast<QvoLongPressSlider*> (widget))
            slider->onRightClick = learn;
        else if (auto* button = dynamic_cast<ImgToggleButton*> (widget))
            button->onRightClick = learn;
    }
}

void PluginProjectAudioProcessorEditor::placeAudioPlayer()
{
    audioPlayerPage->place (*surface);
    if (auto* player = audioProcessor.audioPlayer.get())
        player->addActionListener (this);
}

void PluginProjectAudioProcessorEditor::createCoverMasks()
{
    coverMasks->create (*surface);
}

void PluginProjectAudioProcessorEditor::fillGeneratorChoices()
{
    auto* box = findChoiceBox ("panel_edit_organ", "cmb_Generator");
    if (box == nullptr)
        return;

    const auto names = audioProcessor.getGeneratorModelNames();

    box->clear();
    for (int model = 0; model < names.size(); ++model)
        box->addItem (names[model], model + 1);
}

void PluginProjectAudioProcessorEditor::fillSplitNoteChoices()
{
    auto* box = findChoiceBox ("panel_edit_organ", "cmb_SplitNote");
    if (box == nullptr)
        return;

    for (const auto& item : ChoiceItems::splitNotes())
        box->addItem (item.text, item.id);
}

//==============================================================================
void PluginProjectAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    auto* pressed = e.eventComponent;
    if (pressed == nullptr || pressed == this)
        return;

    // getBoundsInParent includes the component's own transform.
    lastClickedBounds = pressed->getBoundsInParent();

    if (auto* slider = dynamic_cast<juce::Slider*> (pressed))
        showValueBubble (slider->getComponentID(), slider->getValue());

    if (remoteInputWindowController != nullptr && findControlIndex (pressed->getComponentID()) >= 0)
        remoteInputWindowController->hide();
}

void PluginProjectAudioProcessorEditor::showValueBubble (const juce::String& controlId, double value)
{
    if (valueBubble == nullptr)
        return;

    const auto text = ValueBubbleText::forControl (controlId, value);
    if (text.isEmpty())
        return;

    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::left);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, juce::Font(), juce::Colour (0xFFFFFFFF));

    valueBubbleText = text;
    valueBubble->showAt (lastClickedBounds, attributed, 1000, true, false);
    valueBubble->toFront (false);
}

//==============================================================================
void PluginProjectAudioProcessorEditor::lightGroup (const juce::StringArray& buttons, int litIndex)
{
    if (surface == nullptr)
        return;
    for (int i = 0; i < buttons.size(); ++i)
        surface->setControlValue (buttons[i], i == litIndex ? 1.0 : 0.0);
}

void PluginProjectAudioProcessorEditor::showUpperOctave (int octave)
{
    lightGroup (ButtonGroups::octaveButtons (ButtonGroups::Manual::upper), octave + 1);
}

void PluginProjectAudioProcessorEditor::showLowerOctave (int octave)
{
    lightGroup (ButtonGroups::octaveButtons (ButtonGroups::Manual::lower), octave + 1);
}

int PluginProjectAudioProcessorEditor::pressUpperOctaveButton (const juce::String& controlId)
{
    const int octave = ButtonGroups::octaveOfButton (controlId);
    showUpperOctave (octave);
    return octave;
}

int PluginProjectAudioProcessorEditor::pressLowerOctaveButton (const juce::String& controlId)
{
    const int octave = ButtonGroups::octaveOfButton (controlId);
    showLowerOctave (octave);
    return octave;
}

void PluginProjectAudioProcessorEditor::showUpperDrawbarPreset (int preset)
{
    lightGroup (ButtonGroups::drawbarPresetButtons (ButtonGroups::Manual::upper), preset);
}

void PluginProjectAudioProcessorEditor::showLowerDrawbarPreset (int preset)
{
    lightGroup (ButtonGroups::drawbarPresetButtons (ButtonGroups::Manual::lower), preset);
}

int PluginProjectAudioProcessorEditor::pressUpperDrawbarPresetButton (const juce::String& controlId)
{
    const int preset = ButtonGroups::drawbarPresetOfButton (controlId);
    showUpperDrawbarPreset (preset);
    return preset;
}

int PluginProjectAudioProcessorEditor::pressLowerDrawbarPresetButton (const juce::String& controlId)
{
    const int preset = ButtonGroups::drawbarPresetOfButton (controlId);
    showLowerDrawbarPreset (preset);
    return preset;
}

//==============================================================================
void PluginProjectAudioProcessorEditor::setHostParameterFromWidget (const juce::String& controlId, double value)
{
    const int index = findControlIndex (controlId);
    auto* parameter = audioProcessor.getParameters()[index];
    if (index < 0 || parameter == nullptr)
        return;

    const auto& row = controlInfoTable[(size_t) index];
    const float normalised = ParameterDisplay::normalisedFromWidget (row, value);
    parameter->setValueNotifyingHost (normalised);

    // The bubble speaks of the value the parameter took on its own step grid, the one the
    // signal chain gets with the next block and the widget is set to, in the control's
    // own units.
    showValueBubble (controlId, ParameterDisplay::controlValue (row, parameter->getValue()));
    audioProcessor.sendParameterAsCC (row, normalised);
}

void PluginProjectAudioProcessorEditor::setHostParameterFromControlValue (const juce::String& controlId, float value)
{
    const int index = findControlIndex (controlId);
    auto* parameter = audioProcessor.getParameters()[index];
    if (index < 0 || parameter == nullptr)
        return;

    const auto& row = controlInfoTable[(size_t) index];
    if (row.maxValue <= row.minValue || ! std::isfinite (value))
        return;
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, (value - row.minValue) / (row.maxValue - row.minValue)));
}

//==============================================================================
juce::Component* PluginProjectAudioProcessorEditor::mainPage() const
{
    return surface != nullptr ? surface->getPanelByTabName ("MAIN") : nullptr;
}

juce::Component* PluginProjectAudioProcessorEditor::findOnPage (juce::Component* page, const juce::String& id, int startIndex) const
{
    if (surface == nullptr || page == nullptr)
        return nullptr;
    return surface->findComponent (id, page, startIndex);
}

QvoCustomComboBox* PluginProjectAudioProcessorEditor::findChoiceBox (const juce::String& panelId, const juce::String& id) const
{
    if (surface == nullptr)
        return nullptr;
    return dynamic_cast<QvoCustomComboBox*> (findOnPage (surface->getPanel (panelId), id, 0));
}

//==============================================================================
EditorPageContext PluginProjectAudioProcessorEditor::makePageContext()
{
    return { [this] { return surface.get(); },
             [this] { return dialogWindow.get(); },
             *gestures,
             *fileDialogs,
             *this,
             [this] (juce::Colour background, const juce::String& label, const juce::String& initialText, int fieldWidth,
                     int maximumLength, const juce::String& note, std::function<void (const juce::String&)> onOk)
             {
                 showTextPrompt (background, label, initialText, fieldWidth, maximumLength, note, std::move (onOk));
             },
             [this] (const CommandOutcome& outcome) { showOutcome (outcome); },
             [this] (int index) { selectTabIndex (index); } };
}

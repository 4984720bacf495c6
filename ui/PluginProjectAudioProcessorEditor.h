#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "ui/editor/DisplayRefreshClock.h"
#include "ui/editor/DisplayRefreshRules.h"
#include "ui/editor/ShownWindowCheck.h"
#include "ui/editor/FileChooserRequest.h"
#include "ui/EditorPageContext.h"

#include <functional>
#include <memory>

class PluginProjectAudioProcessor;
class ScriptEditorComponent;
struct CommandOutcome;
class ComponentWithXMLContent;
class EditGestures;
class EditorXErrors;
class PluginUI;
class QvoDialogWindow;
class MobileStyleTextEditor;
class CoverMaskComponent;
class EditPageCoverMasks;
class SurfacePrompt;
class QvoCustomComboBox;
class QvoSlideMenu;
class QvoLongPressSlider;
class QvoTableList;
class QvoHtmlTextEdit;
class MidiMonitor;
class VoiceMonitor;
class EditorFileDialogs;
class HelpPage;
class ProgramsPage;
class AudioPlayerPage;
class SessionRecorderPage;
class SubPresetLists;
class MidiMapPage;
class KeyboardWindowController;
class RemoteInputWindowController;

/** The window content of both deliverables: the control surface built from the embedded
    main layout, scaled to one of five window sizes and centred on black, the windows and
    dialogs it opens, and the one listener of every action message of the system.

    The processor creates it (createEditor) and the host or the standalone window deletes
    it; it never outlives the processor. What must survive from one editor to the next
    lives in the processor or in the global settings, never here.

    Everything here runs on the message thread. Messages from other threads arrive through
    the action broadcasters, on the message thread, in posting order.
*/
class PluginProjectAudioProcessorEditor : public juce::AudioProcessorEditor,
                                          public juce::ActionListener,
                                          public juce::ActionBroadcaster
{
public:
    explicit PluginProjectAudioProcessorEditor (PluginProjectAudioProcessor& processor);
    ~PluginProjectAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows what a message reports: a parameter, the whole surface, a program, the
        players, the notifications, a chord, or closes the dialog. Unknown texts are
        ignored. */
    void actionListenerCallback (const juce::String& message) override;

    //==============================================================================
    /** Creates the surface from the main layout and wires it; called once. */
    void buildUI();

    /** Sets the editor to a window size step 1..5 (70 % to 130 % of 1024 x 768); any other
        step changes nothing. */
    void setGuiScale (int step);

    //==============================================================================
    // The octave and drawbar-preset button groups of the main page: exactly one button
    // of a group is lit. The show operations follow the host parameter; the press
    // operations turn a pressed button into its number, light it and return the number.

    void showUpperOctave (int octave);
    void showLowerOctave (int octave);
    int pressUpperOctaveButton (const juce::String& controlId);
    int pressLowerOctaveButton (const juce::String& controlId);
    void showUpperDrawbarPreset (int preset);
    void showLowerDrawbarPreset (int preset);
    int pressUpperDrawbarPresetButton (const juce::String& controlId);
    int pressLowerDrawbarPresetButton (const juce::String& controlId);

    //==============================================================================
    /** Shows the value of a control in its unit in the bubble, pointing at the widget
        pressed last; controls without a unit text show nothing. */
    void showValueBubble (const juce::String& controlId, double value);

    /** Sets the host parameter of a control from a widget's value (a choice box's item
        ID, a slider's value, a button's 0 or 1), shows the value in the bubble and sends
        it as a controller when the MIDI map assigns one. Nothing for an ID that is no
        host parameter. */
    void setHostParameterFromWidget (const juce::String& controlId, double value);

    /** Sets the host parameter of a control to a value in its own units (an octave
        -1..1, a drawbar preset 0..11). */
    void setHostParameterFromControlValue (const juce::String& controlId, float value);

    //==============================================================================
    // The parts of the editor that the rest of the surface builds on. Each is called at
    // its place in the build step or by the message handler.

    /** Every control event of the surface. */
    void handleControlEvent (const juce::String& productCode, const juce::String& controlId, double value);
    /** The display refresh, on every vertical blank. */
    void refreshDisplays();
    /** The exact value entry that a long press on a slider opens. */
    void showValueEntry (QvoLongPressSlider& slider);
    /** A right click on one of the organ's main controls: learn its MIDI controller. */
    void startQuickMidiLearn (const juce::String& controlId);
    /** An item of the program-files menu. */
    void handleProgramMenu (int itemId);
    /** The help pages and the help view. */
    void fillHelpPages();
    void setupHelpView (QvoHtmlTextEdit& helpView);
    void refreshProgramTable();
    void loadSettingsControls();
    void refreshMidiMapTable();
    /** The MIDI map table shows the map's entries as they are now, its selection kept. */
    void showMidiMapEntries();
    void refreshDrawbarPresetIcons();
    void setupValuePrompts();
    void refreshSubPresetLists();
    /** Opens or closes the on-screen keyboard window. */
    void showKeyboardWindow (bool show);

    //==============================================================================
    // Controls: the drawbar views, randomize, and the commands the control events start.

    /** Lays the main page's drawbars out in view mode 1..4 and lights its view button;
        any other mode moves no drawbar and lights none. */
    void setDrawbarView (int mode);
    /** Applies the mode named by a view button's ID ("btn_DbView3") and returns it. */
    int selectDrawbarView (const juce::String& controlId);
    /** Replaces the sound by a random registration through the host parameters. */
    void randomizeSound();
    /** Opens a help page from another page; closing help returns to that page. */
    void openHelpPage (const juce::String& pageName);
    /** Shows a help page in the help view and adds it to the help history. */
    void showHelpPage (const juce::String& pageName);
    /** The help view goes back one page in its history. */
    void helpGoBack();
    /** Looks for a text in the help pages after a start page (all pages for an empty
        one) and shows the first page that holds it; false when none does. */
    bool findInHelp (const juce::String& text, const juce::String& startPage);
    /** The name of the help page now shown; empty before the first. */
    juce::String currentHelpPage() const;
    /** Exports the manual: 0 one HTML file, 1 one PNG image. */
    void exportManual (int format);
    // File commands of the MIDI map, session recorder and audio player pages. Each opens
    // a file dialog and acts on the chosen file when it closes (the program menu's own
    // commands run through handleProgramMenu). Saving and rendering need a sequence in
    // the MIDI file player.
    void exportMidiMapFile();
    void importMidiMapFile();
    void loadMidiFileCommand();
    void saveMidiFileCommand();
    void renderWavFileCommand();
    void loadAudioFilesCommand();
    /** A preset-exchange button: opens the exchange overlay for its kind and direction. */
    void openPresetExchange (const juce::String& controlId);
    /** What a finished exchange download does with its data (Base64 text) by kind: a
        program is applied, a map merged into the MIDI map, a script opened (never run). */
    void applyDownloadedProgram (int fileType, const juce::String& data);
    void applyDownloadedMidiMap (int fileType, const juce::String& data);
    void applyDownloadedScript (int fileType, const juce::String& data);
    /** The exchange overlay of the last exchange button, or nullptr. */
    juce::Component* getCloudManager() const noexcept { return cloudManager.get(); }
    /** The full-surface text prompt (names, searches, exact values) and the masks of the
        two edit pages; both made by the constructor, for the editor's life. */
    SurfacePrompt& getSurfacePrompt() const noexcept { return *surfacePrompt; }
    EditPageCoverMasks& getCoverMasks() const noexcept { return *coverMasks; }
    /** The name the sub-preset name prompt offers: the sub-preset chosen or stored last. */
    const juce::String& getLastSubPresetName() const noexcept;
    /** Where the widget pressed last sits in its parent; the value bubble points at it. */
    juce::Rectangle<int> getLastClickedBounds() const noexcept { return lastClickedBounds; }

    /** The request of the file dialog that is open, or nullptr. */
    const FileChooserRequest* getOpenFileChooser() const noexcept;
    /** The row last selected in the program table, -1 none. */
    int getSelectedProgramRow() const noexcept;

    /** The pages that own their state, and the file dialogs they share. */
    HelpPage& getHelpPage() const noexcept { return *helpPage; }
    ProgramsPage& getProgramsPage() const noexcept { return *programsPage; }
    AudioPlayerPage& getAudioPlayerPage() const noexcept { return *audioPlayerPage; }
    SessionRecorderPage& getSessionRecorderPage() const noexcept { return *sessionRecorderPage; }
    SubPresetLists& getSubPresetLists() const noexcept { return *subPresetLists; }
    EditorFileDialogs& getFileDialogs() const noexcept { return *fileDialogs; }

    //==============================================================================
    // Sub-presets and the about screen, as the control events ask for them.

    /** The OK handler of the sub-preset name prompt: stores the current settings of the
        add button's effect under the typed name and refills the lists; "Reset" is
        refused with a message and an empty name does nothing. */
    void storeNamedSubPreset (const juce::String& name, const juce::String& controlId);
    /** Lays the animated about card over a blurred picture of the surface. */
    void showAboutScreen();
    /** Copies a manual's B-set registration into its preset 1..9, saves the preset keys
        and rebuilds the preset icons; what an icon's confirmed store does. */
    void storeDrawbarPreset (bool lowerManual, int preset);

    //==============================================================================
    // The sub-windows over the surface: the on-screen keyboard and remote input.
    /** Builds the keyboard window anew and fades it in, or fades it out; the processor
        remembers the choice for the next editor. */
    void setKeyboardWindowVisible (bool open);
    /** Builds the remote-input window anew over the effects page and fades it in. */
    void showRemoteInputWindow();
    void handleRemoteInputControl (const juce::String& productCode, const juce::String& controlId, double value);
    void handleKeyboardControl (const juce::String& productCode, const juce::String& controlId, double value);
    /** A note played on the keyboard window, re-channelled to its manual and handed to
        the processor's keyboard input. */
    void sendKeyboardMidi (const juce::MidiMessage& message);
    /** The answer of the port prompt: only ports 1 to 65535 are taken. */
    void remotePortEntered (const juce::String& text);
    /** ORGAN is lit on the organ page and EFFECTS on the effects page. */
    void showEditPageButtons();
    /** The keyboard window's mode buttons and manual names follow what it shows. */
    void showKeyboardMode();
    /** The remote-input window shows the stored port and whether input really listens. */
    void showRemotePort();

    ComponentWithXMLContent* getKeyboardWindow() const noexcept;
    ComponentWithXMLContent* getRemoteInputWindow() const noexcept;

    /** The refresh's clock in milliseconds: the high-resolution counter, unless a test
        sets its own. */
    std::function<double()> refreshClock;

    //==============================================================================
    PluginUI* getSurface() const noexcept { return surface.get(); }
    QvoDialogWindow& getDialog() noexcept { return *dialogWindow; }
    juce::BubbleMessageComponent* getValueBubble() const noexcept { return valueBubble.get(); }
    /** The text the value bubble was last shown with. */
    const juce::String& getValueBubbleText() const noexcept { return valueBubbleText; }

    /** The surface's uniform scale, set by resized. */
    float getSurfaceScale() const noexcept { return surfaceScale; }

    static constexpr int baseWidth = 1024;
    static constexpr int baseHeight = 768;
    static constexpr int refreshRate = 30;

    /** The version shown on the help page. */
    static constexpr const char* versionText = "2.3.0";

private:
    // Message handlers.
    void showParameter (int index);
    void showAllParameters();
    void refreshCoverMasks();
    void showCurrentProgram();
    void auditionRecording();
    void playLoadedMidiFile();
    void showMidiFilePlayer();
    void showAudioPlayer();
    void showNotificationBell();
    void showChord (const juce::String& chordName);
    /** Tells the user which damaged files were kept aside, and under which names. */
    void showRecoveryReports();

public:
    /** The script window on the MIDI processor page (the scripts stay the processor's). */
    ScriptEditorComponent* getScriptEditor() const noexcept { return scriptEditor.get(); }

private:

    // Build steps.
    void installLongPressPrompts();
    void installQuickMidiLearn();
    void placeAudioPlayer();
    void createCoverMasks();
    void fillGeneratorChoices();
    void fillSplitNoteChoices();

    // Control events.
    void showTextPrompt (juce::Colour background, const juce::String& label, const juce::String& initialText,
                         int fieldWidth, int maximumLength, const juce::String& note,
                         std::function<void (const juce::String&)> onOk);
    void writeSettingFromControl (const juce::String& controlId, double value);
    void switchScriptProcessor (double value);
    void selectTabIndex (int index);

    void lightGroup (const juce::StringArray& buttons, int litIndex);
    juce::Component* mainPage() const;
    juce::Component* findOnPage (juce::Component* page, const juce::String& id, int startIndex) const;
    QvoCustomComboBox* findChoiceBox (const juce::String& panelId, const juce::String& id) const;

    //==============================================================================
    PluginProjectAudioProcessor& audioProcessor;

    DisplayRefreshClock displayRefresh;
    double refreshPeriodMs = 0.0, lastRefreshTime = 0.0;
    int refreshCount = 0;
    DisplayRefreshRules::PlayerPicture playerPicture;
    ShownWindowCheck shownCheck;
    /** The refresh proper, once due: refreshDisplays without the throttle. */
    void refreshDueDisplays();

    // The refresh rests while nothing it shows moves: its clock stops, and a block whose
    // picture differs (DisplayWake), a message to the editor or the about screen starts it
    // again.
    void onRefreshTick();
    void restIfStill (uint32_t picture);
    void wakeDisplayRefresh();
    struct RestRequest final : juce::AsyncUpdater
    {
        explicit RestRequest (PluginProjectAudioProcessorEditor& e) : editor (e) {}
        void handleAsyncUpdate() override;
        PluginProjectAudioProcessorEditor& editor;
    };
    RestRequest restRequest { *this };
    int stillRefreshes = 0;
    uint32_t shownPicture = 0;
    float restingRemoteInLevel = 0.0f;

    std::unique_ptr<PluginUI> surface;
    QvoCustomComboBox* programSelector = nullptr;
    std::unique_ptr<SurfacePrompt> surfacePrompt;
    std::unique_ptr<QvoDialogWindow> dialogWindow;
    std::unique_ptr<juce::Component> aboutScreen;
    std::unique_ptr<ScriptEditorComponent> scriptEditor;
    std::unique_ptr<juce::BubbleMessageComponent> valueBubble;
    juce::String valueBubbleText;
    juce::Rectangle<int> lastClickedBounds;
    int editSection = 0;
    float remoteInLevel = 0.0f, meterDecay = 0.0f;
    juce::OwnedArray<juce::Component> upperPresetIcons, lowerPresetIcons;
    std::unique_ptr<juce::Component> cloudManager;
    std::unique_ptr<EditPageCoverMasks> coverMasks;

    float surfaceScale = 1.0f;

    /** The host's change gestures around everything the user changes here. */
    std::unique_ptr<EditGestures> gestures;

    /** Errors the display returns for the editor's requests: told, never the host's end. */
    std::unique_ptr<EditorXErrors> xErrors;

public:
    //==============================================================================
    // The pages that are classes of their own, each owning its state: the MIDI map page
    // and the keyboard and remote-input windows. buildUI makes them once the surface and
    // the dialog exist (null before); they go before the surface.
    MidiMapPage* getMidiMapPage() const noexcept { return midiMapPage.get(); }
    KeyboardWindowController* getKeyboardWindowController() const noexcept { return keyboardWindowController.get(); }
    RemoteInputWindowController* getRemoteInputWindowController() const noexcept { return remoteInputWindowController.get(); }

private:
    std::unique_ptr<MidiMapPage> midiMapPage;
    std::unique_ptr<KeyboardWindowController> keyboardWindowController;
    std::unique_ptr<RemoteInputWindowController> remoteInputWindowController;

    // The program table and the file commands.
    void launchFileChooser (const FileChooserRequest& request, juce::String& rememberedFolder,
                            const juce::String& settingsKey, std::function<void (const juce::Array<juce::File>&)> act);
    void showOutcome (const CommandOutcome& outcome);

    //==============================================================================
    // The pages that own their state: each is reached with the surface, the dialog, the
    // file dialogs and the processor parts it needs, and the entry points above forward
    // to it. Made in the constructor before the surface; they go before the monitors.
    std::unique_ptr<EditorFileDialogs> fileDialogs;
    std::unique_ptr<HelpPage> helpPage;
    std::unique_ptr<ProgramsPage> programsPage;
    std::unique_ptr<AudioPlayerPage> audioPlayerPage;
    std::unique_ptr<SessionRecorderPage> sessionRecorderPage;
    std::unique_ptr<SubPresetLists> subPresetLists;
    EditorPageContext makePageContext();

public:
    /** The MIDI monitor (over the processor's feed) and the voice monitor (connected to
        the processor's MIDI file player): the editor's own components, made and
        destroyed with it on the message thread, for its panels to show. */
    MidiMonitor* getMidiMonitor() const noexcept { return midiMonitor.get(); }
    VoiceMonitor* getVoiceMonitor() const noexcept { return voiceMonitor.get(); }

private:
    // Last in the list, so they go first: nothing of the processor outlives its use here.
    std::unique_ptr<MidiMonitor> midiMonitor;
    std::unique_ptr<VoiceMonitor> voiceMonitor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProjectAudioProcessorEditor)
};

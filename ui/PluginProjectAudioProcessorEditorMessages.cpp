// What the editor does with each action message. Handlers read the current state of the
// processor and its members when the message arrives, so a burst of messages shows the
// latest state each time; only "UpdateParameter=" and "CHORD=" carry a value.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "core/ActionMessages.h"
#include "core/ControlTable.h"
#include "processor/PluginProcessor.h"
#include "services/QvoNotificationSystem.h"
#include "ui/AudioPlayerPage.h"
#include "ui/SessionRecorderPage.h"
#include "ui/KeyboardWindowController.h"
#include "ui/editor/EditPageCoverMasks.h"
#include "ui/editor/ParameterDisplay.h"
#include "ui/editor/PopupListWidth.h"
#include "ui/editor/RecoveryReportTitle.h"
#include "processor/MusicianNotices.h"
#include "ui/layout/PluginUI.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoDialogWindow.h"

namespace
{
using namespace ActionMessages;
}

void PluginProjectAudioProcessorEditor::actionListenerCallback (const juce::String& message)
{
    // Whatever a message changes may start something the refresh shows.
    wakeDisplayRefresh();

    if (message.startsWith (updateParameterPrefix))
    {
        // Digits only: a text like "UpdateParameter=-1" or one too long for an int is no
        // parameter. An empty number reads as parameter 0.
        const auto number = message.substring ((int) std::strlen (updateParameterPrefix));
        if (number.length() <= 9 && number.containsOnly ("0123456789"))
            showParameter (number.getIntValue());
    }
    else if (message == updateUI)                 showAllParameters();
    else if (message == updateCoverMask)          refreshCoverMasks();
    else if (message == refreshMidiMap)           refreshMidiMapTable();
    else if (message == programChanged)           showCurrentProgram();
    else if (message == closeDialog)
    {
        if (dialogWindow != nullptr)
            dialogWindow->hideDialog();

        // The map sends it once a quick learn has taken its controller.
        showMidiMapEntries();
    }
    else if (message == refreshDbPresetIcons)     refreshDrawbarPresetIcons();
    else if (message == auditionMidiFile)         auditionRecording();
    else if (message == playExternalMidifile)     playLoadedMidiFile();
    else if (message == updateSequencer)          showMidiFilePlayer();
    else if (message == updateAudioPlayer)        showAudioPlayer();
    else if (message == showNotifications)        showNotificationBell();
    else if (message.startsWith (chordPrefix))    showChord (message.substring ((int) std::strlen (chordPrefix)));
    else if (message == recoveryReport)           showRecoveryReports();
}

void PluginProjectAudioProcessorEditor::showRecoveryReports()
{
    if (dialogWindow == nullptr)
        return;

    // One dialog at a time: a report that comes while another message is shown (the bank
    // import's own, say) waits until that one is closed.
    if (dialogWindow->isVisible())
    {
        juce::Component::SafePointer<PluginProjectAudioProcessorEditor> safe (this);
        juce::Timer::callAfterDelay (500, [safe] { if (safe != nullptr) safe->showRecoveryReports(); });
        return;
    }

    // Each report is one line, whatever a file name in it holds. The notices they came
    // from go only once the dialog shows them.
    audioProcessor.showRecoveryReports ([this] (juce::StringArray lines)
    {
        for (auto& line : lines)
            line = MusicianNotices::oneLine (line);

        if (! lines.isEmpty())
            dialogWindow->showDialog (QvoDialogWindow::message, RecoveryReportTitle::of (lines), lines.joinIntoString ("\n"), nullptr);
    });
}

//==============================================================================
void PluginProjectAudioProcessorEditor::showParameter (int index)
{
    auto* parameter = audioProcessor.getParameters()[index];
    if (surface == nullptr || parameter == nullptr || ! juce::isPositiveAndBelow (index, numControls))
        return;

    const auto& row = controlInfoTable[(size_t) index];
    const float normalised = parameter->getValue();
    const float value = ParameterDisplay::widgetValue (row, normalised);
    surface->setControlValue (row.id, value);

    const int whole = juce::roundToInt (value);
    if (row.id == "cmb_UpperOctave")             showUpperOctave (whole - 1);
    else if (row.id == "cmb_LowerOctave")        showLowerOctave (whole - 1);
    else if (row.id == "cmb_UpperPreset")        showUpperDrawbarPreset (whole - 1);
    else if (row.id == "cmb_LowerPreset")        showLowerDrawbarPreset (whole - 1);
    else if (row.id == "btn_OrganVersion1" || row.id == "sld_AmpSelection")
        coverMasks->showSwitch (row.id, normalised);
}

void PluginProjectAudioProcessorEditor::showAllParameters()
{
    if (surface == nullptr)
        return;

    for (int index = 0; index < numControls; ++index)
        showParameter (index);

    // The MIDI processor's switch is the project's too: a restored state may switch it.
    surface->setControlValue ("btn_MidiProcessor_Enable", audioProcessor.scriptProcessorEnabled.load() ? 1.0 : 0.0);

    sessionRecorderPage->showPlayer();
    audioPlayerPage->showSwitches();
}

void PluginProjectAudioProcessorEditor::refreshCoverMasks()
{
    coverMasks->refresh (audioProcessor);
}

void PluginProjectAudioProcessorEditor::auditionRecording()
{
    sessionRecorderPage->audition();
}

void PluginProjectAudioProcessorEditor::playLoadedMidiFile()
{
    sessionRecorderPage->playLoadedFile();
}

void PluginProjectAudioProcessorEditor::showMidiFilePlayer()
{
    sessionRecorderPage->showPlayer();
}

void PluginProjectAudioProcessorEditor::showAudioPlayer()
{
    audioPlayerPage->show();
}

void PluginProjectAudioProcessorEditor::showNotificationBell()
{
    auto* notifications = audioProcessor.notificationSystem.get();
    if (surface == nullptr || notifications == nullptr || notifications->unread.isEmpty())
        return;

    auto* page = surface->getTabs().getTabContentComponent (0);
    if (page == nullptr)
        return;

    page->addAndMakeVisible (notifications);
    notifications->setBounds (40, 185, 32, 32);

    // The list is made (or refilled) only now that it is shown.
    notifications->refresh();

    // The bell is the face of its pop-up list: the list's own box lies over the bell (a
    // box in menu mode draws nothing), so that a click on the bell opens the list. The
    // list opens on the dark ground and in the ivory of the surface's other lists, so
    // its texts read over the page.
    if (auto* popup = notifications->popup.get())
    {
        popup->setBounds (notifications->getBounds());
        popup->setItemHeight (32);
        const int width = PopupListWidth::forNotifications (*popup, notifications->listWidth, page->getWidth());
        if (width > 0)
            popup->setItemWidth (width);
        popup->setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF1A1816));
        popup->setColour (juce::ComboBox::textColourId, juce::Colour (0xFFF0E6D0));
        popup->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xFF6A5A40));
        page->addAndMakeVisible (popup);
    }

    notifications->swingPhase = 47.5f;
    notifications->swingSpeed = 1.0f;
}

void PluginProjectAudioProcessorEditor::showChord (const juce::String& chordName)
{
    // The name travels in the message: the detector's own text belongs to the audio
    // thread, which may be writing the next name while this runs.
    if (keyboardWindowController != nullptr)
        keyboardWindowController->showChord (chordName);
}

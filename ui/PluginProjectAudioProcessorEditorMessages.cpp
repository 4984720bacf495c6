// What the editor does with each action message. Handlers read the current state of the
// processor and its members when the message arrives, so a burst of messages shows the
// latest state each time; only "UpdateParameter=" and "CHORD=" carry a value.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "miditools/MidiFilePlayer.h"
#include "miditools/MidiSessionRecorder.h"
#include "miditools/VoiceMonitor.h"
#include "core/ControlTable.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramBank.h"
#include "services/QvoJuceAudioPlayer.h"
#include "services/QvoNotificationSystem.h"
#include "ui/KeyboardWindowController.h"
#include "ui/editor/ParameterDisplay.h"
#include "ui/editor/PopupListWidth.h"
#include "ui/layout/PluginUI.h"
#include "widgets/CoverMaskComponent.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/QvoTableList.h"

namespace
{
constexpr const char* updateParameterPrefix = "UpdateParameter=";
constexpr const char* chordPrefix = "CHORD=";

/** A playlist entry as the song list shows it: its file name. */
juce::String songName (const juce::URL& url)
{
    return url.isLocalFile() ? url.getLocalFile().getFileName() : url.getFileName();
}
}

void PluginProjectAudioProcessorEditor::actionListenerCallback (const juce::String& message)
{
    if (message.startsWith (updateParameterPrefix))
    {
        // Digits only: a text like "UpdateParameter=-1" or one too long for an int is no
        // parameter. An empty number reads as parameter 0.
        const auto number = message.substring ((int) std::strlen (updateParameterPrefix));
        if (number.length() <= 9 && number.containsOnly ("0123456789"))
            showParameter (number.getIntValue());
    }
    else if (message == "UpdateUI")               showAllParameters();
    else if (message == "UpdateCoverMask")        refreshCoverMasks();
    else if (message == "RefreshMidiMap")         refreshMidiMapTable();
    else if (message == "ProgramChanged")         showCurrentProgram();
    else if (message == "CloseDialog")
    {
        if (dialogWindow != nullptr)
            dialogWindow->hideDialog();
    }
    else if (message == "RefreshDbPresetIcons")   refreshDrawbarPresetIcons();
    else if (message == "AuditionMidiFile")       auditionRecording();
    else if (message == "PlayExternalMidifile")   playLoadedMidiFile();
    else if (message == "UpdateSequencer")        showMidiFilePlayer();
    else if (message == "UpdateAudioPlayer")      showAudioPlayer();
    else if (message == "ShowNotifications")      showNotificationBell();
    else if (message.startsWith (chordPrefix))    showChord (message.substring ((int) std::strlen (chordPrefix)));
    else if (message == "RecoveryReport")         showRecoveryReports();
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

    const auto lines = audioProcessor.takeRecoveryReports();

    if (! lines.isEmpty())
        dialogWindow->showDialog (QvoDialogWindow::message, "FILES KEPT ASIDE", lines.joinIntoString ("\n"), nullptr);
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
    else if (row.id == "btn_OrganVersion1")
    {
        // Without a forced refresh: a mask already showing keeps its picture.
        if (organCoverMask != nullptr)
            organCoverMask->setActive (normalised > 0.0f, false);
    }
    else if (row.id == "sld_AmpSelection")
    {
        if (effectsCoverMask != nullptr)
            effectsCoverMask->setActive (normalised > 0.0f, false);
    }
}

void PluginProjectAudioProcessorEditor::showAllParameters()
{
    if (surface == nullptr)
        return;

    for (int index = 0; index < numControls; ++index)
        showParameter (index);

    const bool filePlaying = audioProcessor.midiFilePlayer != nullptr && audioProcessor.midiFilePlayer->isPlaying();
    surface->setControlValue ("btn_Audition_Play", filePlaying ? 1.0 : 0.0);

    if (auto* player = audioProcessor.audioPlayer.get())
    {
        surface->setControlValue ("btn_AudioPlayer_Play", player->transport.isPlaying() ? 1.0 : 0.0);
        surface->setControlValue ("btn_AudioPlayer_Solo_L", player->soloLeft.load() ? 1.0 : 0.0);
        surface->setControlValue ("btn_AudioPlayer_Solo_R", player->soloRight.load() ? 1.0 : 0.0);
    }
}

void PluginProjectAudioProcessorEditor::refreshCoverMasks()
{
    // Opening an edit page takes a new picture of it under a mask that is showing.
    auto refresh = [this] (const char* controlId, CoverMaskComponent* mask)
    {
        const int index = findControlIndex (controlId);
        auto* parameter = audioProcessor.getParameters()[index];
        if (mask == nullptr || parameter == nullptr)
            return;
        const float value = ParameterDisplay::controlValue (controlInfoTable[(size_t) index], parameter->getValue());
        // The mask's new picture must show the page, not the mask's old picture of
        // whatever page was open before: it is taken with the mask out of the way.
        if (value > 0.0f)
            mask->setVisible (false);
        mask->setActive (value > 0.0f, true);
    };

    refresh ("btn_OrganVersion1", organCoverMask.get());
    refresh ("sld_AmpSelection", effectsCoverMask.get());
}

void PluginProjectAudioProcessorEditor::showCurrentProgram()
{
    if (programSelector == nullptr || audioProcessor.programManager == nullptr)
        return;

    const auto& bank = *audioProcessor.programManager;
    const int program = bank.getCurrentProgramIndex();
    if (juce::isPositiveAndBelow (program, bank.getNumPrograms()))
    {
        programSelector->setSelectedId (program + 1);
        if (auto* table = surface->getTableList ("table_Programs"))
            table->getTableListBox().selectRow (program, false, true);
    }
    else
    {
        programSelector->setText ("Empty Program");
    }
}

void PluginProjectAudioProcessorEditor::auditionRecording()
{
    if (auto* recorder = audioProcessor.sessionRecorder.get())
    {
        recorder->recording = false;
        if (takeRecordingIntoPlayer())
            audioProcessor.midiFilePlayer->setPlaying (true);
    }

    if (surface != nullptr)
        surface->showPanel ("AUDITION");
}

bool PluginProjectAudioProcessorEditor::takeRecordingIntoPlayer()
{
    auto* recorder = audioProcessor.sessionRecorder.get();
    auto* player = audioProcessor.midiFilePlayer.get();
    if (recorder == nullptr || player == nullptr || recorder->isEmpty() || ! audioProcessor.sessionRecorderOn.load())
        return false;

    recorder->recording = false;
    recorder->rebaseToFirstEvent();
    juce::MidiMessageSequence sequence (recorder->getSequence());
    sequence.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (MidiSessionRecorder::ticksPerQuarterNote);
    file.addTrack (sequence);

    player->setSequence (file);
    if (auto* monitor = voiceMonitor.get())
    {
        monitor->showSequence (file);
        monitor->setShowingSequence (true);
    }
    return true;
}

void PluginProjectAudioProcessorEditor::playLoadedMidiFile()
{
    if (auto* recorder = audioProcessor.sessionRecorder.get())
    {
        recorder->recording = false;
        recorder->rebaseToFirstEvent();
    }

    auto* player = audioProcessor.midiFilePlayer.get();
    if (player == nullptr)
        return;

    // The player keeps only its tracks; the overview is drawn from the file it loaded.
    juce::MidiFile loaded;
    const juce::File path (player->getFilePath().isNotEmpty() && juce::File::isAbsolutePath (player->getFilePath())
                               ? juce::File (player->getFilePath()) : juce::File());
    if (path.existsAsFile())
        if (auto stream = path.createInputStream())
            if (! loaded.readFrom (*stream))
                loaded = juce::MidiFile();

    if (auto* monitor = voiceMonitor.get())
    {
        monitor->showSequence (loaded);
        monitor->setShowingSequence (true);
    }
    player->setPlaying (true);
}

void PluginProjectAudioProcessorEditor::showMidiFilePlayer()
{
    if (surface == nullptr || audioProcessor.midiFilePlayer == nullptr)
        return;
    surface->setControlValue ("btn_Audition_Play", audioProcessor.midiFilePlayer->isPlaying() ? 1.0 : 0.0);
}

void PluginProjectAudioProcessorEditor::showAudioPlayer()
{
    auto* player = audioProcessor.audioPlayer.get();
    if (surface == nullptr || player == nullptr)
        return;

    // The display refresh brightens the button while the player plays.
    if (audioPlayerButton != nullptr)
        audioPlayerButton->setAlpha (0.4f);

    const bool playing = player->transport.isPlaying();
    surface->setControlValue ("btn_AudioPlayer_Play", playing ? 1.0 : 0.0);
    surface->setControlValue ("btn_AudioPlayer_AuxPlay", playing ? 1.0 : 0.0);

    if (auto* songList = findChoiceBox ("panel_audioplayer", "cmb_AudioPlayer_SongList"))
    {
        songList->clear();
        for (int i = 0; i < player->playlist.size(); ++i)
            songList->addItem (songName (player->playlist.getReference (i)), i + 1);
        songList->setSelectedId (player->currentIndex + 1);
    }

    if (auto* auxPlay = surface->findPanelChild ("btn_AudioPlayer_AuxPlay"))
    {
        auxPlay->setVisible (! player->playlist.isEmpty());
        auxPlay->setAlpha (playing ? 0.8f : 0.2f);
    }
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

    // The bell is the face of its pop-up list: the list's own box lies over the bell (a
    // box in menu mode draws nothing), so that a click on the bell opens the list. The
    // list opens on the dark ground and in the ivory of the surface's other lists, so
    // its texts read over the page.
    if (auto* popup = notifications->popup.get())
    {
        popup->setBounds (notifications->getBounds());
        popup->setItemHeight (32);
        const int width = PopupListWidth::forNotifications (notifications->listWidth, page->getWidth());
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

/*
 * Carries out the audio player page's actions on the processor's player and keeps the page's
 * controls in step with it. place must run on each newly built surface before the others: it
 * parents the player into the page panel and caches the main page's player button, which show and
 * showLevel later reach through a safe pointer. handle routes control decisions either to the
 * player or to loadFiles. show, showSwitches and showLevel copy the player's state back into the
 * surface. tellIfUndecodable reports a garbage-decoding file once, retrying through the
 * waitForDialog timer while another dialog is still open.
 */
#include "ui/AudioPlayerPage.h"

#include "core/ActionMessages.h"
#include "processor/PluginProcessor.h"
#include "services/QvoJuceAudioPlayer.h"
#include "ui/EditorFileDialogs.h"
#include "ui/editor/CommandFiles.h"
#include "ui/editor/CommandOutcome.h"
#include "ui/editor/MediaFileCommands.h"
#include "ui/layout/PluginUI.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoDialogWindow.h"

#include <cmath>

using ControlDispatch::Action;

namespace
{
/** A playlist entry as the song list shows it: its file name. */
juce::String songName (const juce::URL& url)
{
    // Local files show only their file name; other URLs show the last part of their path.
    return url.isLocalFile() ? url.getLocalFile().getFileName() : url.getFileName();
}
}

AudioPlayerPage::AudioPlayerPage (PluginProjectAudioProcessor& p, EditorPageContext c) : processor (p), context (std::move (c)) {}

void AudioPlayerPage::place (PluginUI& surface)
{
    // Cached before the player check and may be null if the layout lacks the button; every later
    // use checks for that.
    playerButton = surface.findPanelChild ("btn_AudioPlayer");

    auto* player = processor.audioPlayer.get();
    if (player == nullptr)
        return;

    // Without this panel the player is left with no parent on this surface.
    if (auto* panel = surface.getPanel ("panel_audioplayer"))
    {
        panel->addAndMakeVisible (player);
        player->setBounds (panel->getLocalBounds());
        // The page's own buttons stay above the player's picture.
        player->toBack();
    }
}

void AudioPlayerPage::handle (const ControlDispatch::Decision& decision, double value)
{
    auto* player = processor.audioPlayer.get();

    const auto action = decision.action;

    if (action == Action::closeAudioPlayer)
    {
        context.selectTab (0);
    }
    else if (action == Action::showAudioPlayer)
    {
        // Only refills the playlist when it is empty, and does so before the panel is shown.
        processor.restoreSavedPlaylistIfEmpty();
        if (auto* surface = context.surface())
            surface->showPanelById (decision.target);
    }
    else if (action == Action::audioPlayerLoad)
    {
        loadFiles();
    }
    else if (action == Action::audioPlayerPlay)
    {
        // Any positive value passes 1, anything else 2: a button at 1.0 gives 1, at 0.0 gives 2.
        // The update message goes out even without a player, so the page's buttons still refresh.
        if (player != nullptr)
            player->setTransport (value > 0.0 ? 1 : 2);
        context.messages.sendActionMessage (ActionMessages::updateAudioPlayer);
    }
    else if (action == Action::audioPlayerPrevious)
    {
        if (player != nullptr)
            player->previousItem();
    }
    else if (action == Action::audioPlayerNext)
    {
        if (player != nullptr)
            player->nextItem();
    }
    else if (action == Action::audioPlayerSoloLeft)
    {
        if (player != nullptr)
            player->soloLeft = value > 0.0;
    }
    else if (action == Action::audioPlayerSoloRight)
    {
        if (player != nullptr)
            player->soloRight = value > 0.0;
    }
    else if (action == Action::audioPlayerVolume)
    {
        // NaN and infinities are dropped; other values clamp to 0..1, so 1.7 becomes 1.0 and -0.2
        // becomes 0.0.
        if (player != nullptr && std::isfinite (value))
            player->volume = juce::jlimit (0.0f, 1.0f, (float) value);
    }
    else if (action == Action::audioPlayerSong)
    {
        // Song list ids are one above the playlist index (see show), so value 3 selects index 2.
        if (player != nullptr)
            player->selectItem (juce::roundToInt (value) - 1);
    }
}

void AudioPlayerPage::showLevel()
{
    auto* player = processor.audioPlayer.get();
    // Brightness follows the level, clamped to 0.4..1.0, only while playing; show resets it to
    // 0.4, so a stopped player's button ends at that floor.
    if (player != nullptr && player->transport.isPlaying() && playerButton != nullptr)
        playerButton->setAlpha (juce::jlimit (0.4f, 1.0f, player->averageLevel.load()));
}

void AudioPlayerPage::show()
{
    auto* player = processor.audioPlayer.get();
    auto* surface = context.surface();
    if (surface == nullptr || player == nullptr)
        return;

    // The display refresh brightens the main page's player button while the player plays.
    if (playerButton != nullptr)
        playerButton->setAlpha (0.4f);

    const bool playing = player->transport.isPlaying();
    surface->setControlValue ("btn_AudioPlayer_Play", playing ? 1.0 : 0.0);
    surface->setControlValue ("btn_AudioPlayer_AuxPlay", playing ? 1.0 : 0.0);

    auto* page = surface->getPanel ("panel_audioplayer");
    // The cast gives null when the component is missing or is not this combo box type, and the
    // list is then skipped.
    if (auto* songList = page != nullptr ? dynamic_cast<QvoCustomComboBox*> (surface->findComponent ("cmb_AudioPlayer_SongList", page, 0))
                                         : nullptr)
    {
        // Rebuilt from the playlist on every call; a current index of -1 selects id 0, which
        // matches no item.
        songList->clear();
        for (int i = 0; i < player->playlist.size(); ++i)
            songList->addItem (songName (player->playlist.getReference (i)), i + 1);
        songList->setSelectedId (player->currentIndex + 1);
    }

    if (auto* auxPlay = surface->findPanelChild ("btn_AudioPlayer_AuxPlay"))
    {
        // Hidden while the playlist is empty; otherwise bright while playing and dim while
        // stopped.
        auxPlay->setVisible (! player->playlist.isEmpty());
        auxPlay->setAlpha (playing ? 0.8f : 0.2f);
    }

    // Runs on every refresh, so a pending notice is reported at the next update.
    tellIfUndecodable();
}

void AudioPlayerPage::tellIfUndecodable()
{
    auto* player = processor.audioPlayer.get();
    auto* dialog = context.dialog();
    // The notice is only peeked at here; it is consumed below, once the dialog is free.
    if (player == nullptr || dialog == nullptr || ! player->hasGarbageNotice())
        return;

    // One dialog at a time: a question or a message the user has not closed yet stays.
    if (dialog->isVisible())
    {
        // The timer callback stops the timer and calls back in here, so this polls every 500 ms
        // until the dialog closes.
        waitForDialog.startTimer (500);
        return;
    }

    // Taking the notice consumes it, so the same file is reported only once.
    if (player->takeGarbageNotice())
        context.showOutcome (MediaFileCommands::undecodableAudioFile (player->currentUrl));
}

void AudioPlayerPage::showSwitches()
{
    auto* player = processor.audioPlayer.get();
    auto* surface = context.surface();
    if (surface == nullptr || player == nullptr)
        return;

    // Unlike show, this leaves the song list and the button alphas alone.
    surface->setControlValue ("btn_AudioPlayer_Play", player->transport.isPlaying() ? 1.0 : 0.0);
    surface->setControlValue ("btn_AudioPlayer_Solo_L", player->soloLeft.load() ? 1.0 : 0.0);
    surface->setControlValue ("btn_AudioPlayer_Solo_R", player->soloRight.load() ? 1.0 : 0.0);
}

void AudioPlayerPage::loadFiles()
{
    auto* player = processor.audioPlayer.get();
    if (player == nullptr)
        return;

    auto& files = context.fileDialogs;
    FileChooserRequest request;
    request.title = "Select file to play";
    request.pattern = "*.mp3;*.ogg;*.flac;*.m4a;*.wav;*.aif";
    // Starts from the player's file or, failing that, from the last folder remembered for audio.
    request.startLocation = MediaFileCommands::audioStartLocation (*player, files.lastAudioFileDirectory);
    request.severalFiles = true;

    // This command keeps its folder itself (the player's file), written with the other
    // folders when the editor closes.
    files.launch (request, files.lastAudioFileDirectory, {}, [this, player] (const juce::Array<juce::File>& chosen)
    {
        // Runs after the chooser closes, using the player pointer captured when the dialog opened.
        const auto outcome = MediaFileCommands::loadAudioFiles (*player, chosen);

        // Only a valid current index updates the remembered folder; an empty playlist or no
        // selection leaves it unchanged.
        if (juce::isPositiveAndBelow (player->currentIndex, player->playlist.size()))
        {
            const auto& current = player->playlist.getReference (player->currentIndex);
            if (current.isLocalFile())
                context.fileDialogs.lastAudioFileDirectory = CommandFiles::folderOf (current.getLocalFile());
        }

        // The outcome is shown first, then the update message refreshes the page from the new
        // playlist.
        context.showOutcome (outcome);
        context.messages.sendActionMessage (ActionMessages::updateAudioPlayer);
    });
}

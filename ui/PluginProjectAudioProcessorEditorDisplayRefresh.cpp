// The display refresh: meters, lights and rotor animations, about 30 times a second on the
// screen's vertical blank. It reads values the audio thread keeps for display, without a
// lock, and writes the widgets without notification. Once nothing it shows has moved for
// a second it lets the vertical blank go (no callback at all while the surface rests), and
// a block whose picture differs, or anything the editor itself starts, takes it up again.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "processor/PluginProcessor.h"
#include "services/QvoJuceAudioPlayer.h"
#include "ui/AudioPlayerPage.h"
#include "ui/ComponentWithXMLContent.h"
#include "ui/StandaloneServices.h"
#include "ui/editor/DisplayRefreshRules.h"
#include "ui/editor/QvoAnimatedAboutScreen.h"
#include "ui/layout/PluginUI.h"

void PluginProjectAudioProcessorEditor::onVerticalBlank()
{
    // The window's vertical blank keeps coming while the editor is hidden or its window
    // minimised: then nothing is read and nothing repainted. Asking the window system
    // whether it is minimised wakes this thread, so it is asked only once a refresh is
    // due, and then rarely (see ShownWindowCheck).
    const auto now = refreshClock != nullptr ? refreshClock() : juce::Time::getMillisecondCounterHiRes();
    if (! DisplayRefreshRules::isDue (now, lastRefreshTime) || ! shownCheck.isShowing (*this))
        return;

    // The picture read before the refresh: a block that moves something meanwhile differs
    // from it, and so keeps the refresh from resting.
    const auto picture = audioProcessor.displayWake.latestPicture();
    refreshDueDisplays();
    restIfStill (picture);
}

void PluginProjectAudioProcessorEditor::restIfStill (uint32_t picture)
{
    // Still: the blocks show what they showed at the last refresh, no light is counting
    // down, and nothing the editor animates itself moves (the about screen, the audio
    // player's picture, the remote-input meter's fall).
    const auto* player = audioProcessor.audioPlayer.get();
    const bool still = picture == shownPicture
                    && audioProcessor.upperMidiActivity.load() <= 0 && audioProcessor.lowerMidiActivity.load() <= 0
                    && (aboutScreen == nullptr || ! aboutScreen->isVisible())
                    && (player == nullptr || (! player->transport.isPlaying()
                                              && playerPicture.stillRepaints >= DisplayRefreshRules::PlayerPicture::fadeRepaints))
                    && (audioProcessor.remoteInput == nullptr || remoteInLevel == restingRemoteInLevel);
    shownPicture = picture;
    restingRemoteInLevel = remoteInLevel;
    stillRefreshes = still ? stillRefreshes + 1 : 0;

    // The attachment is let go outside its own callback.
    if (stillRefreshes >= DisplayRefreshRules::stillRefreshesBeforeRest && audioProcessor.displayWake.rest (picture))
        restRequest.triggerAsyncUpdate();
}

void PluginProjectAudioProcessorEditor::RestRequest::handleAsyncUpdate()
{
    // A wake since the request keeps the refresh running.
    if (editor.audioProcessor.displayWake.isResting())
    {
        editor.displayRefresh = juce::VBlankAttachment();
        editor.refreshAttached = false;
    }
}

void PluginProjectAudioProcessorEditor::wakeDisplayRefresh()
{
    audioProcessor.displayWake.stopResting();
    restRequest.cancelPendingUpdate();
    stillRefreshes = 0;

    if (! refreshAttached)
    {
        displayRefresh = juce::VBlankAttachment (this, [this] { onVerticalBlank(); });
        refreshAttached = true;
    }
}

void PluginProjectAudioProcessorEditor::refreshDisplays()
{
    const auto now = refreshClock != nullptr ? refreshClock() : juce::Time::getMillisecondCounterHiRes();

    if (DisplayRefreshRules::isDue (now, lastRefreshTime))
        refreshDueDisplays();
}

void PluginProjectAudioProcessorEditor::refreshDueDisplays()
{
    ++refreshCount;

    if (surface == nullptr)
        return;

    if (refreshCount > refreshRate)
    {
        refreshCount = 0;

        if (auto* label = surface->getLabel ("lbl_CPU"))
        {
            // Only the standalone program has a device of its own to measure.
            const auto load = StandaloneServices::isStandalone() && surface->getSettingsComponent() != nullptr
                                  ? StandaloneServices::getCpuLoad() : -1.0;
            label->setText (DisplayRefreshRules::dspLoadText (load), juce::dontSendNotification);
        }
    }

    if (auto* about = dynamic_cast<QvoAnimatedAboutScreen*> (aboutScreen.get()); about != nullptr && about->isVisible())
        about->advanceAnimation();

    {
        // The chain may be rebuilt by a host preparing on another thread: skip this refresh
        // rather than wait when the processor cannot read it now.
        const auto chain = audioProcessor.tryReadChainDisplayValues();

        if (! chain.has_value())
            return;

        surface->setControlValue ("anim_RotorUp", chain->hornPosition);
        surface->setControlValue ("anim_RotorLo", 1.0f - chain->drumPosition);
        surface->setControlValue ("vuLimiterGR", 1.0f - chain->limiterLevel);
    }

    if (const auto light = DisplayRefreshRules::stepActivityLight (audioProcessor.upperMidiActivity); light >= 0.0f)
        surface->setControlValue ("led_MidiUpper", light);
    if (const auto light = DisplayRefreshRules::stepActivityLight (audioProcessor.lowerMidiActivity); light >= 0.0f)
        surface->setControlValue ("led_MidiLower", light);

    if (audioProcessor.keyboardWindowOpen.load())
    {
        if (auto* window = getKeyboardWindow(); window != nullptr && window->getContent() != nullptr)
        {
            auto& content = *window->getContent();
            content.suppressKeyboardMidi = true;

            {
                auto& state = content.keyboardState;

                for (const auto metadata : audioProcessor.keyboardHandOver.takeShownEvents())
                    state.processNextMidiEvent (metadata.getMessage());
            }

            content.suppressKeyboardMidi = false;
        }
    }

    if (audioProcessor.remoteInput != nullptr)
    {
        remoteInLevel = DisplayRefreshRules::followLevel (remoteInLevel, audioProcessor.remoteInputLevel.load());
        surface->setControlValue ("vuRemoteIn", remoteInLevel);
    }

    surface->setControlValue ("vuMasterL", audioProcessor.meterLevelLeft.load());
    surface->setControlValue ("vuMasterR", audioProcessor.meterLevelRight.load());

    if (auto* player = audioProcessor.audioPlayer.get())
    {
        // About 15 times a second, while the picture moves or still fades.
        if (refreshCount % 2 == 1
            && playerPicture.moves (player->transport.isPlaying(), player->averageLevel.load(), player->transport.getCurrentPosition()))
            player->repaint();

        audioPlayerPage->showLevel();
    }
}

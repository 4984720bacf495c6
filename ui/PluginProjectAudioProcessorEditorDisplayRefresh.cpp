// The display refresh: meters, lights and rotor animations, 30 times a second on a clock
// of its own. It reads values the audio thread keeps for display, without a lock, writes
// the widgets without notification, and has the window paint what moved in the same
// wake-up. Once nothing it shows has moved for a second its clock stops (no callback at
// all while the surface rests), and a block whose picture differs, or anything the editor
// itself starts, starts it again.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "processor/PluginProcessor.h"
#include "services/QvoJuceAudioPlayer.h"
#include "ui/AudioPlayerPage.h"
#include "ui/ComponentWithXMLContent.h"
#include "ui/StandaloneServices.h"
#include "ui/editor/DisplayRefreshRules.h"
#include "ui/editor/QvoAnimatedAboutScreen.h"
#include "ui/editor/ScopedWindowPaintedAtOnce.h"
#include "ui/layout/PluginUI.h"
#include "widgets/WindowPixmapFrames.h"

namespace RefreshedIds
{
    // Made once: the refresh sets these 30 times a second, and a text made from a
    // literal at each call is an allocation each time.
    const juce::String rotorUp ("anim_RotorUp");
    const juce::String rotorLo ("anim_RotorLo");
    const juce::String limiterMeter ("vuLimiterGR");
    const juce::String upperLight ("led_MidiUpper");
    const juce::String lowerLight ("led_MidiLower");
    const juce::String remoteMeter ("vuRemoteIn");
    const juce::String leftMeter ("vuMasterL");
    const juce::String rightMeter ("vuMasterR");
}

void PluginProjectAudioProcessorEditor::onRefreshTick()
{
    // Every tick is a refresh: the clock runs at the refresh's own rate. A hidden editor,
    // or one in a minimised window, reads nothing and repaints nothing. Asking the window
    // system whether it is minimised wakes this thread, so it is asked rarely (see
    // ShownWindowCheck).
    lastRefreshTime = refreshClock != nullptr ? refreshClock() : juce::Time::getMillisecondCounterHiRes();
    if (! shownCheck.isShowing (*this))
        return;

    // What moves is painted below, in this wake-up: its repaints need not start the
    // window's frame clock, which would otherwise wake this thread at the screen's rate
    // (twice a refresh on a 60 Hz screen) and is only started if something is left.
    auto* peer = getPeer();
    const ScopedWindowPaintedAtOnce paintedAtOnce (peer);

    // The two rotors' new frames, shown by the display, go out in one write.
    const WindowPixmapFrames::ScopedSendTogether sendTogether;

    // The picture read before the refresh: a block that moves something meanwhile differs
    // from it, and so keeps the refresh from resting.
    const auto picture = audioProcessor.displayWake.latestPicture();
    refreshDueDisplays();
    restIfStill (picture);

    if (peer != nullptr)
        peer->performAnyPendingRepaintsNow();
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

    // The clock stops once this refresh is over, unless a block wakes it meanwhile.
    if (stillRefreshes >= DisplayRefreshRules::stillRefreshesBeforeRest && audioProcessor.displayWake.rest (picture))
        restRequest.triggerAsyncUpdate();
}

void PluginProjectAudioProcessorEditor::RestRequest::handleAsyncUpdate()
{
    // A wake since the request keeps the refresh running.
    if (editor.audioProcessor.displayWake.isResting())
    {
        editor.displayRefresh.stop();

        // The window lets go of its paint image once its frame clock has found nothing to
        // paint for a while: a repaint of nothing starts that clock, which then rests.
        if (auto* peer = editor.getPeer())
            peer->repaint ({});
    }
}

void PluginProjectAudioProcessorEditor::wakeDisplayRefresh()
{
    audioProcessor.displayWake.stopResting();
    restRequest.cancelPendingUpdate();
    stillRefreshes = 0;

    if (! displayRefresh.isRunning())
        displayRefresh.start (1000.0 / refreshRate);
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

        surface->setControlValue (RefreshedIds::rotorUp, chain->hornPosition);
        surface->setControlValue (RefreshedIds::rotorLo, 1.0f - chain->drumPosition);
        surface->setControlValue (RefreshedIds::limiterMeter, 1.0f - chain->limiterLevel);
    }

    if (const auto light = DisplayRefreshRules::stepActivityLight (audioProcessor.upperMidiActivity); light >= 0.0f)
        surface->setControlValue (RefreshedIds::upperLight, light);
    if (const auto light = DisplayRefreshRules::stepActivityLight (audioProcessor.lowerMidiActivity); light >= 0.0f)
        surface->setControlValue (RefreshedIds::lowerLight, light);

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
        surface->setControlValue (RefreshedIds::remoteMeter, remoteInLevel);
    }

    surface->setControlValue (RefreshedIds::leftMeter, audioProcessor.meterLevelLeft.load());
    surface->setControlValue (RefreshedIds::rightMeter, audioProcessor.meterLevelRight.load());

    if (auto* player = audioProcessor.audioPlayer.get())
    {
        // About 15 times a second, while the picture moves or still fades.
        if (refreshCount % 2 == 1
            && playerPicture.moves (player->transport.isPlaying(), player->averageLevel.load(), player->transport.getCurrentPosition()))
            player->repaint();

        audioPlayerPage->showLevel();
    }
}

// The display refresh: meters, lights and rotor animations, about 30 times a second on the
// screen's vertical blank. It reads values the audio thread keeps for display, without a
// lock, and writes the widgets without notification.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "processor/PluginProcessor.h"
#include "services/QvoJuceAudioPlayer.h"
#include "ui/AudioPlayerPage.h"
#include "ui/ComponentWithXMLContent.h"
#include "ui/StandaloneServices.h"
#include "ui/editor/DisplayRefreshRules.h"
#include "ui/editor/QvoAnimatedAboutScreen.h"
#include "ui/layout/PluginUI.h"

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

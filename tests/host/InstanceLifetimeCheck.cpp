// Hosts create and destroy instances over and over (scanning, undo, project reloads):
// the plug-in must survive that on the host's thread while its own message thread runs.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
std::unique_ptr<juce::PluginDescription> bundleDescription()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ZW6_VST3_BUNDLE);
    return found.isEmpty() ? nullptr : std::make_unique<juce::PluginDescription> (*found[0]);
}

/** A few blocks with notes on the three manuals and a controller, as a host plays them;
    false when any output sample is not finite. */
bool playSomeBlocks (juce::AudioPluginInstance& plugin, int instanceNumber)
{
    plugin.prepareToPlay (44100.0, 256);
    bool finite = true;

    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), 256);
        buffer.clear();
        juce::MidiBuffer midi;
        if (block == 0)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + instanceNumber % 12, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOn (2, 48, (juce::uint8) 90), 10);
            midi.addEvent (juce::MidiMessage::noteOn (3, 36, (juce::uint8) 90), 20);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 30);
        }
        if (block == 3)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));
    }

    plugin.releaseResources();
    return finite;
}
} // namespace

TEST (Vst3Lifetime, HundredsOfInstancesAreCreatedPlayedAndDestroyed)
{
    auto description = bundleDescription();
    ASSERT_NE (description, nullptr) << "could not load " << ZW6_VST3_BUNDLE;

    juce::VST3PluginFormat format;
    constexpr int instances = 200;
    int played = 0;

    for (int n = 0; n < instances; ++n)
    {
        juce::String error;
        auto plugin = format.createInstanceFromDescription (*description, 44100.0, 256, error);
        ASSERT_NE (plugin, nullptr) << "instance " << n << ": " << error;

        EXPECT_TRUE (playSomeBlocks (*plugin, n)) << "instance " << n;

        // Every few instances an editor is opened and closed on the host's thread as
        // well, with its monitors; the message loop runs in between so their timers fire.
        if (n % 25 == 0 && plugin->hasEditor())
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
            plugin->editorBeingDeleted (editor.get());
            editor.reset();
        }

        plugin.reset();
        ++played;
    }

    EXPECT_EQ (played, instances);
}

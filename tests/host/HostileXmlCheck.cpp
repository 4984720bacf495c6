// A host restores a project by handing each plug-in the state it kept. A state whose XML
// has a document type declaration made the framework's parser recurse without end: a
// project file took the host down. The built VST3 ignores such a state and keeps
// playing. Each state is handed over in a process of its own: a crash fails the test
// instead of ending the check.

#include "host/BundleInstance.h"
#include "core/ControlTable.h"
#include "support/HostileXml.h"
#include "support/PluginStateBlob.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>

namespace
{
/** The state as a host hands it to the plug-in's component. */
void setComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& component)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

float volumeOf (juce::AudioPluginInstance& plugin)
{
    return plugin.getParameters()[findControlIndex ("sld_Volume")]->getValue();
}

bool plays (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (44100.0, 512);
    float peak = 0.0f;
    for (int block = 0; block < 30; ++block)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), 512);
        buffer.clear();
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        plugin.processBlock (buffer, midi);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (0, i)))
                return false;
        peak = std::max (peak, buffer.getMagnitude (0, 0, 512));
    }
    plugin.releaseResources();
    return peak > 0.01f;
}

const char* openState = "<ZW6II><Program ID=\"0\" Name=\"Hostile\" ProgramIndex=\"-1\"><Parameter ID=\"sld_Volume\" Value=\"0.9\"/>";
} // namespace

TEST (Vst3HostileXml, AStateWithADocumentTypeDeclarationIsIgnored)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    for (const auto& form : HostileXml::documentTypeForms (openState))
    {
        EXPECT_EXIT (
            {
                auto plugin = newBundleInstance();
                if (plugin == nullptr)
                    std::_Exit (2);

                const auto before = volumeOf (*plugin);
                setComponentState (*plugin, stateBlob (form.text));

                int wrong = 0;
                if (std::abs (volumeOf (*plugin) - before) > 1.0e-3f)
                {
                    std::cerr << "the state was applied\n";
                    ++wrong;
                }
                if (! plays (*plugin))
                {
                    std::cerr << "the plug-in does not play\n";
                    ++wrong;
                }
                plugin.reset();
                std::_Exit (wrong);
            },
            testing::ExitedWithCode (0), "")
            << form.what;
    }

    // The same state without the declaration is applied: the road itself works, and the
    // hostile states' value would have shown.
    auto plugin = newBundleInstance();
    ASSERT_NE (plugin, nullptr) << "could not load " << ZW6_VST3_BUNDLE;
    EXPECT_GT (std::abs (volumeOf (*plugin) - 0.9f), 0.01f);
    EXPECT_TRUE (plays (*plugin));
    setComponentState (*plugin, stateBlob (juce::String (openState) + "</Program></ZW6II>"));
    EXPECT_NEAR (volumeOf (*plugin), 0.9f, 1.0e-3f);
}

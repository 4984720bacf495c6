#pragma once

#include "processor/PluginProcessor.h"
#include "standalone/MidiOutputSender.h"

namespace QvoStandalone
{
/** The organ as the standalone program plays it: every block's outgoing MIDI, as the
    block leaves it, goes to the program's MIDI output through the sender, whose thread
    writes to the device; the framework's player, which would write to it on the audio
    thread, is never given the output. */
class StandaloneOrgan : public PluginProjectAudioProcessor
{
public:
    explicit StandaloneOrgan (MidiOutputSender& sender) : midiOut (sender) {}

    using PluginProjectAudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    MidiOutputSender& midiOut;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneOrgan)
};
} // namespace QvoStandalone

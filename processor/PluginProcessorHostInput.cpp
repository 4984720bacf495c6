#include "processor/PluginProcessor.h"
#include "processor/BlockMidiEvents.h"
#include "miditools/takes/MidiSessionRecorder.h"

void PluginProjectAudioProcessor::setHostBlockInput (HostBlockInput* input) noexcept
{
    hostBlockInput.store (input, std::memory_order_release);
}

void PluginProjectAudioProcessor::takeHostBlockInput (juce::MidiBuffer& midi, int numSamples) noexcept
{
    auto* input = hostBlockInput.load (std::memory_order_acquire);
    if (input == nullptr)
        return;

    // The time the device lost passes for the recording too: a take keeps the distance
    // between what was played before a missed period and what was played after it.
    if (input->samplesDropped > 0 && sessionRecorderOn && sessionRecorder != nullptr)
        sessionRecorder->recordBlock (noBlockEvents, input->samplesDropped);
    input->samplesDropped = 0;

    for (const auto metadata : input->midi)
        addSourceEvent (midi, metadata.data, metadata.numBytes, juce::jlimit (0, juce::jmax (0, numSamples - 1), metadata.samplePosition),
                        droppedOversizedEvents);
    input->midi.clear();
}

/*
 * Renders each block through the organ, then hands that block's outgoing MIDI to the sender.
 */
#include "standalone/StandaloneOrgan.h"

namespace QvoStandalone
{
void StandaloneOrgan::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    PluginProjectAudioProcessor::processBlock (buffer, midi);
    midiOut.blockRendered (midi);
}
} // namespace QvoStandalone

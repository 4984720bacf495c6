/*
 * Forwards each complete message to the target unless fitsMidiBuffer rejects its raw size, which
 * counts it as dropped instead; partial system-exclusive pieces always pass on unchecked.
 */
#include "standalone/MidiInputGate.h"

#include "core/MidiEventSize.h"

namespace QvoStandalone
{
void MidiInputGate::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    if (! fitsMidiBuffer (message.getRawDataSize()))
    {
        dropped.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    target.handleIncomingMidiMessage (source, message);
}

void MidiInputGate::handlePartialSysexMessage (juce::MidiInput* source, const juce::uint8* data, int numBytesSoFar, double timestamp)
{
    target.handlePartialSysexMessage (source, data, numBytesSoFar, timestamp);
}
} // namespace QvoStandalone

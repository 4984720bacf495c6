#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace QvoStandalone
{
/** Stands between the MIDI devices and the processor player: passes every message on,
    except one too long for a block's MIDI buffer (a system-exclusive message of 65,530
    bytes or more, which a device or a program feeding a virtual port can send), which it
    drops and counts. The framework's collector would take such a message in and then
    lose its place walking the block, for ever. Called on the MIDI input threads. */
class MidiInputGate : public juce::MidiInputCallback
{
public:
    explicit MidiInputGate (juce::MidiInputCallback& targetIn) : target (targetIn) {}

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handlePartialSysexMessage (juce::MidiInput* source, const juce::uint8* data, int numBytesSoFar, double timestamp) override;

    /** Messages dropped for their length. */
    int getDroppedEvents() const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    juce::MidiInputCallback& target;
    std::atomic<int> dropped { 0 };

    JUCE_DECLARE_NON_COPYABLE (MidiInputGate)
};
} // namespace QvoStandalone

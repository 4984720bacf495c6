#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

namespace QvoStandalone
{
/** A MIDI input port on the JACK server that the audio device runs on.

    The framework's JACK device carries audio only, and its MIDI devices come from the ALSA
    sequencer, which a machine without a sound card may not have. While the audio runs
    through JACK, this client offers a port "midi_in" so that JACK MIDI reaches the organ.

    The JACK process thread only copies each event into a fixed queue and wakes a worker
    thread; the worker stamps the events into the player's MIDI collector, the same road
    that the framework's own MIDI inputs take. libjack is loaded at run time, so the
    program runs on machines without it.
*/
class JackMidiInput
{
public:
    /** Opens the client and its port; isOpen() tells whether that worked. */
    JackMidiInput (const juce::String& clientName, juce::MidiMessageCollector& target);
    ~JackMidiInput();

    bool isOpen() const noexcept;

    /** The port's full name ("client:midi_in"), empty when not open. */
    juce::String getPortName() const;

    /** Events dropped because the queue was full or the event too long. */
    int getDroppedEvents() const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    std::atomic<int> dropped { 0 };

    JUCE_DECLARE_NON_COPYABLE (JackMidiInput)
};
} // namespace QvoStandalone

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace QvoStandalone
{
/** A MIDI input port on the JACK server that the audio device runs on.

    The framework's JACK device carries audio only, and its MIDI devices come from the ALSA
    sequencer, which a machine without a sound card may not have. While the audio runs
    through JACK, this client offers a port "midi_in" so that JACK MIDI reaches the organ.

    Each event is timed by the server's frame clock: the period it came in (JackPeriodClock)
    and its frame within that period. The JACK process thread only copies the events, with
    their frames, into a fixed ring; the audio device's own process callback on the same
    server takes them out for its block, each at the sample that its frame falls on, one
    period after it came in (the audio client may run before or after this one within a
    period, so the period just begun may not have been read yet). A distance between two
    notes is kept to the frame, whatever the wall clock did meanwhile, and periods the
    audio device missed are counted so that a recording keeps them. libjack is loaded at
    run time, so the program runs on machines without it.
*/
class JackMidiInput
{
public:
    /** Called with the server's new period length (jack_bufsize), on JACK's notification
        thread, while the server runs no period of any client: what depends on the length
        can be made ready for it there, allocations included. */
    using PeriodChange = std::function<void (int newLength)>;

    /** Opens the client and its port; isOpen() tells whether that worked. */
    explicit JackMidiInput (const juce::String& clientName, PeriodChange onPeriodChange = {});
    ~JackMidiInput();

    bool isOpen() const noexcept;

    /** The port's full name ("client:midi_in"), empty when not open. */
    juce::String getPortName() const;

    /** Events dropped because the ring was full or the event too long. */
    int getDroppedEvents() const noexcept { return dropped.load (std::memory_order_relaxed); }

    /** Audio thread, inside the audio device's process callback on the same server: adds
        the events of the period before this one to `block`, each at the sample of its
        frame (an event from further back at sample 0), as long as they fit the
        `blockRoom` bytes reserved for the block (what does not fit waits for the next
        block). Adds to `framesDropped` the frames of the periods the audio device missed
        since its last block. Allocates nothing and waits on nothing. */
    void takeBlockEvents (int numSamples, juce::MidiBuffer& block, int blockRoom, int& framesDropped) noexcept;

    /** The next block begins a new run of the audio device (a start or a restart): the
        time since the last block is no missed period. Any thread. */
    void restartClock() noexcept;

    /** Periods whose start a late callback left uncertain for a while (the port's events
        of such a period may reach a block late) or that a wrong guess set back: on a
        machine that keeps up, none. */
    int getIrregularPeriods() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    std::atomic<int> dropped { 0 };

    JUCE_DECLARE_NON_COPYABLE (JackMidiInput)
};
} // namespace QvoStandalone

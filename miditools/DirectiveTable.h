#pragma once

#include "miditools/MidiDirective.h"
#include "miditools/RpnDetector.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The directives one script run created, in table order, with the RPN state that
    belongs to them. A table is filled on the message thread and then handed to the
    audio thread as a whole; only `lastValue` and the RPN state change after that. */
class DirectiveTable
{
public:
    DirectiveTable() = default;

    std::vector<MidiDirective> directives;

    bool isEmpty() const noexcept { return directives.empty(); }

    /** Rewrites the events of `source` into `destination` (which is cleared first):
        events that a directive takes are replaced by the controllers it emits, all
        others pass unchanged at their sample positions. Allocates nothing as long as
        `destination` has room. */
    void apply (const juce::MidiBuffer& source, juce::MidiBuffer& destination) noexcept;

private:
    static void emit (juce::MidiBuffer& destination, const MidiDirective& d, int output,
                      int sourceChannel, int samplePosition) noexcept;

    RpnDetector rpnDetector;

    JUCE_DECLARE_NON_COPYABLE (DirectiveTable)
};

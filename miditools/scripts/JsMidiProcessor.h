#pragma once

#include "miditools/scripts/QvoMidiJSProcessor.h"

#include <juce_core/juce_core.h>

/** The "ZW6" object that a script calls to build directives: a chainable set of
    native methods that write into its processor's table under construction. One is
    made per run and lives only as long as that run's engine. */
class QvoMidiJSProcessor::JsMidiProcessor : public juce::DynamicObject
{
public:
    explicit JsMidiProcessor (QvoMidiJSProcessor& owner);

private:
    using Args = juce::var::NativeFunctionArgs;

    bool isCalledOnThis (const Args& args) const noexcept;
    juce::var setPendingSource (const Args& args, int kind, int low, int high, bool clamp);
    MidiDirective* lastDirective() const noexcept;
    /** Adds a directive unless the table is full; false (and counted) when it is. */
    bool append (const MidiDirective& d);

    juce::var log (const Args& args);
    juce::var toCC (const Args& args);
    juce::var fromChan (const Args& args);
    juce::var toChan (const Args& args);
    juce::var withRange (const Args& args);
    juce::var withToggle (const Args& args);
    juce::var add (const Args& args);

    QvoMidiJSProcessor& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JsMidiProcessor)
};

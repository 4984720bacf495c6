#pragma once

#include <juce_core/juce_core.h>

/** How deeply a script's brackets nest, found by a plain scan before the script is
    handed to the engine, whose parser recurses once per level and would run out of
    stack on a hostile script long before it reports an error. Brackets inside
    strings and comments do not count. */
namespace ScriptNesting
{
    /** The deepest nesting of (), [] and {} in the code; the scan stops as soon as
        `stopAbove` is exceeded (the result is then stopAbove + 1). */
    int deepestNesting (const juce::String& code, int stopAbove);
}

/*
 * Scans the code once, counting each open bracket and taking back one per closing bracket, never
 * below zero, while stepping over comments and quoted strings. For "f([a, {b}])" the result is 3,
 * and with stopAbove 2 the scan returns 3 at the brace.
 */
#include "miditools/scripts/ScriptNesting.h"

namespace ScriptNesting
{
int deepestNesting (const juce::String& code, int stopAbove)
{
    int depth = 0, deepest = 0;
    auto p = code.getCharPointer();

    while (! p.isEmpty())
    {
        const auto c = p.getAndAdvance();

        if (c == '/' && *p == '/')
        {
            while (! p.isEmpty() && *p != '\n')
                ++p;
        }
        else if (c == '/' && *p == '*')
        {
            ++p;
            while (! p.isEmpty() && ! (*p == '*' && p[1] == '/'))
                ++p;
            if (! p.isEmpty())
                p += 2;
        }
        else if (c == '"' || c == '\'')
        {
            while (! p.isEmpty() && *p != c && *p != '\n')
            {
                // An escape moves past the next character, so \" does not end the string.
                if (*p == '\\' && p[1] != 0)
                    ++p;
                ++p;
            }
            if (! p.isEmpty())
                ++p;
        }
        else if (c == '(' || c == '[' || c == '{')
        {
            deepest = juce::jmax (deepest, ++depth);

            if (deepest > stopAbove)
                return stopAbove + 1;
        }
        else if (c == ')' || c == ']' || c == '}')
        {
            depth = juce::jmax (0, depth - 1);
        }
    }

    return deepest;
}
}

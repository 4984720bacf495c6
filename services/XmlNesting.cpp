#include "services/XmlNesting.h"

namespace
{
int skipPast (const juce::String& text, int from, const char* terminator)
{
    const int found = text.indexOf (from, terminator);
    return found < 0 ? text.length() : found + (int) std::strlen (terminator);
}
}

int xmlNestingDepth (const juce::String& text)
{
    const int length = text.length();
    int depth = 0, deepest = 0;
    int i = 0;

    while (i < length)
    {
        i = text.indexOfChar (i, '<');
        if (i < 0)
            break;

        if (text.substring (i, i + 4) == "<!--")
        {
            i = skipPast (text, i + 4, "-->");
            continue;
        }
        if (text.substring (i, i + 9) == "<![CDATA[")
        {
            i = skipPast (text, i + 9, "]]>");
            continue;
        }

        const auto kind = i + 1 < length ? text[i + 1] : (juce::juce_wchar) 0;

        if (kind == '?')
        {
            i = skipPast (text, i + 2, "?>");
            continue;
        }

        // The rest of the tag, with quoted values skipped.
        juce::juce_wchar quote = 0, previous = 0;
        int j = i + 1;
        for (; j < length; ++j)
        {
            const auto c = text[j];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                break;
            }
            previous = c;
        }

        if (j >= length)
            break;

        if (kind == '/')
            depth = juce::jmax (0, depth - 1);
        else if (kind != '!' && previous != '/')
            deepest = juce::jmax (deepest, ++depth);

        i = j + 1;
    }

    return deepest;
}

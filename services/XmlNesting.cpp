#include "services/XmlNesting.h"

#include <string_view>

int xmlNestingDepth (const juce::String& text)
{
    // Every marker is ASCII, so the UTF-8 bytes are scanned directly: one pass, whatever
    // the length (indexing a string by characters would start from its beginning each time).
    const std::string_view s (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto length = s.size();

    const auto skipPast = [&s, length] (size_t from, std::string_view terminator)
    {
        const auto found = s.find (terminator, from);
        return found == std::string_view::npos ? length : found + terminator.size();
    };

    int depth = 0, deepest = 0;
    size_t i = 0;

    while (i < length)
    {
        i = s.find ('<', i);
        if (i == std::string_view::npos)
            break;

        if (s.compare (i, 4, "<!--") == 0)
        {
            i = skipPast (i + 4, "-->");
            continue;
        }
        if (s.compare (i, 9, "<![CDATA[") == 0)
        {
            i = skipPast (i + 9, "]]>");
            continue;
        }

        const char kind = i + 1 < length ? s[i + 1] : '\0';

        if (kind == '?')
        {
            i = skipPast (i + 2, "?>");
            continue;
        }

        // The rest of the tag, with quoted values skipped.
        char quote = 0, previous = 0;
        size_t j = i + 1;
        for (; j < length; ++j)
        {
            const char c = s[j];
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

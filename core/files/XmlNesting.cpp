#include "core/files/UserFiles.h"

#include <cstring>

namespace
{
bool startsWith (const char* p, const char* end, const char* prefix)
{
    const auto n = std::strlen (prefix);
    return (size_t) (end - p) >= n && std::memcmp (p, prefix, n) == 0;
}

const char* skipPast (const char* p, const char* end, const char* terminator)
{
    const auto n = std::strlen (terminator);
    for (; (size_t) (end - p) >= n; ++p)
        if (std::memcmp (p, terminator, n) == 0)
            return p + n;
    return end;
}
} // namespace

namespace UserFiles
{
int xmlNestingDepth (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr)
        return 0;

    const char* p = utf8;
    const char* const end = utf8 + numBytes;
    int depth = 0, deepest = 0;

    while (p < end)
    {
        p = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)));
        if (p == nullptr)
            break;

        if (startsWith (p, end, "<!--"))
        {
            p = skipPast (p + 4, end, "-->");
            continue;
        }
        if (startsWith (p, end, "<![CDATA["))
        {
            p = skipPast (p + 9, end, "]]>");
            continue;
        }

        const char kind = p + 1 < end ? p[1] : 0;

        if (kind == '?')
        {
            p = skipPast (p + 2, end, "?>");
            continue;
        }

        // The rest of the tag, with quoted values skipped.
        char quote = 0, previous = 0;
        const char* q = p + 1;
        for (; q < end; ++q)
        {
            const char c = *q;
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

        if (q >= end)
            break;

        if (kind == '/')
            depth = juce::jmax (0, depth - 1);
        else if (kind != '!' && previous != '/')
            deepest = juce::jmax (deepest, ++depth);

        p = q + 1;
    }

    return deepest;
}

int xmlNestingDepth (const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    return xmlNestingDepth (utf8, std::strlen (utf8));
}
} // namespace UserFiles

/*
 * Evaluates layout position and size expressions. A regex splits each text into an optional word,
 * an optional sign and digits. A base is picked from the word and the sign then applies the number
 * to it. The helpers turn the digit group into a saturated int, test the word for a key and
 * combine base and number.
 */
#include "ui/layout/LayoutExpressions.h"

#include <limits>
#include <regex>
#include <string>

namespace
{
    // Each digit step is capped at the int maximum, so a long run such as "99999999999" gives
    // 2147483647 instead of overflowing. An absent group gives 0.
    int numberOf (const std::ssub_match& digits)
    {
        if (! digits.matched)
            return 0;

        long long value = 0;

        for (auto c : digits.str())
            value = std::min (value * 10 + (c - '0'), (long long) std::numeric_limits<int>::max());

        return (int) value;
    }

    bool wordHas (const std::string& word, const char* key)
    {
        return juce::String (word).containsIgnoreCase (key);
    }

    // Without a sign the number is dropped and only the base is returned, so "right 10" is the
    // right edge itself, not 10 past it.
    int applySign (const std::ssub_match& sign, int base, int number)
    {
        if (sign.matched && sign.str() == "+")
            return base + number;

        if (sign.matched && sign.str() == "-")
            return base - number;

        return base;
    }
}

namespace LayoutExpressions
{
    int position (int axis, const juce::String& text, juce::Rectangle<int> surface, juce::Rectangle<int> last)
    {
        // Static, so it is compiled once. Every group is optional, so the search can match an
        // empty stretch at the start of the text, and then both base and result are 0.
        static const std::regex grammar ("([A-Za-z]+)?[ ]*([-+])?[ ]*([0-9]+)?", std::regex::ECMAScript);

        const auto source = text.toStdString();
        std::smatch m;

        if (! std::regex_search (source, m, grammar))
            return 0;

        const auto word = m[1].matched ? m[1].str() : std::string();
        const int number = numberOf (m[3]);
        int base = number;

        // With surface x 0 and width 400, "right-74" gives base 400 and then 326. With no word,
        // the base is the number itself.
        if (wordHas (word, "bottom")) base = surface.getY() + surface.getHeight();
        if (wordHas (word, "center")) base = (axis == 0 ? surface.getWidth() : surface.getHeight()) / 2;
        if (wordHas (word, "last"))   base = axis == 0 ? last.getX() : last.getY();
        if (wordHas (word, "right"))  base = surface.getX() + surface.getWidth();

        return applySign (m[2], base, number);
    }

    int size (int axis, const juce::String& text, juce::Rectangle<int> surface, juce::Rectangle<int> last)
    {
        static const std::regex grammar ("([A-Za-z]+)?[ ]*([-+])?[ ]*([0-9]+)([%])*", std::regex::ECMAScript);

        const auto source = text.toStdString();
        std::smatch m;

        if (! std::regex_search (source, m, grammar))
            return 0;

        const int number = numberOf (m[3]);

        // A percent sign wins over any word: with surface height 300 on axis 1, "50%" gives 150.
        if (m[4].matched && m[4].str() == "%")
        {
            const auto reference = (float) (axis == 0 ? surface.getWidth() : surface.getHeight());
            return (int) (reference * (float) number * 0.01f);
        }

        const auto word = m[1].matched ? m[1].str() : std::string();
        int base = number;

        if (wordHas (word, "height")) base = surface.getHeight();
        if (wordHas (word, "last"))   base = axis == 0 ? last.getWidth() : last.getHeight();
        if (wordHas (word, "width"))  base = surface.getWidth();

        return applySign (m[2], base, number);
    }
}

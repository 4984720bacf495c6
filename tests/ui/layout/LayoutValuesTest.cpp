// The value syntax of layout attributes, the geometry expressions and the restriction
// words, as tables.

#include "ui/layout/LayoutBuilder.h"
#include "ui/layout/LayoutExpressions.h"
#include "ui/layout/LayoutValues.h"

#include <gtest/gtest.h>

// Each case pins the ARGB value parseColour builds from the hex digits it finds. For "0xFF202020"
// the x is skipped but the leading 0 counts, giving nine digits 0FF202020, of which the last
// eight, FF202020, are kept.
TEST (LayoutValues, ColoursReadEveryHexDigitAndKeepTheLastEight)
{
    struct Case { const char* text; juce::uint32 argb; };

    const Case cases[] = {
        { "0xFF202020", 0xFF202020 },
        { "FF202020", 0xFF202020 },
        { "#FF202020", 0xFF202020 },
        { "0x1FF202020", 0xFF202020 },   // one more digit in front: only the last eight count
        { "", 0x00000000 },
        { "red", 0x000000ED },           // of its letters only e and d are digits
        { "80ff0000", 0x80FF0000 },
        { "12", 0x00000012 },
    };

    // The failing text is streamed into the message so a broken case can be told apart from the
    // others in the table.
    for (auto& c : cases)
        EXPECT_EQ (LayoutValues::parseColour (c.text).getARGB(), c.argb) << c.text;
}

TEST (LayoutValues, BooleansIntegersAndReals)
{
    struct BoolCase { const char* text; bool value; };

    // Leading blanks are skipped ("  Y" is true). " x1" is false, so a 1 after another character
    // does not count as true.
    const BoolCase bools[] = {
        { "True", true }, { "true", true }, { "yes", true }, { "1", true }, { "  Y", true },
        { "false", false }, { "no", false }, { "0", false }, { "", false }, { " x1", false },
    };

    for (auto& c : bools)
        EXPECT_EQ (LayoutValues::parseBool (c.text), c.value) << "'" << c.text << "'";

    struct IntCase { const char* text; int value; };

    // Digits are read after any leading blanks, and whatever follows them is ignored: "12px" gives
    // 12. A leading plus or letter gives 0. Out-of-range values clamp to the int limits instead of
    // wrapping.
    const IntCase ints[] = {
        { "42", 42 }, { "  -7", -7 }, { "12px", 12 }, { "+5", 0 }, { "x3", 0 }, { "", 0 },
        { "99999999999", 2147483647 }, { "-99999999999", -2147483647 - 1 },
    };

    for (auto& c : ints)
        EXPECT_EQ (LayoutValues::parseInt (c.text), c.value) << "'" << c.text << "'";

    struct RealCase { const char* text; double value; };

    // "1e999" is beyond a double's range and gives 0.0 rather than infinity, the same result as
    // text with no number in it.
    const RealCase reals[] = {
        { "0.25", 0.25 }, { "-1.5e2", -150.0 }, { "3", 3.0 }, { "", 0.0 }, { "abc", 0.0 }, { "1e999", 0.0 },
    };

    // EXPECT_DOUBLE_EQ allows a few units of rounding, so "-1.5e2" may differ from -150.0 in the
    // last bits.
    for (auto& c : reals)
        EXPECT_DOUBLE_EQ (LayoutValues::parseReal (c.text), c.value) << "'" << c.text << "'";
}

TEST (LayoutValues, AbsentAttributesTakeTheirDefaultEmptyOnesTheSyntaxValue)
{
    // Every attribute is present but empty, which separates "empty" from "absent" (the "Other"
    // lookups) for each typed reader.
    const auto xml = juce::parseXML ("<E Color=\"\" Flag=\"\" N=\"\" R=\"\" T=\"\"/>");
    ASSERT_NE (xml, nullptr);

    // An empty attribute goes through parseColour and gives 0x00000000, the same as the empty case
    // of the colour table, instead of the default.
    EXPECT_EQ (LayoutValues::colour (*xml, "Color", 0xFF123456).getARGB(), 0x00000000u);
    EXPECT_EQ (LayoutValues::colour (*xml, "Other", 0xFF123456).getARGB(), 0xFF123456u);
    EXPECT_FALSE (LayoutValues::boolean (*xml, "Flag", true));
    EXPECT_TRUE (LayoutValues::boolean (*xml, "Other", true));
    EXPECT_EQ (LayoutValues::integer (*xml, "N", 60), 0);
    EXPECT_EQ (LayoutValues::integer (*xml, "Other", 60), 60);
    EXPECT_EQ (LayoutValues::real (*xml, "R", 6.0), 0.0);
    EXPECT_EQ (LayoutValues::real (*xml, "Other", 6.0), 6.0);
    EXPECT_EQ (LayoutValues::text (*xml, "T", "Top"), "");
    EXPECT_EQ (LayoutValues::text (*xml, "Other", "Top"), "Top");
}

TEST (LayoutValues, ResourceNamesAndWordLists)
{
    // Dots become underscores and the hyphen is dropped: "ZW6-II.layout.xml" becomes
    // "ZW6II_layout_xml".
    EXPECT_EQ (LayoutValues::resourceName ("knob.png"), "knob_png");
    EXPECT_EQ (LayoutValues::resourceName ("ZW6-II.layout.xml"), "ZW6II_layout_xml");

    struct Case { const char* text; juce::StringArray words; };

    // Each space, tab, CR or LF ends a word on its own. "\r\n" therefore leaves an empty word
    // between the two, and a trailing blank leaves an empty last word. An empty text gives no
    // words at all.
    const Case cases[] = {
        { "Windows Mac", { "Windows", "Mac" } },
        { "Windows\tMac\r\niOS", { "Windows", "Mac", "", "iOS" } },
        { "Mac ", { "Mac", "" } },
        { "", {} },
    };

    for (auto& c : cases)
        EXPECT_EQ (LayoutValues::splitWords (c.text), c.words) << c.text;
}

TEST (LayoutExpressions, PositionsAndSizesOnA1024By768Surface)
{
    const juce::Rectangle<int> surface (0, 0, 1024, 768);
    const juce::Rectangle<int> last (100, 200, 64, 32);

    struct Case { const char* text; int axis; bool size; int expected; };

    // The named key chooses the measure, not the axis. "height-68" on axis 0 gives 768-68=700, and
    // "lastwidth+0" on axis 1 gives the surface width 1024. A percentage is truncated: 33% of 1024
    // is 337.92, which becomes 337. "last+0" takes the last rectangle's size, 64 or 32 depending
    // on the axis.
    const Case cases[] = {
        { "right-74", 0, false, 950 },
        { "bottom-25", 1, false, 743 },
        { "center-32", 0, false, 480 },
        { "center", 1, false, 384 },
        { "last - 50", 0, false, 50 },
        { "last", 1, false, 200 },
        { "LAST+10", 0, false, 110 },
        { "+5", 0, false, 10 },
        { "-5", 0, false, 0 },
        { "abc+5", 0, false, 10 },
        { "10%", 0, false, 10 },          // no percent in the position grammar
        { "rightbottom", 0, false, 1024 }, // the later key of the list wins
        { "bottomright", 1, false, 1024 },
        { "", 0, false, 0 },
        { "50%", 0, true, 512 },
        { "50%", 1, true, 384 },
        { "width-20", 0, true, 1004 },
        { "height", 1, true, 0 },         // a size without digits is 0
        { "last", 0, true, 0 },
        { "last+0", 0, true, 64 },
        { "last+0", 1, true, 32 },
        { "lastwidth+0", 1, true, 1024 },
        { "height-68", 0, true, 700 },
        { "33%", 0, true, 337 },
        { "", 1, true, 0 },
    };

    for (auto& c : cases)
    {
        // Both functions get the same surface and last rectangle; only the flag of the case
        // decides which grammar is tried.
        const auto result = c.size ? LayoutExpressions::size (c.axis, c.text, surface, last)
                                   : LayoutExpressions::position (c.axis, c.text, surface, last);
        EXPECT_EQ (result, c.expected) << (c.size ? "size " : "position ") << c.text << " axis " << c.axis;
    }

    // The edges count from the surface's place in its parent; the centre does not.
    const juce::Rectangle<int> moved (10, 20, 365, 365);
    // "center" gives 365/2=182 without adding the top of 20. "right" gives 10+365=375 and "bottom"
    // gives 20+365=385.
    EXPECT_EQ (LayoutExpressions::position (1, "center", moved, last), 182);
    EXPECT_EQ (LayoutExpressions::position (0, "right", moved, last), 375);
    EXPECT_EQ (LayoutExpressions::position (0, "bottom", moved, last), 385);
}

TEST (LayoutRestriction, ShowIfAndHideIfAgainstBothPlatforms)
{
    // Both platform texts are blank-separated words ending in a blank; the standalone one adds the
    // word Standalone.
    const juce::String plugin ("Windows "), standalone ("Standalone Windows ");

    struct Case { const char* restriction; bool hiddenInPlugin, hiddenInStandalone; };

    const Case cases[] = {
        { "ShowIf=\"Windows Mac\"", false, false },
        { "ShowIf=\"Standalone\"", true, false },
        { "ShowIf=\"Mac iOS\"", true, true },
        { "HideIf=\"Mac Windows\"", true, true },
        { "HideIf=\"iOS\"", false, false },
        { "HideIf=\"Standalone\"", false, true },
        { "HideIf=\"Mac \"", true, true },     // a trailing blank makes an empty word: always hides
        { "ShowIf=\"Mac \"", false, false },   // ... and never hides
        { "ShowIf=\"Mac\" HideIf=\"\"", true, true },
        { "ShowIf=\"Windows\" HideIf=\"Standalone\"", false, true },
        { "ShowIf=\"windows\"", true, true },  // the words compare with case
    };

    for (auto& c : cases)
    {
        // The restriction is read from a child element named restriction inside the Parameter,
        // with ShowIf and HideIf as attributes.
        const auto xml = juce::parseXML (juce::String ("<Parameter><restriction ") + c.restriction + "/></Parameter>");
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (LayoutBuilder::isHiddenByRestriction (*xml, plugin), c.hiddenInPlugin) << c.restriction;
        EXPECT_EQ (LayoutBuilder::isHiddenByRestriction (*xml, standalone), c.hiddenInStandalone) << c.restriction;
    }

    // A Parameter without a restriction child stays visible.
    const auto without = juce::parseXML ("<Parameter/>");
    EXPECT_FALSE (LayoutBuilder::isHiddenByRestriction (*without, plugin));
}

/*
 * Tests how drawbar preset keys are named and how nine drawbar values are written to and read back
 * from text. Key (0, 1) gives "UP1" and key (1, 9) gives "LO9".
 */
#include "processor/DrawbarPresetKeys.h"

#include <gtest/gtest.h>

TEST (DrawbarPresetKeys, KeysAndTheStoredFormat)
{
    EXPECT_EQ (DrawbarPresetKeys::key (0, 1), juce::String ("UP1"));
    EXPECT_EQ (DrawbarPresetKeys::key (1, 9), juce::String ("LO9"));
    EXPECT_EQ (DrawbarPresetKeys::encode ({ 1.0f, 1.0f, 0.75f, 0, 0, 0, 0, 0, 0 }), juce::String ("1,1,0.75,0,0,0,0,0,0"));

    // Decode only accepts exactly nine comma-separated parts, so empty text, three parts or ten
    // parts give nullopt.
    const std::pair<const char*, std::optional<DrawbarPresetKeys::Drawbars>> cases[] {
        { "1,1,0.75,0,0,0,0,0,0", DrawbarPresetKeys::Drawbars { 1, 1, 0.75f, 0, 0, 0, 0, 0, 0 } },
        { "0.5,x,0,0,0,0,0,0,1", DrawbarPresetKeys::Drawbars { 0.5f, 0, 0, 0, 0, 0, 0, 0, 1 } },   // no number reads as 0
        { "", std::nullopt },
        { "1,0.5,0", std::nullopt },                     // other than nine parts is ignored
        { "0,0,0,0,0,0,0,0,0,0", std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (DrawbarPresetKeys::decode (text), expected) << text;
}

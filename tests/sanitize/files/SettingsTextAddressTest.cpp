// The settings files' decoding under AddressSanitizer: a UTF-8 sequence cut off by the
// end of the bytes is looked at within them, and read as the stray bytes it is.

#include "core/files/SettingsTextDecoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

TEST (SettingsTextAddress, ASequenceCutOffAtTheEndIsReadWithinTheBytes)
{
    struct Tail { const char* what; const char* bytes; const char* text; };
    const Tail tails[] = {
        { "a lead byte of four", "<P v=\"\xf0", "<P v=\"\xc3\xb0" },
        { "a lead byte of four and one more", "<P v=\"\xf0\x9f", "<P v=\"\xc3\xb0\xc2\x9f" },
        { "a lead byte of three and one more", "<P v=\"\xe2\x82", "<P v=\"\xc3\xa2\xc2\x82" },
        { "a lead byte of two", "<P v=\"\xc3", "<P v=\"\xc3\x83" },
    };

    for (const auto& t : tails)
    {
        SCOPED_TRACE (t.what);
        const auto size = std::strlen (t.bytes);
        std::unique_ptr<char[]> exact (new char[size]);
        std::memcpy (exact.get(), t.bytes, size);

        juce::String text;
        ASSERT_TRUE (UserFiles::decodeSettingsText (exact.get(), size, text));
        EXPECT_EQ (text, juce::String (juce::CharPointer_UTF8 (t.text)));
    }
}

#pragma once

#include <juce_core/juce_core.h>

namespace UserFiles
{
/** The text of a settings file's bytes, decided value by value.

    A file written by hand or by an older program may be ISO 8859-1 throughout, or UTF-8
    with one stray byte somewhere. Reading the whole file as ISO 8859-1 because of that
    one byte turned every other non-ASCII value into mojibake, which the next save then
    kept for good. So:
    - bytes that are valid UTF-8 throughout are UTF-8;
    - bytes in which no UTF-8 sequence of two bytes or more occurs are ISO 8859-1;
    - otherwise each piece of the document (an attribute value, a tag, the text between
      two tags) is decided on its own, as above; a piece that holds both a UTF-8
      sequence and a byte that is no UTF-8 cannot be told apart and the bytes are
      refused (false), so that the file is kept aside rather than a value garbled; or,
      for text that cannot be kept aside (a host's state), each sequence is read as
      UTF-8 and each other byte as ISO 8859-1, which keeps every character a UTF-8 text
      with a stray byte holds.
    A UTF-8 byte-order mark is dropped. */
enum class MixedPieces
{
    refuse,
    readBytesApart
};

bool decodeSettingsText (const void* data, size_t numBytes, juce::String& text,
                         MixedPieces mixedPieces = MixedPieces::refuse);

/** Why decodeSettingsText refused a file, in the form of the other file reports. */
constexpr const char* mixedTextRefusal = "mixes UTF-8 with other bytes in one value";
} // namespace UserFiles

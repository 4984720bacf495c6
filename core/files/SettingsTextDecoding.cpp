#include "core/files/SettingsTextDecoding.h"
#include "core/files/AsciiBytes.h"

#include <vector>

namespace UserFiles
{
namespace
{
/** The length of the well-formed UTF-8 sequence of two or more bytes at `p`, or 0 when
    none starts there (no overlong forms, no surrogates, nothing past U+10FFFF). */
size_t multiByteSequenceAt (const juce::uint8* p, const juce::uint8* end)
{
    const auto lead = *p;
    size_t length = 0;
    juce::uint8 low = 0x80, high = 0xbf;   // the bounds of the second byte

    if (lead >= 0xc2 && lead <= 0xdf)      length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) length = 3;
    else if (lead >= 0xf0 && lead <= 0xf4) length = 4;
    else return 0;

    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;

    if ((size_t) (end - p) < length || p[1] < low || p[1] > high)
        return 0;

    for (size_t i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xbf)
            return 0;

    return length;
}

/** One piece of the document, and what its non-ASCII bytes are. */
struct Piece
{
    size_t start = 0, end = 0;
    bool utf8Sequence = false;   // holds a well-formed sequence of two or more bytes
    bool strayByte = false;      // holds a byte above 127 that belongs to no such sequence
};

/** Splits the bytes at the ASCII characters that structure a document: '<' and '>', and
    within a tag the quotes around an attribute value. A comment or a declaration with a
    quote in it only makes a piece longer, which can refuse a file, never garble one. */
std::vector<Piece> piecesOf (const juce::uint8* bytes, size_t numBytes)
{
    std::vector<Piece> pieces;
    enum class Inside { text, tag, quoted } inside = Inside::text;
    juce::uint8 quote = 0;
    Piece piece;

    const auto endPiece = [&] (size_t at)
    {
        piece.end = at;
        if (piece.utf8Sequence || piece.strayByte)
            pieces.push_back (piece);
        piece = {};
        piece.start = at + 1;
    };

    for (size_t i = 0; i < numBytes;)
    {
        const auto c = bytes[i];

        if (c >= 0x80)
        {
            if (const auto length = multiByteSequenceAt (bytes + i, bytes + numBytes))
            {
                piece.utf8Sequence = true;
                i += length;
            }
            else
            {
                piece.strayByte = true;
                ++i;
            }
            continue;
        }

        switch (inside)
        {
            case Inside::text:
                if (c == '<') { endPiece (i); inside = Inside::tag; }
                break;
            case Inside::tag:
                if (c == '>') { endPiece (i); inside = Inside::text; }
                else if (c == '"' || c == '\'') { endPiece (i); inside = Inside::quoted; quote = c; }
                break;
            case Inside::quoted:
                if (c == quote) { endPiece (i); inside = Inside::tag; }
                break;
        }
        ++i;
    }

    endPiece (numBytes);
    return pieces;
}

/** Each well-formed sequence of two bytes or more as it is, every other byte above 127
    as ISO 8859-1. */
void appendSequencesAndLatin1 (juce::MemoryOutputStream& out, const juce::uint8* bytes, size_t numBytes)
{
    for (size_t i = 0; i < numBytes;)
    {
        const auto c = bytes[i];
        const auto length = c < 0x80 ? 0 : multiByteSequenceAt (bytes + i, bytes + numBytes);

        if (length > 0)
        {
            out.write (bytes + i, length);
            i += length;
            continue;
        }

        if (c < 0x80)
        {
            out.writeByte ((char) c);
        }
        else
        {
            out.writeByte ((char) (0xc0 | (c >> 6)));
            out.writeByte ((char) (0x80 | (c & 0x3f)));
        }
        ++i;
    }
}

void appendAsLatin1 (juce::MemoryOutputStream& out, const juce::uint8* bytes, size_t numBytes)
{
    for (size_t i = 0; i < numBytes; ++i)
    {
        const auto c = bytes[i];
        if (c < 0x80)
        {
            out.writeByte ((char) c);
        }
        else
        {
            out.writeByte ((char) (0xc0 | (c >> 6)));
            out.writeByte ((char) (0x80 | (c & 0x3f)));
        }
    }
}
} // namespace

bool decodeSettingsText (const void* data, size_t numBytes, juce::String& text, MixedPieces mixedPieces)
{
    text.clear();
    auto* bytes = static_cast<const juce::uint8*> (data);
    if (bytes == nullptr || numBytes == 0)
        return true;

    if (numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        numBytes -= 3;
    }

    if (isAllAscii (reinterpret_cast<const char*> (bytes), numBytes))
    {
        text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) numBytes);
        return true;
    }

    const auto pieces = piecesOf (bytes, numBytes);

    bool anyUtf8 = false, anyStray = false;
    for (const auto& piece : pieces)
    {
        anyUtf8 = anyUtf8 || piece.utf8Sequence;
        anyStray = anyStray || piece.strayByte;
    }

    if (! anyStray)
    {
        text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) numBytes);
        return true;
    }

    juce::MemoryOutputStream out (numBytes + numBytes / 8 + 16);
    size_t written = 0;

    for (const auto& piece : pieces)
    {
        // Without a UTF-8 sequence anywhere the whole file is ISO 8859-1; with both kinds
        // in the file, only the pieces with stray bytes are.
        if (anyUtf8 && ! piece.strayByte)
            continue;
        if (piece.utf8Sequence && mixedPieces == MixedPieces::refuse)
            return false;

        out.write (bytes + written, piece.start - written);
        if (piece.utf8Sequence)
            appendSequencesAndLatin1 (out, bytes + piece.start, piece.end - piece.start);
        else
            appendAsLatin1 (out, bytes + piece.start, piece.end - piece.start);
        written = piece.end;
    }

    out.write (bytes + written, numBytes - written);
    text = juce::String::fromUTF8 (static_cast<const char*> (out.getData()), (int) out.getDataSize());
    return true;
}
} // namespace UserFiles

/*
 * Moves first-generation program blocks between their fixed little-endian byte layout and the
 * struct's fields, and between fixed-width text fields and juce::String. fromBytes and writeTo
 * mirror each other field by field at the header's offsets. A block read and written back gives
 * the same bytes, except for areas outside those fields, which writeTo always zeroes.
 */
#include "processor/V1ProgramBlock.h"
#include "processor/ProgramXml.h"

#include <cstring>

namespace
{
    template <size_t N>
    juce::String fixedText (const std::array<char, N>& field)
    {
        return ProgramXml::textFromBytes (field.data(), N);
    }

    template <size_t N>
    void setFixedUtf8 (std::array<char, N>& field, const juce::String& text)
    {
        // Clearing first leaves every byte after the text zero, so the field is terminated and
        // holds nothing of an earlier name.
        field.fill (0);

        // The field keeps room for its zero byte; a longer text is cut before the first
        // character that would not fit whole.
        size_t used = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto start = p;
            p.getAndAdvance();
            // The character's length in bytes is the distance the pointer moved, so multi-byte
            // characters are copied whole. Example: with N = 128 and 126 bytes used, a two-byte
            // character needs 128 > 127 bytes and ends the copy.
            const auto length = (size_t) (p.getAddress() - start.getAddress());

            if (used + length > N - 1)
                break;

            std::memcpy (field.data() + used, start.getAddress(), length);
            used += length;
        }
    }
}

juce::String V1ParameterRecord::getIdText() const { return fixedText (id); }

bool V1ParameterRecord::isEmpty() const noexcept
{
    for (auto c : id)
        if (c != 0)
            return false;

    // A record counts as empty only when its ID bytes are all zero and both values are zero, which
    // is how writeTo's zeroed, unused records read back.
    return intValue == 0 && floatValue == 0.0f;
}

juce::String V1ProgramBlock::getNameText() const { return fixedText (name); }
juce::String V1ProgramBlock::getDescriptionText() const { return fixedText (description); }
void V1ProgramBlock::setName (const juce::String& text) { setFixedUtf8 (name, text); }

V1ProgramBlock V1ProgramBlock::fromBytes (const void* data, size_t numBytes)
{
    // The zeroed buffer makes a short or null input read as zeros past its end, and the copy never
    // takes more than sizeInBytes.
    std::array<uint8_t, sizeInBytes> bytes {};

    if (data != nullptr)
        std::memcpy (bytes.data(), data, juce::jmin (numBytes, sizeInBytes));

    V1ProgramBlock block;
    block.magic = juce::ByteOrder::littleEndianInt (bytes.data());
    std::memcpy (block.name.data(), bytes.data() + nameOffset, nameSize);
    std::memcpy (block.description.data(), bytes.data() + descriptionOffset, descriptionSize);

    for (size_t r = 0; r < numRecords; ++r)
    {
        const auto* source = bytes.data() + recordsOffset + r * V1ParameterRecord::sizeInBytes;
        auto& record = block.records[r];
        std::memcpy (record.id.data(), source, V1ParameterRecord::idSize);
        // Each record is 16 ID bytes, then the int at offset 16 and the float at offset 20, both
        // little-endian.
        record.intValue = (int32_t) juce::ByteOrder::littleEndianInt (source + 16);
        const auto floatBits = juce::ByteOrder::littleEndianInt (source + 20);
        // The float is taken from its raw bits through memcpy, so its exact bit pattern, NaN
        // included, is kept.
        std::memcpy (&record.floatValue, &floatBits, sizeof (float));
    }

    return block;
}

void V1ProgramBlock::writeTo (void* destination) const
{
    auto* bytes = static_cast<uint8_t*> (destination);
    // destination must hold at least sizeInBytes bytes. Zeroing first leaves bytes 4 to 7 and the
    // 256 bytes after the last record (296 + 256 × 24 = 6440 of 6696) as zero.
    std::memset (bytes, 0, sizeInBytes);

    // Writing byte by byte gives little-endian output whatever the host's byte order.
    const auto writeLE32 = [] (uint8_t* p, uint32_t v)
    {
        p[0] = (uint8_t) (v & 0xff);
        p[1] = (uint8_t) ((v >> 8) & 0xff);
        p[2] = (uint8_t) ((v >> 16) & 0xff);
        p[3] = (uint8_t) ((v >> 24) & 0xff);
    };

    writeLE32 (bytes, magic);
    std::memcpy (bytes + nameOffset, name.data(), nameSize);
    std::memcpy (bytes + descriptionOffset, description.data(), descriptionSize);

    for (size_t r = 0; r < numRecords; ++r)
    {
        auto* target = bytes + recordsOffset + r * V1ParameterRecord::sizeInBytes;
        const auto& record = records[r];
        std::memcpy (target, record.id.data(), V1ParameterRecord::idSize);
        writeLE32 (target + 16, (uint32_t) record.intValue);
        uint32_t floatBits = 0;
        std::memcpy (&floatBits, &record.floatValue, sizeof (float));
        writeLE32 (target + 20, floatBits);
    }
}

juce::MemoryBlock V1ProgramBlock::toBytes() const
{
    // The block starts zero-initialised, and writeTo then fills it.
    juce::MemoryBlock bytes (sizeInBytes, true);
    writeTo (bytes.getData());
    return bytes;
}

void initV1ProgramBlock (V1ProgramBlock& block)
{
    // Assigning a value-initialised block zeroes the magic and every array.
    block = V1ProgramBlock();
}

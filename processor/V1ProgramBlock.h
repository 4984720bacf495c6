#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/** One parameter of a first-generation program: 24 bytes, little-endian. */
struct V1ParameterRecord
{
    static constexpr size_t idSize = 16;
    static constexpr size_t sizeInBytes = 24;

    std::array<char, idSize> id {};   // zero-terminated when shorter than 16 bytes
    int32_t intValue = 0;
    float floatValue = 0.0f;

    /** The ID text, one character per byte, read up to the first zero byte and never
        past the field. */
    juce::String getIdText() const;
    bool isEmpty() const noexcept;
};

/** A program of the first product generation as stored in its files: 6696 bytes,
    little-endian. A first-generation bank is 128 blocks back to back. */
struct V1ProgramBlock
{
    static constexpr uint32_t magicValue = 0x5A573632; // 'ZW62', first letter most significant
    static constexpr size_t nameSize = 128;
    static constexpr size_t descriptionSize = 160;
    static constexpr size_t numRecords = 256;
    static constexpr size_t sizeInBytes = 6696;
    static constexpr size_t blocksPerBank = 128;
    static constexpr size_t bankSizeInBytes = sizeInBytes * blocksPerBank;

    static constexpr size_t nameOffset = 8;
    static constexpr size_t descriptionOffset = 136;
    static constexpr size_t recordsOffset = 296;

    uint32_t magic = 0;
    std::array<char, nameSize> name {};
    std::array<char, descriptionSize> description {};
    std::array<V1ParameterRecord, numRecords> records {};

    bool hasMagic() const noexcept { return magic == magicValue; }

    /** Name and description, one character per byte up to the first zero byte, read
        within their fields. */
    juce::String getNameText() const;
    juce::String getDescriptionText() const;

    /** Writes the name as UTF-8, cut at a character boundary so that it and its zero
        byte fit the field. */
    void setName (const juce::String& text);

    /** Reads a block from the start of the given bytes; a shorter input leaves the rest
        zero, a longer one is read only to 6696 bytes. */
    static V1ProgramBlock fromBytes (const void* data, size_t numBytes);

    /** The 6696 bytes of the block; reserved areas and unused records are zero. */
    void writeTo (void* destination) const;
    juce::MemoryBlock toBytes() const;
};

/** Fills a block with zeros (no magic). */
void initV1ProgramBlock (V1ProgramBlock& block);

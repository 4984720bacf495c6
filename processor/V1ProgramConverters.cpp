/*
 * Translates between this system's program XML and first-generation blocks and banks. Going from a
 * program to a block keeps only the controls that have both a table row and a legacy alias, and
 * stores each under the alias ID in a float form and an integer form. Going from a block to a
 * program walks the whole control table and falls back to each row's default. Banks run the
 * single-program conversions once per slot, and a block's magic is checked before it is read back.
 */
#include "core/files/UserFiles.h"
#include "processor/V1ProgramConverters.h"
#include "core/ControlTable.h"
#include "core/ControlNormalising.h"
#include "processor/ProgramXml.h"
#include "processor/V1ProgramBlock.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr const char* rootTag = "ZW6II";

    const ControlInfo* findControl (const juce::String& controlId)
    {
        const int index = findControlIndex (controlId);
        // A negative index from findControlIndex means the ID is not in the table.
        return index >= 0 ? &controlInfoTable[(size_t) index] : nullptr;
    }

    /** The integer form of a normalised value as the first generation kept it. Rows
        with whole-number steps round to the nearest step, so a value that sits a hair
        below a step (13/22 held as a float) keeps its step. */
    int32_t intValueFor (const ControlInfo& row, float value)
    {
        // Controls whose ID begins with "btn" are stored as on or off.
        if (row.id.startsWith ("btn"))
            return value > 0.0f ? 1 : 0;

        // Example: a row from 1 to 8 at 0.5 gives 7 × 0.5 + 1 = 4.5, which lround turns into 5.
        if (row.maxValue > 1.0f)
            return (int32_t) std::lround ((row.maxValue - row.minValue) * value + row.minValue);

        // Other rows use a 0..127 scale and are truncated: 0.5 gives 63.
        return (int32_t) (value * 127.0f);
    }
}

juce::MemoryBlock convertProgramXmlToV1 (const juce::String& programDocument)
{
    auto root = UserFiles::parseXml (programDocument);

    // A failed parse, or a document with no Program child, gives an empty MemoryBlock, and
    // convertBankXmlToV1 then leaves that slot zero.
    if (root == nullptr)
        return {};

    auto* program = ProgramXml::firstChildWithTag (*root, ProgramXml::programTag);

    if (program == nullptr)
        return {};

    V1ProgramBlock block;
    // Starting from an all-zero block keeps the unused records and the name's spare bytes zero;
    // only the magic and the name are set before the records.
    initV1ProgramBlock (block);
    block.magic = V1ProgramBlock::magicValue;
    block.setName (program->getStringAttribute ("Name"));

    size_t next = 0;

    for (auto* child : program->getChildIterator())
    {
        // The block has room for 256 records; a document with more aliased rows than
        // that keeps its first 256.
        if (next >= V1ProgramBlock::numRecords)
            break;

        const auto controlId = child->getStringAttribute ("ID");
        const auto* alias = findLegacyAliasForControl (controlId);
        const auto* row = findControl (controlId);

        // Parameters with no legacy alias, or not in the control table, have no place in a
        // first-generation block and use no record.
        if (alias == nullptr || row == nullptr)
            continue;

        float value = 0.0f;

        // A value that ProgramXml::sanitiseValue rejects is dropped rather than written.
        if (! ProgramXml::sanitiseValue (child->getDoubleAttribute ("Value"), value))
            continue;

        auto& record = block.records[next++];
        // Copying at most 15 bytes leaves the last ID byte as the block's zero, so the ID is
        // always terminated.
        std::strncpy (record.id.data(), alias->legacyId, V1ParameterRecord::idSize - 1);
        record.floatValue = value;
        record.intValue = intValueFor (*row, value);
    }

    return block.toBytes();
}

juce::MemoryBlock convertBankXmlToV1 (const juce::String& bankDocument)
{
    // The result is always full bank size; an unparseable document gives 128 zeroed blocks.
    juce::MemoryBlock bank (V1ProgramBlock::bankSizeInBytes, true);
    auto root = UserFiles::parseXml (bankDocument);

    if (root == nullptr)
        return bank;

    size_t k = 0;

    for (auto* child : root->getChildIterator())
    {
        if (k >= V1ProgramBlock::blocksPerBank)
            break;

        // Only Program children take a slot; any other child is passed over without advancing k.
        if (! ProgramXml::hasTag (*child, ProgramXml::programTag))
            continue;

        juce::XmlElement single (rootTag);
        single.addChildElement (new juce::XmlElement (*child));
        // Each program is wrapped in its own root and run through the single-program conversion as
        // text, so single programs and banks follow the same rules.
        const auto block = convertProgramXmlToV1 (ProgramXml::toBankText (single));

        // A program that converts to no bytes leaves its slot zero, yet k still advances, so later
        // programs keep their positions.
        if (block.getSize() == V1ProgramBlock::sizeInBytes)
            bank.copyFrom (block.getData(), (int) (k * V1ProgramBlock::sizeInBytes), block.getSize());

        ++k;
    }

    return bank;
}

std::unique_ptr<juce::XmlElement> convertV1ProgramToXml (const void* data, size_t numBytes, int programId)
{
    const auto block = V1ProgramBlock::fromBytes (data, numBytes);

    if (! block.hasMagic())
        return {};

    const auto name = block.getNameText();
    const auto description = block.getDescriptionText();

    auto root = std::make_unique<juce::XmlElement> (rootTag);
    auto* program = root->createNewChildElement (ProgramXml::programTag);
    program->setAttribute ("ID", programId);
    program->setAttribute ("Name", name);
    // The description is left empty when it repeats the name.
    program->setAttribute ("Description", description == name ? juce::String() : description);
    program->setAttribute ("Favorite", "0");
    program->setAttribute ("ProgramChange", -1);

    for (const auto& row : controlInfoTable)
    {
        // Each row starts from its default, so a control absent from the block still appears in
        // the program.
        float value = normalisedDefault (row);

        if (const auto* alias = findLegacyAliasForControl (row.id))
        {
            for (const auto& record : block.records)
            {
                // The first record whose ID matches the alias is used; any later duplicate is
                // ignored.
                if (record.getIdText() != alias->legacyId)
                    continue;

                // Values from the file are limited to the control's range; a value
                // that is not a number leaves the default.
                if (row.maxValue > 1.0f)
                    value = juce::jlimit (0.0f, 1.0f, controlValueToNormalised (row, (float) record.intValue));
                else if (std::isfinite (record.floatValue))
                    value = juce::jlimit (0.0f, 1.0f, record.floatValue);

                break;
            }
        }

        auto* parameter = program->createNewChildElement (ProgramXml::parameterTag);
        parameter->setAttribute ("ID", row.id);
        parameter->setAttribute ("Name", row.name);
        parameter->setAttribute ("Value", (double) value);

        if (row.valueText.isNotEmpty())
            parameter->setAttribute ("ValueString", row.valueText);
    }

    return root;
}

juce::String convertV1BankToXml (const void* data, size_t numBytes)
{
    // Only an input of exactly 128 blocks is accepted, and only the first block's magic is checked
    // here; convertV1ProgramToXml checks the magic of each later block.
    if (data == nullptr || numBytes != V1ProgramBlock::bankSizeInBytes)
        return "ERROR: SIZE";

    const auto* bytes = static_cast<const uint8_t*> (data);

    if (! V1ProgramBlock::fromBytes (bytes, V1ProgramBlock::sizeInBytes).hasMagic())
        return "ERROR: ID";

    juce::XmlElement root (rootTag);
    int counter = 0;

    for (size_t k = 0; k < V1ProgramBlock::blocksPerBank; ++k)
    {
        const auto* blockBytes = bytes + k * V1ProgramBlock::sizeInBytes;
        const auto block = V1ProgramBlock::fromBytes (blockBytes, V1ProgramBlock::sizeInBytes);

        // Blocks whose name starts with "Init Program", in any case, are left out and take no
        // program ID.
        if (block.getNameText().startsWithIgnoreCase ("Init Program"))
            continue;

        if (auto converted = convertV1ProgramToXml (blockBytes, V1ProgramBlock::sizeInBytes, counter))
            if (auto* program = ProgramXml::firstChildWithTag (*converted, ProgramXml::programTag))
                root.addChildElement (new juce::XmlElement (*program));

        // A block that fails to convert still uses up an ID. Example: if block 0 is an init
        // program and block 1 has no magic, block 2 gets ID 1.
        ++counter;
    }

    return ProgramXml::toBankText (root);
}

/*
 * Turns program records into the table's cell texts, and turns typed entries into the
 * bank-attribute edits they make.
 */
#include "ui/editor/ProgramTableCells.h"

namespace ProgramTableCells
{
juce::String cellText (const ProgramRecord& program, int columnId, int row)
{
    switch (columnId)
    {
        // The row index is shown as given, so the first row reads 0.
        case number:        return juce::String (row);
        case name:          return program.name;
        case description:   return program.description;
        case programChange: return program.programChange < 0 ? juce::String ("OFF") : juce::String (program.programChange);
        default:            return {};
    }
}

std::optional<Edit> editFor (int columnId, const juce::String& entered)
{
    switch (columnId)
    {
        case name:
        {
            // The entry is cut first and then checked: an empty entry is refused, while a long one
            // keeps its first 32 characters.
            const auto value = entered.substring (0, maxNameLength);
            if (value.isEmpty())
                return std::nullopt;
            return Edit { "Name", value };
        }

        case description:
            // An empty description is accepted and stored as empty text.
            return Edit { "Description", entered.substring (0, maxDescriptionLength) };

        case programChange:
        {
            // getLargeIntValue reads the leading whole number (0 when there is none) and
            // does not wrap on long digit runs as a 32-bit read would.
            const auto number = entered.getLargeIntValue();
            // Empty text is tested on its own because it reads as 0, which would otherwise store
            // program change 0; "abc" does store "0".
            if (entered.isEmpty() || number < 0 || entered.containsIgnoreCase ("off"))
                return Edit { "ProgramChange", "-1" };
            return Edit { "ProgramChange", juce::String (juce::jmin ((juce::int64) highestProgramChange, number)) };
        }

        default:
            return std::nullopt;
    }
}
}

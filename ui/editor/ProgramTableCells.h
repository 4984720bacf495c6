#pragma once

#include "processor/ProgramRecord.h"

#include <juce_core/juce_core.h>

#include <optional>

/** What the program table shows in each cell and what an edit of a cell stores. Pure
    functions of the data, so that the table and the tests read the same rules. */
namespace ProgramTableCells
{
    enum Column
    {
        number = 1,
        name = 2,
        description = 3,
        favourite = 4,
        programChange = 5
    };

    constexpr int maxNameLength = 32;
    constexpr int maxDescriptionLength = 64;
    constexpr int highestProgramChange = 127;

    /** The text of a cell: the row number (first row "0"), the name, the description,
        the program change ("OFF" when there is none); the star column and unknown
        columns have no text. */
    juce::String cellText (const ProgramRecord& program, int columnId, int row);

    /** One accepted edit: the bank attribute and the text stored in it. */
    struct Edit
    {
        juce::String attribute, value;
    };

    /** The edit a text entered in a column makes, or none when the entry is refused (an
        empty name) or the column is not edited by text. Names are cut to 32 characters,
        descriptions to 64; a program change that is empty, negative or says "off" (in
        any letter case) clears the number, one above 127 becomes 127, and the leading
        whole number of the entry counts ("12abc" is 12, "abc" is 0). */
    std::optional<Edit> editFor (int columnId, const juce::String& entered);

    /** The text stored for a favourite star. */
    inline juce::String favouriteValue (bool on) { return on ? "1" : "0"; }
}

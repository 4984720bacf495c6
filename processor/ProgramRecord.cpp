#include "processor/ProgramRecord.h"
#include "core/ControlTable.h"
#include "processor/ProgramXml.h"

#include <cstdint>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
/** A row's control ID as the control table holds it, when it is one of the table's: the
    rows of a bank name the same controls a hundred times over, and share the table's
    text instead of holding a copy each. */
juce::String rowId (const juce::String& idInDocument)
{
    static const std::unordered_map<std::string_view, juce::String> tableIds = []
    {
        std::unordered_map<std::string_view, juce::String> ids;
        for (const auto& control : controlInfoTable)
            ids.emplace (std::string_view (control.id.toRawUTF8(), control.id.getNumBytesAsUTF8()), control.id);
        return ids;
    }();

    const auto found = tableIds.find (std::string_view (idInDocument.toRawUTF8()));
    return found != tableIds.end() ? found->second : ProgramXml::writableText (idInDocument);
}

/** A row's stored value as the framework reads it, found without its reading for the plain
    decimals a bank is made of. The framework keeps at most 18 digits of a number (every
    digit after the point counts, zeros too; beyond them it drops digits) and hands them to
    the C library's correctly rounded strtod. Within 17 such digits nothing is dropped, and
    a whole number up to 2^53 over a power of ten up to 10^22 are both exact doubles whose
    quotient is rounded once, to the same nearest double. Any other form (spaces, a sign but
    '-', an exponent, more digits) is read by the framework. */
double storedValueOf (const juce::XmlElement& row)
{
    static constexpr double powersOfTen[] = { 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    constexpr std::uint64_t exactLimit = std::uint64_t (1) << 53;

    const auto& text = row.getStringAttribute ("Value");
    const char* p = text.toRawUTF8();
    const bool negative = *p == '-';
    p += negative ? 1 : 0;

    std::uint64_t whole = 0;
    int keptDigits = 0, fractionDigits = 0;
    bool anyDigit = false, point = false;
    for (;; ++p)
    {
        if (*p >= '0' && *p <= '9')
        {
            // Zeros before the first digit of the whole part are not counted, as the
            // framework does not count them.
            if ((point || whole != 0 || *p != '0') && ++keptDigits > 17)
                return text.getDoubleValue();
            anyDigit = true;
            whole = whole * 10 + (std::uint64_t) (*p - '0');
            fractionDigits += point ? 1 : 0;
        }
        else if (*p == '.' && ! point)
        {
            point = true;
        }
        else
        {
            break;
        }
    }

    if (*p != 0 || ! anyDigit || whole > exactLimit || fractionDigits >= (int) std::size (powersOfTen))
        return text.getDoubleValue();

    const double value = (double) whole / powersOfTen[fractionDigits];
    return negative ? -value : value;
}
} // namespace

ProgramRecord ProgramRecord::fromXml (const juce::XmlElement& program)
{
    ProgramRecord record;
    record.id = program.getIntAttribute ("ID");
    // Text that no XML document can hold (a control character, say) is replaced as it
    // comes in: the bank, its export and a program's export are written from here.
    record.name = ProgramXml::writableText (program.getStringAttribute ("Name"));
    record.description = ProgramXml::writableText (program.getStringAttribute ("Description"));
    record.favorite = program.getBoolAttribute ("Favorite");
    record.programChange = program.getIntAttribute ("ProgramChange");

    // A later row of an ID replaces the earlier one and moves to the end: the rows kept
    // are each ID's last, in the order of those last rows. Found in one pass with a map
    // of IDs, as a bank holds a hundred programs of some hundred rows each.
    std::vector<ControlInfo> rows;
    std::unordered_map<std::string_view, std::size_t> lastRowOf;   // views of the rows' own IDs
    // A text ends at its first zero byte: its length is found at the speed of the C
    // library, not character by character as the framework counts its UTF-8 bytes.
    auto idOf = [] (const ControlInfo& row) { return std::string_view (row.id.toRawUTF8()); };
    rows.reserve ((std::size_t) program.getNumChildElements());
    lastRowOf.reserve ((std::size_t) program.getNumChildElements());

    // The tag as a text once, not once per row.
    static const juce::String parameterTag (ProgramXml::parameterTag);

    for (auto* child : program.getChildIterator())
    {
        if (! ProgramXml::hasTag (*child, parameterTag))
            continue;

        ControlInfo row;
        row.id = rowId (child->getStringAttribute ("ID"));
        row.defaultValue = (float) storedValueOf (*child);
        row.valueText = ProgramXml::writableText (child->getStringAttribute ("ValueString"));

        rows.push_back (std::move (row));
        lastRowOf[idOf (rows.back())] = rows.size() - 1;
    }

    record.parameters.ensureStorageAllocated ((int) lastRowOf.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (lastRowOf[idOf (rows[i])] == i)
            record.parameters.add (std::move (rows[i]));

    return record;
}

std::unique_ptr<juce::XmlElement> ProgramRecord::parameterToXml (const ControlInfo& row)
{
    auto element = std::make_unique<juce::XmlElement> (ProgramXml::parameterTag);
    element->setAttribute ("ID", row.id);
    element->setAttribute ("Value", (double) row.defaultValue);

    if (row.valueText.isNotEmpty())
        element->setAttribute ("ValueString", row.valueText);

    return element;
}

std::unique_ptr<juce::XmlElement> ProgramRecord::toXml() const
{
    auto element = std::make_unique<juce::XmlElement> (ProgramXml::programTag);
    element->setAttribute ("ID", id);
    element->setAttribute ("Name", name);
    element->setAttribute ("Description", description);
    element->setAttribute ("Favorite", favorite ? "1" : "0");
    element->setAttribute ("ProgramChange", programChange);

    for (const auto& row : parameters)
        element->addChildElement (parameterToXml (row).release());

    return element;
}

#include "processor/ProgramRecord.h"
#include "core/ControlTable.h"
#include "processor/ProgramXml.h"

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

    const auto found = tableIds.find (std::string_view (idInDocument.toRawUTF8(), idInDocument.getNumBytesAsUTF8()));
    return found != tableIds.end() ? found->second : ProgramXml::writableText (idInDocument);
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
    auto idOf = [] (const ControlInfo& row) { return std::string_view (row.id.toRawUTF8(), row.id.getNumBytesAsUTF8()); };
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
        row.defaultValue = (float) child->getDoubleAttribute ("Value");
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

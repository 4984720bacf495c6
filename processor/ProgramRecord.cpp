#include "processor/ProgramRecord.h"
#include "processor/ProgramXml.h"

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

    for (auto* child : program.getChildIterator())
    {
        if (! ProgramXml::hasTag (*child, ProgramXml::parameterTag))
            continue;

        ControlInfo row;
        row.id = ProgramXml::writableText (child->getStringAttribute ("ID"));
        row.defaultValue = (float) child->getDoubleAttribute ("Value");
        row.valueText = ProgramXml::writableText (child->getStringAttribute ("ValueString"));

        for (int i = record.parameters.size(); --i >= 0;)
            if (record.parameters.getReference (i).id == row.id)
                record.parameters.remove (i);

        record.parameters.add (row);
    }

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

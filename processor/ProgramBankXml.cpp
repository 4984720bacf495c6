// Single-program documents: export and import of one program, and the host-state
// document that holds the current parameter values.

#include "processor/ProgramBank.h"
#include "processor/StateTextBounds.h"
#include "processor/ProgramXml.h"
#include "core/files/UserFiles.h"

namespace
{
    std::unique_ptr<juce::XmlElement> makeProgramElement (int id, const juce::String& name, const juce::String& description,
                                                          bool favorite, int programChange, int programIndex)
    {
        auto program = std::make_unique<juce::XmlElement> (ProgramXml::programTag);
        program->setAttribute ("ID", id);
        program->setAttribute ("Name", name);
        program->setAttribute ("Description", description);
        program->setAttribute ("Favorite", favorite ? "1" : "0");
        program->setAttribute ("ProgramChange", programChange);
        program->setAttribute ("ProgramIndex", programIndex);
        return program;
    }
}

juce::String ProgramBank::exportProgramXml (int index)
{
    const juce::ScopedLock sl (lock);

    load();

    const auto record = recordAt (index);
    auto program = makeProgramElement (0, record.name, record.description, record.favorite, record.programChange, -1);

    for (const auto& row : record.parameters)
        program->addChildElement (ProgramRecord::parameterToXml (row).release());

    juce::XmlElement root (fileStem);
    root.addChildElement (program.release());
    return ProgramXml::toBankText (root);
}

juce::String ProgramBank::importProgramXml (const juce::String& document)
{
    StateTextBounds::Cuts cuts;
    auto root = StateTextBounds::parse (document, nullptr, cuts);
    if (root == nullptr)
        return {};

    if (cuts.any())
        report ("The program document " + cuts.describe() + ".");

    return importProgramElement (*root);
}

juce::String ProgramBank::importProgramElement (const juce::XmlElement& root)
{
    const juce::ScopedLock sl (lock);

    if (! ProgramXml::hasTag (root, fileStem))
        return {};

    auto* program = ProgramXml::firstChildWithTag (root, ProgramXml::programTag);

    if (program == nullptr)
        return {};

    const int programIndex = program->getIntAttribute ("ProgramIndex", 0);

    if (isInside (programIndex))
        currentProgram.store (programIndex, std::memory_order_relaxed);

    applyProgramValues (*program, false);
    return ProgramXml::writableText (program->getStringAttribute ("Name"));
}

bool ProgramBank::applyStateXml (const juce::String& document)
{
    const juce::ScopedLock sl (lock);

    setLastRestoreTime (now());
    return importProgramXml (document).isNotEmpty();
}

bool ProgramBank::applyStateElement (const juce::XmlElement& root)
{
    const juce::ScopedLock sl (lock);

    setLastRestoreTime (now());
    return importProgramElement (root).isNotEmpty();
}

juce::String ProgramBank::createStateXml() const
{
    const juce::ScopedLock sl (lock);

    auto program = makeProgramElement (0, getCurrentProgramName(), {}, false, -1, getCurrentProgramIndex());

    for (int p = 0; p < numHostParameters(); ++p)
    {
        auto* row = program->createNewChildElement (ProgramXml::parameterTag);
        row->setAttribute ("ID", controlIdOf (p));
        row->setAttribute ("Value", (double) hostParameters.getUnchecked (p)->getValue());
    }

    juce::XmlElement root (fileStem);
    root.addChildElement (program.release());
    return ProgramXml::toBankText (root);
}

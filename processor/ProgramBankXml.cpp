// Single-program documents: export and import of one program, and the host-state
// document that holds the current parameter values.

#include "processor/ProgramBank.h"
#include "processor/StateTextBounds.h"
#include "processor/ProgramXml.h"
#include "core/files/UserFiles.h"

namespace
{
    // ProgramIndex holds the current program in host-state documents and -1 in exported ones.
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

    // Reloading first means the export shows the file as it is now, including programs another
    // instance changed.
    load();

    const auto record = recordAt (index);
    // ID 0 and ProgramIndex -1: importing this document later leaves the current program as it
    // was.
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
    // Texts longer than StateTextBounds allows are cut while parsing; the cuts are reported and
    // the program is still imported.
    auto root = StateTextBounds::parse (document, nullptr, cuts);
    if (root == nullptr)
        return {};

    if (cuts.any())
        report ("The program document " + cuts.describe() + ".");

    juce::String notice;
    auto name = importProgramElement (*root, &notice);
    if (notice.isNotEmpty())
        report ("The program document " + notice + ".");
    return name;
}

juce::String ProgramBank::importProgramElement (const juce::XmlElement& root, juce::String* notice)
{
    const juce::ScopedLock sl (lock);

    // The root must carry this bank's fileStem as its tag; any other document gives an empty name
    // and changes nothing.
    if (! ProgramXml::hasTag (root, fileStem))
        return {};

    auto* program = ProgramXml::firstChildWithTag (root, ProgramXml::programTag);

    if (program == nullptr)
        return {};

    // Locks are ignored here: the whole program of a document or host state is applied.
    const auto read = applyProgramValues (*program, false);
    juce::StringArray told;
    if (read.describe().isNotEmpty())
        told.add (read.describe());

    // A document all of whose values are damaged (every number replaced by "nan", say)
    // brought the organ back as program 0 with the sound it had: the musician heard the
    // sound of another project and nothing said why. Nothing of it is taken.
    if (read.valid == 0 && read.refused > 0)
    {
        if (notice != nullptr)
            *notice = "holds no value the organ can use (" + juce::String (read.refused)
                      + (read.refused == 1 ? " is" : " are") + " not a number from 0 to 1, the first: " + read.firstRefused + ")";
        return {};
    }

    // A document without a current program has 0 (as the first generation wrote them);
    // -1 is the organ's own "none". Anything else that names no program is told.
    int programIndex = 0;
    const auto& indexText = program->getStringAttribute ("ProgramIndex");
    // A present but non-numeric index is reported; a whole number inside the list becomes current;
    // -1 stays silent. For example, 12 in a bank of 5 is reported, and the current program is
    // unchanged.
    if (program->hasAttribute ("ProgramIndex") && ! ProgramXml::readWholeNumber (indexText, programIndex))
        told.add ("named its current program \"" + indexText.substring (0, 32)
                  + "\", which is no program number: the current program was left as it was");
    else if (isInside (programIndex))
        currentProgram.store (programIndex, std::memory_order_relaxed);
    else if (programIndex != -1)
        told.add ("named program " + juce::String (programIndex) + " as its current one, which the bank does not hold (it holds "
                  + juce::String (programs.size()) + "): the current program was left as it was");

    if (notice != nullptr)
        *notice = told.joinIntoString ("; ");
    // The returned name is also the success signal of applyStateXml and applyStateElement: they
    // return true only when it is not empty.
    return ProgramXml::writableText (program->getStringAttribute ("Name"));
}

bool ProgramBank::applyStateXml (const juce::String& document)
{
    const juce::ScopedLock sl (lock);

    // The restore time is set before the values are applied, so an applyProgram from the host
    // within restoreGuardMillis afterwards is ignored.
    setLastRestoreTime (now());
    return importProgramXml (document).isNotEmpty();
}

bool ProgramBank::applyStateElement (const juce::XmlElement& root, juce::String* notice)
{
    const juce::ScopedLock sl (lock);

    setLastRestoreTime (now());
    return importProgramElement (root, notice).isNotEmpty();
}

juce::String ProgramBank::createStateXml() const
{
    const juce::ScopedLock sl (lock);

    // The state holds the live host values rather than the stored program's, so edits that were
    // never stored come back with the project; the name and index record which program was
    // current.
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

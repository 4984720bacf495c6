// Applying programs to the host parameters and changing the bank: store, delete, swap,
// attributes, program-change numbers, defaults and the name and index queries.

#include "processor/ProgramBank.h"
#include "core/ControlTable.h"
#include "core/ControlNormalising.h"
#include "processor/ProgramXml.h"
#include "core/files/UserFiles.h"

#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

// The parameter index is also the row index into controlInfoTable; an index outside 0 to
// numControls-1 gives an empty ID, which no control row carries.
juce::String ProgramBank::controlIdOf (int parameterIndex) const
{
    return juce::isPositiveAndBelow (parameterIndex, numControls) ? controlInfoTable[(size_t) parameterIndex].id
                                                                  : juce::String();
}

// Only the first min(host parameters, control rows) parameters are read or written, so neither the
// host list nor the table is indexed past its end; for example, 90 host parameters and 80 table
// rows give 80.
int ProgramBank::numHostParameters() const noexcept
{
    return juce::jmin (hostParameters.size(), numControls);
}

// Array::operator[] returns nullptr for an index out of range, so such a call does nothing;
// setValueNotifyingHost also tells the host about the new value.
void ProgramBank::setHostParameter (int parameterIndex, float value)
{
    if (auto* parameter = hostParameters[parameterIndex])
        parameter->setValueNotifyingHost (value);
}

// Returns a copy; an index outside the list gives a default-constructed record, whose empty name
// is what getCurrentProgramName shows when no program is current.
ProgramRecord ProgramBank::recordAt (int index) const
{
    return isInside (index) ? programs.getReference (index) : ProgramRecord();
}

// Linear search by ID, where the first match wins; -1 means the ID is not in the list, for example
// a program that another instance deleted.
int ProgramBank::indexOfId (int programId) const
{
    for (int i = 0; i < programs.size(); ++i)
        if (programs.getReference (i).id == programId)
            return i;

    return -1;
}

// Used after a reload, which may reorder the list by ID: the current program is found again by its
// ID instead of keeping its old index, and an ID that has gone makes it -1.
void ProgramBank::followCurrentProgram (int newIdOfCurrent)
{
    currentProgram.store (indexOfId (newIdOfCurrent), std::memory_order_relaxed);
}

ProgramBank::ValuesRead ProgramBank::applyProgramValues (const juce::XmlElement& program, bool honourLocks)
{
    // One pass over the rows, however many a document holds; the values then reach the
    // parameters in parameter order, the last valid row of each ID winning.
    const int count = numHostParameters();
    // Maps each control ID to its parameter index, so each row costs one lookup instead of a scan
    // of every control; if two parameters shared an ID, emplace keeps the first.
    std::unordered_map<juce::String, int> indexOfId;
    indexOfId.reserve ((size_t) count);
    for (int p = 0; p < count; ++p)
        indexOfId.emplace (controlIdOf (p), p);

    // One slot per parameter; a slot stays empty when no readable row names it, and that parameter
    // is then left untouched.
    std::vector<std::optional<float>> values ((size_t) count);
    ValuesRead read;

    for (auto* child : program.getChildIterator())
    {
        if (! ProgramXml::hasTag (*child, ProgramXml::parameterTag))
            continue;

        // Rows whose ID names none of the first count controls are skipped and counted neither as
        // valid nor as refused.
        const auto found = indexOfId.find (child->getStringAttribute ("ID"));
        if (found == indexOfId.end())
            continue;

        float value = 0.0f;
        bool clamped = false;
        // A later readable row for the same ID replaces the earlier value, while clamped is
        // counted per row, so two clamped rows for one control count 2.
        if (ProgramXml::readValue (*child, value, &clamped))
        {
            values[(size_t) found->second] = value;
            read.clamped += clamped ? 1 : 0;
        }
        else if (read.refused++ == 0)
        {
            // Only the first refused row is described, as the control ID and at most 32 characters
            // of its Value text, so a huge attribute cannot swell the report; later refusals only
            // raise the count.
            read.firstRefused = found->first + " \"" + child->getStringAttribute ("Value").substring (0, 32) + "\"";
        }
    }

    // valid counts parameters, not rows: three rows for one control count once.
    for (int p = 0; p < count; ++p)
    {
        if (! values[(size_t) p].has_value())
            continue;

        ++read.valid;
        // Locks are consulted only when asked for and when a query is set; a locked control keeps
        // its value but has already been counted as valid.
        if (honourLocks && isLockedQuery != nullptr && isLockedQuery (controlIdOf (p)))
            continue;

        setHostParameter (p, *values[(size_t) p]);
    }
    return read;
}

// With refused 2 and clamped 1 this gives "held 2 values that are not a number from 0 to 1 (the
// first: ...): their controls were left as they were; held 1 value past 1: it was taken as 1"; it
// is empty when both counts are 0.
juce::String ProgramBank::ValuesRead::describe() const
{
    juce::StringArray parts;
    if (refused > 0)
        parts.add ("held " + juce::String (refused) + (refused == 1 ? " value that is" : " values that are")
                   + " not a number from 0 to 1 (the first: " + firstRefused + "): "
                   + (refused == 1 ? "its control was" : "their controls were") + " left as " + (refused == 1 ? "it was" : "they were"));
    if (clamped > 0)
        parts.add ("held " + juce::String (clamped) + (clamped == 1 ? " value" : " values") + " past 1: "
                   + (clamped == 1 ? "it was" : "they were") + " taken as 1");
    return parts.joinIntoString ("; ");
}

//==============================================================================
bool ProgramBank::applyProgram (int index)
{
    const juce::ScopedLock sl (lock);

    // A host that restores its project and then selects its stored program number must
    // not overwrite the values it has just restored; every ignored call restarts the wait.
    if (now() - getLastRestoreTime() < restoreGuardMillis)
    {
        setLastRestoreTime (now());
        return false;
    }

    // The index is checked against the list as this instance holds it, before any reload.
    if (! isInside (index))
        return false;

    // The index names a program of the list as the caller saw it; should another
    // instance have changed the file since, the list is read again and the program
    // found by its ID.
    const int programId = programs.getReference (index).id;

    // A program that another instance deleted in the meantime makes the call fail and leaves the
    // parameters unchanged.
    if (changedOnDisk())
    {
        load();
        index = indexOfId (programId);

        if (index < 0)
            return false;
    }

    // The whole bank is read and parsed on every call; applyProgramAsLoaded spares a new instance
    // this second read.
    auto root = parseBankFile();

    if (root == nullptr)
        return false;

    auto* program = findProgramElement (*root, programId);

    if (program == nullptr)
        return false;

    // The counts are not used here; refused rows leave their controls as they were, and the
    // current index changes only once the values are applied.
    applyProgramValues (*program, true);
    currentProgram.store (index, std::memory_order_relaxed);
    return true;
}

bool ProgramBank::applyProgramAsLoaded (int index)
{
    const juce::ScopedLock sl (lock);

    // Moving the kept parse out means it serves one call at most; later calls, and this one when
    // it falls back, read the file through applyProgram.
    auto root = std::move (loadedBank);

    // With the guard active, applyProgram sees the same guard, returns false and restarts the
    // wait, so a host restore just after construction keeps its values.
    if (root == nullptr || now() - getLastRestoreTime() < restoreGuardMillis || ! isInside (index))
        return applyProgram (index);

    auto* program = findProgramElement (*root, programs.getReference (index).id);

    if (program == nullptr)
        return applyProgram (index);

    applyProgramValues (*program, true);
    currentProgram.store (index, std::memory_order_relaxed);
    return true;
}

int ProgramBank::storeProgram (const juce::String& name)
{
    const juce::ScopedLock sl (lock);

    // The current program's ID is taken before the file is rewritten, so that after the reload it
    // can be found again wherever the sort puts it.
    const int current = getCurrentProgramIndex();
    const bool hadCurrent = isInside (current);
    const int idOfCurrent = isInside (current) ? programs.getReference (current).id : 0;

    backupBankFile();

    auto root = parseBankFile();

    if (root == nullptr)
    {
        // A missing file starts a new bank; an unreadable one is moved aside first and
        // never written over.
        moveUnreadableBankAside();

        // If the unreadable file is still at the bank path, nothing is written over it and -1
        // tells the caller that nothing was stored.
        if (bankFile.exists())
            return -1;

        // A new bank's root carries fileStem as its tag, the tag importProgramElement later
        // requires of a document.
        root = std::make_unique<juce::XmlElement> (fileStem);
    }

    juce::XmlElement* program = nullptr;

    // Storing under an existing name overwrites that program: it keeps its ID, description,
    // favourite and program-change number, and only its values change.
    for (auto* child : root->getChildIterator())
    {
        if (child->getStringAttribute ("Name") == name)
        {
            program = child;
            break;
        }
    }

    const bool overwriting = program != nullptr;
    // The new ID comes from the file as it is now, not from this instance's list, which
    // may miss programs that another instance stored.
    const int storedId = overwriting ? program->getIntAttribute ("ID") : nextIdIn (*root);

    if (! overwriting)
    {
        program = root->createNewChildElement (ProgramXml::programTag);
        program->setAttribute ("ID", storedId);
        program->setAttribute ("Name", name);
        program->setAttribute ("Description", juce::String());
        program->setAttribute ("Favorite", "0");
        program->setAttribute ("ProgramChange", -1);
    }

    // Each parameter's row is updated in place or appended; rows whose IDs are not in the control
    // table stay as they were.
    for (int p = 0; p < numHostParameters(); ++p)
    {
        const auto controlId = controlIdOf (p);
        juce::XmlElement* row = nullptr;

        for (auto* child : program->getChildIterator())
        {
            if (child->getStringAttribute ("ID") == controlId)
            {
                row = child;
                break;
            }
        }

        if (row == nullptr)
        {
            row = program->createNewChildElement (ProgramXml::parameterTag);
            row->setAttribute ("ID", controlId);
        }

        // getValue gives the host's normalised 0 to 1 value, the range applyProgramValues accepts
        // when the program is applied again.
        row->setAttribute ("Value", (double) hostParameters.getUnchecked (p)->getValue());
    }

    // When the write fails, -1 is returned and the in-memory list is not reloaded.
    if (! writeBankXml (*root))
        return -1;

    load();

    if (hadCurrent)
        followCurrentProgram (idOfCurrent);

    // Found by its ID: a new program is not always the last one (when the largest ID is
    // taken, it gets the lowest free one).
    return indexOfId (storedId);
}

bool ProgramBank::deleteProgram (int index)
{
    const juce::ScopedLock sl (lock);

    if (! isInside (index))
        return false;

    auto root = parseBankFile();

    if (root == nullptr)
        return false;

    // The program is looked up by ID in the freshly parsed file, so one that another instance
    // already removed makes the delete fail without a write.
    const int deletedId = programs.getReference (index).id;
    auto* program = findProgramElement (*root, deletedId);

    if (program == nullptr)
        return false;

    const int current = getCurrentProgramIndex();
    const bool hadCurrent = isInside (current);
    const bool deletingCurrent = current == index;
    const int idOfCurrent = isInside (current) ? programs.getReference (current).id : 0;

    root->removeChildElement (program, true);

    if (! writeBankXml (*root))
        return false;

    load();

    if (programs.isEmpty())
    {
        // The bank never stays empty: the defaults become its only program, and since
        // the parameters now hold exactly that program it is the current one.
        resetParametersToDefaults();
        // storeProgram takes the same lock again; a JUCE CriticalSection is re-entrant, so this
        // nested call does not block. It returns -1 on failure, which leaves no current program.
        const int stored = storeProgram (defaultProgramName);
        currentProgram.store (isInside (stored) ? stored : -1, std::memory_order_relaxed);
        return true;
    }

    // Programs after the deleted one move up one index, which is why any other current program is
    // found again by its ID.
    if (deletingCurrent)
        currentProgram.store (-1, std::memory_order_relaxed);
    else if (hadCurrent)
        followCurrentProgram (idOfCurrent);

    return true;
}

bool ProgramBank::swapPrograms (int firstIndex, int secondIndex)
{
    const juce::ScopedLock sl (lock);

    if (! isInside (firstIndex) || ! isInside (secondIndex))
        return false;

    auto root = parseBankFile();

    if (root == nullptr)
        return false;

    const int firstId = programs.getReference (firstIndex).id;
    const int secondId = programs.getReference (secondIndex).id;
    auto* first = findProgramElement (*root, firstId);
    auto* second = findProgramElement (*root, secondId);

    if (first == nullptr || second == nullptr)
        return false;

    const int current = getCurrentProgramIndex();
    const bool hadCurrent = isInside (current);
    int idOfCurrent = isInside (current) ? programs.getReference (current).id : 0;

    // The list is sorted by ID, so the current program moves with its new ID. For example, with ID
    // 3 at index 0, ID 7 at index 2 and 0 current, the current program takes ID 7 and ends at
    // index 2.
    if (current == firstIndex)
        idOfCurrent = secondId;
    else if (current == secondIndex)
        idOfCurrent = firstId;

    first->setAttribute ("ID", secondId);
    second->setAttribute ("ID", firstId);

    if (! writeBankXml (*root))
        return false;

    load();

    if (hadCurrent)
        followCurrentProgram (idOfCurrent);

    return true;
}

void ProgramBank::setProgramAttribute (int index, const juce::String& attributeName, const juce::String& value)
{
    const juce::ScopedLock sl (lock);

    // A name that is not a valid XML name is refused before the file is read, so no such attribute
    // reaches the file.
    if (! isInside (index) || ! juce::XmlElement::isValidXmlName (attributeName))
        return;

    auto root = parseBankFile();

    if (root == nullptr)
        return;

    auto* program = findProgramElement (*root, programs.getReference (index).id);

    if (program == nullptr)
        return;

    const int current = getCurrentProgramIndex();
    const bool hadCurrent = isInside (current);
    int idOfCurrent = isInside (current) ? programs.getReference (current).id : 0;

    // Changing the current program's own ID moves it in the sorted list; the new ID is what finds
    // it after the reload.
    if (current == index && attributeName == "ID")
        idOfCurrent = value.getIntValue();

    program->setAttribute (attributeName, value);

    if (! writeBankXml (*root))
        return;

    load();

    if (hadCurrent)
        followCurrentProgram (idOfCurrent);
}

void ProgramBank::assignProgramChanges (bool automatic)
{
    const juce::ScopedLock sl (lock);

    auto root = parseBankFile();

    if (root == nullptr)
        return;

    int counter = 0;

    for (auto* child : root->getChildIterator())
    {
        if (! ProgramXml::hasTag (*child, ProgramXml::programTag))
            continue;

        // Numbers follow the order in which the file lists the programs, 0, 1, 2 and so on; jlimit
        // makes the 129th program and all later ones 127. Manual mode clears every number to -1,
        // which findProgramForProgramChange never matches.
        if (automatic)
            child->setAttribute ("ProgramChange", juce::jlimit (0, 127, counter++));
        else
            child->setAttribute ("ProgramChange", -1);
    }

    if (writeBankXml (*root))
        load();
}

int ProgramBank::getNextProgramId() const
{
    const juce::ScopedLock sl (lock);

    // Starting at -1 makes the first ID of an empty list 0.
    int largest = -1;

    for (const auto& record : programs)
        largest = juce::jmax (largest, record.id);

    // IDs {0, 1, 5} give 6; when the largest int is taken, the scan gives the lowest free ID, so
    // {0, 1, INT_MAX} gives 2.
    if (largest < std::numeric_limits<int>::max())
        return largest + 1;

    // Every ID up to the largest is conceivable: take the lowest one not in use.
    for (int candidate = 0;; ++candidate)
        if (indexOfId (candidate) < 0)
            return candidate;
}

ProgramRecord ProgramBank::createEmptyProgram() const
{
    ProgramRecord record;
    record.id = getNextProgramId();
    record.name = "NEW PROGRAM";
    record.description = "New empty program";
    record.favorite = false;
    record.programChange = -1;

    // The parameter rows are copies of the control table's rows, with the table's defaults.
    for (const auto& row : controlInfoTable)
        record.parameters.add (row);

    return record;
}

void ProgramBank::resetParametersToDefaults()
{
    const juce::ScopedLock sl (lock);

    const auto defaults = createEmptyProgram();

    for (int p = 0; p < numHostParameters(); ++p)
    {
        const auto& tableRow = controlInfoTable[(size_t) p];

        for (const auto& row : defaults.parameters)
        {
            if (row.id == tableRow.id)
            {
                // The default is in the control's own units, so controlValueToNormalised maps it
                // to the host's 0 to 1 range; unlike applyProgram, locks are not consulted.
                setHostParameter (p, controlValueToNormalised (tableRow, row.defaultValue));
                break;
            }
        }
    }
}

juce::String ProgramBank::getProgramName (int index) const
{
    const juce::ScopedLock sl (lock);

    // An empty list reads as notLoadedName whatever the index; a negative index gives an empty
    // name, and an index past the end gives emptyProgramName.
    if (programs.isEmpty())
        return notLoadedName;

    if (index < 0)
        return {};

    return index < programs.size() ? programs.getReference (index).name : juce::String (emptyProgramName);
}

juce::String ProgramBank::getCurrentProgramName() const
{
    const juce::ScopedLock sl (lock);

    if (programs.isEmpty())
        return notLoadedName;

    return recordAt (getCurrentProgramIndex()).name;
}

// Only 0 to 127 can match; when several programs share a number, the lowest index wins.
int ProgramBank::findProgramForProgramChange (int midiProgram) const
{
    const juce::ScopedLock sl (lock);

    if (! juce::isPositiveAndBelow (midiProgram, 128))
        return -1;

    for (int i = 0; i < programs.size(); ++i)
        if (programs.getReference (i).programChange == midiProgram)
            return i;

    return -1;
}

#include "processor/ProgramBank.h"
#include "processor/StateTextBounds.h"
#include "core/ControlTable.h"
#include "core/files/UserFiles.h"
#include "processor/ParsedBankCache.h"
#include "processor/ProgramXml.h"
#include "resources/EmbeddedResources.h"

#include <algorithm>
#include <limits>
#include <set>

namespace
{
/** The bank document reduced to the program a new instance applies first (the lowest
    ID, as the sorted list has it first): the rest of the parsed document, some
    megabytes for a bank of a hundred programs, is not kept for the life of the process.
    The first element of that ID is the one the list and a search by ID stand for. */
std::shared_ptr<const juce::XmlElement> firstProgramOf (const juce::XmlElement& root, const ProgramList& programs)
{
    auto kept = std::make_shared<juce::XmlElement> (root.getTagName());
    const ProgramRecord* lowest = nullptr;
    for (const auto& record : programs)
        if (lowest == nullptr || record.id < lowest->id)
            lowest = &record;

    if (lowest == nullptr)
        return kept;

    const juce::String idText (lowest->id);
    for (auto* child : root.getChildIterator())
    {
        if (ProgramXml::hasTag (*child, ProgramXml::programTag) && child->getStringAttribute ("ID") == idText)
        {
            kept->addChildElement (new juce::XmlElement (*child));
            break;
        }
    }
    return kept;
}
} // namespace

ProgramBank::ProgramBank (const juce::File& folder,
                          const juce::String& productName,
                          const juce::Array<juce::AudioProcessorParameter*>& parameters)
    : settingsFolder (folder),
      fileStem (productName.removeCharacters ("-")),
      bankFile (folder.getChildFile (fileStem + ".programs")),
      hostParameters (parameters)
{
    settingsFolder.createDirectory();

    const juce::ScopedValueSetter<bool> keep (keepLoadedBank, true);
    const juce::ScopedValueSetter<bool> start (starting, true);

    // A first start (or a bank that had to be moved aside) holds nothing of the user's
    // worth keeping a copy of.
    if (! load())
        restoreFactoryBank (false);
}

//==============================================================================
juce::int64 ProgramBank::now() const
{
    return clock != nullptr ? clock() : juce::Time::currentTimeMillis();
}

void ProgramBank::setClock (std::function<juce::int64()> newClock)
{
    const juce::ScopedLock sl (lock);
    clock = std::move (newClock);
}

void ProgramBank::report (const juce::String& text)
{
    fileReports.add (text);

    if (onFileReport != nullptr)
        onFileReport (text);
}

void ProgramBank::reportUnwritableBank()
{
    // A start that finds no bank tries a fresh one and then the factory bank, both in the
    // same place: a bank that cannot be written there is told once for the whole start.
    if (starting && toldUnwritableAtStart)
        return;

    toldUnwritableAtStart = starting;
    report ("The program bank file " + bankFile.getFullPathName() + " could not be written.");
}

juce::StringArray ProgramBank::getFileReports() const
{
    const juce::ScopedLock sl (lock);
    return fileReports;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> ProgramBank::parseBankFile (juce::MemoryBlock* bytesRead) const
{
    if (! bankFile.existsAsFile())
        return {};

    // Only a regular file within the cap: a link to a device would never end.
    juce::MemoryBlock bytes;
    if (UserFiles::read (bankFile, bytes, UserFiles::maxFileBytes) != UserFiles::Outcome::ok)
        return {};

    const auto text = UserFiles::decode (bytes.getData(), bytes.getSize());
    // Refused when nested too deeply; every text within its bound.
    auto root = text.isEmpty() ? nullptr : StateTextBounds::parse (text, nullptr, bankCuts);

    if (root == nullptr || ! ProgramXml::hasTag (*root, fileStem))
        return {};

    if (bytesRead != nullptr)
        bytesRead->swapWith (bytes);

    return root;
}

std::unique_ptr<juce::XmlElement> ProgramBank::parseBankFileRecovering (juce::MemoryBlock& bytesRead)
{
    if (auto root = parseBankFile (&bytesRead))
        return root;

    // The bank is missing or unreadable: its last good copy takes its place when there
    // is one, and the unreadable file is kept aside for the user.
    const auto backup = getBackupFile();
    auto backupRoot = UserFiles::parseDecodedXmlFile (backup);

    if (backupRoot == nullptr || ! ProgramXml::hasTag (*backupRoot, fileStem)
        || ProgramXml::firstChildWithTag (*backupRoot, ProgramXml::programTag) == nullptr)
        return {};

    moveUnreadableBankAside();

    if (! UserFiles::copy (backup, bankFile))
    {
        report ("The program bank could not be restored from " + backup.getFullPathName() + ".");
        return {};
    }

    report ("The program bank was restored from its backup copy " + backup.getFullPathName() + ".");
    return parseBankFile (&bytesRead);
}

void ProgramBank::moveUnreadableBankAside()
{
    if (! bankFile.exists())
        return;

    const auto aside = UserFiles::moveAside (bankFile, "unreadable");

    if (aside == juce::File())
        report ("The program bank file " + bankFile.getFullPathName() + " cannot be read and could not be moved aside.");
    else
        report ("The program bank file " + bankFile.getFullPathName() + " cannot be read; it was kept as "
                + aside.getFullPathName() + ".");
}

bool ProgramBank::writeBankXml (const juce::XmlElement& root)
{
    // Always a document XML readers take: the tree may come from a file written by hand.
    const auto text = ProgramXml::toBankText (root);
    const bool written = UserFiles::replaceWithData (bankFile, text.toRawUTF8(), text.getNumBytesAsUTF8());
    settleBackupReport (written);

    if (written)
        return true;

    reportUnwritableBank();
    return false;
}

void ProgramBank::settleBackupReport (bool bankWritten)
{
    // When the bank itself cannot be written, its report says all: a second one about the
    // backup beside it would only repeat the cause, and is told again at the next save.
    if (bankWritten && pendingBackupReport.isNotEmpty())
        report (pendingBackupReport);
    else if (! bankWritten)
        reportedBackupProblem.clear();

    pendingBackupReport.clear();
}

void ProgramBank::backupBankFile()
{
    // Only a readable bank replaces the backup: an unreadable file must never push out
    // the last good copy.
    if (parseBankFile() != nullptr)
        copyBankToBackup();
}

void ProgramBank::copyBankToBackup()
{
    const auto backup = getBackupFile();
    juce::String problem;

    if (UserFiles::copy (bankFile, backup, &problem))
    {
        reportedBackupProblem.clear();
        return;
    }

    if (problem == reportedBackupProblem)
        return;

    reportedBackupProblem = problem;
    pendingBackupReport = "The backup copy of the program bank was not written: " + backup.getFullPathName() + " " + problem + ".";
}

void ProgramBank::keepBankBeforeReplacing()
{
    if (parseBankFile() == nullptr)
    {
        moveUnreadableBankAside();
        return;
    }

    copyBankToBackup();

    // ".bak" follows every save, so it cannot hold the user's bank for long: a copy of
    // its own, beside the bank and importable like any bank file, keeps it.
    auto copy = settingsFolder.getChildFile (fileStem + ".previous.programs");

    if (copy.exists())
        copy = copy.getNonexistentSibling (true);

    if (UserFiles::copy (bankFile, copy))
    {
        lastKeptCopy = copy;
        report ("Your previous program bank was kept as " + copy.getFullPathName() + ".");
    }
    else
    {
        report ("A copy of your previous program bank could not be written to " + copy.getFullPathName() + ".");
    }
}

juce::File ProgramBank::getLastKeptBankCopy() const
{
    const juce::ScopedLock sl (lock);
    return lastKeptCopy;
}

bool ProgramBank::changedOnDisk() const
{
    return FileFingerprint::of (bankFile) != knownFile;
}

bool ProgramBank::reloadIfChangedOnDisk()
{
    const juce::ScopedLock sl (lock);

    if (! changedOnDisk())
        return false;

    load();
    return true;
}

int ProgramBank::nextIdIn (const juce::XmlElement& root)
{
    std::set<int> used;

    for (auto* child : root.getChildIterator())
        if (ProgramXml::hasTag (*child, ProgramXml::programTag))
            used.insert (child->getIntAttribute ("ID"));

    if (used.empty())
        return 0;

    const int largest = juce::jmax (-1, *used.rbegin());

    if (largest < std::numeric_limits<int>::max())
        return largest + 1;

    // Every ID up to the largest is conceivable: take the lowest one not in use.
    int candidate = 0;

    while (used.count (candidate) > 0)
        ++candidate;

    return candidate;
}

juce::XmlElement* ProgramBank::findProgramElement (const juce::XmlElement& root, int programId) const
{
    const juce::String idText (programId);

    for (auto* child : root.getChildIterator())
        if (ProgramXml::hasTag (*child, ProgramXml::programTag) && child->getStringAttribute ("ID") == idText)
            return child;

    return nullptr;
}

//==============================================================================
bool ProgramBank::load()
{
    const juce::ScopedLock sl (lock);

    programs.clear();
    loadedBank.reset();

    // The file is read once: the same bytes are parsed, compared with the backup and
    // fingerprinted. Bytes this process parsed before are not parsed again.
    juce::MemoryBlock bytes;
    std::shared_ptr<const juce::XmlElement> root;
    bankCuts = {};
    auto parsed = bankFile.existsAsFile() && UserFiles::read (bankFile, bytes, UserFiles::maxFileBytes) == UserFiles::Outcome::ok
                    ? ParsedBankCache::find (fileStem, bytes) : nullptr;

    if (parsed != nullptr)
    {
        root = parsed->root;
        programs = ProgramList (parsed->programs);
        bankCuts = parsed->cuts;
    }
    else
    {
        bytes.reset();
        root = parseBankFileRecovering (bytes);
    }

    if (root == nullptr)
    {
        // Nothing readable is left in place of the bank (an unreadable file has been
        // moved aside), so storing starts a fresh file. Should even that file not read
        // back, the store's own reload ends here instead of trying again.
        moveUnreadableBankAside();

        if (! startingFreshBank)
        {
            const juce::ScopedValueSetter<bool> guard (startingFreshBank, true);
            storeProgram (defaultProgramName);
        }

        knownFile = FileFingerprint::of (bankFile);
        return false;
    }

    // Every text within its bound (cut as the file was read); the file gets the cut
    // texts at its next save.
    if (bankCuts.any())
        report ("The program bank file " + bankFile.getFullPathName() + " " + bankCuts.describe() + ".");

    if (parsed == nullptr)
    {
        auto& rows = programs.edit();
        for (auto* child : root->getChildIterator())
            if (ProgramXml::hasTag (*child, ProgramXml::programTag))
                rows.add (ProgramRecord::fromXml (*child));

        if (! bytes.isEmpty())
            ParsedBankCache::keep (std::make_shared<const ParsedBankCache::Entry> (ParsedBankCache::Entry { fileStem, bytes, firstProgramOf (*root, programs), programs.share(), bankCuts }));
    }

    // Strictly rising IDs: neither the renumbering of duplicates nor the sort below
    // changes anything.
    const bool inOrder = isInIdOrder();

    assignFreshIdsToDuplicates();

    // Rows already in order stay shared with every other bank that read the same file.
    if (! isInIdOrder())
    {
        auto& rows = programs.edit();
        std::stable_sort (rows.begin(), rows.end(),
                          [] (const ProgramRecord& a, const ProgramRecord& b) { return a.id < b.id; });
    }

    // A bank the last load already rewrote (its backup then holds the same bytes) is left
    // alone: writing the same bytes again only slowed every new instance down.
    if (inOrder && isStoredAsSaved (bytes))
    {
        knownFile = FileFingerprint::ofBytes (bytes.getData(), bytes.getSize());
    }
    else
    {
        writeProgramList();
        knownFile = FileFingerprint::of (bankFile);
    }

    if (keepLoadedBank)
        loadedBank = std::move (root);
    return true;
}

bool ProgramBank::isStoredAsSaved (const juce::MemoryBlock& bankBytes) const
{
    // A load rewrites the bank and keeps the file as read in the backup; the two are the
    // same only when the file was already in the form a save writes. A backup of another
    // size is not read at all, and only a regular file within the cap is: a backup that
    // is a FIFO would block every start in its open, a link to a device would be read
    // without end.
    const auto backupFile = getBackupFile();
    if (bankBytes.isEmpty() || backupFile.getSize() != (juce::int64) bankBytes.getSize())
        return false;

    juce::MemoryBlock backup;
    return UserFiles::read (backupFile, backup, UserFiles::maxFileBytes) == UserFiles::Outcome::ok && backup == bankBytes;
}

bool ProgramBank::isInIdOrder() const
{
    for (int i = 1; i < programs.size(); ++i)
        if (programs.getReference (i - 1).id >= programs.getReference (i).id)
            return false;
    return true;
}

void ProgramBank::assignFreshIdsToDuplicates()
{
    // The first program with an ID keeps it; a later one gets a new ID above every ID
    // in the bank, so every operation finds exactly the program it was asked for.
    std::set<int> seen;
    juce::Array<int> duplicates;

    for (int i = 0; i < programs.size(); ++i)
        if (! seen.insert (programs.getReference (i).id).second)
            duplicates.add (i);

    for (auto i : duplicates)
    {
        const int fresh = getNextProgramId();
        programs.edit().getReference (i).id = fresh;
        seen.insert (fresh);
    }
}

bool ProgramBank::writeProgramList()
{
    backupBankFile();

    juce::XmlElement root (fileStem);

    for (const auto& record : programs)
        root.addChildElement (record.toXml().release());

    return writeBankXml (root);
}

bool ProgramBank::save (bool reload)
{
    const juce::ScopedLock sl (lock);

    // The list is an image of the file as this instance last saw it: when another
    // instance has written the file since, writing the list would undo that write.
    if (changedOnDisk())
    {
        load();
        return false;
    }

    if (! writeProgramList())
        return false;

    if (! reload)
    {
        knownFile = FileFingerprint::of (bankFile);
        return true;
    }

    return load();
}

bool ProgramBank::isValidBankFile()
{
    const juce::ScopedLock sl (lock);

    auto root = parseBankFile();

    if (root == nullptr)
        return false;

    auto* first = root->getFirstChildElement();
    return first != nullptr && ProgramXml::hasTag (*first, ProgramXml::programTag);
}

bool ProgramBank::importBankFile (const juce::String& path)
{
    const juce::ScopedLock sl (lock);

    if (! juce::File::isAbsolutePath (path))
        return false;

    const juce::File source (path);

    // The candidate is checked before the bank is touched, so a file that is not a bank
    // leaves the bank and its backup exactly as they were.
    auto candidate = UserFiles::parseDecodedXmlFile (source);

    if (candidate == nullptr || ! ProgramXml::hasTag (*candidate, fileStem))
        return false;

    auto* first = candidate->getFirstChildElement();

    if (first == nullptr || ! ProgramXml::hasTag (*first, ProgramXml::programTag))
        return false;

    keepBankBeforeReplacing();

    if (! UserFiles::copy (source, bankFile))
    {
        reportUnwritableBank();
        return false;
    }

    const int currentBefore = getCurrentProgramIndex();
    load();

    if (! isInside (currentBefore))
        currentProgram.store (-1, std::memory_order_relaxed);

    return true;
}

bool ProgramBank::importBankFromFile (const juce::URL& location)
{
    if (! location.isLocalFile())
        return false;

    return importBankFile (location.getLocalFile().getFullPathName());
}

void ProgramBank::restoreFactoryBank()
{
    restoreFactoryBank (true);
}

void ProgramBank::restoreFactoryBank (bool keepUserCopy)
{
    const juce::ScopedLock sl (lock);

    int size = 0;
    const char* data = EmbeddedResources::lookup (factoryResourceName, size);

    if (data == nullptr || size <= 0)
        return;

    if (keepUserCopy)
        keepBankBeforeReplacing();
    else if (parseBankFile() != nullptr)
        copyBankToBackup();
    else
        moveUnreadableBankAside();

    const bool written = UserFiles::replaceWithData (bankFile, data, (size_t) size);
    settleBackupReport (written);

    if (! written)
    {
        reportUnwritableBank();
        return;
    }

    load();
}

juce::StringArray ProgramBank::getFactoryProgramNames() const
{
    juce::StringArray names;

    int size = 0;
    const char* data = EmbeddedResources::lookup (factoryResourceName, size);

    if (data == nullptr || size <= 0)
        return names;

    // One character per byte, up to the first zero byte.
    const auto text = ProgramXml::textFromBytes (data, (size_t) size);

    auto root = UserFiles::parseXml (text);

    if (root == nullptr || ! ProgramXml::hasTag (*root, fileStem))
        return names;

    for (auto* child : root->getChildIterator())
        if (ProgramXml::hasTag (*child, ProgramXml::programTag))
            names.add (child->getStringAttribute ("Name"));

    return names;
}

juce::String ProgramBank::createBankXmlText()
{
    const juce::ScopedLock sl (lock);

    auto root = parseBankFile();
    return root != nullptr ? ProgramXml::toBankText (*root) : juce::String();
}

juce::Array<ProgramRecord> ProgramBank::getPrograms() const
{
    const juce::ScopedLock sl (lock);
    return programs.copy();
}

int ProgramBank::getNumPrograms() const
{
    const juce::ScopedLock sl (lock);
    return programs.size();
}

bool ProgramBank::moveProgram (int fromIndex, int toIndex)
{
    const juce::ScopedLock sl (lock);

    if (! isInside (fromIndex) || ! isInside (toIndex))
        return false;

    // The indexes name programs as the caller saw the list; another instance may have
    // changed the file since, so they are found again by their IDs in the file as it is.
    if (changedOnDisk())
    {
        const int fromId = programs.getReference (fromIndex).id;
        const int toId = programs.getReference (toIndex).id;
        load();
        fromIndex = indexOfId (fromId);
        toIndex = indexOfId (toId);

        if (fromIndex < 0 || toIndex < 0)
            return false;
    }

    const int current = getCurrentProgramIndex();
    const bool hadCurrent = isInside (current);
    const int step = toIndex > fromIndex ? 1 : -1;

    // The moving program takes the ID of each neighbour along the way in turn, and each
    // neighbour takes the ID it had before, so after sorting the program stands at
    // toIndex and the ones it passed have moved up or down by one.
    auto& rows = programs.edit();
    for (int i = fromIndex; i != toIndex; i += step)
        std::swap (rows.getReference (fromIndex).id, rows.getReference (i + step).id);

    const int newIdOfCurrent = isInside (current) ? programs.getReference (current).id : 0;

    if (! save (true))
    {
        load(); // the file was not changed: bring the list back to it
        return false;
    }

    if (hadCurrent)
        followCurrentProgram (newIdOfCurrent);

    return true;
}

#include "core/files/SettingsFile.h"
#include "core/files/SettingsFileText.h"
#include "core/files/SettingsKeys.h"
#include "core/files/SettingsTextDecoding.h"
#include "core/files/UserFiles.h"

#include <algorithm>
#include <cstring>

namespace UserFiles
{
SettingsFile::SettingsFile (const juce::File& f, int millisecondsBeforeSaving, bool ignoreCaseOfKeyNames)
    : juce::PropertySet (ignoreCaseOfKeyNames),
      file (f),
      saveDelayMs (millisecondsBeforeSaving)
{
    reload();
}

SettingsFile::~SettingsFile()
{
    stopTimer();
    destroying = true;
    saveIfNeeded();
}

namespace
{
/** Takes the value of one child of a properties document, the later of two equal keys
    giving it in the first one's place. */
void takeValue (const juce::XmlElement& e, SettingsKeyIndex& keys, juce::StringPairArray& values)
{
    static const juce::Identifier valueTag ("VALUE"), nameAttribute ("name"), valueAttribute ("val");

    if (! e.hasTagName (valueTag))
        return;

    const auto& name = e.getStringAttribute (nameAttribute);
    if (name.isEmpty())
        return;

    const auto value = e.getFirstChildElement() != nullptr
                           ? e.getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                           : e.getStringAttribute (valueAttribute);

    const int place = keys.add (name, values.size());
    if (place == values.size())
        appendNewPair (values, name, value);
    else
        setValueAt (values, place, value);
}

/** About as many values as the text can hold (each takes a "<" and some twenty bytes), to
    reserve room for. */
int roomForValues (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);
    size_t tags = 0;

    for (const auto* p = bytes; (p = static_cast<const char*> (std::memchr (p, '<', size - (size_t) (p - bytes)))) != nullptr; ++p)
        ++tags;

    return (int) std::min (tags, size / 20);
}
} // namespace

juce::StringPairArray SettingsFile::valuesOf (const juce::XmlElement& document, bool ignoreCaseOfKeyNames,
                                              juce::uint64* keyComparisons)
{
    juce::uint64 comparisons = 0;
    SettingsKeyIndex keys (ignoreCaseOfKeyNames, comparisons, (size_t) document.getNumChildElements());
    juce::StringPairArray values (ignoreCaseOfKeyNames);

    for (auto* e : document.getChildIterator())
        takeValue (*e, keys, values);

    if (keyComparisons != nullptr)
        *keyComparisons += comparisons;

    return values;
}

bool SettingsFile::readValues (const juce::MemoryBlock& bytes, SettingsKeyIndex& keys, juce::StringPairArray& values,
                               juce::String* problem)
{
    values = juce::StringPairArray (keys.ignoresCase());
    keys.clear();

    juce::String text, why;
    if (! decodeSettingsText (bytes.getData(), bytes.getSize(), text))
    {
        if (problem != nullptr)
            *problem = mixedTextRefusal;
        return false;
    }

    const auto room = roomForValues (text);
    keys.reserve ((size_t) room);
    reservePairs (values, room);

    const auto root = parseXml (text, &why, [&] (std::unique_ptr<juce::XmlElement> child) { takeValue (*child, keys, values); });

    if (root != nullptr && root->hasTagName (documentTag))
        return true;

    values = juce::StringPairArray (keys.ignoresCase());
    keys.clear();

    if (problem != nullptr)
        *problem = why.isNotEmpty() ? why : juce::String ("is not a settings document");
    return false;
}

std::unique_ptr<juce::XmlElement> SettingsFile::readDocument (const juce::File& f, juce::String* problem)
{
    juce::String why;
    std::unique_ptr<juce::XmlElement> document;
    juce::String text;

    {
        // The bytes go before the parser runs: its heap use depends on what lies around.
        juce::MemoryBlock bytes;
        if (const auto outcome = read (f, bytes, maxFileBytes); outcome != Outcome::ok)
            why = describe (outcome);
        else if (! decodeSettingsText (bytes.getData(), bytes.getSize(), text))
            why = mixedTextRefusal;
    }

    if (why.isEmpty() && (document = parseXml (text, &why)) != nullptr && ! document->hasTagName (documentTag))
        document.reset();

    if (document == nullptr && problem != nullptr)
        *problem = why.isNotEmpty() ? why : juce::String ("is not a settings document");

    return document;
}

juce::String SettingsFile::whyUnreadable (const juce::File& f)
{
    juce::String why;
    if (readDocument (f, &why) != nullptr)
        return {};

    if (why == mixedTextRefusal)
        return why;

    // The framework's text reading follows a byte-order mark: a document it can read but
    // this reader cannot (one in UTF-16, say) is in an encoding of its own.
    juce::String framework;
    if (const auto xml = parseXmlFile (f, &framework))
        return xml->hasTagName (documentTag) ? "is in an encoding the settings are not read in" : "is not a settings document";

    return framework.isNotEmpty() ? framework : why;
}

bool SettingsFile::reload()
{
    if (! file.exists())
        return true;

    juce::MemoryBlock bytes;
    if (read (file, bytes, maxFileBytes) != Outcome::ok)
        return false;

    SettingsKeyIndex keys (getAllProperties().getIgnoresCase(), keyComparisons);
    juce::StringPairArray values;
    if (! readValues (bytes, keys, values))
        return false;

    replaceAllValues (values);
    return true;
}

void SettingsFile::replaceAllValues (const juce::StringPairArray& values)
{
    const juce::ScopedLock sl (getLock());
    // The pair array's assignment copies both lists as they stand (and keeps the set's
    // own way of comparing keys); adding them pair by pair would look every key up again.
    getAllProperties() = values;
}

void SettingsFile::guardWrites (WriteCheck check)
{
    const juce::ScopedLock sl (getLock());
    writesGuarded = true;
    writeCheck = std::move (check);
}

juce::String SettingsFile::getLockProblem() const
{
    const juce::ScopedLock sl (getLock());
    return lockProblem;
}

juce::String SettingsFile::lockProblemText (const FolderLock& lock, const juce::File& f, bool retried)
{
    const auto start = "The settings folder " + f.getParentDirectory().getFullPathName() + " " + lock.describe() + ": ";

    if (! retried)
        return start + "the settings file " + f.getFullPathName() + " was not written.";

    if (lock.getState() == FolderLock::State::busy)
        return start + "the settings file " + f.getFullPathName() + " is written once it lets go.";

    return start + "the settings file " + f.getFullPathName()
         + " is not written until it can be, so that programs sharing it never write over each other's changes.";
}

bool SettingsFile::save (int mostLockWaitMs)
{
    const juce::ScopedLock sl (getLock());
    stopTimer();

    if (! writesGuarded)
        return writeValues();

    // The folder is made first, so that there is something to lock; a folder that
    // cannot be made fails the write, which says so.
    if (file == juce::File() || ! makeFolderOf (file))
        return writeValues();

    const FolderLock lock (file.getParentDirectory(), mostLockWaitMs);
    if (lock.folderRefusesWrites())
        return writeFailed();

    if (! lock.isHeld())
    {
        // Nothing is written as though the lock were held: another program may be
        // between its reading and its writing of this very file.
        lockProblem = lock.describe();
        if (! lockProblemReported)
            report (lockProblemText (lock, file, ! destroying));
        lockProblemReported = true;

        if (! destroying)
            startTimer (lock.getState() == FolderLock::State::busy ? lockRetryMs : unlockableRetryMs);
        return false;
    }

    lockProblem.clear();
    lockProblemReported = false;

    if (writeCheck != nullptr)
    {
        juce::StringPairArray onDisk (getAllProperties().getIgnoresCase());
        juce::MemoryBlock bytes;
        if (file.existsAsFile() && read (file, bytes, maxFileBytes) == Outcome::ok)
        {
            SettingsKeyIndex keys (getAllProperties().getIgnoresCase(), keyComparisons);
            if (! readValues (bytes, keys, onDisk))
                onDisk.clear();
        }

        writeCheck (onDisk, getAllProperties());
    }

    return writeValues();
}

bool SettingsFile::writeFailed()
{
    if (! writeFailureReported)
        report ("The settings file " + file.getFullPathName() + " could not be written.");
    writeFailureReported = true;
    return false;
}

bool SettingsFile::writeValues()
{
    const auto failed = [this] { return writeFailed(); };

    // Another instance may make the folder at the same moment: what counts is that it is
    // there, not which of the two made it.
    if (file == juce::File() || file.isDirectory() || ! makeFolderOf (file))
        return failed();

    const auto text = propertiesDocumentText (getAllProperties(), documentTag);
    const auto* bytes = text.data();
    const auto numBytes = text.size();

    // A file that already holds these very bytes is left as it is: replacing it changes
    // nothing but costs a sync to the disk, and every instance of the organ saves its
    // settings as it starts. Only a regular file within the cap is read to compare.
    juce::MemoryBlock onDisk;
    const bool alreadyThere = file.getSize() == (juce::int64) numBytes
                              && read (file, onDisk, maxFileBytes) == Outcome::ok
                              && onDisk.matches (bytes, numBytes);

    if (! alreadyThere && ! replaceWithData (file, bytes, numBytes))
        return failed();

    wroteFile (bytes, numBytes);
    needsWriting = false;
    writeFailureReported = false;
    return true;
}

void SettingsFile::wroteFile (const void*, size_t)
{
}

void SettingsFile::report (const juce::String& text)
{
    if (text.isNotEmpty() && onFileReport != nullptr)
        onFileReport (text);
}

bool SettingsFile::saveIfNeeded (int mostLockWaitMs)
{
    const juce::ScopedLock sl (getLock());
    return ! needsWriting || save (mostLockWaitMs);
}

bool SettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock sl (getLock());
    return needsWriting;
}

void SettingsFile::setNeedsToBeSaved (bool shouldBeSaved)
{
    const juce::ScopedLock sl (getLock());
    needsWriting = shouldBeSaved;
}

void SettingsFile::propertyChanged()
{
    {
        const juce::ScopedLock sl (getLock());
        needsWriting = true;
    }

    if (saveDelayMs > 0)
        startTimer (saveDelayMs);
    else if (saveDelayMs == 0)
        saveIfNeeded();
}

void SettingsFile::timerCallback()
{
    stopTimer();
    saveIfNeeded();
}
}

#include "processor/SharedSettingsFile.h"
#include "core/files/FolderLock.h"
#include "core/files/LockedWriteQueue.h"
#include "core/files/SettingsKeys.h"
#include "core/files/UserFiles.h"

#include <vector>

SharedSettingsFile::SharedSettingsFile (const juce::File& f, const juce::PropertiesFile::Options& options)
    // The base would save its whole copy on its own timer; saving is done here.
    : UserFiles::SettingsFile (f, -1, options.ignoreCaseOfKeyNames),
      changedKeys (options.ignoreCaseOfKeyNames, keyComparisons),
      saveDelayMs (options.millisecondsBeforeSaving)
{
    // A file that could not be read is not what this instance knows: the first save
    // looks at it again instead of writing over it.
    if (readDocument (getFile()) != nullptr)
        knownFile = FileFingerprint::of (getFile());
}

SharedSettingsFile::~SharedSettingsFile()
{
    saveTimer.stopTimer();
    goingAway = true;

    if (needsToBeSaved() && ! saveShared() && lockNotHad)
        handOverChanges();

    // What the shared save could not write (an unreadable file in the way) is not
    // written by the base on its way out either.
    setNeedsToBeSaved (false);
}

void SharedSettingsFile::handOverChanges()
{
    // Another program holds the folder: the values this instance changed are written
    // by the process's writer once it lets go, merged into what the file then holds,
    // as this instance would have. Nothing here waits for it.
    juce::StringPairArray changes;
    {
        const juce::ScopedLock sl (getLock());
        const auto& mine = getAllProperties();
        for (int i = 0; i < mine.size(); ++i)
            if (isChanged (mine.getAllKeys()[i]))
                changes.set (mine.getAllKeys()[i], mine.getAllValues()[i]);
    }

    const auto file = getFile();
    const bool ignoreCase = getAllProperties().getIgnoresCase();
    if (! lockProblemTold)
        juce::Logger::writeToLog ("ZW6-II: " + pendingLockReport);

    UserFiles::LockedWriteQueue::get().add (file.getParentDirectory(),
        [file, ignoreCase, changes]
        {
            juce::PropertiesFile::Options options;
            options.millisecondsBeforeSaving = -1;
            options.ignoreCaseOfKeyNames = ignoreCase;
            SharedSettingsFile writer (file, options);
            writer.onFileReport = [] (const juce::String& line) { juce::Logger::writeToLog ("ZW6-II: " + line); };
            for (int i = 0; i < changes.size(); ++i)
                writer.setSharedValue (changes.getAllKeys()[i], changes.getAllValues()[i]);
            const bool written = writer.saveHoldingLock();
            writer.setNeedsToBeSaved (false);
            return written;
        },
        [file] (const juce::String& why)
        {
            juce::Logger::writeToLog ("ZW6-II: The settings changed by an organ that has gone were not written to "
                                      + file.getFullPathName() + ": " + why + ".");
        });
}

void SharedSettingsFile::setSharedValue (const juce::String& key, const juce::String& value)
{
    {
        const juce::ScopedLock sl (getLock());
        changedKeys.add (key, 0);
    }

    setValue (key, value);

    if (saveDelayMs == 0)
        saveShared();
    else if (saveDelayMs > 0)
        saveTimer.startTimer (saveDelayMs);
}

namespace
{
juce::String moveUnreadableAside (const juce::File& file, bool& movedAside)
{
    const auto why = UserFiles::SettingsFile::whyUnreadable (file);
    const auto aside = UserFiles::moveAside (file, "unreadable");
    movedAside = aside != juce::File();

    if (! movedAside)
        return "The settings file " + file.getFullPathName() + " could not be read (it " + why
             + ") and could not be moved aside; the settings were not saved.";

    return "The settings file " + file.getFullPathName() + " could not be read (it " + why + ") and was moved to "
         + aside.getFullPathName();
}
} // namespace

juce::String SharedSettingsFile::keepAsideWhenUnreadable (const juce::File& file, bool& movedAside)
{
    movedAside = true;

    if (! file.exists() && ! file.isSymbolicLink())
        return {};

    // A link to a file that is not there (on a drive not mounted yet, say) holds nothing
    // to keep aside: it is the user's, and stays. The settings start from their defaults,
    // and are saved through it once its folder is back. A loop of links leads nowhere
    // ever and is moved aside.
    if (! file.exists() && UserFiles::resolveLinks (file) != file)
        return {};

    // Checked by the reader itself: a file that a looser check passes (one in UTF-16, say)
    // but the reader cannot take would read as empty, and the first save would write
    // over the user's keys.
    if (readDocument (file) != nullptr)
        return {};

    return moveUnreadableAside (file, movedAside);
}

bool SharedSettingsFile::takeInOtherWrites (bool holdingLock)
{
    const auto& settings = getFile();

    if (! settings.exists())
        return true;

    // The file is read once: its bytes are compared with what this instance knows of it,
    // and parsed when they differ.
    juce::MemoryBlock bytes;
    const bool readable = UserFiles::read (settings, bytes, UserFiles::maxFileBytes) == UserFiles::Outcome::ok;

    // As this instance last read or wrote it: nothing to take in.
    if (readable && FileFingerprint::ofBytes (bytes.getData(), bytes.getSize()) == knownFile)
        return true;

    // Read as every file of the user's is (a file written by hand or by an older program
    // in ISO 8859-1 keeps its names and values), its keys indexed once as they are read.
    const juce::ScopedLock sl (getLock());
    const auto& mine = getAllProperties();
    UserFiles::SettingsKeyIndex theirKeys (mine.getIgnoresCase(), keyComparisons);
    juce::StringPairArray theirs;

    if (! readable || ! readValues (bytes, theirKeys, theirs))
    {
        // Only a holder of the folder's lock moves a file there: another program may be
        // writing it at this moment.
        if (! holdingLock)
            return false;

        // Changed into something that cannot be read (or no regular file at all): it is
        // kept for the user, and this instance's values take its place.
        bool movedAside = false;
        const auto text = moveUnreadableAside (settings, movedAside);

        if (movedAside || ! writeFailureReported)
            report (text);
        if (! movedAside)
            writeFailureReported = true;

        return movedAside;
    }

    bytes.reset();

    // The keys held keep their places: with this instance's value where it changed them,
    // the file's otherwise, and gone where the file no longer has them. Keys only the
    // file has follow, in its order.
    juce::StringPairArray merged (mine.getIgnoresCase());
    UserFiles::reservePairs (merged, mine.size() + theirs.size());
    std::vector<bool> held ((size_t) theirs.size(), false);

    const auto sameKey = [ignoreCase = mine.getIgnoresCase()] (const juce::String& a, const juce::String& b)
    {
        return ignoreCase ? a.equalsIgnoreCase (b) : a == b;
    };

    for (int i = 0; i < mine.size(); ++i)
    {
        // Most keys stand where they stood in the file: those are not looked up.
        const auto& key = mine.getAllKeys()[i];
        const int theirPlace = i < theirs.size() && sameKey (key, theirs.getAllKeys()[i]) ? i : theirKeys.find (key);

        if (theirPlace >= 0)
            held[(size_t) theirPlace] = true;

        if (isChanged (key))
            UserFiles::appendNewPair (merged, key, mine.getAllValues()[i]);
        else if (theirPlace >= 0)
            UserFiles::appendNewPair (merged, key, theirs.getAllValues()[theirPlace]);
    }

    for (int i = 0; i < theirs.size(); ++i)
    {
        const auto& key = theirs.getAllKeys()[i];
        if (! held[(size_t) i] && ! isChanged (key))
            UserFiles::appendNewPair (merged, key, theirs.getAllValues()[i]);
    }

    replaceAllValues (merged);
    return true;
}

void SharedSettingsFile::forgetChangedKeys()
{
    changedKeys.clear();
}

void SharedSettingsFile::wroteFile (const void* bytes, size_t numBytes)
{
    knownFile = FileFingerprint::ofBytes (bytes, numBytes);
}

bool SharedSettingsFile::isChanged (const juce::String& key) const
{
    return changedKeys.find (key) >= 0;
}

bool SharedSettingsFile::saveShared()
{
    const juce::ScopedLock sl (getLock());

    // Other instances (in this process or another) take in, merge and write the same
    // file: between this one's reading and its writing, a write of theirs would be
    // written over and their values lost. They take turns on the folder's lock. Its
    // folder is made first, so that there is something to lock.
    UserFiles::makeFolderOf (getFile());
    const UserFiles::FolderLock turn (getFile().getParentDirectory());

    // A folder nothing can be written in is told as the write that failed (and tried
    // again at the next save, as such a write is).
    if (turn.folderRefusesWrites())
    {
        lockNotHad = false;
        return writeFailed();
    }

    if (! turn.isHeld())
    {
        lockWasNotHad (turn);
        return false;
    }

    lockWasHad();
    return saveHoldingLock();
}

bool SharedSettingsFile::saveHoldingLock()
{
    if (! takeInOtherWrites (true))
        return false;

    // A write that fails is reported by save, once until one succeeds. One that goes
    // through leaves its fingerprint (wroteFile).
    if (! save())
        return false;

    forgetChangedKeys();
    return true;
}

void SharedSettingsFile::lockWasNotHad (const UserFiles::FolderLock& turn)
{
    // Never written without the lock, and never waited for on the caller's thread (the
    // message thread, which draws the surface): the values stay pending, and the save
    // is tried again shortly (or, as the instance goes, by the process's writer).
    lockNotHad = true;
    pendingLockReport = lockProblemText (turn, getFile(), true);
    if (! lockProblemTold && ! goingAway)
        report (pendingLockReport);
    lockProblemTold = lockProblemTold || ! goingAway;

    if (! goingAway)
        saveTimer.startTimer (turn.getState() == UserFiles::FolderLock::State::busy ? lockRetryMs : unlockableRetryMs);
}

void SharedSettingsFile::lockWasHad()
{
    lockNotHad = false;
    lockProblemTold = false;
}

bool SharedSettingsFile::reloadShared()
{
    const juce::ScopedLock sl (getLock());
    UserFiles::makeFolderOf (getFile());
    const UserFiles::FolderLock turn (getFile().getParentDirectory());

    if (turn.folderRefusesWrites())
        return takeInOtherWrites (false);

    if (! turn.isHeld())
    {
        // What another program wrote is read all the same (a file is replaced whole, so
        // it reads as one write or the other), and this instance's own changes stay on
        // top of it until they can be saved.
        lockWasNotHad (turn);
        return takeInOtherWrites (false);
    }

    lockWasHad();
    if (needsToBeSaved())
        saveHoldingLock();

    const bool ok = reload();
    forgetChangedKeys();
    knownFile = ok ? FileFingerprint::of (getFile()) : FileFingerprint();
    return ok;
}

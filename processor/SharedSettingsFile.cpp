#include "processor/SharedSettingsFile.h"

SharedSettingsFile::SharedSettingsFile (const juce::File& f, const juce::PropertiesFile::Options& options)
    // The base would save its whole copy on its own timer; saving is done here.
    : UserFiles::SettingsFile (f, -1, options.ignoreCaseOfKeyNames),
      saveDelayMs (options.millisecondsBeforeSaving)
{
    knownFile = FileFingerprint::of (getFile());
}

SharedSettingsFile::~SharedSettingsFile()
{
    saveTimer.stopTimer();

    if (needsToBeSaved())
        saveShared();
}

void SharedSettingsFile::setSharedValue (const juce::String& key, const juce::String& value)
{
    {
        const juce::ScopedLock sl (getLock());
        changedKeys.addIfNotAlreadyThere (key);
    }

    setValue (key, value);

    if (saveDelayMs == 0)
        saveShared();
    else if (saveDelayMs > 0)
        saveTimer.startTimer (saveDelayMs);
}

void SharedSettingsFile::takeInOtherWrites()
{
    const auto onDisk = FileFingerprint::of (getFile());

    if (onDisk == knownFile || ! onDisk.exists)
        return;

    // Read as every file of the user's is (a file written by hand or by an older program
    // in ISO 8859-1 keeps its names and values).
    auto doc = readDocument (getFile());

    if (doc == nullptr)
        return;   // not readable here: this instance's copy is all there is

    const auto theirs = valuesOf (*doc);

    const juce::ScopedLock sl (getLock());
    auto& mine = getAllProperties();

    const auto keysHeld = mine.getAllKeys();   // a copy: keys are removed on the way

    for (const auto& key : keysHeld)
        if (! changedKeys.contains (key) && ! theirs.containsKey (key))
            mine.remove (juce::StringRef (key));

    for (const auto& key : theirs.getAllKeys())
        if (! changedKeys.contains (key))
            mine.set (key, theirs[key]);
}

bool SharedSettingsFile::saveShared()
{
    const juce::ScopedLock sl (getLock());

    takeInOtherWrites();

    if (! save())
        return false;

    changedKeys.clear();
    knownFile = FileFingerprint::of (getFile());
    return true;
}

bool SharedSettingsFile::reloadShared()
{
    const juce::ScopedLock sl (getLock());

    if (needsToBeSaved())
        saveShared();

    const bool ok = reload();
    changedKeys.clear();
    knownFile = FileFingerprint::of (getFile());
    return ok;
}

#include "processor/SharedSettingsFile.h"
#include "processor/TextDecoding.h"

namespace
{
    juce::PropertiesFile::Options withoutAutomaticSaving (juce::PropertiesFile::Options options)
    {
        // The base class would save its whole copy on its own timer; saving is done here.
        options.millisecondsBeforeSaving = -1;
        return options;
    }

    /** The values of a settings document, as the framework's reader takes them. */
    juce::StringPairArray valuesOf (const juce::XmlElement& doc)
    {
        juce::StringPairArray values;

        for (auto* e : doc.getChildWithTagNameIterator ("VALUE"))
        {
            const auto name = e->getStringAttribute ("name");

            if (name.isNotEmpty())
                values.set (name, e->getFirstChildElement() != nullptr
                                      ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                      : e->getStringAttribute ("val"));
        }

        return values;
    }
}

SharedSettingsFile::SharedSettingsFile (const juce::File& f, const Options& options)
    : juce::PropertiesFile (f, withoutAutomaticSaving (options)),
      saveDelayMs (options.millisecondsBeforeSaving)
{
    readDecoded();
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

void SharedSettingsFile::readDecoded()
{
    // The framework's reader takes the bytes as UTF-8 whatever they are, so a file written
    // by hand or by an older program in ISO 8859-1 would come back with its key names and
    // values mangled, and be saved so. Read again as every other file of the program is.
    auto doc = TextDecoding::parseXmlFile (getFile());

    if (doc == nullptr || ! doc->hasTagName ("PROPERTIES"))
        return;

    const auto values = valuesOf (*doc);
    const juce::ScopedLock sl (getLock());
    auto& mine = getAllProperties();
    mine.clear();
    mine.addArray (values);
}

void SharedSettingsFile::takeInOtherWrites()
{
    const auto onDisk = FileFingerprint::of (getFile());

    if (onDisk == knownFile || ! onDisk.exists)
        return;

    auto doc = TextDecoding::parseXmlFile (getFile());

    if (doc == nullptr || ! doc->hasTagName ("PROPERTIES"))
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
    readDecoded();
    changedKeys.clear();
    knownFile = FileFingerprint::of (getFile());
    return ok;
}

#include "core/files/SettingsFile.h"
#include "core/files/UserFiles.h"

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
    saveIfNeeded();
}

juce::StringPairArray SettingsFile::valuesOf (const juce::XmlElement& document)
{
    juce::StringPairArray values;

    for (auto* e : document.getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = e->getStringAttribute ("name");

        if (name.isNotEmpty())
            values.set (name, e->getFirstChildElement() != nullptr
                                  ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                  : e->getStringAttribute ("val"));
    }

    return values;
}

std::unique_ptr<juce::XmlElement> SettingsFile::readDocument (const juce::File& f)
{
    auto document = parseDecodedXmlFile (f);

    if (document == nullptr || ! document->hasTagName (documentTag))
        return {};

    return document;
}

bool SettingsFile::reload()
{
    if (! file.exists())
        return true;

    const auto document = readDocument (file);
    if (document == nullptr)
        return false;

    const auto values = valuesOf (*document);
    const juce::ScopedLock sl (getLock());
    auto& held = getAllProperties();
    held.clear();
    held.addArray (values);
    return true;
}

bool SettingsFile::save()
{
    const juce::ScopedLock sl (getLock());
    stopTimer();

    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement document (documentTag);
    const auto& values = getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = document.createNewChildElement ("VALUE");
        e->setAttribute ("name", values.getAllKeys()[i]);

        // A value that is a document itself is stored as one.
        if (auto child = parseXml (values.getAllValues()[i]))
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", values.getAllValues()[i]);
    }

    if (! writeXml (document, file))
        return false;

    needsWriting = false;
    return true;
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    return ! needsWriting || save();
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

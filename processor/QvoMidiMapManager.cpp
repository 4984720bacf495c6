#include "processor/QvoMidiMapManager.h"
#include "core/ActionMessages.h"
#include "core/ControlTable.h"
#include "core/files/UserFiles.h"
#include "processor/HostParameters.h"

#include <array>

QvoMidiMapManager::QvoMidiMapManager (const juce::String& settingsFolder,
                                      const juce::Array<juce::AudioProcessorParameter*>& hostParameters)
    : folder (settingsFolder), parameters (hostParameters)
{
    learnState.cc = -1;
    learnState.channel = 0;
    resetToDefaults();
    loadDefaultFile();

    if (fileRows.isEmpty())
        rememberFile (copyEntries());

    if (lastLoadProblem.isNotEmpty())
    {
        // A map that could not be read is not what this instance knows: should it still
        // be there, every save looks at it again instead of writing over it.
        knownFile = {};

        // An unreadable map was moved aside: a fresh one takes its place at once.
        if (! getMapFile().exists())
            save();
    }
}

QvoMidiMapManager::~QvoMidiMapManager()
{
    cancelPendingUpdate();

    // Every change was saved when it was made; a learn still in flight is the only
    // thing left. Saving unchanged entries here would only risk another instance's.
    if (learnedEntry.load() >= 0 || hasUnsavedChanges())
        save();
}

juce::File QvoMidiMapManager::getMapFile() const
{
    return juce::File (folder).getChildFile ("ZW6-II.midimap");
}

void QvoMidiMapManager::resetToDefaults()
{
    juce::OwnedArray<ControlInfo> fresh;
    for (auto& row : controlInfoTable)
        if (row.cc <= 127)
            fresh.add (new ControlInfo (row));

    const juce::SpinLock::ScopedLockType lock (entriesLock);
    entries.swapWith (fresh);
}

void QvoMidiMapManager::resetAll()
{
    resetToDefaults();
    save();
    sendActionMessage (ActionMessages::refreshMidiMap);
}

void QvoMidiMapManager::resetEntry (int entryIndex)
{
    if (! juce::isPositiveAndBelow (entryIndex, entries.size()))
        return;

    const int row = findControlIndex (entries[entryIndex]->id);
    if (row < 0)
        return;

    {
        const juce::SpinLock::ScopedLockType lock (entriesLock);
        copyMapFields (controlInfoTable[(size_t) row], *entries[entryIndex]);
    }
    save();
    sendActionMessage (ActionMessages::refreshMidiMap);
}

juce::Array<ControlInfo> QvoMidiMapManager::copyEntries() const
{
    juce::Array<ControlInfo> copy;
    const juce::SpinLock::ScopedLockType lock (entriesLock);
    for (auto* e : entries)
        copy.add (*e);
    return copy;
}

juce::String QvoMidiMapManager::createXml() const
{
    const auto copy = copyEntries();

    juce::XmlElement root ("MIDIMAP");
    for (auto& e : copy)
    {
        auto* p = root.createNewChildElement ("PARAM");
        p->setAttribute ("ID", e.id);
        p->setAttribute ("CC", e.cc);
        p->setAttribute ("Channel", e.channel);
        p->setAttribute ("Min", e.midiMin);
        p->setAttribute ("Max", e.midiMax);
        p->setAttribute ("Reversed", e.reversed ? "1" : "0");
        p->setAttribute ("Latched", e.latched ? "1" : "0");
        p->setAttribute ("Locked", e.locked ? "1" : "0");
        p->addTextElement (e.name);
    }
    return UserFiles::toDocumentText (root);
}

void QvoMidiMapManager::copyMapFields (const ControlInfo& from, ControlInfo& to) noexcept
{
    to.cc = from.cc;
    to.channel = from.channel;
    to.midiMin = from.midiMin;
    to.midiMax = from.midiMax;
    to.reversed = from.reversed;
    to.latched = from.latched;
    to.locked = from.locked;
}

bool QvoMidiMapManager::sameMapFields (const ControlInfo& a, const ControlInfo& b) noexcept
{
    return a.cc == b.cc && a.channel == b.channel && a.midiMin == b.midiMin && a.midiMax == b.midiMax
        && a.reversed == b.reversed && a.latched == b.latched && a.locked == b.locked;
}

void QvoMidiMapManager::clampEntry (ControlInfo& e)
{
    // A controller number outside 0..127 is no controller at all: clamping 300 to 127
    // would turn it into a channel-mode message.
    if (! juce::isPositiveAndBelow (e.cc, 128))
        e.cc = -1;
    e.channel = juce::jlimit (0, 16, e.channel);
    e.midiMin = juce::jlimit (0, 127, e.midiMin);
    e.midiMax = juce::jlimit (0, 127, e.midiMax);
    if (e.midiMin > e.midiMax)
        e.midiMin = e.midiMax;
}

bool QvoMidiMapManager::readMapDocument (const juce::String& text, juce::Array<ControlInfo>& rows) const
{
    auto xml = UserFiles::parseXml (text);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("MIDIMAP"))
        return false;

    for (auto* child : xml->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("PARAM"))
            continue;

        const int index = findEntryIndex (child->getStringAttribute ("ID"));
        if (! juce::isPositiveAndBelow (index, rows.size()))
            continue;

        auto& fields = rows.getReference (index);
        fields.cc = child->getIntAttribute ("CC", 0);
        fields.channel = child->getIntAttribute ("Channel", 0);
        fields.midiMin = child->getIntAttribute ("Min", 0);
        fields.midiMax = child->getIntAttribute ("Max", 0);
        fields.reversed = child->getBoolAttribute ("Reversed", false);
        fields.latched = child->getBoolAttribute ("Latched", false);
        fields.locked = child->getBoolAttribute ("Locked", false);
        clampEntry (fields);
    }

    return true;
}

bool QvoMidiMapManager::loadFromXmlText (const juce::String& text)
{
    // Read every row first, then apply them under the lock in one short step.
    auto rows = copyEntries();
    if (! readMapDocument (text, rows))
        return false;

    const juce::SpinLock::ScopedLockType lock (entriesLock);
    for (int i = 0; i < rows.size() && i < entries.size(); ++i)
        copyMapFields (rows.getReference (i), *entries[i]);
    return true;
}

bool QvoMidiMapManager::importXmlText (const juce::String& text)
{
    if (! loadFromXmlText (text))
        return false;

    save();
    return true;
}

void QvoMidiMapManager::rememberFile (const juce::Array<ControlInfo>& rowsAsInFile)
{
    fileRows = rowsAsInFile;
    knownFile = FileFingerprint::of (getMapFile());
}

bool QvoMidiMapManager::hasUnsavedChanges() const
{
    const auto current = copyEntries();
    if (current.size() != fileRows.size())
        return true;

    for (int i = 0; i < current.size(); ++i)
        if (! sameMapFields (current.getReference (i), fileRows.getReference (i)))
            return true;

    return false;
}

bool QvoMidiMapManager::saveToFile (const juce::File& file) const
{
    if (file == juce::File())
        return false;
    return UserFiles::replaceFileText (file, createXml());
}

void QvoMidiMapManager::report (const juce::String& text)
{
    {
        const juce::ScopedLock sl (reportsLock);
        fileReports.add (text);
    }

    if (onFileReport != nullptr)
        onFileReport (text);
}

juce::StringArray QvoMidiMapManager::getFileReports() const
{
    const juce::ScopedLock sl (reportsLock);
    return fileReports;
}

bool QvoMidiMapManager::moveUnreadableFileAside (const juce::File& file)
{
    const auto aside = UserFiles::moveAside (file, "unreadable");

    if (aside == juce::File())
    {
        report ("The MIDI map file " + file.getFullPathName() + " cannot be read and could not be moved aside; the map was not saved.");
        return false;
    }

    report ("The MIDI map file " + file.getFullPathName() + " could not be read; it was kept as " + aside.getFullPathName() + ".");
    return true;
}

bool QvoMidiMapManager::save()
{
    const auto file = getMapFile();
    const auto onDisk = FileFingerprint::of (file);

    if (file.exists() && ! onDisk.exists)
    {
        // There, but no regular file within the cap (a FIFO, a link to a device, a huge
        // file): kept for the user, never replaced.
        if (! moveUnreadableFileAside (file))
            return false;
    }
    else if (onDisk.exists && onDisk != knownFile && fileRows.size() == entries.size())
    {
        // Another instance wrote the map since this one read it: its entries are taken
        // in wherever this instance still holds what the file held before.
        auto theirs = fileRows;

        if (readMapDocument (UserFiles::readDecodedText (file), theirs))
        {
            const juce::SpinLock::ScopedLockType lock (entriesLock);
            for (int i = 0; i < entries.size(); ++i)
                if (sameMapFields (*entries[i], fileRows.getReference (i)))
                    copyMapFields (theirs.getReference (i), *entries[i]);
        }
        else if (! moveUnreadableFileAside (file))
        {
            // Changed into something that is no map: the user's file, not this one's.
            return false;
        }
    }

    const auto written = copyEntries();

    if (! saveToFile (file))
    {
        report ("The MIDI map file " + file.getFullPathName() + " could not be written.");
        return false;
    }

    rememberFile (written);
    return true;
}

void QvoMidiMapManager::setEntryFields (int entryIndex, const ControlInfo& fields)
{
    if (! juce::isPositiveAndBelow (entryIndex, entries.size()))
        return;

    auto clamped = fields;
    clampEntry (clamped);
    {
        const juce::SpinLock::ScopedLockType lock (entriesLock);
        copyMapFields (clamped, *entries[entryIndex]);
    }
    save();
    sendActionMessage (ActionMessages::refreshMidiMap);
}

bool QvoMidiMapManager::loadDefaultFile()
{
    return loadFromFile (getMapFile());
}

bool QvoMidiMapManager::loadFromFile (const juce::File& file)
{
    lastLoadProblem.clear();
    if (! file.existsAsFile())
        return false;

    if (loadFromXmlText (UserFiles::readDecodedText (file)))
    {
        if (file == getMapFile())
            rememberFile (copyEntries());
        else
            save();   // an imported map is this instance's change: it is kept at once
        return true;
    }

    // Keep the unreadable file for the user instead of overwriting it at the next save.
    if (file == getMapFile())
    {
        const auto aside = UserFiles::moveAside (file, "unreadable");
        lastLoadProblem = aside == juce::File()
                              ? "The MIDI map file " + file.getFullPathName() + " could not be read and could not be moved aside."
                              : "The MIDI map file could not be read and was moved to " + aside.getFullPathName();
    }
    else
    {
        lastLoadProblem = "The MIDI map file could not be read: " + file.getFullPathName();
    }
    return false;
}

bool QvoMidiMapManager::loadFromUrl (const juce::URL& url)
{
    // A file on this computer is a user's file like any other: only a regular file within
    // the cap is read (a FIFO would block in its open, a device never end).
    if (url.isLocalFile())
    {
        if (! loadFromXmlText (UserFiles::readDecodedText (url.getLocalFile())))
            return false;

        save();
        return true;
    }

    auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                             .withConnectionTimeoutMs (10000));
    if (stream == nullptr)
        return false;

    if (! loadFromXmlText (stream->readEntireStreamAsString()))
        return false;

    save();
    return true;
}

bool QvoMidiMapManager::exportToFile (const juce::URL& url) const
{
    if (! url.isLocalFile())
        return false;

    // Written aside and then put in place: a failed write leaves the old file whole. The
    // document alone, with no zero byte after it, so that other XML tools read it.
    const auto text = createXml();
    return UserFiles::replaceWithData (url.getLocalFile(), text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void QvoMidiMapManager::setPendingLearnEntry (bool armed, int entryIndex)
{
    pendingLearnEntry = armed ? entryIndex : -1;
}

void QvoMidiMapManager::completeLearn (int entryIndex)
{
    if (! juce::isPositiveAndBelow (entryIndex, entries.size()))
        return;

    {
        const juce::SpinLock::ScopedLockType lock (entriesLock);
        if (learnState.cc < 0 || learnState.channel <= 0)
            return;

        auto& e = *entries[entryIndex];
        e.cc = learnState.cc;
        e.channel = learnState.channel;
        learnState.cc = -1;
        learnState.channel = 0;
    }
    save();
}

void QvoMidiMapManager::handleController (const juce::MidiMessage& message)
{
    if (message.isController())
        handleController (message.getRawData()[0], message.getRawData()[1], message.getRawData()[2]);
}

void QvoMidiMapManager::handleController (juce::uint8 status, juce::uint8 controller, juce::uint8 value)
{
    // After the ones still waiting, never before them.
    if (numDeferred > 0)
        retryDeferredControllers();

    if (numDeferred == 0 && tryHandleController (status, controller, value))
        return;

    if (numDeferred >= maxDeferred)
    {
        droppedControllers.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    deferred[(size_t) ((firstDeferred + numDeferred) % maxDeferred)] = { status, controller, value };
    ++numDeferred;
}

void QvoMidiMapManager::retryDeferredControllers() noexcept
{
    while (numDeferred > 0)
    {
        const auto& next = deferred[(size_t) firstDeferred];
        if (! tryHandleController (next.status, next.controller, next.value))
            return;

        firstDeferred = (firstDeferred + 1) % maxDeferred;
        --numDeferred;
    }
}

bool QvoMidiMapManager::tryHandleController (juce::uint8 status, juce::uint8 controller, juce::uint8 value) noexcept
{
    const int number = controller & 0x7f;
    const int channel = status < 0xf0 ? (status & 0x0f) + 1 : 0;
    const int received = value & 0x7f;

    // The targets are worked out under the lock and set after it is released, so that
    // parameter listeners may call back into the map.
    std::array<std::pair<juce::AudioProcessorParameter*, float>, numControls> targets;
    size_t numTargets = 0;
    {
        const juce::SpinLock::ScopedTryLockType lock (entriesLock);
        if (! lock.isLocked())
            return false;
        learnState.cc = number;
        learnState.channel = channel;

        const int learnIndex = pendingLearnEntry.exchange (-1);
        if (learnIndex >= 0)
        {
            // The file is written and the dialog closed on the message thread.
            if (juce::isPositiveAndBelow (learnIndex, entries.size()) && channel > 0)
            {
                auto& e = *entries[learnIndex];
                e.cc = number;
                e.channel = channel;
                learnState.cc = -1;
                learnState.channel = 0;
            }
            learnedEntry = learnIndex;
            triggerAsyncUpdate();
            return true;
        }

        for (auto* entry : entries)
        {
            if (entry->cc != number || (entry->channel != 0 && entry->channel != channel))
                continue;

            const int paramIndex = findControlIndex (entry->id);
            if (! juce::isPositiveAndBelow (paramIndex, parameters.size()) || numTargets >= targets.size())
                continue;
            auto* param = parameters[paramIndex];

            const int lo = juce::jlimit (0, 127, entry->midiMin);
            const int hi = juce::jmax (lo + 1, juce::jlimit (0, 127, entry->midiMax));
            int v = juce::jlimit (0, 127, (received - lo) * 127 / (hi - lo));
            if (entry->reversed)
                v = 127 - v;

            float x = (float) v / 127.0f;

            if (entry->latched)
            {
                const float current = param->getValue();
                if (isDiscreteControl (controlInfoTable[(size_t) paramIndex]))
                {
                    if (v >= entry->midiMax)
                        x = current > 0.0f ? 0.0f : 1.0f;
                    else
                        x = current;
                }
                else if (std::abs (x - current) > 0.1f)
                {
                    break;   // pick-up: the rest of this message is dropped until the controller comes near
                }
            }

            targets[numTargets++] = { param, x };
        }
    }

    for (size_t i = 0; i < numTargets; ++i)
        setParameterFromOrgan (*targets[i].first, targets[i].second);
    return true;
}

void QvoMidiMapManager::handleAsyncUpdate()
{
    if (learnedEntry.exchange (-1) >= 0)
    {
        save();
        sendActionMessage (ActionMessages::closeDialog);
    }
}

bool QvoMidiMapManager::isLocked (const juce::String& controlId) const
{
    const juce::SpinLock::ScopedLockType lock (entriesLock);
    for (auto* e : entries)
        if (e->id == controlId)
            return e->locked;
    return false;
}

int QvoMidiMapManager::getParameterIndex (const ControlInfo& entry) const
{
    return findControlIndex (entry.id);
}

int QvoMidiMapManager::findEntryIndex (const juce::String& controlId) const
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i]->id == controlId)
            return i;
    return -1;
}

std::optional<ControlInfo> QvoMidiMapManager::getEntry (int entryIndex) const
{
    const juce::SpinLock::ScopedLockType lock (entriesLock);
    if (! juce::isPositiveAndBelow (entryIndex, entries.size()))
        return std::nullopt;
    return *entries[entryIndex];
}

int QvoMidiMapManager::getNumEntries() const
{
    const juce::SpinLock::ScopedLockType lock (entriesLock);
    return entries.size();
}

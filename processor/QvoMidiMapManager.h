#pragma once

#include "core/ControlInfo.h"
#include "processor/FileFingerprint.h"
#include "core/RealtimeAsyncUpdater.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

/** Assigns MIDI controllers to host parameters, with learn, and keeps the map in
    "ZW6-II.midimap" in the settings folder.

    One entry per mappable row of the control table (139), in table order. The editor
    reads and edits the entries on the message thread while handleController reads them
    on the audio thread: both hold `entriesLock` while they touch entry fields, and the
    message thread holds it only for plain field copies, never across file or XML work.
    The audio thread only tries the lock: a controller that finds it held waits in a
    small queue of its own and is mapped, in order, at the next controller or block
    (retryDeferredControllers). The parameters a controller moves take the organ's own
    road (setParameterFromOrgan): no lock there either, the host hears of it later.

    Every change is saved when it is made. Instances that share the settings folder
    each remember the map as they last read or wrote it: a save that finds the file
    changed by another instance reads it first and keeps the other's entries wherever
    this instance has not changed them itself, so no learned controller is lost.
*/
class QvoMidiMapManager : public juce::ActionBroadcaster,
                          private RealtimeAsyncUpdater
{
public:
    QvoMidiMapManager (const juce::String& settingsFolder,
                       const juce::Array<juce::AudioProcessorParameter*>& hostParameters);
    ~QvoMidiMapManager() override;

    /** Rebuilds the 139 entries from the control table. */
    void resetToDefaults();
    /** resetToDefaults, save, then "RefreshMidiMap". */
    void resetAll();
    /** Restores the map fields of one entry from its table row, saves, "RefreshMidiMap". */
    void resetEntry (int entryIndex);

    /** The map document (declaration, blank line, two-space indent, CRLF). */
    juce::String createXml() const;
    /** Applies a map document; false (and nothing changed) when it does not parse or its
        root is not MIDIMAP. Values are clamped to what the map table can show. */
    bool loadFromXmlText (const juce::String& text);
    /** loadFromXmlText, then save when the document was taken: a map imported from a
        file or downloaded is the user's change like any other, and is in the map file
        at once rather than when the program ends. */
    bool importXmlText (const juce::String& text);

    bool saveToFile (const juce::File& file) const;
    /** Writes the map file, taking in first what another instance wrote since this one
        last read or wrote it. A map file that cannot be read any more is moved aside
        first, never written over. False (and reported) when the file could not be
        written; the entries then keep their fields, and the next save tries again. */
    bool save();
    /** Sets the map fields (controller, channel, range, flags) of one entry and saves. */
    void setEntryFields (int entryIndex, const ControlInfo& fields);
    bool loadDefaultFile();
    bool loadFromFile (const juce::File& file);
    bool loadFromUrl (const juce::URL& url);
    /** Writes the document (as the map file holds it); only local files. */
    bool exportToFile (const juce::URL& url) const;

    void setPendingLearnEntry (bool armed, int entryIndex);
    /** Assigns the last received controller and channel to the entry, then saves. */
    void completeLearn (int entryIndex);

    /** Called on the audio thread for every controller message. */
    void handleController (const juce::MidiMessage& message);
    void handleController (juce::uint8 status, juce::uint8 controller, juce::uint8 value);
    /** Maps the controllers that found the entries held by the message thread, in the
        order they came, as far as the lock lets it now. The audio thread, at each block. */
    void retryDeferredControllers() noexcept;
    /** How many controllers may wait for the entries. */
    static constexpr int maxDeferred = 256;
    /** Controllers waiting for the entries, and those dropped because the queue was
        full; for tests. */
    int getNumDeferredControllers() const noexcept { return numDeferred; }
    int getNumDroppedControllers() const noexcept { return droppedControllers.load (std::memory_order_relaxed); }

    /** A copy of one entry, or nothing for an index the map does not have. */
    std::optional<ControlInfo> getEntry (int entryIndex) const;
    /** How many entries the map has now. */
    int getNumEntries() const;
    /** Changes the fields of one entry in place, under the entries' lock: a short change
        of plain fields, no file and no message (the map is saved by the next save).
        False for an index the map does not have. */
    template <typename Change>
    bool changeEntry (int entryIndex, Change&& change)
    {
        const juce::SpinLock::ScopedLockType lock (entriesLock);
        if (! juce::isPositiveAndBelow (entryIndex, entries.size()))
            return false;
        change (*entries[entryIndex]);
        return true;
    }

    bool isLocked (const juce::String& controlId) const;
    int getParameterIndex (const ControlInfo& entry) const;
    int findEntryIndex (const juce::String& controlId) const;

    juce::File getMapFile() const;

    /** Guards the fields of `entries` between the editor and the audio thread. */
    mutable juce::SpinLock entriesLock;

    juce::OwnedArray<ControlInfo> entries;
    const juce::String folder;
    const juce::Array<juce::AudioProcessorParameter*> parameters;
    ControlInfo learnState;
    std::atomic<int> pendingLearnEntry { -1 };

    /** What went wrong with the last map file read, empty when nothing did. A file that
        exists but cannot be read is moved aside (suffix ".unreadable") so that the next
        save does not overwrite it. */
    juce::String lastLoadProblem;

    /** Called with a line of text whenever the map file could not be written or had to
        be moved aside by a save. Every such line is also kept (getFileReports). */
    std::function<void (const juce::String& report)> onFileReport;
    juce::StringArray getFileReports() const;

private:
    void handleAsyncUpdate() override;
    void report (const juce::String& text);
    /** Moves a map file that cannot be read out of the way of the next write; false when
        it could not be moved (it must not be written over then). */
    bool moveUnreadableFileAside (const juce::File& file);
    static void clampEntry (ControlInfo& entry);
    static bool sameMapFields (const ControlInfo& a, const ControlInfo& b) noexcept;
    /** The map fields read from a map document, one row per entry (absent rows keep
        the given fields); false when the text is no map. */
    bool readMapDocument (const juce::String& text, juce::Array<ControlInfo>& rows) const;
    juce::Array<ControlInfo> copyEntries() const;
    void rememberFile (const juce::Array<ControlInfo>& rowsAsInFile);
    bool hasUnsavedChanges() const;

    // The entries as the map file held them when this instance last read or wrote it.
    juce::Array<ControlInfo> fileRows;
    FileFingerprint knownFile;
    /** The map fields of an entry: controller, channel, range and the three flags. */
    static void copyMapFields (const ControlInfo& from, ControlInfo& to) noexcept;

    juce::CriticalSection reportsLock;
    juce::StringArray fileReports;

    /** Maps one controller when the entries' lock is free now; false (and nothing done)
        when the message thread holds it. */
    bool tryHandleController (juce::uint8 status, juce::uint8 controller, juce::uint8 value) noexcept;

    // Controllers that found the lock held, oldest first; the audio thread's alone.
    struct DeferredController { juce::uint8 status, controller, value; };
    std::array<DeferredController, maxDeferred> deferred {};
    int firstDeferred = 0, numDeferred = 0;
    std::atomic<int> droppedControllers { 0 };

    std::atomic<int> learnedEntry { -1 };
    std::atomic<int> learnedController { -1 };
    std::atomic<int> learnedChannel { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoMidiMapManager)
};

#pragma once

#include "miditools/scripts/DirectiveTable.h"
#include "miditools/scripts/PastBoundsReport.h"
#include "miditools/scripts/ScriptTab.h"
#include "miditools/scripts/UnsavedScripts.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** The JavaScript MIDI processor: user scripts, run once, build a table of directives
    that rewrite incoming MIDI into plain controllers on the audio thread.

    Everything but `applyDirectives` runs on the message thread. A run builds its table
    aside and publishes it under a spin lock that the audio thread only try-locks, so a
    script can be rerun while audio is playing. The console and the path line are plain
    texts with change callbacks, for the editor window to show. */
class QvoMidiJSProcessor : public juce::Component,
                           private juce::CodeDocument::Listener,
                           private juce::AsyncUpdater
{
public:
    class JsMidiProcessor;

    QvoMidiJSProcessor();

    /** Far larger than any script; a larger file (or a device) is not loaded. */
    static constexpr juce::int64 maxScriptBytes = 8 * 1024 * 1024;
    ~QvoMidiJSProcessor() override;

    //==============================================================================
    /** Runs the current tab's script. True when the run created directives. */
    bool runScript();

    /** Loads a local script file into the current empty tab (or a new one) and runs it
        when asked. False for a URL that is not a local file or names no existing file. */
    bool loadScriptFile (const juce::URL& url, bool run);

    /** Puts a script text into the current empty tab or a new one, without a file. */
    void openScriptText (const juce::String& text);

    /** The current tab's file name without extension when it has a local file. */
    juce::String getCurrentScriptName() const;

    /** The whole text of the current tab; empty when there is no tab. */
    juce::String getCurrentScriptText() const;

    //==============================================================================
    /** Audio thread: rewrites the block's MIDI by the directives of the last run. */
    void applyDirectives (juce::MidiBuffer& midi) noexcept;

    /** A copy of the current directive table (message thread). */
    std::vector<MidiDirective> getDirectives() const;

    /** The most controllers one incoming event could produce by the current table. */
    int getDirectivesFanOut() const;

    /** Controllers the current table dropped for its limits (per incoming event, or
        no room left in the block). */
    uint64_t getNumDroppedEvents() const;

    /** Blocks that passed unchanged because they were too busy to be rewritten
        within the reserved room (counted, never silent). */
    uint64_t getNumUnrewrittenBlocks() const noexcept { return unrewrittenBlocks.load (std::memory_order_relaxed); }

    /** Blocks whose MIDI went past the real-time bounds in either way (passed unchanged,
        or controllers left out). */
    uint64_t getNumBlocksPastBounds() const noexcept { return blocksPastBounds.load (std::memory_order_relaxed); }

    /** Message thread: one console line when blocks went past the bounds since the last
        report, nothing otherwise. A block past them has it run (at most once in
        boundsReportIntervalMs, so that the console says it at most that often). */
    void reportBlocksPastBounds();

    /** The shortest time between two such reports. */
    static constexpr int boundsReportIntervalMs = 1000;

    //==============================================================================
    /** Adds a tab titled "New Script", makes it current, optionally with the usage text. */
    void newTab (bool withUsageText);

    /** Removes tab `index` (nothing for an index outside the list) and makes tab 0 current. */
    void closeTab (int index);

    /** Makes tab `index` current and shows its editor name in the path line, if any. */
    void setCurrentTab (int index);

    int getNumTabs() const noexcept { return tabs.size(); }
    int getCurrentTabIndex() const noexcept { return currentTab; }
    ScriptTab* getTab (int index) const noexcept { return tabs[index]; }

    //==============================================================================
    /** "Save": writes the current tab to its file. False when there is no tab, or the tab
        has no existing file (the caller then asks for one, as "Save as"), or the write
        failed. Title and path line stay as they are. */
    bool saveCurrentTab();

    /** "Save as" once a file is chosen: the file's folder becomes currentPath and shows in
        the path line, the tab takes the file and is retitled with its name, and the text
        is written. False when there is no tab or the write failed. */
    bool saveCurrentTabAs (const juce::URL& file);

    /** Whether "Save" can write without asking for a file. */
    bool currentTabHasFile() const;

    /** Whether tab `index` holds text typed since it was opened, created or last written
        (false for an index outside the list). */
    bool hasUnsavedChanges (int index) const;

    /** Writes a script text to a local file: its UTF-8 bytes and one zero byte, written
        aside and then moved over the old file, so a failed write leaves the old script. */
    static bool writeScriptFile (const juce::URL& file, const juce::String& text);

    //==============================================================================
    /** Any thread: the scripts with unsaved text, for the instrument's state (nullptr
        when there are none). */
    std::unique_ptr<juce::XmlElement> createUnsavedScriptsXml() const { return unsavedScripts.createXml(); }

    /** Any thread: the unsaved scripts and the processor's switch for the instrument's
        state, from one look (see UnsavedScripts::createStateParts); `enabled` is the
        processor's switch. */
    UnsavedScripts::StateParts createStateParts (const std::atomic<bool>& enabled) const
    {
        return unsavedScripts.createStateParts (enabled);
    }

    /** Any thread: opens the scripts of a restored state again as unsaved work, on the
        message thread (at once when called there); nullptr for a state that holds none.
        They take the place of the scripts the restore before brought, where nobody has
        touched those since; the user's own work stays (see UnsavedScripts::merge).
        Restored on another thread, they are part of createUnsavedScriptsXml at once,
        before the tabs show them, and so is the processor's switch the state held
        (nothing for a state saved before the switch went into it). */
    void restoreUnsavedScripts (const juce::XmlElement* element, std::optional<ScriptSwitch> processorSwitch = {});

    /** Called on the message thread once the scripts of a restored state are open, with
        whether one of them is marked as the script that was running and the switch the
        state held. The state's scripts count as restored only once it returns: what it
        switches or runs is part of the same step for a save. */
    std::function<void (bool runningScriptCameBack, const std::optional<ScriptSwitch>& restoredSwitch)> onRestoredScriptsOpened;

    /** Runs the open script marked as running (see ScriptTab::running), without bringing
        it to the front. False when none is marked, or as runScript. */
    bool runMarkedScript();

    enum class FileRun
    {
        ran,         ///< the script ran and created directives
        notLoaded,   ///< no local file, a missing one or one that cannot be read
        didNotRun    ///< loaded, but the script failed or created nothing
    };

    /** Runs the script of a file: in the open tab of that file when the tab holds just
        what the file holds, or else loaded into a tab of its own (as loadScriptFile). */
    FileRun runScriptFile (const juce::URL& file);

    /** Writes a line to the console (message thread). */
    void report (const juce::String& line) { appendToConsole (line + "\n"); }

    //==============================================================================
    const juce::String& getConsoleText() const noexcept { return consoleText; }
    const juce::String& getPathLineText() const noexcept { return pathLineText; }

    /** Called on the message thread after the console or the path line changed. */
    std::function<void()> onConsoleChanged;
    std::function<void()> onPathLineChanged;
    /** Called after the list of tabs or the current tab changed. */
    std::function<void()> onTabsChanged;
    /** The window that set the callbacks above; only that window takes them back. */
    const void* callbackOwner = nullptr;

    /** The fixed comment text that "New" puts into a tab. */
    static const char* const usageText;

    /** The maximum run time of one script. */
    static constexpr double maximumRunSeconds = 1.0;

    /** The deepest bracket nesting a script may have; a deeper one is refused before
        the engine parses it. */
    static constexpr int maxNestingDepth = 100;

    //==============================================================================
    /** The script folder or file of the file choosers; "lastScriptPath". */
    juce::String currentPath;

    /** The file of the tab that was last run or loaded (empty when it had none). */
    juce::URL lastScriptFile;

private:
    /** Audio thread: counts the block and wakes the report. */
    void countBlockPastBounds() noexcept;

    void codeDocumentTextInserted (const juce::String&, int) override   { keepUnsavedScripts(); }
    void codeDocumentTextDeleted (int, int) override                    { keepUnsavedScripts(); }
    void handleAsyncUpdate() override;

    /** Hands the scripts with unsaved text over to the copy the state reads. */
    void keepUnsavedScripts();
    std::vector<UnsavedScripts::OpenScript> describeTabs() const;
    void openQueuedScripts();
    /** Puts the restored scripts into the tabs, and the tabs that the restore closes into
        `closed`. The caller hands the tabs over to the state (reopening stays set until
        then) and tells the window before it lets the closed tabs go. */
    void reopenScripts (const UnsavedScripts::Queued& restored, juce::OwnedArray<ScriptTab>& closed);
    bool runTab (ScriptTab& tab);
    ScriptTab& addTab();
    std::unique_ptr<ScriptTab> makeTab();

    void appendToConsole (const juce::String& text);
    void clearConsole();
    void setPathLine (const juce::String& text);
    void publish (std::unique_ptr<DirectiveTable>& table);
    ScriptTab* getCurrentTab() const noexcept { return tabs[currentTab]; }
    ScriptTab& tabForNewText();

    // Filled by the script object during a run.
    std::unique_ptr<DirectiveTable> buildingTable;
    int pendingKind = 0;
    int pendingNumber = -1;
    int refusedDirectives = 0;        // directives past the table's limit in this run
    bool lastAppendRefused = false;   // the last toCC or add was past the limit

    // Read on the audio thread under a try-lock; swapped on the message thread.
    std::unique_ptr<DirectiveTable> activeTable;
    juce::SpinLock tableLock;
    // The rewritten block is handed to the host by swapping storage with its buffer, so
    // the storage that comes back may be the host's, of unknown size. Three buffers of
    // known room are kept, recognised by their storage, and a block is only ever
    // rewritten into one of them.
    std::array<juce::MidiBuffer, 3> scratchBuffers;
    std::array<const juce::uint8*, 3> ownStorage {};
    juce::MidiBuffer inputCopy;   // never handed out: its room is always known
    std::atomic<uint64_t> unrewrittenBlocks { 0 };
    std::atomic<uint64_t> blocksPastBounds { 0 };
    uint64_t reportedBlocksPastBounds = 0;   // message thread
    PastBoundsReport pastBoundsReport { [this] { reportBlocksPastBounds(); }, boundsReportIntervalMs };

    juce::OwnedArray<ScriptTab> tabs;
    int currentTab = -1;

    UnsavedScripts unsavedScripts;   // also queues what a host's thread restored
    bool reopening = false;          // restored scripts are going into the tabs

    juce::String consoleText;
    juce::String pathLineText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoMidiJSProcessor)
};

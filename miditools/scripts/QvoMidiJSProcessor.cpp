#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "miditools/scripts/JsMidiProcessor.h"
#include "miditools/scripts/ScriptNesting.h"
#include "core/files/UserFiles.h"

#include <algorithm>

const char* const QvoMidiJSProcessor::usageText =
    "// ZW6 Javascript Midi Processor - Usage Examples:\n"
    "// ZW6.fromCC(7).toCC(11); // Transforms incoming CC 7 to CC 11 on the same channel\n"
    "// ZW6.fromCC(7).toCC(11).fromChan(4).toChan(5); // Same as above but listens on channel 4 and sets channel 5\n"
    "// ZW6.fromRPN((20 << 7) + 8).toCC(1); // Transforms RPN (or NRPN) with MSB=20 and LSB=8 to CC n. 1\n"
    "// ZW6.fromSYX(4).toCC(10).toChan(1); // Transforms byte n. 4 of a SysEx string to CC 10 on channel 1\n"
    "// Add one line for every event or create groups using 'for' loops. For example:\n"
    "// Add 9 directives transforming RPN with MSB 20 and LSB from 0 to 8 to CC numbers from 12 to 20.\n"
    "// for (i = 12; i <= 20; i++) { ZW6.fromRPN((20 << 7) + i - 12).toCC(i); }\n"
    "// More details in the User Manual\n";

namespace
{
    // Room for the rewritten MIDI of a busy block, so that the audio thread does not
    // have to grow the buffer.
    constexpr size_t scratchBytes = 16384;
}

QvoMidiJSProcessor::QvoMidiJSProcessor()
    : buildingTable (std::make_unique<DirectiveTable>()),
      activeTable (std::make_unique<DirectiveTable>())
{
    for (size_t i = 0; i < scratchBuffers.size(); ++i)
    {
        scratchBuffers[i].ensureSize (scratchBytes);
        ownStorage[i] = scratchBuffers[i].data.begin();
    }

    inputCopy.ensureSize (scratchBytes);
    newTab (false);
}

QvoMidiJSProcessor::~QvoMidiJSProcessor()
{
    cancelPendingUpdate();
}

//==============================================================================
void QvoMidiJSProcessor::publish (std::unique_ptr<DirectiveTable>& table)
{
    {
        const juce::SpinLock::ScopedLockType lock (tableLock);
        std::swap (activeTable, table);
    }

    // The table that was active is released here, outside the lock, on this thread.
    table.reset();
}

void QvoMidiJSProcessor::applyDirectives (juce::MidiBuffer& midi) noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (tableLock);

    // Only while a new table is being swapped in does the try fail; the block then
    // passes unchanged rather than waiting.
    if (! lock.isLocked() || activeTable == nullptr || activeTable->isEmpty())
        return;

    // A buffer whose storage is one of ours has the reserved room; while the host
    // reuses its buffer, it keeps at most one of them and another is at hand.
    juce::MidiBuffer* scratch = nullptr;

    for (auto& candidate : scratchBuffers)
        if (std::find (ownStorage.begin(), ownStorage.end(), candidate.data.begin()) != ownStorage.end())
            scratch = &candidate;

    const int sourceBytes = midi.data.size();

    if (sourceBytes > (int) scratchBytes)
    {
        unrewrittenBlocks.fetch_add (1, std::memory_order_relaxed);   // too busy: passes unchanged
        countBlockPastBounds();
        return;
    }

    const auto droppedBefore = activeTable->getNumDroppedEvents();

    if (scratch != nullptr)
    {
        if (activeTable->apply (midi, *scratch, (int) scratchBytes))
            midi.swapWith (*scratch);

        scratch->clear();

        if (activeTable->getNumDroppedEvents() != droppedBefore)
            countBlockPastBounds();
        return;
    }

    // A host that hands over a new buffer every block has taken all three: the block
    // is rewritten in place instead, within the room its own events took (which its
    // storage surely has), so that one event in gives at most as many bytes out.
    inputCopy.clear();
    inputCopy.data.addArray (midi.data.begin(), sourceBytes);
    midi.clear();
    activeTable->apply (inputCopy, midi, sourceBytes);

    if (activeTable->getNumDroppedEvents() != droppedBefore)
        countBlockPastBounds();
}

void QvoMidiJSProcessor::countBlockPastBounds() noexcept
{
    blocksPastBounds.fetch_add (1, std::memory_order_relaxed);
    pastBoundsReport.blockWentPastBounds();
}

void QvoMidiJSProcessor::reportBlocksPastBounds()
{
    // The audio thread only counts; the words are written here, one line however many
    // blocks went past the bounds since the last report.
    const auto blocks = blocksPastBounds.load (std::memory_order_relaxed);

    if (blocks == reportedBlocksPastBounds)
        return;

    const auto newBlocks = blocks - reportedBlocksPastBounds;
    reportedBlocksPastBounds = blocks;
    appendToConsole ("MIDI too busy for the directives: in " + juce::String ((juce::int64) newBlocks)
                     + (newBlocks == 1 ? " block" : " blocks")
                     + " events passed unchanged or controllers were left out (at most "
                     + juce::String (DirectiveTable::maxEventsPerIncomingEvent) + " per incoming event).\n");
}

int QvoMidiJSProcessor::getDirectivesFanOut() const
{
    const juce::SpinLock::ScopedLockType lock (tableLock);
    return activeTable != nullptr ? activeTable->largestFanOut() : 0;
}

uint64_t QvoMidiJSProcessor::getNumDroppedEvents() const
{
    const juce::SpinLock::ScopedLockType lock (tableLock);
    return activeTable != nullptr ? activeTable->getNumDroppedEvents() : 0;
}

std::vector<MidiDirective> QvoMidiJSProcessor::getDirectives() const
{
    const juce::SpinLock::ScopedLockType lock (tableLock);
    return activeTable != nullptr ? activeTable->directives : std::vector<MidiDirective>();
}

//==============================================================================
bool QvoMidiJSProcessor::runScript()
{
    auto* tab = getCurrentTab();
    return tab != nullptr && runTab (*tab);
}

bool QvoMidiJSProcessor::runMarkedScript()
{
    for (auto* tab : tabs)
        if (tab->running)
            return runTab (*tab);
    return false;
}

QvoMidiJSProcessor::FileRun QvoMidiJSProcessor::runScriptFile (const juce::URL& file)
{
    // The file's own tab, when it holds what the file holds: opening a project again and
    // again does not open its script again and again.
    for (auto* tab : tabs)
        if (tab->file == file && ! tab->document.hasChangedSinceSavePoint() && file.isLocalFile()
            && file.getLocalFile().existsAsFile())
            return runTab (*tab) ? FileRun::ran : FileRun::didNotRun;

    if (! loadScriptFile (file, false))
        return FileRun::notLoaded;

    return runScript() ? FileRun::ran : FileRun::didNotRun;
}

bool QvoMidiJSProcessor::runTab (ScriptTab& runningTab)
{
    auto* tab = &runningTab;

    const auto code = tab->document.getAllContent();

    if (code.isEmpty())
        return false;

    lastScriptFile = tab->file;
    for (auto* other : tabs)
        other->running = other == tab;
    keepUnsavedScripts();

    // The old directives stop acting at once; the new ones act after the run.
    auto emptyTable = std::make_unique<DirectiveTable>();
    publish (emptyTable);
    buildingTable = std::make_unique<DirectiveTable>();
    refusedDirectives = 0;
    lastAppendRefused = false;

    if (ScriptNesting::deepestNesting (code, maxNestingDepth) > maxNestingDepth)
    {
        clearConsole();
        appendToConsole ("The script nests brackets more than " + juce::String (maxNestingDepth)
                         + " levels deep and was not run.\n");
        return false;
    }

    juce::Result result = juce::Result::ok();
    const auto started = juce::Time::getMillisecondCounterHiRes();

    {
        juce::JavascriptEngine engine;
        engine.maximumExecutionTime = juce::RelativeTime::seconds (maximumRunSeconds);
        engine.registerNativeObject ("ZW6", new JsMidiProcessor (*this));

        clearConsole();
        result = engine.execute (code);
    }

    const bool timedOut = result.failed()
                       && (result.getErrorMessage().contains ("timed-out")
                           || juce::Time::getMillisecondCounterHiRes() - started >= maximumRunSeconds * 1000.0);

    const auto count = (int) buildingTable->directives.size();

    // What the script built before an error or the time limit stays in the table; the
    // editor switches the processor off on a failed run, so it does not act unasked.
    publish (buildingTable);

    if (refusedDirectives > 0)
        appendToConsole ("The script creates more than " + juce::String ((int) DirectiveTable::maxDirectives)
                         + " directives: " + juce::String (refusedDirectives) + " of them were left out.\n");

    if (! timedOut)
    {
        const auto fanOut = getDirectivesFanOut();

        if (fanOut > DirectiveTable::maxEventsPerIncomingEvent)
            appendToConsole ("One incoming event would produce " + juce::String (fanOut) + " events: only the first "
                             + juce::String (DirectiveTable::maxEventsPerIncomingEvent) + " are sent.\n");
    }

    buildingTable = std::make_unique<DirectiveTable>();

    if (result.failed())
    {
        appendToConsole (result.getErrorMessage() + "\n");
        return false;
    }

    if (count > 0)
    {
        appendToConsole ("Execution terminated. Directives created: " + juce::String (count) + "\n\n");
        return true;
    }

    appendToConsole ("Your code doesn't contain any Midi Processor directives.\n");
    return false;
}

bool QvoMidiJSProcessor::loadScriptFile (const juce::URL& url, bool run)
{
    if (url.isEmpty() || ! url.isLocalFile())
        return false;

    const auto file = url.getLocalFile();

    if (! file.existsAsFile())
        return false;

    // The path comes from the settings and is read at start: a link to a device or a
    // huge file must not be read without end.
    juce::String text;
    if (UserFiles::readText (file, text, maxScriptBytes) != UserFiles::Outcome::ok)
        return false;
    auto& tab = tabForNewText();

    tab.file = url;
    lastScriptFile = url;
    currentPath = file.getFullPathName();
    setPathLine (currentPath);

    tab.document.replaceAllContent (text);
    tab.document.setSavePoint();
    tab.document.clearUndoHistory();
    tab.title = file.getFileNameWithoutExtension();
    tab.editorName = currentPath;
    keepUnsavedScripts();

    if (onTabsChanged)
        onTabsChanged();

    if (run)
        runScript();

    return true;
}

void QvoMidiJSProcessor::openScriptText (const juce::String& text)
{
    if (text.isEmpty())
        return;

    auto& tab = tabForNewText();
    tab.document.newTransaction();
    tab.document.insertText (0, text);
    tab.document.newTransaction();
    keepUnsavedScripts();

    if (onTabsChanged)
        onTabsChanged();
}

ScriptTab& QvoMidiJSProcessor::tabForNewText()
{
    auto* tab = getCurrentTab();

    if (tab == nullptr || tab->document.getNumCharacters() > 0)
    {
        newTab (false);
        tab = getCurrentTab();
    }

    return *tab;
}

juce::String QvoMidiJSProcessor::getCurrentScriptName() const
{
    if (auto* tab = getCurrentTab())
        if (tab->file.isLocalFile())
            return tab->file.getLocalFile().getFileNameWithoutExtension();

    return {};
}

juce::String QvoMidiJSProcessor::getCurrentScriptText() const
{
    if (auto* tab = getCurrentTab())
        return tab->document.getAllContent();

    return {};
}

//==============================================================================
std::unique_ptr<ScriptTab> QvoMidiJSProcessor::makeTab()
{
    auto tab = std::make_unique<ScriptTab>();
    tab->document.setSavePoint();
    tab->document.addListener (this);
    return tab;
}

ScriptTab& QvoMidiJSProcessor::addTab()
{
    return *tabs.add (makeTab().release());
}

void QvoMidiJSProcessor::newTab (bool withUsageText)
{
    auto& tab = addTab();
    currentTab = tabs.size() - 1;

    if (withUsageText)
    {
        tab.document.newTransaction();
        tab.document.insertText (0, usageText);
        tab.document.newTransaction();
    }

    // A new tab, with or without the examples, holds no work of the user's yet: closing
    // it as it came loses nothing.
    tab.document.setSavePoint();
    keepUnsavedScripts();

    if (onTabsChanged)
        onTabsChanged();
}

void QvoMidiJSProcessor::closeTab (int index)
{
    if (! juce::isPositiveAndBelow (index, tabs.size()))
        return;

    // The tab goes once the window has let go of its editor, which listens to its document.
    const std::unique_ptr<ScriptTab> closing (tabs.removeAndReturn (index));
    currentTab = tabs.isEmpty() ? -1 : 0;
    keepUnsavedScripts();

    if (onTabsChanged)
        onTabsChanged();
}

void QvoMidiJSProcessor::setCurrentTab (int index)
{
    if (! juce::isPositiveAndBelow (index, tabs.size()))
        return;

    currentTab = index;
    keepUnsavedScripts();

    if (tabs[index]->editorName.isNotEmpty())
        setPathLine (tabs[index]->editorName);

    if (onTabsChanged)
        onTabsChanged();
}

//==============================================================================
void QvoMidiJSProcessor::appendToConsole (const juce::String& text)
{
    consoleText += text;

    if (onConsoleChanged)
        onConsoleChanged();
}

void QvoMidiJSProcessor::clearConsole()
{
    consoleText.clear();

    if (onConsoleChanged)
        onConsoleChanged();
}

void QvoMidiJSProcessor::setPathLine (const juce::String& text)
{
    pathLineText = text;

    if (onPathLineChanged)
        onPathLineChanged();
}

//==============================================================================
bool QvoMidiJSProcessor::currentTabHasFile() const
{
    auto* tab = getCurrentTab();
    return tab != nullptr && tab->file.isLocalFile() && tab->file.getLocalFile().existsAsFile();
}

namespace
{
/** A written tab's text counts as saved from now on. */
bool markSavedWhen (ScriptTab& tab, bool written)
{
    if (written)
        tab.document.setSavePoint();
    return written;
}
}

bool QvoMidiJSProcessor::saveCurrentTab()
{
    if (! currentTabHasFile())
        return false;

    auto* tab = getCurrentTab();
    const bool written = markSavedWhen (*tab, writeScriptFile (tab->file, tab->document.getAllContent()));
    keepUnsavedScripts();
    return written;
}

bool QvoMidiJSProcessor::hasUnsavedChanges (int index) const
{
    auto* tab = tabs[index];
    return tab != nullptr && tab->document.hasChangedSinceSavePoint();
}

bool QvoMidiJSProcessor::saveCurrentTabAs (const juce::URL& file)
{
    auto* tab = getCurrentTab();

    if (tab == nullptr || ! file.isLocalFile())
        return false;

    const auto chosen = file.getLocalFile();
    currentPath = chosen.getParentDirectory().getFullPathName();

    tab->file = file;
    tab->editorName = currentPath;
    setPathLine (currentPath);

    const auto name = chosen.getFileNameWithoutExtension();

    if (name != tab->title)
    {
        tab->title = name;

        if (onTabsChanged)
            onTabsChanged();
    }

    const bool written = markSavedWhen (*tab, writeScriptFile (file, tab->document.getAllContent()));
    keepUnsavedScripts();
    return written;
}

bool QvoMidiJSProcessor::writeScriptFile (const juce::URL& file, const juce::String& text)
{
    if (! file.isLocalFile())
        return false;

    // The text's UTF-8 bytes and nothing after them: a script is the user's file, opened
    // in other editors and run by other script engines, which take a trailing zero byte
    // for part of the text. Files that end with one still load: the reader stops there.
    // A link keeps pointing at the user's file: its target is what gets replaced.
    return UserFiles::replaceWithData (file.getLocalFile(), text.toRawUTF8(), text.getNumBytesAsUTF8());
}

//==============================================================================
std::vector<UnsavedScripts::OpenScript> QvoMidiJSProcessor::describeTabs() const
{
    std::vector<UnsavedScripts::OpenScript> open;
    open.reserve ((size_t) tabs.size());

    for (int i = 0; i < tabs.size(); ++i)
    {
        auto* tab = tabs.getUnchecked (i);
        UnsavedScripts::OpenScript o;
        o.script = { tab->title, tab->document.getAllContent(), tab->file, i == currentTab, tab->running };
        o.unsaved = tab->document.hasChangedSinceSavePoint();
        o.asRestored = o.unsaved && tab->restored.has_value() && tab->restored->isSameAs (o.script);
        open.push_back (std::move (o));
    }

    return open;
}

void QvoMidiJSProcessor::keepUnsavedScripts()
{
    // Halfway through reopening restored scripts a tab may hold neither its old text nor
    // the restored one: the tabs are handed over once they are all open.
    if (reopening)
        return;

    unsavedScripts.set (describeTabs());
}

void QvoMidiJSProcessor::restoreUnsavedScripts (const juce::XmlElement* element, std::optional<ScriptSwitch> processorSwitch)
{
    int leftOut = 0;
    auto scripts = element != nullptr ? UnsavedScripts::fromXml (*element, &leftOut) : std::vector<UnsavedScripts::Script>();

    // Queued, they are in the state at once: a host that saves before the message thread
    // opens them still gets them back. A state without scripts is queued too: it closes
    // what the restore before it brought.
    unsavedScripts.queue (std::move (scripts), leftOut, std::move (processorSwitch));

    // The tabs and their editors belong to the message thread; a host may restore its
    // project from another one.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        openQueuedScripts();
        return;
    }

    triggerAsyncUpdate();
}

void QvoMidiJSProcessor::handleAsyncUpdate()
{
    openQueuedScripts();
}

void QvoMidiJSProcessor::openQueuedScripts()
{
    // They leave the queue only once the tabs hold them, so that the state never goes
    // without them in between.
    const auto restored = unsavedScripts.getQueued();
    if (restored.number == 0)
        return;

    reopening = true;
    juce::OwnedArray<ScriptTab> closed;
    reopenScripts (restored, closed);

    if (restored.leftOut > 0)
        appendToConsole ("The restored state held " + juce::String (restored.leftOut + (int) restored.scripts.size())
                         + " unsaved scripts: only the first " + juce::String (UnsavedScripts::maxScripts)
                         + " were opened again.\n");

    // The restored switch takes effect before the tabs are handed over: until then a
    // save holds the restore as queued, switch and all, and from then on as it went.
    if (onRestoredScriptsOpened)
        onRestoredScriptsOpened (std::any_of (restored.scripts.begin(), restored.scripts.end(),
                                              [] (const UnsavedScripts::Script& s) { return s.running; }),
                                 restored.processorSwitch);

    reopening = false;
    unsavedScripts.opened (restored.number, describeTabs());

    if (onTabsChanged)
        onTabsChanged();
}

void QvoMidiJSProcessor::reopenScripts (const UnsavedScripts::Queued& restored, juce::OwnedArray<ScriptTab>& closed)
{
    const auto& scripts = restored.scripts;
    const auto merge = UnsavedScripts::merge (describeTabs(), scripts);

    std::vector<ScriptTab*> order;
    order.reserve (merge.tabs.size());
    juce::OwnedArray<ScriptTab> created;

    for (const auto& placement : merge.tabs)
    {
        auto* tab = placement.open >= 0 ? tabs.getUnchecked (placement.open) : created.add (makeTab().release());

        if (placement.fills)
        {
            const auto& script = scripts[(size_t) placement.restored];
            tab->file = script.file;
            tab->title = script.title;
            tab->editorName = script.file.isLocalFile() ? script.file.getLocalFile().getFullPathName() : juce::String();

            // The text comes back as unsaved work: "Close" asks before losing it again,
            // and undo does not take it away.
            tab->document.replaceAllContent (script.text);
            tab->document.clearUndoHistory();

            tab->restored = script;
            tab->restored->current = tab->restored->running = false;
            tab->running = false;
        }

        order.push_back (tab);
    }

    if (merge.running >= 0)
        for (size_t i = 0; i < order.size(); ++i)
            order[i]->running = (int) i == merge.running;

    // The new order in one pass; the tabs this restore closes go to the caller, which
    // keeps them alive until the window has let go of their editors.
    {
        std::vector<bool> kept ((size_t) tabs.size(), false);
        for (const auto& placement : merge.tabs)
            if (placement.open >= 0)
                kept[(size_t) placement.open] = true;

        for (int i = 0; i < tabs.size(); ++i)
            if (! kept[(size_t) i])
                closed.add (tabs.getUnchecked (i));

        tabs.clear (false);
        created.clear (false);
        for (auto* tab : order)
            tabs.add (tab);
    }

    currentTab = merge.current;
    if (auto* front = getCurrentTab(); front != nullptr && front->editorName.isNotEmpty())
        setPathLine (front->editorName);
}

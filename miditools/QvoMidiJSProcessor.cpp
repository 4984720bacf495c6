/*
 * Holds the script editor's tabs, its console and path line text, and two directive tables. A
 * script runs in a JavascriptEngine that has a native object bound to this processor; whatever
 * buildingTable holds after the run is published as activeTable under a spin lock. On the audio
 * thread, applyDirectives uses only a try-lock and rewrites each block through a preallocated
 * scratch buffer. Tab, console and path changes notify through optional callbacks. Script files
 * are read up to a byte limit and saved through a temporary file that replaces the target.
 */
#include "miditools/QvoMidiJSProcessor.h"
#include "miditools/JsMidiProcessor.h"
#include "services/RegularFile.h"

// newTab(true) inserts this text. Every line is a "//" comment, so running it unchanged creates no
// directives.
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

// Both tables exist from the start, and one empty tab without usage text is current.
QvoMidiJSProcessor::QvoMidiJSProcessor()
    : buildingTable (std::make_unique<DirectiveTable>()),
      activeTable (std::make_unique<DirectiveTable>())
{
    // Preallocated so the rewritten MIDI of a block fits.
    scratchBuffer.ensureSize (scratchBytes);
    newTab (false);
}

QvoMidiJSProcessor::~QvoMidiJSProcessor() = default;

//==============================================================================
void QvoMidiJSProcessor::publish (std::unique_ptr<DirectiveTable>& table)
{
    {
        // The caller's pointer receives the table that was active.
        const juce::SpinLock::ScopedLockType lock (tableLock);
        std::swap (activeTable, table);
    }

    // The table that was active is released here, outside the lock, on this thread.
    table.reset();
}

void QvoMidiJSProcessor::applyDirectives (juce::MidiBuffer& midi) noexcept
{
    // A try-lock, so the audio thread never waits on the message thread.
    const juce::SpinLock::ScopedTryLockType lock (tableLock);

    // Only while a new table is being swapped in does the try fail; the block then
    // passes unchanged rather than waiting.
    if (! lock.isLocked() || activeTable == nullptr || activeTable->isEmpty())
        return;

    // apply writes the rewritten block into scratchBuffer. The swap hands that block to the
    // caller, and the old input's storage, now emptied, becomes the scratch for the next block.
    activeTable->apply (midi, scratchBuffer);
    midi.swapWith (scratchBuffer);
    scratchBuffer.clear();
}

std::vector<MidiDirective> QvoMidiJSProcessor::getDirectives() const
{
    const juce::SpinLock::ScopedLockType lock (tableLock);
    // Returns a copy taken under the lock, so the caller never reads the table while it is being
    // swapped.
    return activeTable != nullptr ? activeTable->directives : std::vector<MidiDirective>();
}

//==============================================================================
bool QvoMidiJSProcessor::runScript()
{
    auto* tab = getCurrentTab();

    if (tab == nullptr)
        return false;

    const auto code = tab->document.getAllContent();

    // An empty document leaves the directives that are acting untouched.
    if (code.isEmpty())
        return false;

    lastScriptFile = tab->file;

    // The old directives stop acting at once; the new ones act after the run.
    auto emptyTable = std::make_unique<DirectiveTable>();
    // Publishing an empty table stops the old directives for the length of the run; the old table
    // is freed inside publish.
    publish (emptyTable);
    buildingTable = std::make_unique<DirectiveTable>();

    juce::Result result = juce::Result::ok();

    {
        // The engine lives only in this block, so the run is over before the table is published.
        juce::JavascriptEngine engine;
        // A script that runs longer than this is stopped, and the engine reports a failed result.
        engine.maximumExecutionTime = juce::RelativeTime::seconds (maximumRunSeconds);
        engine.registerNativeObject ("ZW6", new JsMidiProcessor (*this));

        clearConsole();
        result = engine.execute (code);
    }

    // Counted before publishing, because afterwards buildingTable holds the table that was active.
    const auto count = (int) buildingTable->directives.size();
    publish (buildingTable);
    buildingTable = std::make_unique<DirectiveTable>();

    // Directives made before a failure are still published, but the run reports false.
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
    // Only local files are read.
    if (url.isEmpty() || ! url.isLocalFile())
        return false;

    const auto file = url.getLocalFile();

    if (! file.existsAsFile())
        return false;

    // The path comes from the settings and is read at start: a link to a device or a
    // huge file must not be read without end.
    juce::String text;
    // Any outcome but ok, including a file larger than maxScriptBytes, loads nothing.
    if (RegularFile::readText (file, text, maxScriptBytes) != RegularFile::Outcome::ok)
        return false;
    // An empty current tab is reused; otherwise a new tab is opened.
    auto& tab = tabForNewText();

    tab.file = url;
    lastScriptFile = url;
    currentPath = file.getFullPathName();
    setPathLine (currentPath);

    tab.document.replaceAllContent (text);
    // The loaded text counts as unmodified and cannot be undone back to an empty tab.
    tab.document.setSavePoint();
    tab.document.clearUndoHistory();
    tab.title = file.getFileNameWithoutExtension();
    tab.editorName = currentPath;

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
    // The surrounding transactions make the insertion one undo step of its own.
    tab.document.newTransaction();
    tab.document.insertText (0, text);
    tab.document.newTransaction();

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
    // The name comes only from a local file, so a tab that was never saved gives an empty string.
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
void QvoMidiJSProcessor::newTab (bool withUsageText)
{
    tabs.add (new ScriptTab());
    // The new tab becomes the current one.
    currentTab = tabs.size() - 1;

    if (withUsageText)
    {
        auto& document = tabs.getLast()->document;
        document.newTransaction();
        document.insertText (0, usageText);
        document.newTransaction();
    }

    if (onTabsChanged)
        onTabsChanged();
}

void QvoMidiJSProcessor::closeTab (int index)
{
    if (! juce::isPositiveAndBelow (index, tabs.size()))
        return;

    tabs.remove (index);
    // After any close, the first tab becomes current, or -1 when no tab is left.
    currentTab = tabs.isEmpty() ? -1 : 0;

    if (onTabsChanged)
        onTabsChanged();
}

void QvoMidiJSProcessor::setCurrentTab (int index)
{
    if (! juce::isPositiveAndBelow (index, tabs.size()))
        return;

    currentTab = index;

    // A tab without an editorName leaves the path line as it was.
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
    // The file must still exist, so saveCurrentTab refuses a deleted file and saveCurrentTabAs is
    // needed.
    return tab != nullptr && tab->file.isLocalFile() && tab->file.getLocalFile().existsAsFile();
}

bool QvoMidiJSProcessor::saveCurrentTab()
{
    if (! currentTabHasFile())
        return false;

    auto* tab = getCurrentTab();
    return writeScriptFile (tab->file, tab->document.getAllContent());
}

bool QvoMidiJSProcessor::saveCurrentTabAs (const juce::URL& file)
{
    auto* tab = getCurrentTab();

    if (tab == nullptr || ! file.isLocalFile())
        return false;

    const auto chosen = file.getLocalFile();
    // Unlike loadScriptFile, which stores the file's path, this stores the parent directory.
    currentPath = chosen.getParentDirectory().getFullPathName();

    // The tab's file and path line change before the write, and stay changed if the write fails.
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

    return writeScriptFile (file, tab->document.getAllContent());
}

bool QvoMidiJSProcessor::writeScriptFile (const juce::URL& file, const juce::String& text)
{
    if (! file.isLocalFile())
        return false;

    const auto target = file.getLocalFile();

    // A link keeps pointing at the user's file: its target is what gets replaced.
    const auto destination = target.isSymbolicLink() ? target.getLinkedTarget() : target;

    // A hidden temporary file beside the destination. Its destructor deletes it, so a failed write
    // leaves the target as it was.
    juce::TemporaryFile temp (destination, juce::TemporaryFile::useHiddenFile);

    {
        // The stream is closed at the end of this scope, before the temporary file replaces the
        // target.
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (! out.openedOk())
            return false;

        // The stream string format: the text's UTF-8 bytes and a terminating zero.
        out.writeString (text);
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

/*
 * Shows the scripts of a QvoMidiJSProcessor: each button sends its command name to handleCommand,
 * which calls the model or asks the owner for a file or for leave to discard unsaved text. The
 * constructor installs the model's change callbacks and marks itself as their owner, so only this
 * window removes them. syncTabs rebuilds the tab bar from the model's tabs. It keeps one code
 * editor per ScriptTab in a map, so an editor lives as long as its tab stays open, and the syncing
 * flag keeps that rebuild from setting the model's current tab.
 */
#include "miditools/scripts/ScriptEditorComponent.h"

namespace
{
// The buttons follow the order of this list, and resized lays them out by it; "Run" has no button.
const char* const commandNames[] = { "New", "Open", "Save", "Save as", "Close", "Close All" };

// Word-wrapped and read-only: the console and the path line only show texts the model keeps.
void setUpTextField (juce::TextEditor& field)
{
    field.setMultiLine (true, true);
    field.setReadOnly (true);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF101010));
    field.setColour (juce::TextEditor::textColourId, juce::Colour (0xFFD8D8D8));
    field.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF2A2A2E));
}
}

//==============================================================================
ScriptEditorComponent::JSEditorTabbedComponent::JSEditorTabbedComponent()
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
}

void ScriptEditorComponent::JSEditorTabbedComponent::currentTabChanged (int newCurrentTabIndex,
                                                                         const juce::String& newCurrentTabName)
{
    if (onCurrentTabChanged)
        onCurrentTabChanged (newCurrentTabIndex, newCurrentTabName);
}

//==============================================================================
ScriptEditorComponent::ScriptEditorComponent (QvoMidiJSProcessor& scripts)
    : model (scripts)
{
    for (auto* name : commandNames)
    {
        auto* b = buttons.add (std::make_unique<SquareButton> (name, 1));
        const juce::String command (name);
        b->onClick = [this, command] { handleCommand (command); };
        addAndMakeVisible (b);
    }

    addAndMakeVisible (tabs);
    tabs.setTabBarDepth (28);
    tabs.setOutline (0);
    // While syncTabs clears and refills the tab bar, each addTab and setCurrentTabIndex reports a
    // change; without the guard the model's current tab would follow those passing indices.
    tabs.onCurrentTabChanged = [this] (int index, const juce::String&)
    {
        if (! syncing)
            model.setCurrentTab (index);
    };

    setUpTextField (console);
    setUpTextField (pathLine);
    addAndMakeVisible (console);
    addAndMakeVisible (pathLine);

    // The callbacks only fire on later changes, so the current texts are copied now.
    console.setText (model.getConsoleText(), false);
    pathLine.setText (model.getPathLineText(), false);

    model.onConsoleChanged = [this]
    {
        console.setText (model.getConsoleText(), false);
        console.moveCaretToEnd();
    };
    model.onPathLineChanged = [this] { pathLine.setText (model.getPathLineText(), true); };
    model.onTabsChanged = [this] { syncTabs(); };
    model.callbackOwner = this;

    syncTabs();
}

ScriptEditorComponent::~ScriptEditorComponent()
{
    // A newer window may have taken the scripts over meanwhile; its callbacks stay.
    if (model.callbackOwner == this)
    {
        model.onConsoleChanged = nullptr;
        model.onPathLineChanged = nullptr;
        model.onTabsChanged = nullptr;
        model.callbackOwner = nullptr;
    }

    // The tab bar holds the editors without owning them, so it lets go of them before the map
    // destroys them.
    tabs.clearTabs();
    editors.clear();
}

juce::CodeEditorComponent* ScriptEditorComponent::getCodeEditor (int tabIndex) const
{
    // Nullptr when the index is outside the model's tabs or the tab has no editor yet.
    if (auto* tab = model.getTab (tabIndex))
        if (auto found = editors.find (tab); found != editors.end())
            return found->second.editor.get();

    return nullptr;
}

void ScriptEditorComponent::syncTabs()
{
    const juce::ScopedValueSetter<bool> guard (syncing, true);

    tabs.clearTabs();

    // Editors of scripts that were closed go; every open script gets one.
    for (auto it = editors.begin(); it != editors.end();)
    {
        bool open = false;

        for (int i = 0; i < model.getNumTabs(); ++i)
            open = open || model.getTab (i) == it->first;

        it = open ? std::next (it) : editors.erase (it);
    }

    for (int i = 0; i < model.getNumTabs(); ++i)
    {
        auto* tab = model.getTab (i);
        // operator[] creates an empty entry for a tab seen for the first time.
        auto& entry = editors[tab];

        if (entry.editor == nullptr)
        {
            // The editor keeps a pointer to the tokeniser; EditorForTab declares the tokeniser
            // first, so the editor is destroyed before it.
            entry.tokeniser = std::make_unique<JavascriptTokeniser>();
            entry.editor = std::make_unique<juce::CodeEditorComponent> (tab->document, entry.tokeniser.get());
            entry.editor->setColour (juce::CodeEditorComponent::backgroundColourId, juce::Colour (0xFF303034));
            entry.editor->setColour (juce::CodeEditorComponent::lineNumberBackgroundId, juce::Colour (0xFF26262A));
            entry.editor->setColour (juce::CodeEditorComponent::defaultTextColourId, juce::Colours::white);
            entry.editor->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
            entry.editor->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain));
            entry.editor->setTabSize (4, true);
            entry.editor->setScrollbarThickness (8);
            entry.editor->setColourScheme (entry.tokeniser->getDefaultColourScheme());
        }

        // Set on every sync, so a changed editorName reaches the editor.
        entry.editor->setName (tab->editorName);
        tabs.addTab (tab->title, juce::Colour (0xFF000000), entry.editor.get(), false);
    }

    // Skipped when the model has no current tab, for example index -1 with no tabs.
    if (juce::isPositiveAndBelow (model.getCurrentTabIndex(), tabs.getNumTabs()))
        tabs.setCurrentTabIndex (model.getCurrentTabIndex(), false);
}

void ScriptEditorComponent::handleCommand (const juce::String& command)
{
    if (command == "New")
    {
        model.newTab (true);
    }
    else if (command == "Open")
    {
        showChooser (false);
    }
    else if (command == "Save")
    {
        if (model.getNumTabs() == 0)
            return;

        // A tab without a file takes the "Save as" path.
        if (! model.currentTabHasFile())
            showChooser (true);
        else
            model.saveCurrentTab();
    }
    else if (command == "Save as")
    {
        if (model.getNumTabs() > 0)
            showChooser (true);
    }
    else if (command == "Close")
    {
        // The tab closes when the answer comes only if it is still open.
        const auto* tab = model.getTab (model.getCurrentTabIndex());
        if (tab == nullptr)
            return;
        // The tab is found again by its pointer when the answer comes, because its index may have
        // shifted by then.
        closeAfterAsking ({ tab }, [this, tab]
        {
            for (int i = 0; i < model.getNumTabs(); ++i)
                if (model.getTab (i) == tab)
                    model.closeTab (i);
        });
    }
    else if (command == "Close All")
    {
        juce::Array<const ScriptTab*> open;
        for (int i = 0; i < model.getNumTabs(); ++i)
            open.add (model.getTab (i));
        // The answer closes every tab open at that time, always from index 0 until none are left.
        closeAfterAsking (open, [this]
        {
            while (model.getNumTabs() > 0)
                model.closeTab (0);
        });
    }
    else if (command == "Run")
    {
        model.runScript();
    }
}

void ScriptEditorComponent::closeAfterAsking (juce::Array<const ScriptTab*> closing, std::function<void()> discard)
{
    juce::StringArray unsaved;
    // Gathers the quoted titles of the listed tabs that hold unsaved text, in the model's order.
    for (int i = 0; i < model.getNumTabs(); ++i)
        if (closing.contains (model.getTab (i)) && model.hasUnsavedChanges (i))
            unsaved.add ("\"" + model.getTab (i)->title + "\"");

    if (unsaved.isEmpty())
    {
        discard();
        return;
    }

    // Two unsaved tabs "A" and "B" give the title "CLOSE SCRIPTS?" and a text starting "The
    // scripts "A", "B" have changes that were not saved."
    const juce::String title = unsaved.size() == 1 ? "CLOSE SCRIPT?" : "CLOSE SCRIPTS?";
    const auto text = (unsaved.size() == 1 ? "The script " + unsaved[0] + " has changes that were not saved."
                                           : "The scripts " + unsaved.joinIntoString (", ") + " have changes that were not saved.")
                      + " Close and lose them? Cancel keeps them, so that you can save them first.";

    juce::Component::SafePointer<ScriptEditorComponent> safeThis (this);
    // The answer may come after this window is gone; the SafePointer keeps discard, which uses
    // this, from running then.
    auto answer = [safeThis, discard] (bool ok)
    {
        if (ok && safeThis != nullptr)
            discard();
    };

    if (onAskToDiscard)
    {
        onAskToDiscard (title, text, answer);
        return;
    }

    // Only a result of 1 discards; any other answer keeps the text.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (text)
                                      .withButton ("Close")
                                      .withButton ("Cancel")
                                      .withAssociatedComponent (this),
                                  [answer] (int result) { answer (result == 1); });
}

void ScriptEditorComponent::showChooser (bool save)
{
    if (onChooserRequested)
        onChooserRequested (save ? "Save Script" : "Load Script", save);
}

void ScriptEditorComponent::openChosenFile (const juce::URL& file)
{
    model.loadScriptFile (file, false);
}

void ScriptEditorComponent::saveToChosenFile (const juce::URL& file)
{
    model.saveCurrentTabAs (file);

    // A later syncTabs sets the name back to the tab's editorName.
    if (auto* editor = getCodeEditor (model.getCurrentTabIndex()))
        editor->setName (model.currentPath);
}

void ScriptEditorComponent::resized()
{
    const int w = getWidth(), h = getHeight();

    // Buttons are 120 wide on a 130 step, so the six of them end at x = 770.
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (130 * i, 5, 120, 32);

    tabs.setBounds (0, 40, w, juce::jmax (0, h - 200));
    console.setBounds (0, h - 160, w, 140);
    pathLine.setBounds (0, h - 20, w, 20);
}

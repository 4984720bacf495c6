#pragma once

#include "miditools/scripts/JavascriptTokeniser.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "widgets/SquareButton.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <map>
#include <memory>

/** The window of the script processor: six command buttons, one code editor tab per
    script, the console of the runner and the path line.

    The scripts themselves (documents, files, console text, the directive table) live in
    the processor's QvoMidiJSProcessor; this component shows them and is created, used and
    destroyed by the editor on the message thread. */
class ScriptEditorComponent : public juce::Component
{
public:
    /** The framework's tabbed component with tabs at the top that reports every change of
        the current tab. */
    class JSEditorTabbedComponent : public juce::TabbedComponent
    {
    public:
        JSEditorTabbedComponent();
        void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

        std::function<void (int, const juce::String&)> onCurrentTabChanged;
    };

    explicit ScriptEditorComponent (QvoMidiJSProcessor& scripts);
    ~ScriptEditorComponent() override;

    /** "New", "Open", "Save", "Save as", "Close", "Close All" and "Run"; anything else does
        nothing. */
    void handleCommand (const juce::String& command);

    void resized() override;

    //==============================================================================
    JSEditorTabbedComponent& getTabs() noexcept           { return tabs; }
    juce::TextEditor& getConsole() noexcept               { return console; }
    juce::TextEditor& getPathLine() noexcept              { return pathLine; }
    SquareButton* getButton (int index) const noexcept    { return buttons[index]; }
    juce::CodeEditorComponent* getCodeEditor (int tabIndex) const;

    /** Asks the owner's file dialog for a script file: (title, save mode). The owner
        answers a chosen file with openChosenFile or saveToChosenFile; the dialog, its
        start folder and the extension a typed name gets are the owner's, the same for
        every file command. Without it "Open" and "Save as" open nothing. */
    std::function<void (const juce::String&, bool)> onChooserRequested;

    /** Asks the user whether to discard unsaved script text: (title, text, answer with
        true to discard). The editor shows its own dialog; without one the framework's
        message box asks. */
    std::function<void (const juce::String&, const juce::String&, std::function<void (bool)>)> onAskToDiscard;

    /** What the choosers do with the file the user picked. */
    void openChosenFile (const juce::URL& file);
    void saveToChosenFile (const juce::URL& file);

private:
    struct EditorForTab
    {
        std::unique_ptr<JavascriptTokeniser> tokeniser;
        std::unique_ptr<juce::CodeEditorComponent> editor;
    };

    void syncTabs();
    /** Runs `discard` at once when no listed tab holds unsaved text, else after the user
        agreed to lose it. */
    void closeAfterAsking (juce::Array<const ScriptTab*> closing, std::function<void()> discard);
    void showChooser (bool save);

    QvoMidiJSProcessor& model;
    juce::OwnedArray<SquareButton> buttons;
    juce::TextEditor pathLine, console;
    std::map<const ScriptTab*, EditorForTab> editors;
    JSEditorTabbedComponent tabs;
    bool syncing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScriptEditorComponent)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class EditGestures;
class EditorFileDialogs;
class PluginUI;
class QvoDialogWindow;
struct CommandOutcome;

/** What a page of the editor is reached with besides the processor parts it works on:
    the surface and the shared dialog (both made by the editor's build step, so they are
    asked for when used and may be null), the host's edit gestures, the file dialogs with
    their remembered folders, the editor's broadcaster of action messages, and the
    editor's services that every page shares. Everything here lives as long as the editor,
    which owns the pages; message thread only. */
struct EditorPageContext
{
    /** The full-surface text prompt: one at a time, a new one replaces the last. The
        answer runs as the user's edit. */
    using TextPrompt = std::function<void (juce::Colour background, const juce::String& label, const juce::String& initialText,
                                           int fieldWidth, int maximumLength, const juce::String& note,
                                           std::function<void (const juce::String&)> onOk)>;

    std::function<PluginUI*()> surface;
    std::function<QvoDialogWindow*()> dialog;
    EditGestures& gestures;
    EditorFileDialogs& fileDialogs;
    juce::ActionBroadcaster& messages;
    TextPrompt showTextPrompt;
    /** Shows what a file command left: its dialog, a replaced bank, an imported program. */
    std::function<void (const CommandOutcome&)> showOutcome;
    /** Shows the page of a tab index; an index out of range changes nothing. */
    std::function<void (int)> selectTab;
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/FileChooserRequest.h"

#include <functional>
#include <memory>

class EditGestures;
class PluginProjectAudioProcessor;
class QvoDialogWindow;

/** The one file dialog of the editor and the folders the file commands start in: the
    user's folder (programs, banks, maps, the manual), the MIDI files' folder and the
    audio files' folder. The folders come from the global settings when the editor opens
    and go back to them when it closes (storeFolders); a command that names a settings
    key also writes its folder as soon as a file is chosen.

    A new dialog replaces the one open; the dialog calls back only while this object
    exists. Message thread only. */
class EditorFileDialogs
{
public:
    using Act = std::function<void (const juce::Array<juce::File>&)>;

    EditorFileDialogs (PluginProjectAudioProcessor& processor, EditGestures& gestures, juce::ActionBroadcaster& messages,
                       std::function<QvoDialogWindow*()> dialog);
    ~EditorFileDialogs();

    juce::String lastUserDirectory, lastMidiFileDirectory, lastAudioFileDirectory;

    /** Opens the dialog of a request. When files are chosen, the remembered folder (and,
        with a settings key, its setting) follows the first of them, then the command acts
        as the user's edit; nothing chosen changes nothing. A saved name typed without an
        extension gets the command's, after the same overwrite question. */
    void launch (const FileChooserRequest& request, juce::String& rememberedFolder, const juce::String& settingsKey, Act act);

    /** The request of the dialog that is open, or nullptr. */
    const FileChooserRequest* getOpenRequest() const noexcept { return open ? &openRequest : nullptr; }

    /** Writes the three folders to the global settings. */
    void storeFolders();
    /** Closes the open dialog without acting. */
    void close();

private:
    void finish (const juce::Array<juce::File>& chosen, juce::String& rememberedFolder, const juce::String& settingsKey, const Act& act);

    PluginProjectAudioProcessor& processor;
    EditGestures& gestures;
    juce::ActionBroadcaster& messages;
    std::function<QvoDialogWindow*()> dialog;

    std::unique_ptr<juce::FileChooser> chooser;
    FileChooserRequest openRequest;
    bool open = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditorFileDialogs)
    JUCE_DECLARE_NON_COPYABLE (EditorFileDialogs)
};

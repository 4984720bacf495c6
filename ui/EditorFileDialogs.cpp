#include "ui/EditorFileDialogs.h"

#include "core/ActionMessages.h"
#include "processor/PluginProcessor.h"
#include "ui/editor/ChooserLocations.h"
#include "ui/editor/CommandFiles.h"
#include "ui/editor/EditGestures.h"
#include "widgets/QvoDialogWindow.h"

namespace
{
juce::String defaultFolder (juce::File::SpecialLocationType where)
{
    return juce::File::getSpecialLocation (where).getFullPathName();
}
}

EditorFileDialogs::EditorFileDialogs (PluginProjectAudioProcessor& p, EditGestures& g, juce::ActionBroadcaster& m,
                                      std::function<QvoDialogWindow*()> d)
    : processor (p), gestures (g), messages (m), dialog (std::move (d))
{
    lastUserDirectory = processor.getGlobalSetting ("lastUserDirectory", defaultFolder (juce::File::userDesktopDirectory));
    lastMidiFileDirectory = processor.getGlobalSetting ("lastMidiFileDirectory", defaultFolder (juce::File::userDesktopDirectory));
    lastAudioFileDirectory = processor.getGlobalSetting ("lastAudioFileDirectory", defaultFolder (juce::File::userMusicDirectory));
}

EditorFileDialogs::~EditorFileDialogs() = default;

void EditorFileDialogs::storeFolders()
{
    processor.setGlobalSetting ("lastUserDirectory", lastUserDirectory);
    processor.setGlobalSetting ("lastMidiFileDirectory", lastMidiFileDirectory);
    processor.setGlobalSetting ("lastAudioFileDirectory", lastAudioFileDirectory);
}

void EditorFileDialogs::close()
{
    chooser.reset();
    open = false;
}

void EditorFileDialogs::launch (const FileChooserRequest& request, juce::String& rememberedFolder, const juce::String& settingsKey,
                                Act act)
{
    openRequest = request;
    openRequest.startLocation = ChooserLocations::usableStart (request.startLocation);
    open = true;

    // The new dialog replaces the last one; the chooser calls back only while it exists,
    // and this object owns it, so the callback never outlives it.
    chooser = std::make_unique<juce::FileChooser> (request.title, openRequest.startLocation, request.pattern, true);
    chooser->launchAsync (request.flags(), [this, &rememberedFolder, settingsKey, act, request] (const juce::FileChooser& closed)
    {
        open = false;

        // A name typed without an extension gets the command's, so that what an export
        // writes is listed by the matching import.
        juce::Array<juce::File> chosen;
        bool extendedOntoExisting = false;
        for (const auto& url : closed.getURLResults())
            if (url.isLocalFile())
            {
                auto file = url.getLocalFile();
                if (request.saving)
                {
                    const auto extended = ChooserLocations::withCommandExtension (file, request.pattern);
                    extendedOntoExisting = extendedOntoExisting || (extended != file && extended.exists());
                    file = extended;
                }
                chosen.add (file);
            }

        // The dialog asked about the typed name only: a file that the added extension
        // names is replaced only after the same question.
        auto* window = dialog();
        if (extendedOntoExisting && request.confirmOverwrite && window != nullptr)
        {
            const auto target = chosen.getFirst();
            juce::WeakReference<EditorFileDialogs> self (this);
            window->showDialog (QvoDialogWindow::confirmation, "REPLACE FILE?",
                                "A file named \"" + target.getFileName() + "\" already exists in \""
                                    + target.getParentDirectory().getFullPathName() + "\". Do you want to replace it?",
                                [self, &rememberedFolder, settingsKey, act, chosen] (bool ok)
                                {
                                    if (self != nullptr)
                                        self->finish (ok ? chosen : juce::Array<juce::File>(), rememberedFolder, settingsKey, act);
                                });
            return;
        }

        finish (chosen, rememberedFolder, settingsKey, act);
    });
}

void EditorFileDialogs::finish (const juce::Array<juce::File>& chosen, juce::String& rememberedFolder,
                                const juce::String& settingsKey, const Act& act)
{
    if (! chosen.isEmpty())
    {
        // Remembered at once, so that the next dialog starts here even when the
        // command itself fails.
        if (settingsKey.isNotEmpty())
        {
            rememberedFolder = CommandFiles::folderOf (chosen.getFirst());
            processor.setGlobalSetting (settingsKey, rememberedFolder);
        }
        // An imported program or bank reaches the host parameters as the user's edit.
        const auto edit = gestures.edit();
        act (chosen);
    }

    if (settingsKey.isNotEmpty())
        messages.sendActionMessage (ActionMessages::grabKeyboardFocus);
}

// The preset exchange overlay that the cloud buttons open, and what the editor does
// with a downloaded program, MIDI map or script.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "core/ControlTable.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramBank.h"
#include "processor/QvoMidiMapManager.h"
#include "processor/SettingsLocation.h"
#include "services/CloudManager.h"
#include "ui/editor/EditGestures.h"
#include "ui/editor/ExchangeHost.h"
#include "ui/layout/PluginUI.h"
#include "widgets/QvoDialogWindow.h"

namespace
{
    /** The text of downloaded data; false when it is no Base64 UTF-8 text at all. */
    bool decodeDownload (const juce::String& data, juce::String& text)
    {
        return CloudProtocol::decodeFileData (data.trim(), text);
    }
}

void PluginProjectAudioProcessorEditor::openPresetExchange (const juce::String& controlId)
{
    if (surface == nullptr)
        return;

    // A new overlay for every press; the one before (and any dialog answer meant for it)
    // goes.
    cloudManager.reset();

    // With no service named, no request could ever be answered: say so and where to set
    // one, rather than open a form or list that can only fail.
    const auto serviceHost = audioProcessor.getGlobalSetting ("ServiceHost", defaultServiceHost);
    if (! ExchangeHost::isConfigured (serviceHost))
    {
        if (dialogWindow != nullptr)
            dialogWindow->showDialog (QvoDialogWindow::message, ExchangeHost::notConfiguredTitle,
                                      ExchangeHost::notConfiguredText (juce::File (SettingsLocation::settingsFolderPath())
                                                                           .getChildFile ("ZW6-II.globals")),
                                      nullptr);
        return;
    }

    auto manager = std::make_unique<CloudManager> (serviceHost);
    manager->dialogWindow = dialogWindow.get();
    manager->setBounds (surface->getLocalBounds());
    surface->addChildComponent (*manager);
    manager->toFront (false);
    // The dialog window must stay above the overlay when it lives on the surface.
    if (dialogWindow != nullptr && dialogWindow->getParentComponent() == surface.get())
        dialogWindow->toFront (false);

    auto* cloud = manager.get();
    cloudManager = std::move (manager);

    const bool download = controlId.endsWith ("Download");
    const bool upload = controlId.endsWith ("Upload");

    if (controlId.contains ("Program"))
    {
        cloud->onDownloaded = [this] (CloudFileType t, const juce::String& d) { applyDownloadedProgram ((int) t, d); };

        if (download)
            cloud->showDownload (CloudFileType::program);
        else if (upload && audioProcessor.programManager != nullptr)
        {
            auto& bank = *audioProcessor.programManager;
            const auto factoryNames = bank.getFactoryProgramNames();
            if (! factoryNames.isEmpty())
                cloud->addReservedNames (factoryNames, "Please don't upload Factory Programs. Make your own programs and give them a new name.");

            const int current = audioProcessor.getCurrentProgram();
            cloud->showUpload (CloudFileType::program, audioProcessor.getProgramName (current), bank.exportProgramXml (current));
        }
        return;
    }

    if (controlId.contains ("MidiMap"))
    {
        cloud->onDownloaded = [this] (CloudFileType t, const juce::String& d) { applyDownloadedMidiMap ((int) t, d); };

        if (download)
            cloud->showDownload (CloudFileType::midiControllerMap);
        else if (upload && audioProcessor.midiMapManager != nullptr)
            cloud->showUpload (CloudFileType::midiControllerMap, {}, audioProcessor.midiMapManager->createXml());
        return;
    }

    if (controlId.contains ("MidiProcessor"))
    {
        cloud->onDownloaded = [this] (CloudFileType t, const juce::String& d) { applyDownloadedScript ((int) t, d); };

        if (download)
            cloud->showDownload (CloudFileType::script);
        else if (upload && audioProcessor.scriptProcessor != nullptr)
        {
            auto& script = *audioProcessor.scriptProcessor;
            // Only code that runs goes to other users.
            if (! script.runScript())
            {
                dialogWindow->showDialog (QvoDialogWindow::error, "SCRIPT ERROR",
                                          "The code you're trying to upload contains errors. Please check that your code "
                                          "runs without errors then try again.", nullptr);
                return;
            }
            cloud->showUpload (CloudFileType::script, script.getCurrentScriptName(), script.getCurrentScriptText());
        }
    }
}

void PluginProjectAudioProcessorEditor::applyDownloadedProgram (int fileType, const juce::String& data)
{
    if (data.isEmpty() || fileType != (int) CloudFileType::program || audioProcessor.programManager == nullptr)
        return;

    // The bank checks and clamps every value it takes; a text it cannot read changes
    // nothing, and the user learns that the download was not a program.
    const auto edit = gestures->edit();
    juce::String text;
    if (! decodeDownload (data, text) || audioProcessor.programManager->importProgramXml (text).isEmpty())
        dialogWindow->showDialog (QvoDialogWindow::error, "Cloud",
                                  "The downloaded file doesn't contain a valid Program. Nothing has been changed.", nullptr);
}

void PluginProjectAudioProcessorEditor::applyDownloadedMidiMap (int fileType, const juce::String& data)
{
    if (data.isEmpty() || fileType == (int) CloudFileType::none || audioProcessor.midiMapManager == nullptr)
        return;

    juce::String text;
    const bool applied = decodeDownload (data, text) && audioProcessor.midiMapManager->importXmlText (text);
    refreshMidiMapTable();

    if (! applied)
        dialogWindow->showDialog (QvoDialogWindow::error, "Cloud",
                                  "The downloaded file doesn't contain a valid Midi CC Map. Nothing has been changed.", nullptr);
}

void PluginProjectAudioProcessorEditor::applyDownloadedScript (int fileType, const juce::String& data)
{
    if (data.isEmpty() || fileType != (int) CloudFileType::script || audioProcessor.scriptProcessor == nullptr)
        return;

    juce::String text;
    if (! decodeDownload (data, text))
    {
        dialogWindow->showDialog (QvoDialogWindow::error, "Cloud",
                                  "The downloaded file doesn't contain a readable Script. Nothing has been changed.", nullptr);
        return;
    }

    // Downloaded code is only shown; it runs when the user switches the processor on.
    if (text.isNotEmpty())
        audioProcessor.scriptProcessor->openScriptText (text);
}

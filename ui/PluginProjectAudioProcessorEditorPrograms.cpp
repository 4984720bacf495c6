// The program entry points, the shared file dialog and what a file command's outcome
// shows. The programs page owns the table, the selected row and the program menu.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "ui/EditorFileDialogs.h"
#include "ui/ProgramsPage.h"
#include "ui/editor/CommandOutcome.h"
#include "widgets/QvoDialogWindow.h"

// The programs page owns the table, so refreshing, menu handling and selection all go through it,
// and it must exist before any of these calls.
void PluginProjectAudioProcessorEditor::refreshProgramTable()
{
    programsPage->refreshTable();
}

void PluginProjectAudioProcessorEditor::handleProgramMenu (int itemId)
{
    programsPage->handleMenu (itemId);
}

void PluginProjectAudioProcessorEditor::showCurrentProgram()
{
    programsPage->showCurrentProgram();
}

int PluginProjectAudioProcessorEditor::getSelectedProgramRow() const noexcept
{
    return programsPage->getSelectedRow();
}

//==============================================================================
const FileChooserRequest* PluginProjectAudioProcessorEditor::getOpenFileChooser() const noexcept
{
    // The file dialogs object keeps the open request, so whatever it reports, including none, is
    // returned unchanged.
    return fileDialogs->getOpenRequest();
}

// The remembered folder is passed by reference so the dialogs can update it, and the action is
// moved in; both then belong to the file dialogs object.
void PluginProjectAudioProcessorEditor::launchFileChooser (const FileChooserRequest& request, juce::String& rememberedFolder,
                                                           const juce::String& settingsKey,
                                                           std::function<void (const juce::Array<juce::File>&)> act)
{
    fileDialogs->launch (request, rememberedFolder, settingsKey, std::move (act));
}

// The dialog is skipped when the outcome asks for none or there is no dialog window, but the
// programs page is told of the outcome in every case.
void PluginProjectAudioProcessorEditor::showOutcome (const CommandOutcome& outcome)
{
    if (outcome.showsDialog() && dialogWindow != nullptr)
        dialogWindow->showDialog (outcome.dialogType, outcome.title, outcome.text, nullptr);

    programsPage->showOutcome (outcome);
}

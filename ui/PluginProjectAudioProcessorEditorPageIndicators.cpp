// The controls that name the page or mode on show: ORGAN and EFFECTS on the two edit
// pages, SHOW ALL and 3 OCTAVES in the keyboard window, and the names of the manuals
// there. Each is lit for what is on screen, whatever was clicked last.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "ui/KeyboardWindowController.h"
#include "ui/layout/PluginUI.h"

void PluginProjectAudioProcessorEditor::showEditPageButtons()
{
    if (surface == nullptr)
        return;

    // The same two buttons head both pages: on each, the one naming that page is on.
    for (const bool effectsPage : { false, true })
    {
        auto* panel = surface->getPanel (effectsPage ? "panel_edit_effects" : "panel_edit_organ");
        surface->lightButton (panel, "btn_Edit_Organ", ! effectsPage);
        surface->lightButton (panel, "btn_Edit_Effects", effectsPage);
    }
}

void PluginProjectAudioProcessorEditor::showKeyboardMode()
{
    // The keyboard window lights its own (KeyboardWindowController::showMode).
    if (keyboardWindowController != nullptr)
        keyboardWindowController->showMode();
}

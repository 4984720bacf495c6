#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/EditorPageContext.h"
#include "ui/editor/ControlDispatch.h"
#include "ui/editor/ProgramMenuItem.h"

class PluginProjectAudioProcessor;
class PluginUI;
class QvoCustomComboBox;
class QvoSlideMenu;

/** The programs: the main page's program selector and buttons, and the PROGRAMS page with
    its table, the row selected in it, the program-files menu with its file commands and
    the store prompt.

    The bank file is the truth: every edit made here goes through the bank, which writes
    its file and reloads it, and the table is then rebuilt from a fresh copy of the list.
    Message thread only. */
class ProgramsPage
{
public:
    /** The host component takes the table's text-entry overlay over its whole area. */
    ProgramsPage (PluginProjectAudioProcessor& processor, juce::Component& host, EditorPageContext context);

    /** Finds the selector and the menu on a newly built surface and wires the menu. */
    void attach (PluginUI& surface);
    /** Forgets the widgets of a surface that goes. */
    void detach() noexcept;

    /** Carries out a program action of the control events. */
    void handle (const ControlDispatch::Decision& decision, double value);

    /** An item of the program-files menu by its ID; an unknown ID does nothing. */
    void handleMenu (int itemId);
    void handleMenu (ProgramMenuItem item) { handleMenu ((int) item); }

    /** Refills the selector and the table from the bank. */
    void refreshTable();
    /** The selector and the table's selection follow the current program ("ProgramChanged"). */
    void showCurrentProgram();
    /** What a file command's outcome changes here: a replaced bank is shown and its first
        program selected; an imported program's name shows in the selector. */
    void showOutcome (const CommandOutcome& outcome);
    /** The answer of the store prompt: stores the current sound under the name and selects
        it; an empty name does nothing. */
    void storeProgramNamed (const juce::String& name);

    /** The row last selected in the table, -1 none; the table sets it. */
    int getSelectedRow() const noexcept { return selectedRow; }
    void setSelectedRow (int row) noexcept { selectedRow = row; }

private:
    void onCellEdited (int columnId, int row, const juce::String& text);
    void onMoved (int fromRow, int toRow);
    void confirmThen (const juce::String& title, const juce::String& text, std::function<void()> onOk);

    PluginProjectAudioProcessor& processor;
    juce::Component& host;
    EditorPageContext context;

    QvoCustomComboBox* selector = nullptr;
    QvoSlideMenu* menu = nullptr;
    int selectedRow = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProgramsPage)
    JUCE_DECLARE_NON_COPYABLE (ProgramsPage)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/ControlDispatch.h"

#include <functional>
#include <optional>

class EditorFileDialogs;
class PluginUI;
struct CommandOutcome;
class QvoDialogWindow;
class QvoMidiMapManager;
class QvoTableList;

/** The MIDI map page: the table of the map's entries with its selection, the reset
    buttons, and quick MIDI learn (a right click on one of the organ's main controls).

    The table works on the map's live entries, through the map's own short copies (the
    audio thread reads them at the same time); a reset may replace the entries, so a row
    is looked up again each time. Message thread only.
*/
class MidiMapPage
{
public:
    /** The page of a surface; the table's text editor lies over overlayParent. The map
        may be missing, and then the page shows and changes nothing. */
    MidiMapPage (PluginUI& surface, QvoDialogWindow& dialog, juce::Component& overlayParent, QvoMidiMapManager* map);

    /** Connects the surface's table to the map and shows every entry, none selected. */
    void refresh();
    /** Shows every entry as the map holds it now, the selection kept: for a change made
        away from the table, such as a controller that a quick learn took. */
    void showEntries();

    /** The row selected in the table, -1 none. */
    int getSelectedRow() const noexcept { return selectedRow; }
    /** The surface's MIDI map table, once refresh found it. */
    QvoTableList* getTable() const noexcept { return table; }

    /** RESET SELECTED: the selected entry gets its factory controller back; nothing
        without a selection. */
    void resetSelectedEntry();
    /** RESET ALL: asks first, then gives the whole map its factory controllers. */
    void askToResetAll();

    /** Quick learn for a control: the dialog names the control and its controller, and
        the next controller received is assigned to it; dismissing it cancels the learn. */
    void startQuickLearn (const juce::String& controlId);

    /** What the page's file commands are reached with: the shared file dialogs, the
        current program's name (the exported file's suggested name) and where a
        command's outcome is shown. Without them the file commands do nothing. */
    void useFileCommands (EditorFileDialogs& files, std::function<juce::String()> programName,
                          std::function<void (const CommandOutcome&)> showOutcome);
    /** Export: a file dialog, then the map written to the chosen file. */
    void exportFile();
    /** Import: a file dialog, then the chosen file merged into the map and the table
        shown anew; a file that is refused shows why. */
    void importFile();

    /** Carries out a MIDI map action of the control events (resets, export, import). */
    void handle (const ControlDispatch::Decision& decision);

private:
    PluginUI& surface;
    QvoDialogWindow& dialog;
    juce::Component& overlayParent;
    QvoMidiMapManager* const map;

    QvoTableList* table = nullptr;
    int selectedRow = -1;

    struct FileCommands
    {
        EditorFileDialogs& files;
        std::function<juce::String()> programName;
        std::function<void (const CommandOutcome&)> showOutcome;
    };
    std::optional<FileCommands> fileCommands;

    JUCE_DECLARE_NON_COPYABLE (MidiMapPage)
};

// The real standalone program takes what the display sends it as soon as it arrives,
// with the pointer left still: events that it has read off the display while busy with
// something else do not wait for the next event to come.

#include "standalone/ProgramDisplay.h"
#include "standalone/ProgramHome.h"
#include "standalone/ProgramRunner.h"
#include "standalone/SurfaceMap.h"
#include "ui/layout/PluginUI.h"
#include "widgets/QvoTableList.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace ProgramRunner;

TEST (StandaloneDisplayEvents, AFileDialogClosedByItsKeyLeavesThePageShownWithThePointerStill)
{
    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    ProgramHome home;
    SurfaceMap map;

    StandaloneRun run (home.folder, display.getName(), "zw6-no-such-jack-server");
    ASSERT_TRUE (run.start());
    const auto window = run.waitForWindow();
    ASSERT_FALSE (window.bounds.isEmpty()) << run.getOutput();

    // The settings page, and the export of the MIDI map from there.
    auto* settings = map.control ("panel_main", "btn_Settings");
    ASSERT_NE (settings, nullptr);
    ASSERT_TRUE (map.programShows (run, window, *settings)) << "the program shows its surface";
    ASSERT_TRUE (map.click (run, window, *settings));
    map.press ("btn_Settings");
    auto* mapExport = map.control ("panel_settings", "btn_MidiMap_Export");
    ASSERT_NE (mapExport, nullptr);
    ASSERT_TRUE (map.programShows (run, window, *mapExport)) << "the program shows the settings page";
    ASSERT_TRUE (map.click (run, window, *mapExport));

    // The framework's file dialog, over the page; Return saves under the name it offers.
    const auto dialog = ProgramDisplay::waitForWindowNamed (run, "Export Map File");
    ASSERT_FALSE (dialog.bounds.isEmpty()) << run.getOutput();
    const auto dialogPicture = ProgramDisplay::stillPicture (run, dialog.bounds);
    ASSERT_TRUE (dialogPicture.isValid()) << "the dialog is painted";
    run.screenshot (dialog.id, "display-events-dialog-open");
    ASSERT_TRUE (run.pressKeys ({ "Return" }));

    const auto exported = [&] { return home.folder.findChildFiles (juce::File::findFiles, false, "*.xml"); };
    waitFor ([&] { return ! exported().isEmpty(); }, std::chrono::seconds (20));
    ASSERT_EQ (exported().size(), 1) << "Return saved the map, within 20 s";

    // Where the dialog was, the page is painted again, without a move of the pointer to
    // bring the display's news of the closed dialog in.
    const bool dialogGone = ProgramDisplay::eventuallyShows (run, dialog.bounds, [&] (const juce::Image& shown)
    {
        return ProgramDisplay::difference (shown, dialogPicture) > 0.5;
    });
    run.screenshot (window.id, "display-events-dialog-closed");
    EXPECT_TRUE (dialogGone) << "the dialog's picture stayed where the dialog was";

    // What shows there now is the page (but for the part of the settings page that only
    // the program has: its device settings button).
    auto* table = map.editor->getSurface()->getTableList ("table_MidiMap");
    ASSERT_NE (table, nullptr);
    const auto tableArea = map.boundsInWindow (*table, window).getIntersection (dialog.bounds - window.bounds.getPosition());
    ASSERT_FALSE (tableArea.isEmpty());
    EXPECT_LT (ProgramDisplay::difference (ProgramDisplay::grab (run, tableArea + window.bounds.getPosition()), map.picture (tableArea, window)), 0.02);

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit(), 0) << run.getOutput();
}

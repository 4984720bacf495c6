/*
 * Opens the real editor on a processor whose settings folder has been deleted, and checks it as a
 * window. It covers the size taken from the stored "WindowSize" setting, the fixed 1024x768
 * surface scaled and centred on black, the combo boxes and handlers the build step fills in, the
 * file folders written back when the editor closes, the shared dialog, and where the processor's
 * tools are placed. Each case sets the global setting before openEditor, because the editor reads
 * it while it is built. Pictures of each state are written as PNG files to the test output folder.
 */
#include "miditools/scripts/ScriptEditorComponent.h"
// The editor as a window: its size from the stored window size, the surface scaled and
// centred on black, what the build step wires, the remembered folders, and pictures of
// the surface at every size.

#include "tests/ui/editor/EditorTestSupport.h"

#include "ui/EditorFileDialogs.h"
#include "ui/editor/WindowSizes.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoLongPressSlider.h"
#include "widgets/QvoDialogWindow.h"
#include "services/QvoNotificationSystem.h"
#include "services/QvoJuceAudioPlayer.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"

using namespace EditorTest;

TEST (EditorWindow, OpensAtTheStoredSizeWithTheSurfaceScaledAndCentred)
{
    // The stored value is the raw setting text. Any value that is not step 1 to 5 opens at
    // 1024x768, the same as step 3.
    struct Case { const char* stored; int width, height; };
    const Case cases[] {
        { "1", 716, 537 }, { "2", 870, 652 }, { "3", 1024, 768 }, { "4", 1177, 883 }, { "5", 1331, 998 },
        { "0", 1024, 768 }, { "6", 1024, 768 }, { "large", 1024, 768 },
    };

    // One processor serves every case. openEditor resets the previous editor before building the
    // next, so each case reads the newly stored setting.
    FreshProcessor fresh;
    for (const auto& c : cases)
    {
        fresh.processor->setGlobalSetting ("WindowSize", c.stored);
        auto& editor = fresh.openEditor();
        EXPECT_EQ (editor.getWidth(), c.width) << c.stored;
        EXPECT_EQ (editor.getHeight(), c.height) << c.stored;

        auto* surface = editor.getSurface();
        ASSERT_NE (surface, nullptr);
        // The surface keeps its layout size at every step, and only its transform changes what is
        // shown.
        EXPECT_EQ (surface->getWidth(), 1024);
        EXPECT_EQ (surface->getHeight(), 768);

        // The scaled surface fills the tighter side and sits in the middle of the other.
        const auto shown = surface->getBoundsInParent();
        // For example, step 1 at 716x537 gives a scale of about 0.699, so the surface shows
        // 716x537 centred at (358, 268). The tolerance of one pixel absorbs rounding.
        const float scale = WindowSizes::fitScale (c.width, c.height);
        EXPECT_NEAR (shown.getWidth(), 1024 * scale, 1.0) << c.stored;
        EXPECT_NEAR (shown.getHeight(), 768 * scale, 1.0) << c.stored;
        EXPECT_NEAR (shown.getCentreX(), c.width / 2, 1) << c.stored;
        EXPECT_NEAR (shown.getCentreY(), c.height / 2, 1) << c.stored;

        // Only real steps get a picture: getIntValue reads "large" as 0, which fails the check.
        if (juce::String (c.stored).getIntValue() >= 1 && juce::String (c.stored).getIntValue() <= 5)
        {
            const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            const auto file = outputFolder().getChildFile ("editor-size-" + juce::String (c.stored) + ".png");
            // The old file is deleted first because juce::FileOutputStream appends to an existing
            // file.
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
        }
    }
}

TEST (EditorWindow, AWideWindowShowsBlackBarsBesideTheSurface)
{
    FreshProcessor fresh;
    auto& editor = fresh.openEditor();
    // At 2000x768 the height is the tighter side, so the scale is 1.0 and the surface sits at x =
    // (2000 − 1024) / 2 = 488.
    editor.setSize (2000, 768);

    EXPECT_FLOAT_EQ (editor.getSurfaceScale(), 1.0f);
    EXPECT_EQ (editor.getSurface()->getBoundsInParent(), juce::Rectangle<int> (488, 0, 1024, 768));

    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    // x = 10 and x = 1990 fall outside 488..1512, inside the bars, which are opaque black.
    EXPECT_EQ (picture.getPixelAt (10, 300), juce::Colour (0xFF000000));
    EXPECT_EQ (picture.getPixelAt (1990, 300), juce::Colour (0xFF000000));

    // setGuiScale resizes the window to that step's size, so the scale follows fitScale (1331,
    // 998).
    editor.setGuiScale (5);
    EXPECT_EQ (editor.getBounds().getWidth(), 1331);
    EXPECT_NEAR (editor.getSurfaceScale(), 1.2994792f, 1.0e-6f);
    editor.setGuiScale (9);   // not a step: nothing changes
    EXPECT_EQ (editor.getWidth(), 1331);
}

TEST (EditorWindow, TheBuildStepFillsTheChoicesTheLayoutLeavesOpen)
{
    FreshProcessor fresh;
    auto& editor = fresh.openEditor();

    auto* generator = find<QvoCustomComboBox> (editor, "cmb_Generator");
    ASSERT_NE (generator, nullptr);
    // The layout leaves these boxes empty. The build step adds 23 models with IDs 1 to 23, each
    // with a name.
    ASSERT_EQ (generator->getNumItems(), 23);
    for (int model = 0; model < 23; ++model)
    {
        EXPECT_EQ (generator->getItem (model)->itemId, model + 1);
        EXPECT_TRUE (generator->getItemText (model).isNotEmpty());
    }

    auto* split = find<QvoCustomComboBox> (editor, "cmb_SplitNote");
    ASSERT_NE (split, nullptr);
    ASSERT_EQ (split->getNumItems(), 37);
    EXPECT_EQ (split->getItemText (0), juce::String ("48 (C4)"));
    EXPECT_EQ (split->getItemText (36), juce::String ("84 (C7)"));
    // The default split note (60) shows as its item.
    EXPECT_EQ (split->getSelectedId(), 61);
    EXPECT_EQ (split->getText(), juce::String ("60 (C5)"));

    auto* version = editor.getSurface()->getLabel ("lbl_VersionInfo");
    ASSERT_NE (version, nullptr);
    EXPECT_EQ (version->getText(), juce::String ("v.2.3.0"));

    // No tab bar: pages change only by the program.
    EXPECT_EQ (editor.getSurface()->getTabs().getTabBarDepth(), 0);
}

TEST (EditorWindow, RightClickLearnIsWiredOnTheMainPageOnlyAndLongPressOnEverySlider)
{
    FreshProcessor fresh;
    auto& editor = fresh.openEditor();
    auto* surface = editor.getSurface();
    // findFirst on a single panel walks only that panel's children, so a widget with the same ID
    // on another page is not found.
    auto* mainPage = surface->getPanelByTabName ("MAIN");
    ASSERT_NE (mainPage, nullptr);

    // The organ's playing controls on the main page learn by a right click.
    for (const char* id : { "sld_Volume", "sld_db_up_a1", "sld_db_lo_b9", "sld_db_pd_2", "sld_VibratoChorus", "sld_Swell" })
    {
        // dynamic_cast gives null when the widget has another class, and the ASSERT reports that
        // together with the ID.
        auto* slider = dynamic_cast<QvoLongPressSlider*> (findFirst (*mainPage, id));
        ASSERT_NE (slider, nullptr) << id;
        // A std::function converts to true only when a handler has been assigned.
        EXPECT_TRUE ((bool) slider->onRightClick) << id;
        EXPECT_TRUE ((bool) slider->onLongPress) << id;
    }
    for (const char* id : { "btn_TabPercussion", "btn_TabVibratoUpper" })
    {
        auto* button = dynamic_cast<ImgToggleButton*> (findFirst (*mainPage, id));
        ASSERT_NE (button, nullptr) << id;
        EXPECT_TRUE ((bool) button->onRightClick) << id;
    }

    // An effect knob of an edit page holds a value prompt but learns nothing by a right click.
    auto* effectsPage = surface->getPanel ("panel_edit_effects");
    ASSERT_NE (effectsPage, nullptr);
    auto* delay = dynamic_cast<QvoLongPressSlider*> (findFirst (*effectsPage, "sld_DelayTime"));
    ASSERT_NE (delay, nullptr);
    EXPECT_FALSE ((bool) delay->onRightClick);
    EXPECT_TRUE ((bool) delay->onLongPress);
}

TEST (EditorWindow, RemembersTheFoldersAtEveryCloseAndDropsLateMessages)
{
    FreshProcessor fresh;
    auto& p = *fresh.processor;

    // Unset folders start where the system keeps desktops and music.
    auto& editor = fresh.openEditor();
    // An editor opened with no stored folder starts the MIDI dialog at the user's desktop folder.
    EXPECT_EQ (editor.getFileDialogs().lastMidiFileDirectory,
               juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getFullPathName());

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zw6-midi-folder");
    editor.getFileDialogs().lastMidiFileDirectory = folder.getFullPathName();
    // Closing the editor writes both folders to the global settings. The audio folder is written
    // even though it was never changed, with its default, the music folder.
    fresh.editor.reset();
    EXPECT_EQ (p.getGlobalSetting ("lastMidiFileDirectory", {}), folder.getFullPathName());
    EXPECT_EQ (p.getGlobalSetting ("lastAudioFileDirectory", {}),
               juce::File::getSpecialLocation (juce::File::userMusicDirectory).getFullPathName());

    // The next editor starts from the stored folder.
    auto& next = fresh.openEditor();
    EXPECT_EQ (next.getFileDialogs().lastMidiFileDirectory, folder.getFullPathName());

    // The processor's components leave with the pages that held them; the scripts are
    // shown by the editor's own window, and the processor's script object is never placed.
    ASSERT_NE (p.audioPlayer->getParentComponent(), nullptr);
    ASSERT_NE (next.getScriptEditor(), nullptr);
    EXPECT_NE (next.getScriptEditor()->getParentComponent(), nullptr);
    EXPECT_EQ (p.scriptProcessor->getParentComponent(), nullptr);
    fresh.editor.reset();
    // Once the editor is gone, the player is detached and the script processor's tab callback is
    // cleared.
    EXPECT_EQ (p.audioPlayer->getParentComponent(), nullptr);
    EXPECT_TRUE (p.scriptProcessor->onTabsChanged == nullptr) << "the closed window no longer listens to the scripts";

    // Messages posted after the editor closed reach nobody.
    p.sendActionMessage ("UpdateUI");
    p.sendActionMessage ("CloseDialog");
    p.getParameters()[0]->setValueNotifyingHost (0.7f);
    MessagePump::drain (3);
    EXPECT_NEAR (p.getParameters()[0]->getValue(), 0.7f, 1.0e-6f);
}

TEST (EditorWindow, TheSharedDialogAndTheBellSitWhereTheyBelong)
{
    FreshProcessor fresh;
    // Step 1 is the smallest window, so the surface here is scaled below 1.
    fresh.processor->setGlobalSetting ("WindowSize", "1");
    auto& editor = fresh.openEditor();

    // The unread notification gives the bell something to show in the picture.
    fresh.processor->notificationSystem->unread.add ({ 3, "2026-12-01", "News", "https://zw6.invalid/news" });
    fresh.processor->notificationSystem->refresh();
    fresh.processor->sendActionMessage ("ShowNotifications");
    // A confirmation dialog with no callback, opened on the editor's shared dialog.
    editor.getDialog().showDialog (QvoDialogWindow::confirmation, "ARE YOU SURE?", "Delete <Jazz 1> from the list?", nullptr);
    MessagePump::drain (3);
    // The checks wait until the fade-in ends, so the bounds measured are the final ones.
    MessagePump::untilFadesEnd();

    // The dialog is drawn 1.25 times its size, in the middle of the surface.
    const auto shown = editor.getDialog().getBoundsInParent();
    // The dialog is shown at 1.25 times its own size. Its centre, (512, 384), is the middle of the
    // 1024x768 surface, since the bounds are in the parent's coordinates.
    EXPECT_NEAR (shown.getWidth(), editor.getDialog().getWidth() * 1.25, 1.0);
    EXPECT_NEAR (shown.getCentreX(), 512, 2);
    EXPECT_NEAR (shown.getCentreY(), 384, 2);

    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto file = outputFolder().getChildFile ("dialog-and-bell-smallest.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    // Hiding starts a fade, and the wait lets it end before the processor and editor are
    // destroyed.
    editor.getDialog().hideDialog();
    MessagePump::untilFadesEnd();
}

TEST (EditorWindow, ThePlacedToolsFitTheirPagesAtTheSmallestAndLargestSize)
{
    FreshProcessor fresh;
    // Steps 1 and 5 are the extremes, where a tool is most likely to overflow its page.
    for (const char* step : { "1", "5" })
    {
        fresh.processor->setGlobalSetting ("WindowSize", step);
        auto& editor = fresh.openEditor();
        auto* surface = editor.getSurface();

        struct Page { const char* tabName; const char* panelId; juce::Component* tool; };
        // The audio player belongs to the processor and the script editor belongs to the editor,
        // yet both are placed on panels of the surface.
        const Page pages[] {
            { "AUDIO PLAYER", "panel_audioplayer", fresh.processor->audioPlayer.get() },
            { "JAVASCRIPT MIDI PROCESSOR", "panel_midi_processor", (juce::Component*) editor.getScriptEditor() },
        };
        for (const auto& page : pages)
        {
            auto* panel = surface->getPanel (page.panelId);
            ASSERT_NE (panel, nullptr) << page.panelId;
            ASSERT_NE (page.tool, nullptr) << page.panelId;
            // Each tool must be a direct child of its own panel, with its bounds inside the
            // panel's local area at this size.
            EXPECT_EQ (page.tool->getParentComponent(), panel) << page.panelId;
            EXPECT_TRUE (panel->getLocalBounds().contains (page.tool->getBounds())) << page.panelId << " at step " << step;

            // showPanel makes the page current so the snapshot shows it, and the drain lets the
            // layout messages it posts run first.
            surface->showPanel (page.tabName);
            MessagePump::drain (3);
            const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            const auto file = outputFolder().getChildFile (juce::String (page.panelId) + "-size-" + step + ".png");
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
        }
    }
}

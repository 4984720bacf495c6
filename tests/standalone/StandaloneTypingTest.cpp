// The real standalone program as a user types into it, on a display of its own, with the
// pointer and the keyboard of that display: script text typed and never saved that
// quitting must not lose, and the keys of the remote-input port prompt.

#include "miditools/QvoMidiJSProcessor.h"
#include "miditools/ScriptEditorComponent.h"
#include "processor/PluginProcessor.h"
#include "standalone/ProgramHome.h"
#include "standalone/ProgramRunner.h"
#include "support/XErrors.h"
#include "ui/ComponentWithXMLContent.h"
#include "ui/PluginProjectAudioProcessorEditor.h"
#include "ui/RemoteInputWindowController.h"
#include "ui/editor/WindowSizes.h"
#include "ui/layout/PluginUI.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace ProgramRunner;

namespace
{
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Where the program's controls are: the same editor, built in this process at the size
    the program opens with and walked through the same pages, gives each control's place
    in the program's window. */
struct SurfaceMap
{
    SurfaceMap()
    {
        ignoreXErrors();
        editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (processor.createEditor()));
        editor->setGuiScale (WindowSizes::defaultStep);
        pump (50);
    }

    ~SurfaceMap()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    /** What a press on a control of the surface does, here as in the program. */
    void press (const juce::String& id)
    {
        editor->handleControlEvent ({}, id, 1.0);
        pump (50);
    }

    juce::Component* control (const juce::String& panelId, const juce::String& id) const
    {
        auto* surface = editor->getSurface();
        return surface->findComponent (id, surface->getPanel (panelId), 0);
    }

    /** The centre of a component in the program's window, whose frame lies around the
        editor: equal borders on the sides and below, the title bar above. */
    juce::Point<int> inWindow (juce::Component& c, const WindowGeometry& window, juce::Point<int> local) const
    {
        const int border = (window.bounds.getWidth() - editor->getWidth()) / 2;
        const int top = window.bounds.getHeight() - editor->getHeight() - border;
        return editor->getLocalPoint (&c, local) + juce::Point<int> (border, top);
    }

    juce::Point<int> centreInWindow (juce::Component& c, const WindowGeometry& window) const
    {
        return inWindow (c, window, c.getLocalBounds().getCentre());
    }

    PluginProjectAudioProcessor processor;
    std::unique_ptr<PluginProjectAudioProcessorEditor> editor;
};

bool clickAt (StandaloneRun& run, const WindowGeometry& window, juce::Point<int> p)
{
    return run.click (window.id, p.x, p.y);
}

/** The texts of the scripts a stored processor state keeps as unsaved work. */
juce::StringArray unsavedScriptsIn (const juce::String& encodedState)
{
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (encodedState) || state.getSize() == 0)
        return {};

    PluginProjectAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    pump (20);

    juce::StringArray texts;
    auto& scripts = *processor.scriptProcessor;
    for (int i = 0; i < scripts.getNumTabs(); ++i)
        if (scripts.hasUnsavedChanges (i))
            texts.add (scripts.getTab (i)->document.getAllContent());
    return texts;
}

/** Opens the script page the way a user does: the settings page, then its script button. */
bool openScriptPage (StandaloneRun& run, SurfaceMap& map, const WindowGeometry& window)
{
    auto* settingsButton = map.control ("panel_main", "btn_Settings");
    if (settingsButton == nullptr || ! clickAt (run, window, map.centreInWindow (*settingsButton, window)))
        return false;
    map.press ("btn_Settings");

    auto* scriptButton = map.control ("panel_settings", "btn_MidiProcessor_open");
    if (scriptButton == nullptr || ! clickAt (run, window, map.centreInWindow (*scriptButton, window)))
        return false;
    map.press ("btn_MidiProcessor_open");
    juce::Thread::sleep (400);
    return true;
}

/** Clicks into the code of the script in front. */
bool clickIntoScript (StandaloneRun& run, SurfaceMap& map, const WindowGeometry& window)
{
    auto* scripts = map.editor->getScriptEditor();
    auto* code = scripts != nullptr ? scripts->getCodeEditor (scripts->getTabs().getCurrentTabIndex()) : nullptr;
    if (code == nullptr)
        return false;
    return clickAt (run, window, map.inWindow (*code, window, { code->getWidth() / 2, 40 }));
}

bool closeWindow (StandaloneRun& run, const WindowGeometry& window)
{
    return run.click (window.id, window.bounds.getWidth() - 20, 17);
}

int freePort()
{
    juce::StreamingSocket probe;
    if (! probe.createListener (0, "127.0.0.1"))
        return -1;
    const int port = probe.getBoundPort();
    probe.close();
    return port;
}

bool somethingListensOn (int port)
{
    juce::StreamingSocket socket;
    return socket.connect ("127.0.0.1", port, 2000);
}

/** Whether a condition holds, asked again for a while until it does (the program acts on
    the keys and clicks in its own time). Meanwhile the pointer moves a pixel and back, so
    that the last click or key sent cannot wait in the program's queue for an event that
    would never come (see StandaloneRun::nudgePointer). */
bool eventually (StandaloneRun& run, const std::function<bool()>& condition)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        if (condition())
            return true;
        run.nudgePointer();
        juce::Thread::sleep (100);
    }
    return condition();
}

/** Whether the script in front holds the text: its whole text is copied to the display's
    clipboard until the copy is that text. The keys reach the program in order, so once
    the copy holds the last key typed, every key typed before it has been taken. */
bool scriptHolds (StandaloneRun& run, const juce::String& text)
{
    return eventually (run, [&]
    {
        run.pressKeys ({ "ctrl+a", "ctrl+c" });
        return run.clipboardText() == text;
    });
}
} // namespace

TEST (StandaloneTyping, AScriptTypedAndNeverSavedComesBackAfterEachWayOfQuitting)
{
    struct Case
    {
        const char* name;
        int signal;   // 0: the window's close button
    };
    const Case cases[] = { { "close-button", 0 }, { "terminate", SIGTERM }, { "interrupt", SIGINT } };

    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProgramHome home;
        const auto file = home.sharedSettingsFolder().getChildFile ("ZW6-II.settings");
        const juce::String typed = juce::String ("ZW6.fromCC(20).toCC(7); // ") + c.name;

        // First run: typed into the empty script a fresh program shows, then quit.
        {
            SurfaceMap map;
            StandaloneRun run (home.folder, display.getName(), "zw6-no-such-jack-server");
            ASSERT_TRUE (run.start());
            const auto window = run.waitForWindow();
            ASSERT_FALSE (window.bounds.isEmpty()) << run.getOutput();
            juce::Thread::sleep (500);

            ASSERT_TRUE (openScriptPage (run, map, window));
            ASSERT_TRUE (clickIntoScript (run, map, window));
            ASSERT_TRUE (run.typeText (typed));
            ASSERT_TRUE (scriptHolds (run, typed)) << "every key typed has reached the program before it quits";
            run.screenshot (window.id, juce::String ("script-typed-") + c.name);

            if (c.signal == 0)
                ASSERT_TRUE (closeWindow (run, window));
            else
                run.signal (c.signal);
            EXPECT_EQ (run.waitForExit(), 0) << run.getOutput();
        }

        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (unsavedScriptsIn (openSettings (file)->getValue ("filterState")), juce::StringArray (typed))
            << "the typed script is kept with the program's state";

        // Second run: the script is back in the editor, still unsaved; more typed at its
        // end joins it, and quitting keeps both.
        {
            SurfaceMap map;
            StandaloneRun run (home.folder, display.getName(), "zw6-no-such-jack-server");
            ASSERT_TRUE (run.start());
            const auto window = run.waitForWindow();
            ASSERT_FALSE (window.bounds.isEmpty()) << run.getOutput();
            juce::Thread::sleep (500);

            ASSERT_TRUE (openScriptPage (run, map, window));
            ASSERT_TRUE (clickIntoScript (run, map, window));
            ASSERT_TRUE (run.pressKeys ({ "ctrl+End" }));
            ASSERT_TRUE (run.typeText (" more"));
            ASSERT_TRUE (scriptHolds (run, typed + " more"));
            run.screenshot (window.id, juce::String ("script-restored-") + c.name);

            run.signal (SIGTERM);
            EXPECT_EQ (run.waitForExit(), 0) << run.getOutput();
        }

        EXPECT_EQ (unsavedScriptsIn (openSettings (file)->getValue ("filterState")), juce::StringArray (typed + " more"));
    }
}

TEST (StandaloneTyping, ThePortPromptKeepsItsKeysAndRemoteInputGoesOnListening)
{
    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    ProgramHome home;

    // A port nobody uses, so that programs and tests running beside this one meet none
    // of it.
    const int first = freePort();
    ASSERT_GT (first, 0);
    {
        ASSERT_TRUE (home.sharedSettingsFolder().createDirectory());
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile globals (home.sharedSettingsFolder().getChildFile ("ZW6-II.globals"), options);
        globals.setValue ("RemotePort", first);
        ASSERT_TRUE (globals.save());
    }

    SurfaceMap map;
    StandaloneRun run (home.folder, display.getName(), "zw6-no-such-jack-server");
    ASSERT_TRUE (run.start());
    const auto window = run.waitForWindow();
    ASSERT_FALSE (window.bounds.isEmpty()) << run.getOutput();
    juce::Thread::sleep (500);

    // The effects page, its remote-input window, and input switched on there.
    auto* edit = map.control ("panel_main", "btn_Edit");
    ASSERT_NE (edit, nullptr);
    ASSERT_TRUE (clickAt (run, window, map.centreInWindow (*edit, window)));
    map.press ("btn_Edit");
    auto* effects = map.control ("panel_edit_organ", "btn_Edit_Effects");
    ASSERT_NE (effects, nullptr);
    ASSERT_TRUE (clickAt (run, window, map.centreInWindow (*effects, window)));
    map.press ("btn_Edit_Effects");
    auto* open = map.control ("panel_edit_effects", "btn_Network_open");
    ASSERT_NE (open, nullptr);
    ASSERT_TRUE (clickAt (run, window, map.centreInWindow (*open, window)));
    map.press ("btn_Network_open");
    juce::Thread::sleep (400);

    auto* remote = map.editor->getRemoteInputWindowController()->getWindow();
    ASSERT_NE (remote, nullptr);
    auto& content = *remote->getContent();
    auto* onOff = content.findComponent ("btn_Network_Enable", content.getPanels()[0], 0);
    auto* port = content.getLabel ("lbl_Network_Port");
    ASSERT_NE (onOff, nullptr);
    ASSERT_NE (port, nullptr);

    ASSERT_TRUE (clickAt (run, window, map.centreInWindow (*onOff, window)));
    ASSERT_TRUE (eventually (run, [first] { return somethingListensOn (first); })) << "switched on, remote input listens on its port";

    // Return in the prompt answers the prompt, with the port it shows: input goes on.
    // The prompt takes the keys as it opens, so nothing has to wait between click and key.
    ASSERT_TRUE (clickAt (run, window, map.centreInWindow (*port, window)));
    juce::Thread::sleep (500);
    run.screenshot (window.id, "port-prompt-open");
    ASSERT_TRUE (run.pressKeys ({ "Return" }));
    juce::Thread::sleep (500);
    run.screenshot (window.id, "port-prompt-return");
    EXPECT_TRUE (somethingListensOn (first)) << "Return reached the page behind the prompt";

    // A new port typed into the prompt: its digits replace the shown port, and Return
    // moves input there. Keys that would lead out of a field elsewhere stay in it.
    const int second = freePort();
    ASSERT_GT (second, 0);
    ASSERT_TRUE (clickAt (run, window, map.centreInWindow (*port, window)));
    ASSERT_TRUE (run.typeText (juce::String (second)));
    ASSERT_TRUE (run.pressKeys ({ "shift+Tab", "shift+Tab", "Return" }));
    EXPECT_TRUE (eventually (run, [second] { return somethingListensOn (second); })) << "the typed port was not taken";
    EXPECT_FALSE (somethingListensOn (first));
    run.screenshot (window.id, "port-prompt-new-port");

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit(), 0) << run.getOutput();

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile globals (home.sharedSettingsFolder().getChildFile ("ZW6-II.globals"), options);
    EXPECT_EQ (globals.getValue ("RemoteInput"), "1");
    EXPECT_EQ (globals.getValue ("RemotePort"), juce::String (second));
}

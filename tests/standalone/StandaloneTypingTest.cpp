// The real standalone program as a user types into it, on a display of its own, with the
// pointer and the keyboard of that display: script text typed and never saved that
// quitting must not lose, and the keys of the remote-input port prompt.

#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "miditools/scripts/ScriptEditorComponent.h"
#include "processor/PluginProcessor.h"
#include "standalone/ProgramDisplay.h"
#include "standalone/ProgramHome.h"
#include "standalone/ProgramRunner.h"
#include "standalone/SurfaceMap.h"
#include "support/MessagePump.h"
#include "ui/ComponentWithXMLContent.h"
#include "ui/PluginProjectAudioProcessorEditor.h"
#include "ui/RemoteInputWindowController.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace ProgramRunner;

namespace
{
/** The texts of the scripts a stored processor state keeps as unsaved work. */
juce::StringArray unsavedScriptsIn (const juce::String& encodedState)
{
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (encodedState) || state.getSize() == 0)
        return {};

    PluginProjectAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    MessagePump::drain (2);

    juce::StringArray texts;
    auto& scripts = *processor.scriptProcessor;
    for (int i = 0; i < scripts.getNumTabs(); ++i)
        if (scripts.hasUnsavedChanges (i))
            texts.add (scripts.getTab (i)->document.getAllContent());
    return texts;
}

/** The program's window, once it shows the surface it was built with. */
WindowGeometry shownWindow (StandaloneRun& run, SurfaceMap& map)
{
    const auto window = run.waitForWindow();
    auto* settingsButton = map.control ("panel_main", "btn_Settings");
    if (window.bounds.isEmpty() || settingsButton == nullptr || ! map.programShows (run, window, *settingsButton))
        return {};
    return window;
}

/** Opens the script page the way a user does: the settings page, then its script button;
    true once the program shows it. */
bool openScriptPage (StandaloneRun& run, SurfaceMap& map, const WindowGeometry& window)
{
    auto* settingsButton = map.control ("panel_main", "btn_Settings");
    if (settingsButton == nullptr || ! map.click (run, window, *settingsButton))
        return false;
    map.press ("btn_Settings");

    auto* scriptButton = map.control ("panel_settings", "btn_MidiProcessor_open");
    if (scriptButton == nullptr || ! map.click (run, window, *scriptButton))
        return false;
    map.press ("btn_MidiProcessor_open");

    auto* help = map.control ("panel_midi_processor", "btn_MidiProcessor_Help");
    return help != nullptr && map.programShows (run, window, *help);
}

/** Clicks into the code of the script in front. */
bool clickIntoScript (StandaloneRun& run, SurfaceMap& map, const WindowGeometry& window)
{
    auto* scripts = map.editor->getScriptEditor();
    auto* code = scripts != nullptr ? scripts->getCodeEditor (scripts->getTabs().getCurrentTabIndex()) : nullptr;
    if (code == nullptr)
        return false;
    const auto at = map.inWindow (*code, window, { code->getWidth() / 2, 40 });
    return run.click (window.id, at.x, at.y);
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
    the keys and clicks in its own time). Nothing is sent to the program meanwhile: its
    last click or key must be taken without another event to follow it. */
bool eventually (const std::function<bool()>& condition)
{
    return waitFor (condition, std::chrono::seconds (20));
}

/** Whether the script in front holds the text: its whole text is copied to the display's
    clipboard, once, and the copy is read until it is that text. The keys reach the
    program in order, so once the copy holds the last key typed, every key typed before
    it has been taken. */
bool scriptHolds (StandaloneRun& run, const juce::String& text)
{
    return run.pressKeys ({ "ctrl+a", "ctrl+c" }) && eventually ([&] { return run.clipboardText() == text; });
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
            const auto window = shownWindow (run, map);
            ASSERT_FALSE (window.bounds.isEmpty()) << run.getOutput();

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
            const auto window = shownWindow (run, map);
            ASSERT_FALSE (window.bounds.isEmpty()) << run.getOutput();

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
    const auto window = shownWindow (run, map);
    ASSERT_FALSE (window.bounds.isEmpty()) << run.getOutput();

    // The effects page, its remote-input window, and input switched on there.
    auto* edit = map.control ("panel_main", "btn_Edit");
    ASSERT_NE (edit, nullptr);
    ASSERT_TRUE (map.click (run, window, *edit));
    map.press ("btn_Edit");
    auto* effects = map.control ("panel_edit_organ", "btn_Edit_Effects");
    ASSERT_NE (effects, nullptr);
    ASSERT_TRUE (map.click (run, window, *effects));
    map.press ("btn_Edit_Effects");
    auto* open = map.control ("panel_edit_effects", "btn_Network_open");
    ASSERT_NE (open, nullptr);
    ASSERT_TRUE (map.click (run, window, *open));
    map.press ("btn_Network_open");

    auto* remote = map.editor->getRemoteInputWindowController()->getWindow();
    ASSERT_NE (remote, nullptr);
    auto& content = *remote->getContent();
    auto* onOff = content.findComponent ("btn_Network_Enable", content.getPanels()[0], 0);
    auto* port = content.getLabel ("lbl_Network_Port");
    ASSERT_NE (onOff, nullptr);
    ASSERT_NE (port, nullptr);
    ASSERT_TRUE (map.programShows (run, window, *onOff)) << "the remote-input window is open";

    ASSERT_TRUE (map.click (run, window, *onOff));
    ASSERT_TRUE (eventually ([first] { return somethingListensOn (first); })) << "switched on, remote input listens on its port";

    // Return in the prompt answers the prompt, with the port it shows: the prompt goes,
    // and input goes on. The prompt takes the keys as it opens, so nothing has to wait
    // between click and key; its picture says when it has opened and gone.
    const auto remoteArea = map.boundsInWindow (content, window) + window.bounds.getPosition();
    const auto beforePrompt = ProgramDisplay::stillPicture (run, remoteArea);
    ASSERT_TRUE (beforePrompt.isValid());
    const auto promptShown = [&] (const juce::Image& shown) { return ProgramDisplay::difference (shown, beforePrompt) > 0.1; };
    ASSERT_TRUE (map.click (run, window, *port));
    ASSERT_TRUE (ProgramDisplay::eventuallyShows (run, remoteArea, promptShown)) << "the prompt opens";
    run.screenshot (window.id, "port-prompt-open");
    ASSERT_TRUE (run.pressKeys ({ "Return" }));
    EXPECT_TRUE (ProgramDisplay::eventuallyShows (run, remoteArea, [&] (const juce::Image& shown) { return ! promptShown (shown); }))
        << "Return answered the prompt";
    run.screenshot (window.id, "port-prompt-return");
    EXPECT_TRUE (somethingListensOn (first)) << "Return reached the page behind the prompt";

    // A new port typed into the prompt: its digits replace the shown port, and Return
    // moves input there. Keys that would lead out of a field elsewhere stay in it.
    const int second = freePort();
    ASSERT_GT (second, 0);
    ASSERT_TRUE (map.click (run, window, *port));
    ASSERT_TRUE (run.typeText (juce::String (second)));
    ASSERT_TRUE (run.pressKeys ({ "shift+Tab", "shift+Tab", "Return" }));
    EXPECT_TRUE (eventually ([second] { return somethingListensOn (second); })) << "the typed port was not taken";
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

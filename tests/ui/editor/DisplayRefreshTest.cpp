// The display refresh and the sub-windows: the refresh's arithmetic with a clock of the
// test's own, lights and meters through the open editor, the keyboard window's notes both
// ways, and the remote-input port prompt.

#include "miditools/remote/IPCReceiverClass.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsLocation.h"
#include "support/TestOutput.h"
#include "ui/ComponentWithXMLContent.h"
#include "ui/PluginProjectAudioProcessorEditor.h"
#include "ui/editor/DisplayRefreshRules.h"
#include "ui/editor/RemotePortEntry.h"
#include "ui/layout/PluginUI.h"
#include "widgets/ImgAnimation.h"
#include "widgets/MidiKeyboardWithOverlays.h"
#include "widgets/QvoDialogWindow.h"

#include <gtest/gtest.h>

namespace
{
// Fixture that wipes the settings, builds a processor prepared at 44100 Hz with 256-frame blocks,
// and opens its editor. The editor's refresh clock reads the fixture's own now, so every refresh
// happens only when the test moves that clock.
struct OpenEditor
{
    OpenEditor()
    {
        juce::File (SettingsLocation::settingsFolderPath()).deleteRecursively();
        processor = std::make_unique<PluginProjectAudioProcessor>();
        processor->prepareToPlay (44100.0, 256);
        editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (processor->createEditor()));
        // The lambda captures this, so the clock works only while the fixture lives; the
        // destructor drops the editor first.
        editor->refreshClock = [this] { return now; };
    }

    // The editor is released before the processor that created it.
    ~OpenEditor()
    {
        editor.reset();
        processor.reset();
    }

    /** One vertical blank, the clock moved on by ms first. */
    void blank (double ms = 33.0)
    {
        // The clock moves before the refresh, so a small step such as 16 ms lands too close to the
        // last refresh to be due.
        now += ms;
        editor->refreshDisplays();
    }

    // Linear search by component ID over the surface's animations; returns nullptr when no
    // animation has that ID.
    ImgAnimation* animation (const juce::String& id) const
    {
        for (auto* a : editor->getSurface()->getWidgetLists().animations)
            if (a->getComponentID() == id)
                return a;
        return nullptr;
    }

    // Starts well above zero so that the first blank is due against a last time of 0.
    double now = 1000.0;
    std::unique_ptr<PluginProjectAudioProcessor> processor;
    std::unique_ptr<PluginProjectAudioProcessorEditor> editor;
};
}

TEST (DisplayRefresh, RulesOfThrottleLightsMeterAndLoad)
{
    // Two blanks 16.7 ms apart: only the first of each pair refreshes.
    double last = 0.0;
    std::vector<bool> due;
    // Blanks fall at 1016.7, 1033.4, 1050.1 and so on. The first is due; the second, only 16.7 ms
    // later, is not; the third, 33.4 ms after the last refresh, is due again. last carries the
    // time of the last refresh from one call to the next.
    for (int i = 1; i <= 6; ++i)
        due.push_back (DisplayRefreshRules::isDue (1000.0 + 16.7 * i, last));
    EXPECT_EQ (due, (std::vector<bool> { true, false, true, false, true, false }));

    std::atomic<int> counter { 3 };
    std::vector<float> lights;
    for (int i = 0; i < 4; ++i)
        lights.push_back (DisplayRefreshRules::stepActivityLight (counter));
    EXPECT_EQ (lights, (std::vector<float> { 1.0f, 1.0f, 0.0f, -1.0f })) << "on twice, off at the third, then left alone";

    EXPECT_FLOAT_EQ (DisplayRefreshRules::meterDecay, 0.8576959f);
    float shown = DisplayRefreshRules::followLevel (0.0f, 0.8f);
    EXPECT_FLOAT_EQ (shown, 0.8f);
    // A rising level is shown at once, but a falling one decays by meterDecay per refresh: 0.8 *
    // 0.8576959 = 0.6861567.
    shown = DisplayRefreshRules::followLevel (shown, 0.0f);
    EXPECT_NEAR (shown, 0.6861567f, 1.0e-6f);
    // After 30 decays in all, 0.8 * 0.8576959^30 is about 0.008, which the check below puts just
    // under.
    for (int i = 1; i < 30; ++i)
        shown = DisplayRefreshRules::followLevel (shown, 0.0f);
    EXPECT_LT (shown, 0.008f);
    // A negative level is taken by its size, so -0.5 counts as 0.5 and lifts a shown value of 0.1
    // straight to 0.5.
    EXPECT_FLOAT_EQ (DisplayRefreshRules::followLevel (0.1f, -0.5f), 0.5f) << "the magnitude counts";

    struct Case { double load; const char* text; };
    // The load is held to 0..1 and printed as a percentage with one decimal: 0.237 gives 23.7%,
    // and 1.5 and -1 give 100.0% and 0.0%.
    for (auto c : { Case { 0.237, "DSP: 23.7%" }, Case { 1.5, "DSP: 100.0%" }, Case { -1.0, "DSP: 0.0%" }, Case { 0.0, "DSP: 0.0%" } })
        EXPECT_EQ (DisplayRefreshRules::dspLoadText (c.load), c.text) << c.load;
}

TEST (DisplayRefresh, LightsMetersAndRotorsFollowTheProcessor)
{
    OpenEditor e;
    auto* upper = e.animation ("led_MidiUpper");
    ASSERT_NE (upper, nullptr);

    // This first blank sets the time of the last refresh, so the next blank is measured from it.
    e.blank();
    e.processor->upperMidiActivity = 3;
    e.blank();
    EXPECT_FLOAT_EQ (upper->getPosition(), 1.0f);
    // The clock goes 1066 to 1082 (skipped) to 1099, which is 33 ms after the last refresh and
    // due, and the light then shows its second "on" step.
    e.blank (16.0);   // too soon: no refresh
    e.blank (17.0);
    EXPECT_FLOAT_EQ (upper->getPosition(), 1.0f);
    e.blank();
    EXPECT_FLOAT_EQ (upper->getPosition(), 0.0f);
    // The refresh steps the processor's own counter, which ends at 0, as in the rules test above.
    EXPECT_EQ (e.processor->upperMidiActivity.load(), 0);

    // Playing moves the output meters and, over time, the rotor animation.
    juce::AudioBuffer<float> buffer (2, 256);
    // 40 blocks of 256 frames, with the note started in the first block and never released, so
    // there is output for the meters to pick up.
    for (int block = 0; block < 40; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        e.processor->processBlock (buffer, midi);
    }

    e.blank();
    EXPECT_GT (e.processor->meterLevelLeft.load(), 0.0f);
    auto* rotor = e.animation ("anim_RotorUp");
    ASSERT_NE (rotor, nullptr);
    const auto before = rotor->getPosition();
    // A further 51200 frames, about 1.16 s at 44100 Hz, give the rotor animation time to move.
    for (int block = 0; block < 200; ++block)
    {
        juce::MidiBuffer midi;
        e.processor->processBlock (buffer, midi);
    }
    e.blank();
    EXPECT_NE (rotor->getPosition(), before) << "the horn turned";
}

TEST (DisplayRefresh, KeyboardWindowShowsIncomingNotesAndPlaysOnTheManualsChannels)
{
    OpenEditor e;
    // Channels other than 1 and 2 show that the window maps between its own channels and the
    // manuals' channels.
    e.processor->upperMidiChannel = 4;
    e.processor->lowerMidiChannel = 5;

    e.editor->setKeyboardWindowVisible (true);
    auto* window = e.editor->getKeyboardWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_NE (window->getContent(), nullptr);
    auto& content = *window->getContent();
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (38, 185, 950, 365));
    EXPECT_TRUE (e.processor->keyboardWindowOpen.load());

    // Notes arriving on the upper manual light its keyboard and nothing is sent back.
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (4, 64, (juce::uint8) 100), 0);
        e.processor->processBlock (buffer, midi);
    }
    e.blank();
    // The upper manual's channel 4 shows up on channel 1 of the window's keyboard state.
    EXPECT_TRUE (content.keyboardState.isNoteOn (1, 64));
    {
        juce::MidiBuffer played;
        e.processor->keyboardHandOver.takePlayedEvents (played);
        EXPECT_TRUE (played.isEmpty()) << "lit keys are not played back";
        EXPECT_TRUE (e.processor->keyboardHandOver.takeShownEvents().isEmpty());
    }

    // Keys played on the window reach the processor on the manuals' own channels.
    content.keyboardState.noteOn (1, 60, 0.8f);
    content.keyboardState.noteOn (2, 48, 0.8f);
    {
        juce::MidiBuffer played;
        e.processor->keyboardHandOver.takePlayedEvents (played);
        std::vector<int> channels;
        for (const auto m : played)
            channels.push_back (m.getMessage().getChannel());
        EXPECT_EQ (channels, (std::vector<int> { 4, 5 }));
    }

    // "3 OCTAVES", closed and opened again: the small keyboard shows at once.
    e.editor->handleKeyboardControl ({}, "btn_Keyboard_ShowSmall", 1.0);
    e.editor->handleKeyboardControl ({}, "btn_Keyboard_close", 1.0);
    EXPECT_FALSE (e.processor->keyboardWindowOpen.load());
    e.editor->setKeyboardWindowVisible (true);
    auto* small = e.editor->getKeyboardWindow()->getContent()->getKeyboard ("kbd_Small");
    ASSERT_NE (small, nullptr);
    EXPECT_TRUE (small->isVisible());
    // The select button puts the small keyboard on window channel 2, the one mapped to the lower
    // manual.
    e.editor->handleKeyboardControl ({}, "btn_Keyboard_Select", 1.0);
    EXPECT_EQ (small->getMidiChannel(), 2);

    TestOutput::writePng (e.editor->getKeyboardWindow()->createComponentSnapshot (e.editor->getKeyboardWindow()->getLocalBounds()),
                          "ui", "keyboard-window.png");
}

TEST (DisplayRefresh, PortPromptTakesOnlyRealPortsAndTheSwitchShowsTheServer)
{
    OpenEditor e;
    e.processor->setGlobalSetting ("RemotePort", "0");
    ASSERT_TRUE (e.processor->setRemoteInputEnabled (true)) << "port 0 lets the system choose a free one";

    e.editor->showRemoteInputWindow();
    auto* window = e.editor->getRemoteInputWindow();
    ASSERT_NE (window, nullptr);
    auto* content = window->getContent();
    ASSERT_NE (content, nullptr);

    struct Case { const char* typed; bool taken; };
    // 70000 and 65536 are above 65535, the largest port number, and the other entries are empty,
    // zero or not a number. Each is refused with the error dialog and leaves the stored port at 0.
    const Case cases[] = { { "70000", false }, { "", false }, { "0", false }, { "65536", false }, { "12a", false } };

    for (auto& c : cases)
    {
        e.editor->remotePortEntered (c.typed);
        EXPECT_EQ (e.processor->getGlobalSetting ("RemotePort", "?"), "0") << c.typed << ": the setting stays";
        EXPECT_EQ (e.editor->getDialog().getType(), (int) QvoDialogWindow::error) << c.typed;
        EXPECT_EQ (e.editor->getDialog().getText(), RemotePortEntry::refusalText);
    }

    // A free port: the server restarts there and the label shows it.
    juce::StreamingSocket probe;
    // Listening on port 0 makes the system assign a free port, which the probe reads back and then
    // releases for the editor to use.
    ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
    const int freePort = probe.getBoundPort();
    probe.close();
    e.editor->remotePortEntered (juce::String (freePort));
    EXPECT_EQ (e.processor->getGlobalSetting ("RemotePort", "?"), juce::String (freePort));
    EXPECT_EQ (e.processor->remoteInput->getListeningPort(), freePort);
    EXPECT_EQ (content->getLabel ("lbl_Network_Port")->getText(), juce::String (freePort));

    // A port in use is refused: input goes on listening where it was, and the switch shows it.
    juce::StreamingSocket taken;
    // This listener stays open for the rest of the test, so its port is busy when it is entered.
    ASSERT_TRUE (taken.createListener (0, "127.0.0.1"));
    e.editor->remotePortEntered (juce::String (taken.getBoundPort()));
    // The refusal keeps both the stored setting and the listening port at the last accepted port.
    EXPECT_EQ (e.processor->getGlobalSetting ("RemotePort", "?"), juce::String (freePort));
    EXPECT_EQ (e.processor->remoteInput->getListeningPort(), freePort);
    auto* rocker = dynamic_cast<juce::Button*> (content->findComponent ("btn_Network_Enable", content->getPanels()[0]));
    ASSERT_NE (rocker, nullptr);
    EXPECT_TRUE (rocker->getToggleState());

    // Opening the window again shows the real state: remote input off means the switch is off.
    e.processor->setRemoteInputEnabled (false);
    e.processor->setGlobalSetting ("RemoteInput", "1");   // the stored wish alone does not light it
    e.editor->showRemoteInputWindow();
    auto* again = e.editor->getRemoteInputWindow()->getContent();
    // The switch is looked up inside the first panel of the newly opened window's content.
    auto* rocker2 = dynamic_cast<juce::Button*> (again->findComponent ("btn_Network_Enable", again->getPanels()[0]));
    ASSERT_NE (rocker2, nullptr);
    EXPECT_FALSE (rocker2->getToggleState());

    TestOutput::writePng (e.editor->getRemoteInputWindow()->createComponentSnapshot (e.editor->getRemoteInputWindow()->getLocalBounds()),
                          "ui", "remote-input-window.png");
}

TEST (DisplayRefresh, SubWindowsStretchTheirLayoutToTheirSize)
{
    ComponentWithXMLContent window ("RemoteInputWindow.xml");
    // 420 by 250 is the size the window takes from its layout.
    EXPECT_EQ (window.getWidth(), 420);
    EXPECT_EQ (window.getHeight(), 250);
    window.setSize (840, 250);
    const auto t = window.getContent()->getTransform();
    // Doubling the width to 840 while keeping the height stretches the content by 2 horizontally
    // and 1 vertically.
    EXPECT_FLOAT_EQ (t.mat00, 2.0f);
    EXPECT_FLOAT_EQ (t.mat11, 1.0f);

    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('a'), &window)) << "keys stop at the window";
    // A layout name that is not embedded yields empty text rather than failing.
    EXPECT_TRUE (ComponentWithXMLContent::readEmbeddedLayout ("NoSuchWindow.xml").isEmpty());
}

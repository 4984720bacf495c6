// The on-screen keyboard window on its own: the KEYBOARD button opens and closes it and
// the processor keeps the choice for the next editor, notes played on it leave on the
// manuals' own channels, and the chord held shows in it.

#include "EditorOnScreen.h"

#include "miditools/monitors/QvoMidiChordDetector.h"
#include "ui/ComponentWithXMLContent.h"
#include "ui/KeyboardWindowController.h"
#include "widgets/MidiKeyboardWithOverlays.h"

#include <gtest/gtest.h>

using namespace EditorTesting;

namespace
{
    std::vector<std::vector<int>> playedBytes (PluginProjectAudioProcessor& p)
    {
        juce::MidiBuffer played;
        p.keyboardHandOver.takePlayedEvents (played);
        std::vector<std::vector<int>> bytes;
        for (const auto m : played)
            bytes.emplace_back (m.data, m.data + m.numBytes);
        return bytes;
    }
}

TEST (KeyboardWindowController, TheButtonOpensAndClosesItAndTheNextEditorKeepsIt)
{
    EditorOnScreen s;
    auto* keyboard = s.editor->getKeyboardWindowController();
    ASSERT_NE (keyboard, nullptr);
    EXPECT_EQ (keyboard->getWindow(), nullptr) << "built when it first opens";

    s.event ("btn_KeyboardShow", 1.0);
    ASSERT_NE (keyboard->getWindow(), nullptr);
    EXPECT_TRUE (keyboard->getWindow()->isVisible());
    EXPECT_TRUE (s.processor->keyboardHandOver.windowOpen.load());

    s.event ("btn_KeyboardShow", 1.0);
    EXPECT_FALSE (keyboard->getWindow()->isVisible());
    EXPECT_FALSE (s.processor->keyboardHandOver.windowOpen.load());

    // Open, three octaves, and the editor closed: the next one shows it the same way.
    keyboard->toggle();
    keyboard->handleControl ("btn_Keyboard_ShowSmall", 1.0);
    s.close();
    s.open();
    auto* again = s.editor->getKeyboardWindowController();
    ASSERT_NE (again->getWindow(), nullptr);
    EXPECT_TRUE (again->getWindow()->isVisible());
    auto* small = again->getWindow()->getContent()->getKeyboard ("kbd_Small");
    ASSERT_NE (small, nullptr);
    EXPECT_TRUE (small->isVisible());
    s.processor->keyboardHandOver.windowSmall = false;
}

TEST (KeyboardWindowController, PlayedNotesLeaveOnTheManualsChannels)
{
    EditorOnScreen s;
    s.processor->upperMidiChannel = 7;
    s.processor->lowerMidiChannel = 16;
    auto& keyboard = *s.editor->getKeyboardWindowController();

    // Window channel 1 is the upper manual, 2 the lower; other channels and messages
    // without a channel pass as they are.
    keyboard.play (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    keyboard.play (juce::MidiMessage::noteOff (2, 48, (juce::uint8) 0));
    keyboard.play (juce::MidiMessage::noteOn (3, 36, (juce::uint8) 90));
    keyboard.play (juce::MidiMessage::midiClock());
    EXPECT_EQ (playedBytes (*s.processor), (std::vector<std::vector<int>> {
                   { 0x96, 60, 100 }, { 0x8f, 48, 0 }, { 0x92, 36, 90 }, { 0xf8 } }));

    // A channel setting out of range is kept to 1..16.
    s.processor->upperMidiChannel = 40;
    keyboard.play (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100));
    EXPECT_EQ (playedBytes (*s.processor), (std::vector<std::vector<int>> { { 0x9f, 61, 100 } }));
}

TEST (KeyboardWindowController, TheChordHeldShowsInTheWindow)
{
    EditorOnScreen s;
    auto& keyboard = *s.editor->getKeyboardWindowController();
    keyboard.showChord ("Dm");   // no window yet: nothing to show, nothing breaks

    keyboard.setVisible (true);
    auto* label = keyboard.getWindow()->getContent()->getLabel ("lbl_Chord");
    ASSERT_NE (label, nullptr);
    s.processor->chordDetector->sendActionMessage ("CHORD=Fmaj7");
    MessagePump::until ([&] { return label->getText() == "Fmaj7"; });
    EXPECT_EQ (label->getText(), juce::String ("Fmaj7"));
    keyboard.setVisible (false);
}

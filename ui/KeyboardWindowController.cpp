/*
 * Builds and drives the on-screen keyboard window. setVisible makes a fresh
 * ComponentWithXMLContent from its layout, places it on the surface's first panel, and routes its
 * MIDI to play and its controls to handleControl. The open state and the small-keyboard mode live
 * in the KeyboardHandOver, so each rebuilt window, and showMode, read them back from there. Notes
 * from the window's channels 1 and 2 are moved to the global upper and lower manual channels
 * before they are handed over. Closing only fades the existing window out; a window is built only
 * when opening.
 */
#include "ui/KeyboardWindowController.h"

#include "processor/GlobalSettings.h"
#include "processor/KeyboardHandOver.h"
#include "ui/ComponentWithXMLContent.h"
#include "ui/SubWindowFades.h"
#include "ui/layout/PluginUI.h"
#include "widgets/MidiKeyboardWithOverlays.h"

KeyboardWindowController::KeyboardWindowController (PluginUI& s, KeyboardHandOver& k, const GlobalSettings& g)
    : surface (s), keyboard (k), settings (g)
{
}

KeyboardWindowController::~KeyboardWindowController() = default;

void KeyboardWindowController::setVisible (bool open)
{
    // Written first, so the hand-over records the wish even when there is no page to build on.
    keyboard.windowOpen = open;

    if (! open)
    {
        if (window != nullptr)
            SubWindowFades::fadeOutAndHide (*window);
        return;
    }

    // Without a first panel no window is built, yet windowOpen stays true.
    auto page = surface.getPanels()[0];
    if (page == nullptr)
        return;

    // The old window goes before the new one is built, so a reopen never leaves two on the page.
    window.reset();
    auto built = std::make_unique<ComponentWithXMLContent> ("KeyboardWindow.xml");
    built->setBounds (38, 185, 950, 365);
    // Added hidden; fadeIn is what makes it appear.
    page->addChildComponent (*built);

    if (auto* content = built->getContent())
    {
        if (auto* small = content->getKeyboard ("kbd_Small"))
            small->setVisible (keyboard.windowSmall.load());

        content->onKeyboardMidi = [this] (const juce::MidiMessage& m) { play (m); };
        content->onControlEvent = [this] (const juce::String&, const juce::String& id, double v)
        {
            handleControl (id, v);
        };
    }

    window = std::move (built);
    // Runs after the move because showMode reads the window member.
    showMode();
    SubWindowFades::fadeIn (*window);
}

void KeyboardWindowController::toggle()
{
    setVisible (! keyboard.windowOpen.load());
}

void KeyboardWindowController::handleControl (const juce::String& id, double value)
{
    auto* content = window != nullptr ? window->getContent() : nullptr;

    // Handled before the content check, so closing works even when the layout produced no content.
    if (id == "btn_Keyboard_close")
    {
        keyboard.windowOpen = false;
        if (window != nullptr)
            SubWindowFades::fadeOutAndHide (*window);
        return;
    }

    if (content == nullptr)
        return;

    auto* small = content->getKeyboard ("kbd_Small");

    if (id == "btn_Keyboard_ShowAll")
    {
        keyboard.windowSmall = false;
        if (small != nullptr)
            small->setVisible (false);
    }
    else if (id == "btn_Keyboard_ShowSmall")
    {
        keyboard.windowSmall = true;
        if (small != nullptr)
            small->setVisible (true);
    }
    else if (id == "btn_Keyboard_Select" && small != nullptr)
    {
        // A value above zero picks window channel 2 (the lower manual), otherwise channel 1. The
        // display mask 1 << (channel - 1) gives 0b10 for channel 2.
        const int channel = value > 0.0 ? 2 : 1;
        small->setMidiChannel (channel);
        small->setMidiChannelsToDisplay (1 << (channel - 1));
        small->repaint();
    }

    showMode();
}

void KeyboardWindowController::play (const juce::MidiMessage& message)
{
    auto m = message;

    // Only channel messages, those with a status byte below 0xF0, are moved to another channel.
    // System messages such as SysEx pass unchanged, and so do channels other than 1 and 2.
    if (m.getRawDataSize() > 0 && m.getRawData()[0] < 0xF0)
    {
        // The stored channels are clamped to 1..16, so a stored 0 plays on 1 and a stored 17 on
        // 16.
        if (m.getChannel() == 1)
            m.setChannel (juce::jlimit (1, 16, settings.upperMidiChannel.load()));
        else if (m.getChannel() == 2)
            m.setChannel (juce::jlimit (1, 16, settings.lowerMidiChannel.load()));
    }

    keyboard.play (m);
}

void KeyboardWindowController::showMode()
{
    auto* content = window != nullptr ? window->getContent() : nullptr;
    if (content == nullptr)
        return;

    const bool small = keyboard.windowSmall.load();
    auto* panel = content->getPanels()[0];
    // Exactly one of the two mode buttons is lit.
    content->lightButton (panel, "btn_Keyboard_ShowAll", ! small);
    content->lightButton (panel, "btn_Keyboard_ShowSmall", small);

    // Three octaves show one manual, the one the UPPER / LOWER switch chose.
    bool lowerChosen = false;
    if (auto* keys = content->getKeyboard ("kbd_Small"))
        lowerChosen = keys->getMidiChannel() == 2;

    // With both manuals shown, the label reads UPPER MANUAL and the lower label is visible. In
    // three-octave mode the label names the chosen manual instead.
    if (auto* upper = content->getLabel ("lbl_Keyboard_Upper"))
        upper->setText (small && lowerChosen ? "LOWER MANUAL" : "UPPER MANUAL", juce::dontSendNotification);
    if (auto* lower = content->getLabel ("lbl_Keyboard_Lower"))
        lower->setVisible (! small);
}

void KeyboardWindowController::showChord (const juce::String& chordName)
{
    auto* content = window != nullptr ? window->getContent() : nullptr;
    if (content == nullptr)
        return;

    if (auto* label = content->getLabel ("lbl_Chord"))
        label->setText (chordName, juce::dontSendNotification);
}

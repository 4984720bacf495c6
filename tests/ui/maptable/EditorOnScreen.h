#pragma once

// The real processor with its editor in a window of its own on the test display. Mouse
// actions go in through the window's peer, so the framework finds the component under
// the pointer as it does for a user.

#include "processor/PluginProcessor.h"
#include "processor/QvoMidiMapManager.h"
#include "processor/SettingsLocation.h"
#include "support/FadesEnd.h"
#include "support/MessagePump.h"
#include "support/XErrors.h"
#include "support/XScreen.h"
#include "ui/PluginProjectAudioProcessorEditor.h"
#include "ui/layout/PluginUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <thread>

namespace MapTableTest
{
/** Plays one block holding a controller message on a thread of its own, as a host's
    audio thread would. */
inline void sendControllerFromAudioThread (PluginProjectAudioProcessor& processor, int channel, int controller, int value)
{
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 0);
        processor.processBlock (buffer, midi);
    });
    audio.join();
}

struct EditorOnScreen
{
    EditorOnScreen()
    {
        ignoreXErrors();

        // The display's pointer goes to a corner no window of these tests covers:
        // windows of tests running beside this one, opening and closing under it,
        // would otherwise send this window crossing events that end a held press.
        XScreen::get().moveTo ({ 1279, 1023 });

        juce::File (SettingsLocation::settingsFolderPath()).deleteRecursively();
        processor = std::make_unique<PluginProjectAudioProcessor>();
        processor->prepareToPlay (44100.0, 256);
        editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (processor->createEditor()));
        editor->setGuiScale (3);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        editor->toFront (true);
        MessagePump::until ([this] { return editor->getPeer()->isFocused(); });
        MessagePump::drain (3);   // what the construction posted, and what that posted
    }

    ~EditorOnScreen()
    {
        close();
    }

    /** Closes the editor, then ends the processor (which saves what it keeps). */
    void close()
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        processor.reset();
    }

    QvoMidiMapManager& map() const { return *processor->midiMapManager; }
    PluginUI& surface() const { return *editor->getSurface(); }

    /** Shows the page of a panel. */
    void showPanel (const juce::String& panelId)
    {
        auto& tabs = surface().getTabs();
        for (int i = 0; i < tabs.getNumTabs(); ++i)
            if (tabs.getTabContentComponent (i) == surface().getPanel (panelId))
                tabs.setCurrentTabIndex (i);
        MessagePump::drain (3);
    }

    juce::Point<float> centreOf (juce::Component& c) const
    {
        return editor->getLocalPoint (&c, c.getLocalBounds().getCentre().toFloat());
    }

    void send (juce::Point<float> p, juce::ModifierKeys mods)
    {
        time += 30;
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                             mods.isAnyMouseButtonDown() ? 1.0f : 0.0f, 0.0f, time);
    }

    /** A click with a button; far enough from the last one not to count as a double click. */
    void click (juce::Point<float> p, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        time += 1000;
        send (p, {});
        send (p, button);
        send (p, {});
        MessagePump::drain (3);   // what the click posted (a button's own click, say)
    }

    void click (juce::Component& c, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        click (centreOf (c), button);
    }

    void rightClick (juce::Component& c) { click (c, juce::ModifierKeys::rightButtonModifier); }

    void doubleClick (juce::Point<float> p)
    {
        time += 1000;
        send (p, {});
        send (p, juce::ModifierKeys::leftButtonModifier);
        send (p, {});
        send (p, juce::ModifierKeys::leftButtonModifier);
        send (p, {});
        MessagePump::drain (3);
    }

    std::unique_ptr<PluginProjectAudioProcessor> processor;
    std::unique_ptr<PluginProjectAudioProcessorEditor> editor;
    juce::int64 time = 1000;
};
}

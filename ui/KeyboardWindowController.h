#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ComponentWithXMLContent;
class GlobalSettings;
class KeyboardHandOver;
class PluginUI;

/** The on-screen keyboard window over the main page: both manuals, or three octaves of
    the one its UPPER / LOWER switch chooses, and the name of the chord held. It is built
    anew from its embedded layout whenever it opens; closing only hides it. Whether it is
    open and how it shows the manuals is kept in the processor's keyboard hand-over, for
    the next editor; notes played on it go there too, on the manuals' MIDI channels.
    Message thread only.
*/
class KeyboardWindowController
{
public:
    KeyboardWindowController (PluginUI& surface, KeyboardHandOver& keyboard, const GlobalSettings& settings);
    ~KeyboardWindowController();

    /** Builds the window anew and fades it in, or fades it out. */
    void setVisible (bool open);
    /** The KEYBOARD button: opens the window when it is closed, closes it when open. */
    void toggle();
    /** A control of the window: close, SHOW ALL, 3 OCTAVES, UPPER / LOWER. */
    void handleControl (const juce::String& controlId, double value);
    /** A note played on the window, re-channelled to its manual (window channel 1 the
        upper manual, 2 the lower) and handed to the processor. */
    void play (const juce::MidiMessage& message);
    /** The mode buttons and manual names follow what the window shows. */
    void showMode();
    /** Shows the name of the chord held; nothing while no window was built. */
    void showChord (const juce::String& chordName);

    /** The window, once it was opened. */
    ComponentWithXMLContent* getWindow() const noexcept { return window.get(); }

private:
    PluginUI& surface;
    KeyboardHandOver& keyboard;
    const GlobalSettings& settings;
    std::unique_ptr<ComponentWithXMLContent> window;

    JUCE_DECLARE_NON_COPYABLE (KeyboardWindowController)
};

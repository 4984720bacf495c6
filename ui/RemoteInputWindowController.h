#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ComponentWithXMLContent;
class MobileStyleTextEditor;
class PluginProjectAudioProcessor;
class PluginUI;
class QvoDialogWindow;

/** The remote-input window over the effects page: the network port, with its prompt, and
    the switch that starts and stops the processor's remote-input server. It is built anew
    from its embedded layout whenever it opens; closing only hides it. The switch shows
    whether the server really listens, not only the stored wish. Message thread only.
*/
class RemoteInputWindowController
{
public:
    RemoteInputWindowController (PluginUI& surface, QvoDialogWindow& dialog, PluginProjectAudioProcessor& processor);
    ~RemoteInputWindowController();

    /** Builds the window anew over the effects page and fades it in. */
    void show();
    /** Puts the window away at once (a press on another control, a page closing). */
    void hide();
    /** A control of the window: close, the port label (opens the port prompt), the switch. */
    void handleControl (const juce::String& controlId, double value);
    /** The answer of the port prompt: only ports 1 to 65535 are taken; input that was on
        moves to the new port, or stays where it was when the new one cannot be opened. */
    void portEntered (const juce::String& text);
    /** The window shows the stored port and whether input really listens. */
    void showPort();

    /** The window, once it was opened. */
    ComponentWithXMLContent* getWindow() const noexcept { return window.get(); }
    /** The port prompt, once it was opened. */
    MobileStyleTextEditor* getPortPrompt() const noexcept { return portPrompt.get(); }

private:
    bool isListening() const;

    PluginUI& surface;
    QvoDialogWindow& dialog;
    PluginProjectAudioProcessor& processor;
    std::unique_ptr<ComponentWithXMLContent> window;
    std::unique_ptr<MobileStyleTextEditor> portPrompt;

    JUCE_DECLARE_NON_COPYABLE (RemoteInputWindowController)
};

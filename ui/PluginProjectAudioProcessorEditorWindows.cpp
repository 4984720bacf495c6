// The editor's sub-windows: the on-screen keyboard and the remote-input settings. Each is
// a controller of its own (KeyboardWindowController, RemoteInputWindowController); these
// entry points hand over to it.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "ui/KeyboardWindowController.h"
#include "ui/RemoteInputWindowController.h"

// Returns the keyboard controller's window, or null when the editor holds no keyboard controller.
ComponentWithXMLContent* PluginProjectAudioProcessorEditor::getKeyboardWindow() const noexcept
{
    return keyboardWindowController != nullptr ? keyboardWindowController->getWindow() : nullptr;
}

ComponentWithXMLContent* PluginProjectAudioProcessorEditor::getRemoteInputWindow() const noexcept
{
    return remoteInputWindowController != nullptr ? remoteInputWindowController->getWindow() : nullptr;
}

// This is only a second name for setKeyboardWindowVisible and reaches the controller the same way.
void PluginProjectAudioProcessorEditor::showKeyboardWindow (bool show)
{
    setKeyboardWindowVisible (show);
}

//==============================================================================
void PluginProjectAudioProcessorEditor::setKeyboardWindowVisible (bool open)
{
    // Each entry point in this file does nothing when its controller is absent, so callers need
    // not check for it first.
    if (keyboardWindowController != nullptr)
        keyboardWindowController->setVisible (open);
}

// The first argument is ignored; only the control ID and the value reach the keyboard controller.
void PluginProjectAudioProcessorEditor::handleKeyboardControl (const juce::String&, const juce::String& id, double value)
{
    if (keyboardWindowController != nullptr)
        keyboardWindowController->handleControl (id, value);
}

void PluginProjectAudioProcessorEditor::sendKeyboardMidi (const juce::MidiMessage& message)
{
    if (keyboardWindowController != nullptr)
        keyboardWindowController->play (message);
}

//==============================================================================
void PluginProjectAudioProcessorEditor::showRemoteInputWindow()
{
    if (remoteInputWindowController != nullptr)
        remoteInputWindowController->show();
}

// As with the keyboard, the first argument is dropped and the remote-input controller gets only
// the ID and the value.
void PluginProjectAudioProcessorEditor::handleRemoteInputControl (const juce::String&, const juce::String& id, double value)
{
    if (remoteInputWindowController != nullptr)
        remoteInputWindowController->handleControl (id, value);
}

// The text the port prompt returns; the controller checks it and applies it.
void PluginProjectAudioProcessorEditor::remotePortEntered (const juce::String& text)
{
    if (remoteInputWindowController != nullptr)
        remoteInputWindowController->portEntered (text);
}

void PluginProjectAudioProcessorEditor::showRemotePort()
{
    if (remoteInputWindowController != nullptr)
        remoteInputWindowController->showPort();
}

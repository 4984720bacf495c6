// The editor's sub-windows: the on-screen keyboard and the remote-input settings. Each is
// built anew from its embedded layout whenever it opens; closing only hides it.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "miditools/IPCReceiverClass.h"
#include "processor/PluginProcessor.h"
#include "ui/ComponentWithXMLContent.h"
#include "ui/editor/RemotePortEntry.h"
#include "ui/layout/PluginUI.h"
#include "widgets/MidiKeyboardWithOverlays.h"
#include "widgets/MobileStyleTextEditor.h"
#include "widgets/QvoDialogWindow.h"

namespace
{
constexpr int fadeMs = 150;

void fadeIn (juce::Component& c)
{
    juce::Desktop::getInstance().getAnimator().fadeIn (&c, fadeMs);
}

void fadeOutAndHide (juce::Component& c)
{
    if (c.isVisible())
        juce::Desktop::getInstance().getAnimator().fadeOut (&c, fadeMs);
    c.setVisible (false);
}
}

ComponentWithXMLContent* PluginProjectAudioProcessorEditor::getKeyboardWindow() const noexcept
{
    return dynamic_cast<ComponentWithXMLContent*> (keyboardWindow.get());
}

ComponentWithXMLContent* PluginProjectAudioProcessorEditor::getRemoteInputWindow() const noexcept
{
    return dynamic_cast<ComponentWithXMLContent*> (remoteInputWindow.get());
}

void PluginProjectAudioProcessorEditor::showKeyboardWindow (bool show)
{
    setKeyboardWindowVisible (show);
}

//==============================================================================
void PluginProjectAudioProcessorEditor::setKeyboardWindowVisible (bool open)
{
    if (surface == nullptr)
        return;

    audioProcessor.keyboardWindowOpen = open;

    if (! open)
    {
        if (keyboardWindow != nullptr)
            fadeOutAndHide (*keyboardWindow);
        return;
    }

    auto page = surface->getPanels()[0];
    if (page == nullptr)
        return;

    keyboardWindow.reset();
    auto window = std::make_unique<ComponentWithXMLContent> ("KeyboardWindow.xml");
    window->setBounds (38, 185, 950, 365);
    page->addChildComponent (*window);

    if (auto* content = window->getContent())
    {
        if (auto* small = content->getKeyboard ("kbd_Small"))
            small->setVisible (audioProcessor.keyboardWindowSmall.load());

        content->onKeyboardMidi = [this] (const juce::MidiMessage& m) { sendKeyboardMidi (m); };
        content->onControlEvent = [this] (const juce::String& code, const juce::String& id, double v)
        {
            handleKeyboardControl (code, id, v);
        };
    }

    keyboardWindow = std::move (window);
    showKeyboardMode();
    fadeIn (*keyboardWindow);
}

void PluginProjectAudioProcessorEditor::handleKeyboardControl (const juce::String&, const juce::String& id, double value)
{
    auto* window = getKeyboardWindow();
    auto* content = window != nullptr ? window->getContent() : nullptr;

    if (id == "btn_Keyboard_close")
    {
        audioProcessor.keyboardWindowOpen = false;
        if (window != nullptr)
            fadeOutAndHide (*window);
        return;
    }

    if (content == nullptr)
        return;

    auto* small = content->getKeyboard ("kbd_Small");

    if (id == "btn_Keyboard_ShowAll")
    {
        audioProcessor.keyboardWindowSmall = false;
        if (small != nullptr)
            small->setVisible (false);
    }
    else if (id == "btn_Keyboard_ShowSmall")
    {
        audioProcessor.keyboardWindowSmall = true;
        if (small != nullptr)
            small->setVisible (true);
    }
    else if (id == "btn_Keyboard_Select" && small != nullptr)
    {
        const int channel = value > 0.0 ? 2 : 1;
        small->setMidiChannel (channel);
        small->setMidiChannelsToDisplay (1 << (channel - 1));
        small->repaint();
    }

    showKeyboardMode();
}

void PluginProjectAudioProcessorEditor::sendKeyboardMidi (const juce::MidiMessage& message)
{
    auto m = message;

    if (m.getRawDataSize() > 0 && m.getRawData()[0] < 0xF0)
    {
        if (m.getChannel() == 1)
            m.setChannel (juce::jlimit (1, 16, audioProcessor.upperMidiChannel.load()));
        else if (m.getChannel() == 2)
            m.setChannel (juce::jlimit (1, 16, audioProcessor.lowerMidiChannel.load()));
    }

    audioProcessor.keyboardHandOver.play (m);
}

//==============================================================================
void PluginProjectAudioProcessorEditor::showRemoteInputWindow()
{
    if (surface == nullptr)
        return;

    auto* page = surface->getPanel ("panel_edit_effects");
    if (page == nullptr)
        return;

    remoteInputWindow.reset();
    auto window = std::make_unique<ComponentWithXMLContent> ("RemoteInputWindow.xml");
    window->setBounds (595, 50, 420, 250);
    page->addChildComponent (*window);

    if (auto* content = window->getContent())
    {
        if (auto* port = content->getLabel ("lbl_Network_Port"))
            port->setText (audioProcessor.getGlobalSetting ("RemotePort", "64127"), juce::dontSendNotification);

        // The switch shows whether the server really listens, not only the stored wish.
        const bool listening = audioProcessor.remoteInput != nullptr && audioProcessor.remoteInput->getListeningPort() > 0;
        content->setControlValue ("btn_Network_Enable", listening ? 1.0 : 0.0);

        content->onControlEvent = [this] (const juce::String& code, const juce::String& id, double v)
        {
            handleRemoteInputControl (code, id, v);
        };
    }

    remoteInputWindow = std::move (window);
    fadeIn (*remoteInputWindow);
}

void PluginProjectAudioProcessorEditor::handleRemoteInputControl (const juce::String&, const juce::String& id, double value)
{
    auto* window = getRemoteInputWindow();

    if (id.endsWith ("close"))
    {
        if (window != nullptr)
            fadeOutAndHide (*window);
        return;
    }

    if (id == "lbl_Network_Port")
    {
        textPrompt = std::make_unique<MobileStyleTextEditor> (5, "1234567890");
        textPrompt->setBounds (0, 0, surface->getWidth(), surface->getHeight());
        textPrompt->setColour (juce::Label::backgroundColourId, juce::Colour (0xF02A2A2A));
        textPrompt->onTextEntered = [this] (const juce::String& text) { remotePortEntered (text); };
        surface->addAndMakeVisible (*textPrompt);
        // The field starts with the port in use, so that the user sees what is changed.
        const auto current = audioProcessor.getGlobalSetting ("RemotePort", "64127");
        textPrompt->setNote (RemotePortEntry::currentPortNote (current));
        textPrompt->showEditor (true, "Enter new network port (1 - 65535): ", current, 560, 36);
        return;
    }

    if (id == "btn_Network_Enable")
    {
        const bool listening = audioProcessor.setRemoteInputEnabled (value > 0.0);

        if (window != nullptr && window->getContent() != nullptr)
            window->getContent()->setControlValue ("btn_Network_Enable", listening ? 1.0 : 0.0);
    }
}

void PluginProjectAudioProcessorEditor::remotePortEntered (const juce::String& text)
{
    const auto port = RemotePortEntry::parse (text);
    const auto refuse = [this] (const juce::String& reason)
    {
        if (dialogWindow != nullptr)
            dialogWindow->showDialog (QvoDialogWindow::error, "Remote input", reason, nullptr);
    };

    // A port outside 1..65535 would be stored and then fail every start of remote input:
    // it is refused, and the setting and the label stay as they were.
    if (! port.has_value())
    {
        refuse (RemotePortEntry::refusalText);
        return;
    }

    const auto previous = audioProcessor.getGlobalSetting ("RemotePort", "64127");
    auto* receiver = audioProcessor.remoteInput.get();
    const bool wasListening = receiver != nullptr && receiver->getListeningPort() > 0;

    // Input that was on moves to the new port; a port that cannot be listened on (another
    // program holds it) is refused, and input goes on where it was.
    if (wasListening && ! receiver->startListening (*port))
    {
        const bool restored = receiver->startListening (previous.getIntValue());
        refuse (RemotePortEntry::portInUseText (*port, previous, restored));
        if (! restored)
            audioProcessor.setRemoteInputEnabled (false);
        showRemotePort();
        return;
    }

    audioProcessor.setGlobalSetting ("RemotePort", juce::String (*port));
    showRemotePort();
}

void PluginProjectAudioProcessorEditor::showRemotePort()
{
    auto* window = getRemoteInputWindow();
    auto* content = window != nullptr ? window->getContent() : nullptr;
    if (content == nullptr)
        return;

    if (auto* label = content->getLabel ("lbl_Network_Port"))
        label->setText (audioProcessor.getGlobalSetting ("RemotePort", "64127"), juce::dontSendNotification);

    const bool listening = audioProcessor.remoteInput != nullptr && audioProcessor.remoteInput->getListeningPort() > 0;
    content->setControlValue ("btn_Network_Enable", listening ? 1.0 : 0.0);
}

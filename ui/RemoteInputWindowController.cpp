#include "ui/RemoteInputWindowController.h"

#include "miditools/remote/IPCReceiverClass.h"
#include "processor/PluginProcessor.h"
#include "ui/ComponentWithXMLContent.h"
#include "ui/SubWindowFades.h"
#include "ui/editor/RemotePortEntry.h"
#include "ui/layout/PluginUI.h"
#include "widgets/MobileStyleTextEditor.h"
#include "widgets/QvoDialogWindow.h"

RemoteInputWindowController::RemoteInputWindowController (PluginUI& s, QvoDialogWindow& d, PluginProjectAudioProcessor& p)
    : surface (s), dialog (d), processor (p)
{
}

RemoteInputWindowController::~RemoteInputWindowController() = default;

bool RemoteInputWindowController::isListening() const
{
    return processor.remoteInput != nullptr && processor.remoteInput->getListeningPort() > 0;
}

void RemoteInputWindowController::show()
{
    auto* page = surface.getPanel ("panel_edit_effects");
    if (page == nullptr)
        return;

    window.reset();
    auto built = std::make_unique<ComponentWithXMLContent> ("RemoteInputWindow.xml");
    built->setBounds (595, 50, 420, 250);
    page->addChildComponent (*built);

    if (auto* content = built->getContent())
    {
        if (auto* port = content->getLabel ("lbl_Network_Port"))
            port->setText (processor.getGlobalSetting ("RemotePort", "64127"), juce::dontSendNotification);

        content->setControlValue ("btn_Network_Enable", isListening() ? 1.0 : 0.0);

        content->onControlEvent = [this] (const juce::String&, const juce::String& id, double v)
        {
            handleControl (id, v);
        };
    }

    window = std::move (built);
    SubWindowFades::fadeIn (*window);
}

void RemoteInputWindowController::hide()
{
    if (window != nullptr)
        window->setVisible (false);
}

void RemoteInputWindowController::handleControl (const juce::String& id, double value)
{
    if (id.endsWith ("close"))
    {
        if (window != nullptr)
            SubWindowFades::fadeOutAndHide (*window);
        return;
    }

    if (id == "lbl_Network_Port")
    {
        portPrompt = std::make_unique<MobileStyleTextEditor> (5, "1234567890");
        portPrompt->setBounds (0, 0, surface.getWidth(), surface.getHeight());
        portPrompt->setColour (juce::Label::backgroundColourId, juce::Colour (0xF02A2A2A));
        portPrompt->onTextEntered = [this] (const juce::String& text) { portEntered (text); };
        surface.addAndMakeVisible (*portPrompt);
        // The field starts with the port in use, so that the user sees what is changed.
        const auto current = processor.getGlobalSetting ("RemotePort", "64127");
        portPrompt->setNote (RemotePortEntry::currentPortNote (current));
        portPrompt->showEditor (true, "Enter new network port (1 - 65535): ", current, 560, 36);
        return;
    }

    if (id == "btn_Network_Enable")
    {
        const bool listening = processor.setRemoteInputEnabled (value > 0.0);

        if (window != nullptr && window->getContent() != nullptr)
            window->getContent()->setControlValue ("btn_Network_Enable", listening ? 1.0 : 0.0);
    }
}

void RemoteInputWindowController::portEntered (const juce::String& text)
{
    const auto port = RemotePortEntry::parse (text);
    const auto refuse = [this] (const juce::String& reason)
    {
        dialog.showDialog (QvoDialogWindow::error, "Remote input", reason, nullptr);
    };

    // A port outside 1..65535 would be stored and then fail every start of remote input:
    // it is refused, and the setting and the label stay as they were.
    if (! port.has_value())
    {
        refuse (RemotePortEntry::refusalText);
        return;
    }

    const auto previous = processor.getGlobalSetting ("RemotePort", "64127");
    auto* receiver = processor.remoteInput.get();
    const bool wasListening = receiver != nullptr && receiver->getListeningPort() > 0;

    // The port input listens on already (the prompt confirmed as it opened): nothing
    // moves, and a sender that is connected stays connected.
    if (wasListening && receiver->getListeningPort() == *port)
    {
        processor.setGlobalSetting ("RemotePort", juce::String (*port));
        showPort();
        return;
    }

    // Input that was on moves to the new port; a port that cannot be listened on (another
    // program holds it) is refused, and input goes on where it was.
    if (wasListening && ! receiver->startListening (*port))
    {
        const bool restored = receiver->startListening (previous.getIntValue());
        refuse (RemotePortEntry::portInUseText (*port, previous, restored));
        if (! restored)
            processor.setRemoteInputEnabled (false);
        showPort();
        return;
    }

    processor.setGlobalSetting ("RemotePort", juce::String (*port));
    showPort();
}

void RemoteInputWindowController::showPort()
{
    auto* content = window != nullptr ? window->getContent() : nullptr;
    if (content == nullptr)
        return;

    if (auto* label = content->getLabel ("lbl_Network_Port"))
        label->setText (processor.getGlobalSetting ("RemotePort", "64127"), juce::dontSendNotification);

    content->setControlValue ("btn_Network_Enable", isListening() ? 1.0 : 0.0);
}

// The remote-input window on its own: where it opens, what puts it away, and its port
// prompt, whose answer goes through the same checks as any port typed.

#include "EditorOnScreen.h"

#include "miditools/remote/IPCReceiverClass.h"
#include "ui/ComponentWithXMLContent.h"
#include "ui/RemoteInputWindowController.h"
#include "ui/editor/RemotePortEntry.h"
#include "widgets/QvoDialogWindow.h"

#include <gtest/gtest.h>

using namespace EditorTesting;

TEST (RemoteInputWindowController, OpensOverTheEffectsPageAndEachWayOfPuttingItAwayWorks)
{
    EditorOnScreen s;
    auto& remote = *s.editor->getRemoteInputWindowController();
    EXPECT_EQ (remote.getWindow(), nullptr) << "built when it first opens";
    remote.hide();   // nothing to hide yet

    // Each way puts the window away: its own close button, a page's close button, and
    // the page's hide (what a press on any control of the organ does).
    const std::function<void()> puttingAway[] {
        [&] { remote.handleControl ("btn_Network_close", 1.0); },
        [&] { s.event ("btn_Edit_close", 1.0); },
        [&] { remote.hide(); },
    };
    for (size_t i = 0; i < std::size (puttingAway); ++i)
    {
        s.event ("btn_Network_open", 1.0);
        auto* window = remote.getWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getParentComponent(), s.surface().getPanel ("panel_edit_effects"));
        EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (595, 50, 420, 250));
        EXPECT_TRUE (window->isVisible()) << i;
        puttingAway[i]();
        EXPECT_FALSE (window->isVisible()) << i;
    }
}

TEST (RemoteInputWindowController, ThePortPromptsAnswerIsCheckedLikeAnyPort)
{
    EditorOnScreen s;
    s.processor->setRemoteInputEnabled (false);
    s.processor->setGlobalSetting ("RemotePort", "64127");
    auto& remote = *s.editor->getRemoteInputWindowController();
    remote.show();
    EXPECT_EQ (remote.getPortPrompt(), nullptr);

    remote.handleControl ("lbl_Network_Port", 1.0);
    auto* prompt = remote.getPortPrompt();
    ASSERT_NE (prompt, nullptr);
    EXPECT_TRUE (prompt->isVisible());
    EXPECT_EQ (prompt->getParentComponent(), &s.surface());
    EXPECT_EQ (prompt->getTextField().getText(), "64127");

    // Out of range: refused with the reason, the setting and the label stay.
    prompt->getTextField().setText ("70000");
    prompt->getOkButton()->triggerClick();
    MessagePump::drain (3);
    EXPECT_TRUE (s.editor->getDialog().isVisible());
    EXPECT_EQ (s.editor->getDialog().getText(), RemotePortEntry::refusalText);
    EXPECT_EQ (s.processor->getGlobalSetting ("RemotePort", "?"), "64127");
    EXPECT_EQ (remote.getWindow()->getContent()->getLabel ("lbl_Network_Port")->getText(), "64127");
    s.editor->getDialog().hideDialog();

    // In range, with input off: stored and shown, and input stays off.
    remote.handleControl ("lbl_Network_Port", 1.0);
    remote.getPortPrompt()->getTextField().setText ("50123");
    remote.getPortPrompt()->getOkButton()->triggerClick();
    MessagePump::drain (3);
    EXPECT_EQ (s.processor->getGlobalSetting ("RemotePort", "?"), "50123");
    EXPECT_EQ (remote.getWindow()->getContent()->getLabel ("lbl_Network_Port")->getText(), "50123");
    EXPECT_EQ (s.processor->remoteInput, nullptr);
}

TEST (RemoteInputWindowController, ConfirmingThePortInUseKeepsTheSenderConnected)
{
    EditorOnScreen s;
    juce::StreamingSocket probe;
    ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
    const int port = probe.getBoundPort();
    probe.close();
    s.processor->setGlobalSetting ("RemotePort", juce::String (port));
    ASSERT_TRUE (s.processor->setRemoteInputEnabled (true));
    auto* receiver = s.processor->remoteInput.get();
    ASSERT_NE (receiver, nullptr);

    juce::StreamingSocket sender;
    ASSERT_TRUE (sender.connect ("127.0.0.1", port, 2000));
    MessagePump::until ([&] { return receiver->isConnected(); });
    ASSERT_TRUE (receiver->isConnected());

    // The prompt opens with the port in use; confirmed as it is, nothing restarts.
    auto& remote = *s.editor->getRemoteInputWindowController();
    remote.show();
    remote.handleControl ("lbl_Network_Port", 1.0);
    remote.portEntered (remote.getPortPrompt()->getTextField().getText());
    EXPECT_EQ (receiver->getListeningPort(), port);
    EXPECT_TRUE (receiver->isConnected()) << "the sender was dropped";
    EXPECT_FALSE (s.editor->getDialog().isVisible());
}

// The secondary pages as a musician meets them: the remote-input port prompt, the controls
// that show the page or mode in use, the exchange buttons with no service set up, the
// script editor's Close, and one name for each note.

#include "EditorOnScreen.h"

#include "miditools/remote/IPCReceiverClass.h"
#include "miditools/monitors/MidiMonitor.h"
#include "miditools/scripts/ScriptEditorComponent.h"
#include "support/TestOutput.h"
#include "ui/ComponentWithXMLContent.h"
#include "ui/RemoteInputWindowController.h"
#include "ui/editor/ChoiceItems.h"
#include "ui/editor/ExchangeHost.h"
#include "ui/editor/RemotePortEntry.h"
#include "ui/layout/PluginUI.h"
#include "widgets/MidiKeyboardWithOverlays.h"
#include "widgets/QvoDialogWindow.h"

#include <gtest/gtest.h>

using namespace EditorTesting;

namespace
{
    // Asks the system for any free port by listening on port 0 on the loopback address, reads the
    // port it was given, then closes it so a test can use that number. It returns -1 when no
    // listener can be made.
    int freePort()
    {
        juce::StreamingSocket probe;
        if (! probe.createListener (0, "127.0.0.1"))
            return -1;
        const int port = probe.getBoundPort();
        probe.close();
        return port;
    }

    // Looks for the id only inside the named panel, so the same id on two pages can be checked one
    // page at a time. The cast gives null when what is found is not a button.
    juce::Button* buttonOn (PluginUI& ui, const juce::String& panelId, const juce::String& id)
    {
        return dynamic_cast<juce::Button*> (ui.findComponent (id, ui.getPanel (panelId)));
    }

    // The remote-input window must already be shown, because the window and its content are used
    // without a null check.
    juce::String portLabel (PluginProjectAudioProcessorEditor& editor)
    {
        return editor.getRemoteInputWindow()->getContent()->getLabel ("lbl_Network_Port")->getText();
    }

    // The rocker sits in the first panel of the window's content. A missing rocker counts as off
    // rather than failing.
    bool inputSwitchOn (PluginProjectAudioProcessorEditor& editor)
    {
        auto* content = editor.getRemoteInputWindow()->getContent();
        auto* rocker = dynamic_cast<juce::Button*> (content->findComponent ("btn_Network_Enable", content->getPanels()[0]));
        return rocker != nullptr && rocker->getToggleState();
    }
}

TEST (PortPrompt, ShowsTheCurrentPortAndMovesInputThatWasOn)
{
    EditorOnScreen s;
    // freePort returns -1 when it cannot listen, so a positive number shows a real port was found.
    const int first = freePort();
    ASSERT_GT (first, 0);
    // The port is stored before input is switched on, so the receiver starts on this port and not
    // on an earlier one.
    s.processor->setGlobalSetting ("RemotePort", juce::String (first));
    ASSERT_TRUE (s.processor->setRemoteInputEnabled (true));
    s.editor->showRemoteInputWindow();
    ASSERT_NE (s.editor->getRemoteInputWindow(), nullptr);

    // The prompt opens with the port in use, and says which it is.
    s.editor->handleRemoteInputControl ({}, "lbl_Network_Port", 1.0);
    auto* prompt = s.editor->getRemoteInputWindowController()->getPortPrompt();
    ASSERT_NE (prompt, nullptr);
    // The text field holds the number itself, while the note only has to mention it somewhere in
    // its sentence.
    EXPECT_EQ (prompt->getTextField().getText(), juce::String (first));
    EXPECT_TRUE (prompt->getNoteLabel().getText().contains (juce::String (first)));
    // Waits for the fade to finish so the snapshot shows the prompt fully drawn.
    MessagePump::untilFadesEnd();
    TestOutput::writePng (s.editor->createComponentSnapshot (s.editor->getLocalBounds()), "ui", "port-prompt.png");

    // A new free port, typed and confirmed: input listens there, the window shows it.
    const int second = freePort();
    prompt->getTextField().setText (juce::String (second));
    prompt->getOkButton()->triggerClick();
    // The move to the new port is only seen after queued messages run, so this pumps messages
    // until the receiver reports the new port.
    MessagePump::until ([&] { return s.processor->remoteInput->getListeningPort() == second; });
    EXPECT_EQ (s.processor->getGlobalSetting ("RemotePort", "?"), juce::String (second));
    EXPECT_EQ (s.processor->remoteInput->getListeningPort(), second);
    EXPECT_EQ (portLabel (*s.editor), juce::String (second));
    EXPECT_TRUE (inputSwitchOn (*s.editor));
    // A "1" here shows that moving the port left the stored on/off setting as it was.
    EXPECT_EQ (s.processor->getGlobalSetting ("RemoteInput", "?"), "1");

    // A port another program holds is refused with the reason; input stays where it was.
    juce::StreamingSocket taken;
    ASSERT_TRUE (taken.createListener (0, "127.0.0.1"));
    s.editor->remotePortEntered (juce::String (taken.getBoundPort()));
    EXPECT_EQ (s.editor->getDialog().getType(), (int) QvoDialogWindow::error);
    // The expected text is built by the same function with the refused port and the port still in
    // use, so only the wording that function gives is checked.
    EXPECT_EQ (s.editor->getDialog().getText(), RemotePortEntry::portInUseText (taken.getBoundPort(), juce::String (second), true));
    EXPECT_EQ (s.processor->getGlobalSetting ("RemotePort", "?"), juce::String (second));
    EXPECT_EQ (s.processor->remoteInput->getListeningPort(), second);
    EXPECT_EQ (portLabel (*s.editor), juce::String (second));
    EXPECT_TRUE (inputSwitchOn (*s.editor));
    MessagePump::untilFadesEnd();
    TestOutput::writePng (s.editor->createComponentSnapshot (s.editor->getLocalBounds()), "ui", "port-refused.png");

    // Out of range: refused with the reason, nothing changes.
    s.editor->getDialog().hideDialog();
    // 99999 is above 65535, the highest TCP port number, so it is refused before any socket is
    // tried.
    s.editor->remotePortEntered ("99999");
    EXPECT_TRUE (s.editor->getDialog().isVisible());
    EXPECT_EQ (s.editor->getDialog().getText(), RemotePortEntry::refusalText);
    EXPECT_EQ (portLabel (*s.editor), juce::String (second));
}

TEST (PortPrompt, WithInputOffTheNewPortShowsAndInputStaysOff)
{
    EditorOnScreen s;
    s.processor->setRemoteInputEnabled (false);
    s.editor->showRemoteInputWindow();
    // With no port set in this test, the label shows the port the editor starts with.
    EXPECT_EQ (portLabel (*s.editor), "64127");

    const int port = freePort();
    s.editor->remotePortEntered (juce::String (port));
    EXPECT_EQ (portLabel (*s.editor), juce::String (port));
    EXPECT_EQ (s.processor->getGlobalSetting ("RemotePort", "?"), juce::String (port));
    EXPECT_FALSE (inputSwitchOn (*s.editor));
    // With input off there is no receiver at all, so the new port is only stored and shown.
    EXPECT_EQ (s.processor->remoteInput, nullptr);
    EXPECT_FALSE (s.editor->getDialog().isVisible());

    // Switched on, it listens on that port.
    s.editor->handleRemoteInputControl ({}, "btn_Network_Enable", 1.0);
    ASSERT_NE (s.processor->remoteInput, nullptr);
    EXPECT_EQ (s.processor->remoteInput->getListeningPort(), port);
}

TEST (PageIndicators, TheControlNamingThePageOrModeInUseIsOn)
{
    EditorOnScreen s;
    auto& ui = s.surface();

    struct Case { double section; const char* organ; const char* effects; };
    // Case 0 presses the organ latch and case 1 presses the effects latch.
    for (const auto& c : { Case { 0, "on", "off" }, Case { 1, "off", "on" } })
    {
        // Pressing a latch turns it off before the page is chosen: the page still lights it.
        const char* pressed = c.section == 0 ? "btn_Edit_Organ" : "btn_Edit_Effects";
        // A value of 0.0 is the latch being released, which is the press the comment above
        // describes.
        s.event (pressed, 0.0);
        // Runs a few rounds of queued messages so the page change and the repaints of the buttons
        // have happened before they are read.
        MessagePump::drain (3);
        // Both panels are checked each time. Each panel must light its own button, whichever latch
        // was pressed last.
        for (const auto* panel : { "panel_edit_organ", "panel_edit_effects" })
        {
            const bool organPage = juce::String (panel) == "panel_edit_organ";
            ASSERT_NE (buttonOn (ui, panel, "btn_Edit_Organ"), nullptr);
            EXPECT_EQ (buttonOn (ui, panel, "btn_Edit_Organ")->getToggleState(), organPage) << panel;
            EXPECT_EQ (buttonOn (ui, panel, "btn_Edit_Effects")->getToggleState(), ! organPage) << panel;
        }
        TestOutput::writePng (s.editor->createComponentSnapshot (s.editor->getLocalBounds()), "ui",
                              juce::String ("edit-page-") + (c.section == 0 ? "organ" : "effects") + ".png");
    }

    // The keyboard window: the mode in use is lit, and each manual is named.
    s.editor->setKeyboardWindowVisible (true);
    auto* content = s.editor->getKeyboardWindow()->getContent();
    auto* panel = content->getPanels()[0];
    // The lookup is not null-checked, so every id passed here must exist in the first panel of the
    // keyboard window.
    const auto lit = [&] (const char* id) { return dynamic_cast<juce::Button*> (content->findComponent (id, panel))->getToggleState(); };

    // ShowAll is sent with 0.0 and must still end up lit, as the page latches did above.
    s.editor->handleKeyboardControl ({}, "btn_Keyboard_ShowAll", 0.0);
    EXPECT_TRUE (lit ("btn_Keyboard_ShowAll"));
    EXPECT_FALSE (lit ("btn_Keyboard_ShowSmall"));
    EXPECT_EQ (content->getLabel ("lbl_Keyboard_Upper")->getText(), "UPPER MANUAL");
    EXPECT_TRUE (content->getLabel ("lbl_Keyboard_Lower")->isVisible());
    EXPECT_EQ (content->getLabel ("lbl_Keyboard_Lower")->getText(), "LOWER MANUAL");
    MessagePump::untilFadesEnd();
    TestOutput::writePng (s.editor->getKeyboardWindow()->createComponentSnapshot (s.editor->getKeyboardWindow()->getLocalBounds()),
                          "ui", "keyboard-window-all.png");

    // Small mode followed by Select leaves one manual on screen. The upper label then names the
    // lower manual and the second label is hidden.
    s.editor->handleKeyboardControl ({}, "btn_Keyboard_ShowSmall", 1.0);
    s.editor->handleKeyboardControl ({}, "btn_Keyboard_Select", 1.0);
    EXPECT_FALSE (lit ("btn_Keyboard_ShowAll"));
    EXPECT_TRUE (lit ("btn_Keyboard_ShowSmall"));
    EXPECT_EQ (content->getLabel ("lbl_Keyboard_Upper")->getText(), "LOWER MANUAL");
    EXPECT_FALSE (content->getLabel ("lbl_Keyboard_Lower")->isVisible());
    TestOutput::writePng (s.editor->getKeyboardWindow()->createComponentSnapshot (s.editor->getKeyboardWindow()->getLocalBounds()),
                          "ui", "keyboard-window-small.png");
}

TEST (ExchangeButtons, WithNoServiceSetUpTheySaySoAndWhere)
{
    struct Case { const char* host; bool configured; };
    const Case cases[] = {
        { "https://zw6.invalid", false }, { "", false }, { "https://invalid", false }, { "http://x.INVALID/", false },
        { "not a url", false }, { "https://exchange.example.org", true }, { "http://127.0.0.1:8080", true },
    };
    // The host is streamed into the failure message, so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ (ExchangeHost::isConfigured (c.host), c.configured) << c.host;

    EditorOnScreen s;
    for (const auto* id : { "btn_Cloud_Program_Download", "btn_Cloud_Program_Upload", "btn_Cloud_MidiMap_Download",
                            "btn_Cloud_MidiProcessor_Upload" })
    {
        // Each button starts with no dialog showing, so the checks below see only the dialog that
        // this button opens.
        s.editor->getDialog().hideDialog();
        s.event (id, 1.0);
        MessagePump::drain (3);
        // No cloud manager is made when there is no service, so no form or list is opened only to
        // fail.
        EXPECT_EQ (s.editor->getCloudManager(), nullptr) << id << ": no form or list that can only fail";
        EXPECT_TRUE (s.editor->getDialog().isVisible()) << id;
        EXPECT_EQ (s.editor->getDialog().getTitle(), "NO EXCHANGE SERVICE");
        // The message names the setting key in quotes and the file it lives in, which tells the
        // user where to set it up.
        EXPECT_TRUE (s.editor->getDialog().getText().contains ("\"ServiceHost\""));
        EXPECT_TRUE (s.editor->getDialog().getText().contains ("ZW6-II.globals"));
        // The absence of "temporarily" keeps this message apart from one that reports a service
        // being down for a while.
        EXPECT_FALSE (s.editor->getDialog().getText().contains ("temporarily"));
    }
    MessagePump::untilFadesEnd();
    TestOutput::writePng (s.editor->createComponentSnapshot (s.editor->getLocalBounds()), "ui", "exchange-not-set-up.png");
}

TEST (ScriptEditorClose, AsksBeforeUnsavedCodeIsLost)
{
    EditorOnScreen s;
    auto* window = s.editor->getScriptEditor();
    ASSERT_NE (window, nullptr);
    auto& scripts = *s.processor->scriptProcessor;
    // Closing every tab first makes the tab counts below exact.
    while (scripts.getNumTabs() > 0)
        scripts.closeTab (0);

    // A fresh tab and one with the examples close at once: nothing typed, nothing lost.
    window->handleCommand ("New");
    window->handleCommand ("Close");
    EXPECT_EQ (scripts.getNumTabs(), 0);
    EXPECT_FALSE (s.editor->getDialog().isVisible());

    // Typed text: Close asks; Cancel keeps the tab and its text.
    scripts.newTab (false);
    // Typing into editor 0 changes the only tab, which gives it unsaved changes.
    window->getCodeEditor (0)->insertTextAtCaret ("ZW6.fromCC(7).toCC(11);");
    window->handleCommand ("Close");
    EXPECT_EQ (scripts.getNumTabs(), 1);
    EXPECT_EQ (s.editor->getDialog().getType(), (int) QvoDialogWindow::confirmation);
    EXPECT_EQ (s.editor->getDialog().getTitle(), "CLOSE SCRIPT?");
    // The question names the tab by its title in quotes. A new tab is titled "New Script".
    EXPECT_TRUE (s.editor->getDialog().getText().contains ("\"New Script\""));
    MessagePump::untilFadesEnd();
    TestOutput::writePng (s.editor->createComponentSnapshot (s.editor->getLocalBounds()), "ui", "script-close-question.png");
    // Escape works as Cancel. The tab and its text must survive it.
    s.editor->getDialog().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), nullptr);
    EXPECT_EQ (scripts.getNumTabs(), 1);
    EXPECT_EQ (scripts.getCurrentScriptText(), "ZW6.fromCC(7).toCC(11);");

    // Saved, it closes without a question.
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Close.js");
    window->saveToChosenFile (juce::URL (file));
    // A successful save clears the unsaved flag, which is what lets the next Close go ahead
    // without a question.
    EXPECT_FALSE (scripts.hasUnsavedChanges (0));
    window->handleCommand ("Close");
    EXPECT_EQ (scripts.getNumTabs(), 0);

    // Close All with two changed tabs: one question naming both; OK closes everything.
    for (int i = 0; i < 2; ++i)
    {
        scripts.newTab (false);
        window->getCodeEditor (i)->insertTextAtCaret ("// draft");
    }
    // Renaming the second tab lets the test check that the single question lists a tab other than
    // the first.
    scripts.getTab (1)->title = "Second";
    window->handleCommand ("Close All");
    EXPECT_EQ (scripts.getNumTabs(), 2);
    EXPECT_EQ (s.editor->getDialog().getTitle(), "CLOSE SCRIPTS?");
    EXPECT_TRUE (s.editor->getDialog().getText().contains ("\"Second\""));
    // Return works as OK, which closes both changed tabs without saving them.
    s.editor->getDialog().keyPressed (juce::KeyPress (juce::KeyPress::returnKey), nullptr);
    EXPECT_EQ (scripts.getNumTabs(), 0);
}

TEST (NoteNames, OneNameForEachNoteEverywhere)
{
    juce::MidiKeyboardState state;
    MidiKeyboardWithOverlays keys (state, juce::MidiKeyboardComponent::horizontalKeyboard);
    const auto split = ChoiceItems::splitNotes();

    for (const int note : { 48, 60, 72, 84 })
    {
        // Items in the split list have ids one above the note number. For note 60 the item with id
        // 61 is used.
        const auto listed = std::find_if (split.begin(), split.end(), [note] (const auto& item) { return item.id == note + 1; });
        ASSERT_NE (listed, split.end()) << note;
        // The note name is the part of the item text between the first "(" and the next ")". For
        // note 60 this must give "C5", as the last check confirms.
        const auto name = listed->text.fromFirstOccurrenceOf ("(", false, false).upToFirstOccurrenceOf (")", false, false);
        EXPECT_EQ (keys.getWhiteNoteText (note), name) << note;
        // The monitor's name is trimmed before comparing, so padding in its output does not count
        // as a different name.
        EXPECT_EQ (MidiMonitor::noteName (note).trim(), name) << note;
    }
    // This pins the octave numbering, with note 60 as C5, which all three sources are held to
    // above.
    EXPECT_EQ (keys.getWhiteNoteText (60), "C5");
}

TEST (Dialogs, TheBodyHidesThePageBehindAtEverySize)
{
    EditorOnScreen s;
    auto& dialog = s.editor->getDialog();

    struct Case { int type; const char* title; juce::uint32 body; };
    const Case cases[] = {
        { QvoDialogWindow::message, "MESSAGE", 0xFA1A1010 },
        { QvoDialogWindow::error, "ERROR!", 0xFAC02020 },
        { QvoDialogWindow::confirmation, "DELETE PROGRAM?", 0xFA1A1010 },
        { QvoDialogWindow::busy, "PLEASE WAIT...", 0xFA1A1010 },
    };

    // The same checks run at two GUI scale steps, so the body must cover the page at both sizes.
    for (const int step : { 1, 5 })
    {
        s.editor->setGuiScale (step);
        MessagePump::drain (3);
        for (const auto& c : cases)
        {
            // The page is captured before the dialog opens, to give what lies behind it.
            const auto page = s.editor->createComponentSnapshot (s.editor->getLocalBounds());
            dialog.showDialog (c.type, c.title, "Some text to read, over a page full of controls.", nullptr);
            MessagePump::untilFadesEnd();   // past the fade-in
            ASSERT_TRUE (dialog.isVisible());
            EXPECT_FLOAT_EQ (dialog.getAlpha(), 1.0f) << c.title;

            const auto shot = s.editor->createComponentSnapshot (s.editor->getLocalBounds());
            const auto expected = juce::Colour (c.body);

            // Below the text and above the buttons the body is one flat colour: what lies
            // behind (bright tablets, dark lacquer) must not show through it.
            int darkest = 255 * 3, brightest = 0;
            // This samples every second pixel in the left quarter of the body, between y 75 and 45
            // above the bottom. The level is the sum of red, green and blue, from 0 to 765, so
            // darkest starts at 765.
            for (int y = 75; y < dialog.getHeight() - 45; y += 2)
                for (int x = 10; x < dialog.getWidth() / 4; x += 2)
                {
                    const auto p = s.editor->getLocalPoint (&dialog, juce::Point<int> (x, y));
                    const auto pixel = shot.getPixelAt (p.x, p.y);
                    const int level = pixel.getRed() + pixel.getGreen() + pixel.getBlue();
                    darkest = juce::jmin (darkest, level);
                    brightest = juce::jmax (brightest, level);
                }
            // A spread of at most 24 out of 765 counts as one flat colour.
            EXPECT_LE (brightest - darkest, 24) << c.title << " at step " << step;

            // Nothing of the page comes through the body: where the page behind changes
            // most, the body does not change at all.
            double pageSpread = 0.0, shotSpread = 0.0;
            const auto origin = s.editor->getLocalPoint (&dialog, juce::Point<int> (10, 75));
            const auto pageAtOrigin = page.getPixelAt (origin.x, origin.y), shotAtOrigin = shot.getPixelAt (origin.x, origin.y);
            const auto difference = [] (juce::Colour a, juce::Colour b)
            {
                return std::abs ((double) a.getRed() - b.getRed()) + std::abs ((double) a.getGreen() - b.getGreen())
                     + std::abs ((double) a.getBlue() - b.getBlue());
            };
            for (int y = 75; y < dialog.getHeight() - 45; y += 3)
                for (int x = 10; x < dialog.getWidth() - 10; x += 3)
                {
                    // The busy dialog is only sampled in its left quarter, where nothing moves.
                    if (c.type == QvoDialogWindow::busy && x > dialog.getWidth() / 4)
                        continue;   // the pendulum swings there
                    const auto p = s.editor->getLocalPoint (&dialog, juce::Point<int> (x, y));
                    const auto pageDiff = difference (page.getPixelAt (p.x, p.y), pageAtOrigin);
                    if (pageDiff > pageSpread)
                    {
                        pageSpread = pageDiff;
                        shotSpread = difference (shot.getPixelAt (p.x, p.y), shotAtOrigin);
                    }
                }
            // This confirms the page behind has strong contrast, so a body that let the page
            // through would show up.
            EXPECT_GT (pageSpread, 200.0) << "the page behind holds bright and dark parts";
            // At the point of greatest page contrast, the shot may differ by at most 3 summed
            // across the three channels.
            EXPECT_LE (shotSpread, 3.0) << c.title << " at step " << step << ": the page shows through";
            // The point is 12 pixels in from the left and 50 up from the bottom, inside the body.
            // Each channel there must be within 12 of the expected colour for that dialog type.
            const auto inside = s.editor->getLocalPoint (&dialog, juce::Point<int> (12, dialog.getHeight() - 50));
            const auto pixel = shot.getPixelAt (inside.x, inside.y);
            EXPECT_NEAR (pixel.getRed(), expected.getRed(), 12) << c.title;
            EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 12) << c.title;
            EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 12) << c.title;

            // The type and editor width go into the file name, so each scale and type writes its
            // own image.
            TestOutput::writePng (shot, "ui", "dialog-" + juce::String (c.type) + "-" + juce::String (s.editor->getWidth()) + ".png");
            dialog.hideDialog();
            // Waiting out the fade means the next page snapshot does not catch a dialog that is
            // still fading away.
            MessagePump::untilFadesEnd();
        }
    }
    // Leaves the editor at scale step 3 after the checks at steps 1 and 5.
    s.editor->setGuiScale (3);
}

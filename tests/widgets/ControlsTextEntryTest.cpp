// The text entry overlay and the labelled text field.

#include "tests/widgets/ControlsTestSupport.h"

#include "support/MessagePump.h"
#include "widgets/MobileStyleTextEditor.h"
#include "widgets/TextFieldWithLabel.h"

#include <gtest/gtest.h>

using ControlsTest::Gesture;

namespace
{
    struct ControlsTextEntry : ::testing::Test
    {
        ControlsTextEntry()
        {
            // The layout test derives its expected positions from this size: the field centre is
            // expected at 1024 × 0.46 = 471.04 → 471 and 768 × 0.16 = 122.88 → 123, the prompt
            // label centre at x = 512 and the note centre at y = 192 (a quarter of 768), so
            // changing these bounds changes those numbers.
            overlay.setBounds (0, 0, 1024, 768);
            // Every answer the overlay reports is appended, so a test can check both what was
            // answered and that nothing was, or that nothing was answered twice.
            overlay.onTextEntered = [this] (const juce::String& text) { entered.add (text); };
        }

        // Inserts one character at a time, so the field judges each keystroke separately instead
        // of one pasted string.
        void type (const juce::String& text)
        {
            auto& field = overlay.getTextField();

            for (auto c : text)
                field.insertTextAtCaret (juce::String::charToString (c));
        }

        // Sends the key straight to the field, with no peer or keyboard focus needed.
        void press (int key)
        {
            overlay.getTextField().keyPressed (juce::KeyPress (key));
            pumpMessages();   // the field reports Return and Escape through its message queue
        }

        static void pumpMessages()
        {
            // Shared by press and the OK-button test, whose triggerClick also needs the queue
            // drained before `entered` is checked.
            MessagePump::drain (2);
        }

        // The 5 and the digit string given here are what turn the typed "65535x" into "65535" in
        // the port test.
        MobileStyleTextEditor overlay { 5, "1234567890" };
        juce::StringArray entered;
    };

    TEST_F (ControlsTextEntry, PortPromptKeepsFiveDigits)
    {
        overlay.showEditor (true, "Network port:", "", 200, 36);
        type ("65535x");
        EXPECT_EQ (overlay.getTextField().getText(), "65535");

        // Return confirms once: the typed text arrives as the only entry and the overlay hides
        // itself.
        press (juce::KeyPress::returnKey);
        EXPECT_EQ (entered, juce::StringArray ("65535"));
        EXPECT_FALSE (overlay.isVisible());
    }

    // Escape, a click far from the field at (5, 700) and a click on the field's centre are tried
    // in turn; only the first two hide the overlay, and none of them reports text.
    TEST_F (ControlsTextEntry, EscapeAndClicksBesideTheFieldHideWithoutAnswer)
    {
        overlay.showEditor (true, "Port:", "80", 200, 36);
        press (juce::KeyPress::escapeKey);
        EXPECT_FALSE (overlay.isVisible());

        overlay.showEditor (true, "Port:", "80", 200, 36);
        EXPECT_TRUE (overlay.isVisible());
        // Gesture calls mouseDown and mouseUp on the overlay directly, so the click reaches the
        // overlay itself rather than whatever child a real pointer would hit.
        Gesture (overlay).click ({ 5.0f, 700.0f });
        EXPECT_FALSE (overlay.isVisible());

        overlay.showEditor (true, "Port:", "80", 200, 36);
        const auto inField = overlay.getTextField().getBounds().getCentre().toFloat();
        Gesture (overlay).click (inField);
        EXPECT_TRUE (overlay.isVisible());

        EXPECT_TRUE (entered.isEmpty());
    }

    TEST_F (ControlsTextEntry, OkButtonConfirmsOnceAndEachShowMakesANewOne)
    {
        overlay.showEditor (true, "Save Program as:", "123", 300, 36);
        auto* firstOk = overlay.getOkButton();
        ASSERT_NE (firstOk, nullptr);
        const auto field = overlay.getTextField().getBounds();
        // The OK button is expected 5 pixels right of the field, on the same top edge, and 80 × 36
        // in size.
        EXPECT_EQ (firstOk->getBounds(), juce::Rectangle<int> (field.getRight() + 5, field.getY(), 80, 36));
        EXPECT_EQ (firstOk->getButtonText(), "OK");

        firstOk->triggerClick();
        pumpMessages();
        EXPECT_EQ (entered, juce::StringArray ("123"));

        // A second show replaces the prompt and the text, and the onTextEntered set in the
        // constructor still receives the next answer.
        overlay.showEditor (true, "Search:", "42", 300, 36);
        EXPECT_EQ (overlay.getPromptLabel().getText(), "Search:");
        EXPECT_EQ (overlay.getTextField().getText(), "42");
        EXPECT_NE (overlay.getOkButton(), nullptr);

        press (juce::KeyPress::returnKey);
        EXPECT_EQ (entered, juce::StringArray ({ "123", "42" }));   // the callback stayed
    }

    TEST_F (ControlsTextEntry, LayoutFollowsTheFieldSize)
    {
        overlay.showEditor (true, "Port:", "", 200, 40);
        const auto& field = overlay.getTextField();
        EXPECT_EQ (field.getWidth(), 200);
        EXPECT_EQ (field.getHeight(), 40);
        EXPECT_EQ (field.getBounds().getCentre(), juce::Point<int> (juce::roundToInt (1024 * 0.46), juce::roundToInt (768 * 0.16)));
        // The expected 34 equals 0.85 × 40, the field height given to showEditor.
        EXPECT_NEAR (field.getFont().getHeight(), 34.0f, 0.01f);
        EXPECT_EQ (overlay.getPromptLabel().getHeight(), 40);
        EXPECT_EQ (overlay.getPromptLabel().getBounds().getCentreX(), 512);
        bool clicks = true, childClicks = true;
        // The prompt label is expected not to take clicks itself.
        overlay.getPromptLabel().getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks);

        overlay.setNote ("Between 1024 and 65535");
        EXPECT_TRUE (overlay.getNoteLabel().isVisible());
        EXPECT_EQ (overlay.getNoteLabel().getHeight(), 160);
        EXPECT_TRUE (overlay.getNoteLabel().getFont().isItalic());
        // The face drawn must really be slanted: the family names it "Italic" or "Oblique".
        const auto noteTypeface = overlay.getNoteLabel().getFont().getTypefacePtr();
        ASSERT_NE (noteTypeface, nullptr);
        EXPECT_TRUE (noteTypeface->getStyle().containsIgnoreCase ("Italic")
                     || noteTypeface->getStyle().containsIgnoreCase ("Oblique")) << noteTypeface->getStyle();
        EXPECT_EQ (overlay.getNoteLabel().getBounds().getCentre().y, 192);
    }

    // In a 200 × 36 field the clear button is expected at (170, 6), 24 × 24: its right edge at 194
    // leaves 6 pixels to the field's right, and 6 + 24 + 6 = 36 centres it vertically. A click at
    // (20, 18) keeps the text; one at the button's centre (182, 18) empties it.
    TEST_F (ControlsTextEntry, ClearButtonAtTheRightEndEmptiesTheField)
    {
        overlay.showEditor (true, "Port:", "8080", 200, 36);
        auto& field = overlay.getTextField();
        const auto button = field.getClearButtonBounds();
        EXPECT_EQ (button, juce::Rectangle<float> (170.0f, 6.0f, 24.0f, 24.0f));

        Gesture (field).click ({ 20.0f, 18.0f });
        EXPECT_EQ (field.getText(), "8080");
        Gesture (field).click (button.getCentre());
        EXPECT_TRUE (field.getText().isEmpty());
    }

    // The callback destroys the prompt that is calling it; the test expects the answer to arrive,
    // the pointer to end up null and the message pump to run afterwards without touching the
    // deleted prompt.
    TEST (ControlsTextEntryOwner, MayDeleteThePromptFromItsCallback)
    {
        auto prompt = std::make_unique<MobileStyleTextEditor> (0, juce::String());
        prompt->setBounds (0, 0, 800, 600);
        juce::String received;
        prompt->onTextEntered = [&] (const juce::String& text)
        {
            received = text;
            prompt.reset();   // a new prompt replaces this one
        };

        prompt->showEditor (true, "Name:", "Organ 1", 300, 36);
        prompt->getOkButton()->triggerClick();
        MessagePump::drain (2);

        EXPECT_EQ (received, "Organ 1");
        EXPECT_EQ (prompt, nullptr);
    }

    TEST (ControlsTextField, LabelFieldFontAndCallbacks)
    {
        // Each pair is a field height and the font height expected for both label and editor: 10 →
        // 8 and 30 → 24 are 0.8 × height, while 4 → 8 shows that the font height is not expected
        // below 8.
        struct { int height; float font; } fonts[] = { { 10, 8.0f }, { 30, 24.0f }, { 4, 8.0f } };

        for (const auto& f : fonts)
        {
            TextFieldWithLabel field ("Title", "Title:", "", 60, 200, f.height);
            EXPECT_FLOAT_EQ (field.getTextEditor().getFont().getHeight(), f.font) << f.height;
            EXPECT_FLOAT_EQ (field.getLabel().getFont().getHeight(), f.font) << f.height;
        }

        TextFieldWithLabel field ("Author", "Author:", "Anne", 60, 200, 24);
        // The field is the label width plus the editor width, 60 + 200 = 260, at the given height
        // of 24, with the editor starting where the label ends.
        EXPECT_EQ (field.getBounds(), juce::Rectangle<int> (0, 0, 260, 24));
        EXPECT_EQ (field.getComponentID(), "Author");
        // Child names are the component ID with "lbl_" and "txe_" prefixes.
        EXPECT_EQ (field.getLabel().getName(), "lbl_Author");
        EXPECT_EQ (field.getLabel().getBounds(), juce::Rectangle<int> (0, 0, 60, 24));
        EXPECT_EQ (field.getTextEditor().getName(), "txe_Author");
        EXPECT_EQ (field.getTextEditor().getBounds(), juce::Rectangle<int> (60, 0, 200, 24));
        EXPECT_EQ (field.getTextEditor().getText(), "Anne");
        EXPECT_EQ (field.getTextEditor().findColour (juce::TextEditor::outlineColourId), juce::Colour (0xFFADD8E6));

        juce::StringArray changes;
        int returns = 0, escapes = 0;
        field.onTextChange = [&] (const juce::String& t) { changes.add (t); };
        field.onReturnKey = [&] { ++returns; };
        field.onEscapeKey = [&] { ++escapes; };

        // setText with notification on; the pump delivers the change before the keys are sent, and
        // "Bob" is expected exactly once.
        field.getTextEditor().setText ("Bob", true);
        MessagePump::drain (2);
        field.getTextEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        field.getTextEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        MessagePump::drain (2);

        EXPECT_EQ (changes, juce::StringArray ("Bob"));
        EXPECT_EQ (returns, 1);
        EXPECT_EQ (escapes, 1);
    }
}

// Exact value entry: the conversions of the sliders with units, and the long press that
// opens the entry on the real editor.

#include "EditorOnScreen.h"

#include "ui/editor/ValuePrompts.h"
#include "widgets/QvoLongPressSlider.h"

#include <gtest/gtest.h>

using namespace EditorTesting;

TEST (ValuePrompts, ConversionsPerUnitAndTheirLimits)
{
    struct Case
    {
        double lo, hi;
        double position;
        const char* shown;
        const char* typed;
        double newPosition;
    };
    const Case cases[] {
        // Drawbar steps 0..8
        { 0, 8, 1.0, "8.0", "6", 0.75 },
        { 0, 8, 0.0, "0.0", "12", 1.0 },
        { 0, 8, 0.5, "4.0", "-3", 0.0 },
        { 0, 8, 0.3, "2.4", "abc", 0.0 },     // no leading number counts as 0
        { 0, 8, 0.3, "2.4", "4.5x", 0.5625 }, // the leading number counts
        // Delay time 1..500 ms: below the range is the lowest value
        { 1, 500, 0.0, "1.0", "0", 0.0 },
        { 1, 500, 1.0, "500.0", "250.5", 0.5 },
        // Microphone angle 0..180 degrees
        { 0, 180, 0.25, "45.0", "90", 0.5 },
        // Limiter attack 1..250 and release 5..1000 ms
        { 1, 250, 1.0, "250.0", "999", 1.0 },
        { 5, 1000, 0.5, "502.5", "5", 0.0 },
        { 5, 1000, 0.5, "502.5", "1000", 1.0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ValuePrompts::textFromPosition (c.position, c.lo, c.hi, 1.0f), c.shown) << c.lo << ".." << c.hi;
        EXPECT_NEAR (ValuePrompts::positionFromText (c.typed, c.lo, c.hi, 1.0f), c.newPosition, 1.0e-12) << c.typed;
    }

    // Plain sliders: their own range limits the typed value.
    EXPECT_EQ (ValuePrompts::limitedValue ("0.25", 0.0, 1.0), 0.25);
    EXPECT_EQ (ValuePrompts::limitedValue ("7", 0.0, 1.0), 1.0);
    EXPECT_EQ (ValuePrompts::limitedValue ("-", -1.0, 1.0), 0.0);
    EXPECT_EQ (ValuePrompts::limitedValue ("-5", -1.0, 1.0), -1.0);
}

TEST (ValuePrompts, TheSlidersWithAPromptOfTheirOwn)
{
    const auto& rows = ValuePrompts::rows();
    ASSERT_EQ (rows.size(), 42u);
    EXPECT_EQ (rows[0].controlId, "sld_db_up_a1");
    EXPECT_EQ (rows[3].controlId, "sld_db_lo_b1");
    EXPECT_EQ (rows[35].controlId, "sld_db_lo_b9");
    EXPECT_EQ (rows[41].controlId, "sld_LimiterRelease");
    EXPECT_EQ (rows[41].panelId, "panel_edit_effects");
    EXPECT_EQ (rows[41].prompt, "Enter new value in ms between 5 and 1000.");
}

namespace
{
    QvoLongPressSlider* sliderOn (EditorOnScreen& s, const char* panelId, const char* id)
    {
        auto* panel = s.surface().getPanel (panelId);
        return panel != nullptr ? dynamic_cast<QvoLongPressSlider*> (s.surface().findComponent (id, panel, 0)) : nullptr;
    }
}

TEST (ValuePrompts, ALongPressOpensTheEntryWhileTheButtonIsStillDown)
{
    EditorOnScreen s;
    auto* drawbar = sliderOn (s, "panel_main", "sld_db_up_b1");
    ASSERT_NE (drawbar, nullptr);
    drawbar->setValue (1.0, juce::sendNotificationSync);
    const auto at = s.centreOf (*drawbar);

    // Released after 800 ms: no entry. The release is sent from a timer of the
    // framework's that falls due 800 ms after the press, 200 ms before the slider's own:
    // timers fire in the order they fall due, however late the machine runs them.
    s.press (at);
    bool released = false;
    juce::Timer::callAfterDelay (QvoLongPressSlider::longPressMs - 200, [&]
    {
        s.send (at, {});
        released = true;
    });
    ASSERT_TRUE (MessagePump::until ([&] { return released; }));
    EXPECT_EQ (s.editor->getSurfacePrompt().getPrompt(), nullptr);

    // Nor later: a timer that falls due after the slider's has fired.
    ASSERT_TRUE (MessagePump::timerTicks (1, 300));
    EXPECT_EQ (s.editor->getSurfacePrompt().getPrompt(), nullptr);

    // Held: the entry opens before the release.
    s.press (at);
    EXPECT_TRUE (MessagePump::until ([&] { return s.editor->getSurfacePrompt().getPrompt() != nullptr; }));
    auto* prompt = s.editor->getSurfacePrompt().getPrompt();
    ASSERT_NE (prompt, nullptr);
    EXPECT_TRUE (prompt->isVisible());
    s.release (at);

    EXPECT_EQ (prompt->getPromptLabel().getText(), "Enter new value in ms between 0 and 8.");
    EXPECT_EQ (prompt->getTextField().getText(), "8.0");
    s.picture ("value_entry_drawbar");
    EXPECT_EQ (prompt->getBounds(), s.surface().getLocalBounds());

    // The entry travels like a drag: slider, surface, host parameter.
    ASSERT_TRUE (s.answerPrompt ("6"));
    EXPECT_NEAR (drawbar->getValue(), 0.75, 1.0e-6);
    EXPECT_FLOAT_EQ (s.parameter ("sld_db_up_b1"), 0.75f);
}

TEST (ValuePrompts, EntriesForUnitsAndForPlainSliders)
{
    EditorOnScreen s;

    auto* release = sliderOn (s, "panel_edit_effects", "sld_LimiterRelease");
    ASSERT_NE (release, nullptr);
    release->setValue (0.5, juce::dontSendNotification);
    s.editor->showValueEntry (*release);
    EXPECT_EQ (s.editor->getSurfacePrompt().getPrompt()->getTextField().getText(), "502.5");
    ASSERT_TRUE (s.answerPrompt ("5"));
    EXPECT_DOUBLE_EQ (release->getValue(), 0.0);

    // Five characters at most, and only digits, point and minus.
    s.editor->showValueEntry (*release);
    auto& field = s.editor->getSurfacePrompt().getPrompt()->getTextField();
    field.setText ({}, false);
    field.insertTextAtCaret ("1000.5");
    EXPECT_EQ (field.getText(), "1000.");
    field.setText ({}, false);
    field.insertTextAtCaret ("x-9y.5");
    EXPECT_EQ (field.getText(), "-9.5");
    ASSERT_TRUE (s.answerPrompt ("995"));
    // The value comes back from its host parameter, which keeps three decimals.
    EXPECT_NEAR (release->getValue(), 990.0 / 995.0, 0.0006);

    auto* volume = sliderOn (s, "panel_main", "sld_Volume");
    ASSERT_NE (volume, nullptr);
    s.editor->showValueEntry (*volume);
    auto* prompt = s.editor->getSurfacePrompt().getPrompt();
    EXPECT_EQ (prompt->getPromptLabel().getText(),
               "Enter a value between " + juce::String (volume->getMinimum()) + " and " + juce::String (volume->getMaximum()) + ": ");
    ASSERT_TRUE (s.answerPrompt ("0.25"));
    EXPECT_DOUBLE_EQ (volume->getValue(), 0.25);
    EXPECT_FLOAT_EQ (s.parameter ("sld_Volume"), 0.25f);
}

TEST (ValuePrompts, TextThatIsNotANumberIsRefusedAndTheControlStaysAsItWas)
{
    EditorOnScreen s;

    struct Case
    {
        const char* id;     // on the main page
        const char* keys;   // typed over the value the field shows, as a player does
        bool taken;
        double after;       // the control's value afterwards
    };
    const Case cases[] {
        { "sld_Bass", "abc", false, 0.5 },    // letters cannot be typed, but the first clears the value
        { "sld_Bass", "-", false, 0.5 },
        { "sld_Bass", ".", false, 0.5 },
        { "sld_Bass", "-.", false, 0.5 },
        { "sld_Bass", "1-2", false, 0.5 },
        { "sld_Bass", "\b", false, 0.5 },   // the value deleted: an empty field
        { "sld_Bass", "0.25", true, 0.25 },
        { "sld_db_up_a3", "x", false, 0.5 },
        { "sld_db_up_a3", "6", true, 0.75 },
        { "sld_db_up_a3", "-3", true, 0.0 },   // a number past the range is limited, as before
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " \"" + juce::String (c.keys).replace ("\b", "<backspace>") + "\"");
        auto* slider = sliderOn (s, "panel_main", c.id);
        ASSERT_NE (slider, nullptr);
        slider->setValue (0.5, juce::sendNotificationSync);
        s.editor->showValueEntry (*slider);
        auto* prompt = s.editor->getSurfacePrompt().getPrompt();
        ASSERT_NE (prompt, nullptr);
        auto& field = prompt->getTextField();

        // The field selects its text when it takes the focus; keys replace it.
        field.selectAll();
        for (auto* k = c.keys; *k != 0; ++k)
            field.keyPressed (*k == '\b' ? juce::KeyPress (juce::KeyPress::backspaceKey)
                                          : juce::KeyPress ((int) *k, {}, (juce::juce_wchar) *k));
        field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        MessagePump::drain (3);   // the field reports Return through the message queue

        EXPECT_NEAR (slider->getValue(), c.after, 1.0e-6);
        EXPECT_NEAR (s.parameter (c.id), c.after, 1.0e-6);
        EXPECT_EQ (prompt->isVisible(), ! c.taken) << "a refused text keeps the entry open";
        if (! c.taken)
        {
            EXPECT_TRUE (prompt->getNoteLabel().isVisible());
            EXPECT_EQ (prompt->getNoteLabel().getText(), ValuePrompts::notANumberText);
            if (juce::String (c.keys) == "abc")
                s.picture ("value_entry_refused");
            field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            MessagePump::drain (3);
            EXPECT_FALSE (prompt->isVisible());
            EXPECT_NEAR (slider->getValue(), c.after, 1.0e-6) << "Escape leaves the control alone";
        }
    }
}

// The shared dialog: each type's buttons, colours and timers, keys with and without
// modifiers, the self-closing bar, the busy callback, and calls from a worker thread.

#include "tests/widgets/ControlsTestSupport.h"

#include "support/MessagePump.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/SquareButton.h"

#include <gtest/gtest.h>

#include <optional>

using ControlsTest::Gesture;

namespace
{
    // The dialog is added as a hidden child of an 800 by 600 surface and given the dark background
    // 0xFA1A1010. The type table expects that background for every type except 2.
    struct ControlsDialog : ::testing::Test
    {
        ControlsDialog()
        {
            surface.setSize (800, 600);
            surface.addChildComponent (dialog);
            dialog.setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xFA1A1010));
        }

        // Returns a callback that appends each answer, so a test can check how many answers
        // arrived and their values.
        std::function<void (bool)> recorder()
        {
            return [this] (bool result) { answers.push_back (result); };
        }

        /** Until what was posted has been delivered, and what that posted in turn. */
        static void settle()
        {
            MessagePump::drain (2);
        }

        juce::Component surface;
        QvoDialogWindow dialog;
        std::vector<bool> answers;
    };

    // Before any show, the dialog is 400 by 200, hidden, has type -1 and a step of 2. OK is
    // already visible; Cancel is hidden but already at its right-hand place, x=240.
    TEST_F (ControlsDialog, StartsHiddenWithItsButtons)
    {
        EXPECT_EQ (dialog.getWidth(), 400);
        EXPECT_EQ (dialog.getHeight(), 200);
        EXPECT_FALSE (dialog.isVisible());
        EXPECT_EQ (dialog.getType(), -1);
        EXPECT_FLOAT_EQ (dialog.getStep(), 2.0f);
        EXPECT_TRUE (dialog.getOkButton().isVisible());
        EXPECT_EQ (dialog.getOkButton().getButtonText(), "OK");
        EXPECT_FALSE (dialog.getCancelButton().isVisible());
        EXPECT_EQ (dialog.getCancelButton().getBounds(), juce::Rectangle<int> (240, 160, 120, 30));
        EXPECT_EQ (dialog.getCancelButton().getButtonText(), "Cancel");
    }

    struct TypeCase
    {
        int type;
        bool okVisible;
        juce::Rectangle<int> okBounds;
        bool cancelVisible;
        juce::uint32 background;
        int timerMs;   // 0: no timer
    };

    // The rows run in order on one dialog, so later rows see what earlier ones left. A lone OK is
    // centred at x=140, which is (400 - 120) / 2. Type 3 moves OK to x=40 with Cancel at x=240.
    // Type 4 hides OK, and unknown type 9 leaves OK where type 4 put it. Types 1 and 4 start
    // timers of 33 and 40 ms, and type 2 uses the red background.
    TEST_F (ControlsDialog, TypesPlaceButtonsColoursAndTimers)
    {
        const TypeCase cases[] = {
            { 0, true, { 140, 160, 120, 30 }, false, 0xFA1A1010, 0 },
            { 1, true, { 140, 160, 120, 30 }, false, 0xFA1A1010, 33 },
            { 2, true, { 140, 160, 120, 30 }, false, 0xFAC02020, 0 },
            { 3, true, { 40, 160, 120, 30 }, true, 0xFA1A1010, 0 },
            { 4, false, { 40, 160, 120, 30 }, false, 0xFA1A1010, 40 },
            { 9, true, { 40, 160, 120, 30 }, false, 0xFA1A1010, 0 },   // unknown: OK where it was
        };

        for (const auto& c : cases)
        {
            dialog.showDialog (c.type, "Title", "Text", {});

            EXPECT_TRUE (dialog.isVisible()) << c.type;
            EXPECT_TRUE (dialog.isCurrentlyModal (false)) << c.type;
            EXPECT_EQ (dialog.getType(), c.type);
            EXPECT_EQ (dialog.getOkButton().isVisible(), c.okVisible) << c.type;
            EXPECT_EQ (dialog.getOkButton().getBounds(), c.okBounds) << c.type;
            EXPECT_EQ (dialog.getCancelButton().isVisible(), c.cancelVisible) << c.type;
            EXPECT_EQ (dialog.getBackgroundColour().getARGB(), c.background) << c.type;
            EXPECT_EQ (dialog.isTicking(), c.timerMs != 0) << c.type;

            if (c.timerMs != 0)
            {
                EXPECT_EQ (dialog.getTimerIntervalMs(), c.timerMs) << c.type;
            }

            if (c.type == 3)
            {
                EXPECT_EQ (dialog.getCancelButton().getBounds(), juce::Rectangle<int> (240, 160, 120, 30));
            }
        }

        // After each show the dialog sits at the centre of the surface, (400, 300). The
        // description joins the title and text as shown.
        EXPECT_EQ (dialog.getBounds().getCentre(), surface.getLocalBounds().getCentre());
        EXPECT_EQ (dialog.getDescription(), "Alert window: TitleText: Text");

        // Hiding ends the modal state and the timer without giving any answer.
        dialog.hideDialog();
        EXPECT_FALSE (dialog.isVisible());
        EXPECT_FALSE (dialog.isCurrentlyModal (false));
        EXPECT_FALSE (dialog.isTicking());
        EXPECT_TRUE (answers.empty());
    }

    struct KeyCase { int key; juce::ModifierKeys mods; std::optional<bool> answer; };

    // Return answers true and Escape answers false, but only without modifiers. keyPressed returns
    // false even when it answers, so the key travels on.
    TEST_F (ControlsDialog, KeysAnswerOnlyWithoutModifiers)
    {
        const KeyCase cases[] = {
            { juce::KeyPress::returnKey, {}, true },
            { juce::KeyPress::escapeKey, {}, false },
            { juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, std::nullopt },
            { juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, std::nullopt },
            { juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, std::nullopt },
            { 'a', {}, std::nullopt },
        };

        for (const auto& c : cases)
        {
            answers.clear();
            // Each round shows type 3 again because a key that answers also hides the dialog.
            dialog.showDialog (3, "Confirm", "Sure?", recorder());

            const auto consumed = dialog.keyPressed (juce::KeyPress (c.key, c.mods, 0), &dialog);
            EXPECT_FALSE (consumed);   // the key travels on

            if (c.answer.has_value())
            {
                ASSERT_EQ (answers.size(), 1u) << c.key;
                EXPECT_EQ (answers[0], *c.answer);
                EXPECT_FALSE (dialog.isVisible());
            }
            else
            {
                EXPECT_TRUE (answers.empty()) << c.key;
                EXPECT_TRUE (dialog.isVisible());
            }
        }

        dialog.hideDialog();
    }

    // The dialog hides before the callback runs, so the callback sees it as not visible.
    TEST_F (ControlsDialog, ButtonsHideThenAnswer)
    {
        bool visibleDuringCallback = true;
        dialog.showDialog (3, "Confirm", "Sure?", [&] (bool result)
        {
            answers.push_back (result);
            visibleDuringCallback = dialog.isVisible();
        });

        Gesture (dialog.getCancelButton()).click ({ 10.0f, 10.0f });
        ASSERT_EQ (answers.size(), 1u);
        EXPECT_FALSE (answers[0]);
        EXPECT_FALSE (visibleDuringCallback);

        // A callback may show the dialog again: the new show stands.
        dialog.showDialog (3, "First", "", [this] (bool) { dialog.showDialog (0, "Second", "", recorder()); });
        // OK on "First" calls its callback, which shows "Second". The dialog then stays visible
        // with the new title, and the next OK answers through recorder.
        Gesture (dialog.getOkButton()).click ({ 10.0f, 10.0f });
        EXPECT_TRUE (dialog.isVisible());
        EXPECT_EQ (dialog.getTitle(), "Second");

        Gesture (dialog.getOkButton()).click ({ 10.0f, 10.0f });
        ASSERT_EQ (answers.size(), 2u);
        EXPECT_TRUE (answers[1]);
    }

    // The background colour is looked up at each show, so red from type 2 does not carry over into
    // type 0.
    TEST_F (ControlsDialog, ColourIsLookedUpAtEachShow)
    {
        dialog.showDialog (2, "Error", "Broken", {});
        EXPECT_EQ (dialog.getBackgroundColour().getARGB(), 0xFAC02020u);
        dialog.showDialog (0, "Message", "Fine", {});
        EXPECT_EQ (dialog.getBackgroundColour().getARGB(), 0xFA1A1010u);
        dialog.hideDialog();
    }

    // 100 calls of tick() bring the progress from 0 to 200, which is the step of 2 per tick.
    TEST_F (ControlsDialog, SelfClosesAfter200TicksWithoutAnswer)
    {
        dialog.showDialog (1, "Saved", "Done", recorder());

        for (int i = 0; i < 100; ++i)
            dialog.tick();

        EXPECT_FLOAT_EQ (dialog.getProgress(), 200.0f);

        // A second show restarts the bar at full length.
        dialog.showDialog (1, "Saved again", "Done", recorder());
        EXPECT_FLOAT_EQ (dialog.getProgress(), 0.0f);

        int ticks = 0;

        // After the second show, the dialog hides itself after 200 timer callbacks, ends its modal
        // state and never calls the callback. The cap of 1000 stops the loop if it never hides.
        while (dialog.isVisible() && ticks < 1000)
        {
            static_cast<juce::Timer&> (dialog).timerCallback();
            ++ticks;
        }

        EXPECT_EQ (ticks, 200);
        EXPECT_FALSE (dialog.isTicking());
        EXPECT_FALSE (dialog.isCurrentlyModal (false));
        EXPECT_TRUE (answers.empty());
    }

    // The busy type answers false once, by itself, and stays visible. The test pumps messages
    // until the answer arrives rather than calling anything by hand.
    TEST_F (ControlsDialog, BusyCallsBackOnceAndSwings)
    {
        dialog.showDialog (4, "Working", "", recorder());
        EXPECT_TRUE (answers.empty());

        ASSERT_TRUE (MessagePump::until ([this] { return ! answers.empty(); }));

        // Once: a timer falling due later than any the dialog set when it showed has fired.
        ASSERT_TRUE (MessagePump::timerTicks (1, 300));
        ASSERT_EQ (answers.size(), 1u);
        EXPECT_FALSE (answers[0]);
        EXPECT_TRUE (dialog.isVisible());   // stays until its owner hides it

        float previous = dialog.getProgress();
        bool wrapped = false;

        // Over 40 ticks the progress must drop at least once, showing that it wraps, and must
        // never exceed pi.
        for (int i = 0; i < 40; ++i)
        {
            dialog.tick();
            wrapped = wrapped || dialog.getProgress() < previous;
            EXPECT_LE (dialog.getProgress(), 3.1415927f);
            previous = dialog.getProgress();
        }

        EXPECT_TRUE (wrapped);
        // Hiding and draining the queue add no further answer. A busy show with an empty callback
        // gives none.
        dialog.hideDialog();
        settle();
        EXPECT_EQ (answers.size(), 1u);

        dialog.showDialog (4, "Working", "", {});
        ASSERT_TRUE (MessagePump::timerTicks (1, 300));
        EXPECT_EQ (answers.size(), 1u);
        dialog.hideDialog();
    }

    // A worker thread whose only work is to show a type 0 dialog.
    struct ShowingThread : juce::Thread
    {
        explicit ShowingThread (QvoDialogWindow& d) : juce::Thread ("dialog caller"), dialog (d) {}
        void run() override { dialog.showDialog (0, "From a worker", "Hello", {}); }
        QvoDialogWindow& dialog;
    };

    // The test pumps messages while waiting for the worker to finish, so whatever the call needs
    // from the message thread can run before the checks.
    TEST_F (ControlsDialog, CanBeShownFromAWorkerThread)
    {
        ShowingThread worker (dialog);
        worker.startThread();

        MessagePump::until ([&worker] { return ! worker.isThreadRunning(); });

        ASSERT_FALSE (worker.isThreadRunning());
        EXPECT_EQ (dialog.getType(), 0);
        EXPECT_EQ (dialog.getTitle(), "From a worker");
        EXPECT_TRUE (dialog.isVisible());
        dialog.hideDialog();
    }

    // The worker is asked to exit right after starting. The checks expect the dialog untouched:
    // type -1, an empty title and hidden. settle() then drains any pending messages.
    TEST_F (ControlsDialog, LeftAloneByAWorkerThatIsStopped)
    {
        ShowingThread worker (dialog);
        worker.startThread();
        worker.signalThreadShouldExit();
        ASSERT_TRUE (worker.waitForThreadToExit (10000));

        EXPECT_EQ (dialog.getType(), -1);
        EXPECT_TRUE (dialog.getTitle().isEmpty());
        EXPECT_FALSE (dialog.isVisible());
        settle();
    }

    // Mode 1 pushes: a click calls onClick and the state stays 0. A 30-pixel drag cancels the
    // click. While disabled, the button ignores clicks and draws its text in grey.
    TEST (ControlsSquareButton, ClicksOnReleaseWithoutDrag)
    {
        SquareButton push ("Run", 1);
        push.setBounds (0, 0, 80, 30);
        int clicks = 0;
        push.onClick = [&] { ++clicks; };

        Gesture (push).click ({ 5.0f, 5.0f });
        EXPECT_EQ (clicks, 1);
        EXPECT_EQ (push.getOnState(), 0);

        Gesture drag (push);
        drag.down ({ 5.0f, 5.0f });
        drag.dragBy (30.0f, 0.0f);
        drag.up();
        EXPECT_EQ (clicks, 1);

        push.setEnabled (false);
        Gesture (push).click ({ 5.0f, 5.0f });
        EXPECT_EQ (clicks, 1);
        EXPECT_EQ (push.currentTextColour(), juce::Colour (0xFF808080));
    }

    // Mode 0 toggles the state between 0 and 1. The text is white while off and black while on,
    // and setTexts picks the off- or on-text by the current state.
    TEST (ControlsSquareButton, ToggleFlipsItsStateAndTextColour)
    {
        SquareButton toggle ("Loop", 0);
        toggle.setBounds (0, 0, 80, 30);
        EXPECT_EQ (toggle.currentTextColour(), juce::Colours::white);

        Gesture (toggle).click ({ 5.0f, 5.0f });
        EXPECT_EQ (toggle.getOnState(), 1);
        EXPECT_EQ (toggle.currentTextColour(), juce::Colour (0xFF000000));

        toggle.setTexts ("Loop off", "Loop on");
        EXPECT_EQ (toggle.currentText(), "Loop on");
        Gesture (toggle).click ({ 5.0f, 5.0f });
        EXPECT_EQ (toggle.getOnState(), 0);
        EXPECT_EQ (toggle.currentText(), "Loop off");
    }
}

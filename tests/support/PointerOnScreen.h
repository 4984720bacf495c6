#pragma once

// The display's pointer played through XScreen, each step waited for until this
// program's windows have taken it: a move until a window has had the pointer at that
// point, a press until the framework holds the button down, a release until it no longer
// does. The display takes its time on a loaded machine; a step is never given a fixed
// pause, and a step that does not arrive is reported (false) after a bound far beyond any
// normal delay.

#include "support/MessagePump.h"
#include "support/XScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PointerOnScreen : private juce::MouseListener
{
public:
    PointerOnScreen() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
    ~PointerOnScreen() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

    /** Moves the pointer to a point of the screen and waits until a window of this
        program has had it there. No event comes where no window of this program is and
        no button is held, nor when the pointer is there already: then nothing is waited
        for. */
    bool moveTo (juce::Point<int> p)
    {
        auto& desktop = juce::Desktop::getInstance();
        const bool eventComes = desktop.getMousePosition() != p
                                && (isHeld() || desktop.findComponentAt (p) != nullptr);
        seen = false;
        XScreen::get().moveTo (p);
        return ! eventComes || MessagePump::until ([this, p] { return seen && lastPosition.getDistanceFrom (p) <= 1; });
    }

    /** Presses a button (1 left, 3 right) and waits until the framework holds it down. */
    bool press (unsigned int button = 1)
    {
        XScreen::get().button (button, true);
        return MessagePump::until ([] { return isHeld(); });
    }

    /** Releases a button and waits until the framework has let it go: the widget under the
        pointer has had its mouseUp by then. */
    bool release (unsigned int button = 1)
    {
        XScreen::get().button (button, false);
        return MessagePump::until ([] { return ! isHeld(); });
    }

    /** A press, a move in steps and a release. */
    bool drag (juce::Point<int> from, juce::Point<int> to, unsigned int button = 1, int steps = 8)
    {
        bool arrived = moveTo (from);
        arrived = press (button) && arrived;
        for (int i = 1; i <= steps; ++i)
            arrived = moveTo (from + (to - from) * i / steps) && arrived;
        return release (button) && arrived;
    }

    bool click (juce::Point<int> at, unsigned int button = 1) { return drag (at, at, button, 0); }

private:
    static bool isHeld() { return juce::Desktop::getInstance().getMainMouseSource().isDragging(); }

    void took (const juce::MouseEvent& e)
    {
        seen = true;
        lastPosition = e.getScreenPosition();
    }

    void mouseEnter (const juce::MouseEvent& e) override { took (e); }
    void mouseMove (const juce::MouseEvent& e) override { took (e); }
    void mouseDrag (const juce::MouseEvent& e) override { took (e); }
    void mouseDown (const juce::MouseEvent& e) override { took (e); }
    void mouseUp (const juce::MouseEvent& e) override { took (e); }

    bool seen = false;
    juce::Point<int> lastPosition;
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How the editor's sub-windows (the on-screen keyboard, remote input) come and go: a
    short fade in, and a fade out that hides the window at once. */
namespace SubWindowFades
{
    constexpr int fadeMs = 150;

    inline void fadeIn (juce::Component& c)
    {
        juce::Desktop::getInstance().getAnimator().fadeIn (&c, fadeMs);
    }

    inline void fadeOutAndHide (juce::Component& c)
    {
        if (c.isVisible())
            juce::Desktop::getInstance().getAnimator().fadeOut (&c, fadeMs);
        c.setVisible (false);
    }
}

#pragma once

// Dialogs, prompts and sub-windows fade in and out with the framework's shared animator.
// A picture or a check of what a fade leaves waits until it has ended, not for the fade's
// length: the animator's steps come late on a loaded machine.

#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace MessagePump
{
/** Runs the message loop until the shared animator moves nothing (or the bound passed). */
inline bool untilFadesEnd (int boundMs = 10000)
{
    return until ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }, boundMs);
}
} // namespace MessagePump

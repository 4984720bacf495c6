#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
    /** Defined with the framework's window code (patched): the window whose repaints the
        caller paints at once, in the same callback; null for none. */
    void setRepaintsPaintedAtOnce (ComponentPeer* peerOrNull) noexcept;
}

/** While it lives, the repaints of one window are painted by the caller before its
    callback ends (with performAnyPendingRepaintsNow): they leave the window's frame timer
    as it is, where each would start it only for that paint to stop it again. Repaints of
    other windows start theirs as usual. Message thread only. */
class ScopedWindowPaintedAtOnce
{
public:
    explicit ScopedWindowPaintedAtOnce (juce::ComponentPeer* peer) noexcept { juce::setRepaintsPaintedAtOnce (peer); }
    ~ScopedWindowPaintedAtOnce() { juce::setRepaintsPaintedAtOnce (nullptr); }

private:
    ScopedWindowPaintedAtOnce (const ScopedWindowPaintedAtOnce&) = delete;
    ScopedWindowPaintedAtOnce& operator= (const ScopedWindowPaintedAtOnce&) = delete;
};

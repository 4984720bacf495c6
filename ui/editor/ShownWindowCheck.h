#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Whether a window's content is on screen, for a refresh that runs many times a second.

    The framework's Component::isShowing asks the window system whether the window is
    minimised, a round trip to the display server that wakes the caller each time. Here
    the visibility of the component and its parents is checked every time (it costs
    nothing), while the window system is asked once every `asksEvery` checks as long as
    the window is not minimised, and at every check while it is, so a restored window is
    noticed at the next check and a minimised one after at most `asksEvery`. */
class ShownWindowCheck
{
public:
    static constexpr int asksEvery = 31;

    /** By default the window system is asked through the component's peer. */
    std::function<bool (juce::ComponentPeer&)> askMinimised = [] (juce::ComponentPeer& peer) { return peer.isMinimised(); };

    bool isShowing (const juce::Component& component);

private:
    bool minimised = false;
    int checksUntilAsk = 0;
};

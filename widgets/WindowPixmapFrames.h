#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A picture's frames kept on the display, each sent there once, and copied onto a
    window by the display itself: a picture that turns many times a second (a rotor) is
    then shown with one small request per turn instead of a paint of the window sent
    whole. Only for windows of 8-bit red, green and blue (an alpha beside them or not);
    the frames must be opaque and exactly what the window would paint there. Message
    thread only; the window's own paints and these copies go out over one connection,
    in order. */
class WindowPixmapFrames
{
public:
    WindowPixmapFrames();
    ~WindowPixmapFrames();

    /** Shows frame `index` (an RGB image, all frames of one size) on the peer's window,
        its top-left at `topLeft` in the window's pixels, and sends it at once. False when
        it cannot be shown this way (no display, a window of other pixels): the caller
        paints it as usual. */
    bool show (juce::ComponentPeer&, int index, const juce::Image& frame, juce::Point<int> topLeft);

    /** Lets go of every frame kept on the display. */
    void clear();

    /** While one lives (on the message thread), frames shown are sent to the display
        together when the last one ends: one write for a refresh that turns both rotors,
        where each frame alone is sent at once. */
    class ScopedSendTogether
    {
    public:
        ScopedSendTogether() noexcept;
        ~ScopedSendTogether();

    private:
        JUCE_DECLARE_NON_COPYABLE (ScopedSendTogether)
    };

private:
    struct Display;
    std::unique_ptr<Display> display;

    JUCE_DECLARE_NON_COPYABLE (WindowPixmapFrames)
};

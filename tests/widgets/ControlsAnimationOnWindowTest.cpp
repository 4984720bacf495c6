// A turning picture over its page, on a real window: shown by the display from the frames
// it keeps while nothing lies over it, painted by the window as before wherever something
// might (another widget over part of it, a scale, an image cache), and either way the
// window shows the frame it is at.

// Before the display's headers, whose macros (None, Bool) it would otherwise meet.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/widgets/ControlsTestSupport.h"

#include "support/MessagePump.h"
#include "widgets/ImgAnimation.h"
#include "widgets/WindowPixmapFrames.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <sys/uio.h>

namespace
{
    /** Writes to the display's connection, as they leave the process. */
    std::atomic<int> displayFd { -1 };
    std::atomic<int> displayWrites { 0 };
}

extern "C" ssize_t writev (int fd, const iovec* vectors, int count)
{
    using Function = ssize_t (*) (int, const iovec*, int);
    static const auto original = reinterpret_cast<Function> (dlsym (RTLD_NEXT, "writev"));

    if (fd >= 0 && fd == displayFd.load (std::memory_order_relaxed))
        displayWrites.fetch_add (1, std::memory_order_relaxed);
    return original (fd, vectors, count);
}

namespace
{
    /** Stripes under the picture, so that a frame composed over the wrong part of the page
        shows. */
    struct Page : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            for (int x = 0; x < getWidth(); x += 4)
            {
                g.setColour (juce::Colour ((juce::uint8) (x * 3), 200, (juce::uint8) (255 - x)));
                g.fillRect (x, 0, 4, getHeight());
            }
        }
    };

    struct Cover : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFFFF00FF)); }
    };

    /** A window with a page, and a picture over it whose frames are numbered greys with
        a transparent corner (the page shows through there). */
    struct PictureWindow
    {
        /** Each test's window apart from the other's, in a corner of the display that the
            editors of tests beside them leave alone. */
        explicit PictureWindow (juce::Point<int> topLeft)
        {
            juce::Image strip (juce::Image::ARGB, 20, 20 * frames, true);
            {
                juce::Graphics g (strip);
                for (int k = 0; k < frames; ++k)
                {
                    g.setColour (juce::Colour ((juce::uint8) (10 * k + 20), (juce::uint8) (10 * k + 20), 40));
                    g.fillRect (0, k * 20 + 6, 20, 14);   // the top rows see through
                }
            }
            picture = std::make_unique<ImgAnimation> (strip, frames);

            window.setOpaque (true);
            window.setBounds (topLeft.x, topLeft.y, 160, 120);
            window.addAndMakeVisible (holder);
            holder.setBounds (0, 0, 160, 120);
            holder.addAndMakeVisible (page);
            page.setBounds (holder.getLocalBounds());
            holder.addAndMakeVisible (*picture);
            picture->setBounds (48, 36, 20, 20);
            picture->setBackdrop (&page);
            window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            window.setVisible (true);
        }

        ~PictureWindow() { picture->setBackdrop (nullptr); }

        /** What the window should show where the picture is: its paint, one pixel a unit. */
        juce::Image expected() const
        {
            return picture->createComponentSnapshot (picture->getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::RGB);
        }

        static constexpr int frames = 8;
        juce::Component window, holder;
        Page page;
        std::unique_ptr<ImgAnimation> picture;
    };

    /** Whether this top-level window is not shown whole: unmapped, or another mapped
        window lies over part of it (a test beside this one on the shared display), so
        that its pixels there are not this window's. */
    bool coveredByAnotherWindow (::Display* display, ::Window window)
    {
        auto* x = juce::X11Symbols::getInstance();
        const auto root = x->xRootWindow (display, x->xDefaultScreen (display));

        XWindowAttributes own {};
        if (x->xGetWindowAttributes (display, window, &own) == 0 || own.map_state != IsViewable)
            return true;
        const juce::Rectangle<int> ownArea (own.x, own.y, own.width, own.height);

        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x->xQueryTree (display, root, &rootReturn, &parent, &children, &count) == 0)
            return true;

        bool covered = false, above = false;
        for (unsigned int i = 0; i < count; ++i)   // bottom to top
        {
            if (children[i] == window)
            {
                above = true;
                continue;
            }
            XWindowAttributes other {};
            if (above && x->xGetWindowAttributes (display, children[i], &other) != 0 && other.map_state == IsViewable
                && juce::Rectangle<int> (other.x, other.y, other.width + 2 * other.border_width,
                                         other.height + 2 * other.border_width).intersects (ownArea))
                covered = true;
        }
        if (children != nullptr)
            x->xFree (children);
        return covered || ! above;
    }

    int ignoreError (::Display*, XErrorEvent*) { return 0; }

    /** While it lives, an error from the display is let pass: windows of other processes
        come and go while they are looked at, and a question about one gone is an error,
        which the display library's own handler answers by ending this process. */
    struct ScopedErrorsLetPass
    {
        explicit ScopedErrorsLetPass (::Display* d) : display (d), previous (juce::X11Symbols::getInstance()->xSetErrorHandler (ignoreError)) {}
        ~ScopedErrorsLetPass()
        {
            juce::X11Symbols::getInstance()->xSync (display, False);   // the errors of what was asked come back first
            juce::X11Symbols::getInstance()->xSetErrorHandler (previous);
        }
        ::Display* display;
        XErrorHandler previous;
    };

    /** The window's pixels in an area as the display holds them once every request sent so
        far is done; invalid while another window lies over it. */
    juce::Image windowPixels (juce::Component& window, juce::Rectangle<int> area)
    {
        auto* peer = window.getPeer();
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        if (peer == nullptr || system == nullptr)
            return {};

        auto* display = system->getDisplay();
        const auto handle = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        const ScopedErrorsLetPass errorsLetPass (display);
        auto* x = juce::X11Symbols::getInstance();
        x->xSync (display, False);
        if (coveredByAnotherWindow (display, handle))
            return {};

        auto* image = x->xGetImage (display, handle, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                                    (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};

        juce::Image pixels;
        if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst)
        {
            pixels = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            for (int y = 0; y < area.getHeight(); ++y)
                for (int px = 0; px < area.getWidth(); ++px)
                {
                    juce::uint32 p = 0;
                    std::memcpy (&p, image->data + y * image->bytes_per_line + px * 4, 4);
                    pixels.setPixelAt (px, y, juce::Colour ((juce::uint8) (p >> 16), (juce::uint8) (p >> 8), (juce::uint8) p));
                }
        }
        x->xDestroyImage (image);
        return pixels;
    }

    /** Alike to within rounding (a half-transparent parent blends into the window's image
        and the snapshot's with their own rounding); frames differ by far more. */
    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        const auto near = [] (juce::uint8 p, juce::uint8 q) { return std::abs ((int) p - (int) q) <= 2; };
        if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                if (! near (p.getRed(), q.getRed()) || ! near (p.getGreen(), q.getGreen()) || ! near (p.getBlue(), q.getBlue()))
                    return false;
            }
        return true;
    }

    /** Pumps until the window shows what `expected` gives at the area; brought to the
        front whenever another window lies over it. */
    bool windowShows (PictureWindow& w, juce::Rectangle<int> area, const std::function<juce::Image()>& expected)
    {
        return MessagePump::until ([&]
        {
            const auto pixels = windowPixels (w.window, area);
            if (! pixels.isValid())
                w.window.toFront (false);
            return samePixels (pixels, expected());
        });
    }

    juce::Rectangle<int> pictureArea (PictureWindow& w)
    {
        return w.window.getLocalArea (w.picture.get(), w.picture->getLocalBounds());
    }

    float positionOf (int frame) { return (float) frame / (float) (PictureWindow::frames - 1); }
}

TEST (ControlsAnimationOnWindow, UncoveredFramesAreShownByTheDisplayAsTheyWouldBePainted)
{
    PictureWindow w ({ 1100, 880 });
    ASSERT_TRUE (MessagePump::until ([&] { return w.window.isShowing() && w.window.getPeer() != nullptr; }));
    ASSERT_TRUE (windowShows (w, pictureArea (w), [&] { return w.expected(); })) << "the window never showed its picture";

    // Each new frame, and one shown before (kept on the display), at the place it paints.
    int shown = w.picture->getNumFramesShownDirectly();
    for (const int frame : { 3, 6, 1, 3, 7 })
    {
        w.picture->setPosition (positionOf (frame));
        ASSERT_EQ (w.picture->getCurrentFrame(), frame);
        EXPECT_EQ (w.picture->getNumFramesShownDirectly(), ++shown) << "frame " << frame << " was not shown by the display";
        EXPECT_TRUE (windowShows (w, pictureArea (w), [&] { return w.expected(); })) << "frame " << frame << " looks wrong";
    }

    // Moved on its page: composed and sent anew, shown at its new place over the page there.
    w.picture->setTopLeftPosition (90, 70);
    w.picture->setPosition (positionOf (2));
    EXPECT_EQ (w.picture->getNumFramesShownDirectly(), ++shown);
    EXPECT_TRUE (windowShows (w, pictureArea (w), [&] { return w.expected(); })) << "the moved picture looks wrong";
    EXPECT_TRUE (windowShows (w, { 48, 36, 20, 20 }, [&] { return w.page.createComponentSnapshot ({ 48, 36, 20, 20 }, true, 1.0f).convertedToFormat (juce::Image::RGB); }))
        << "the picture's old place does not show the page again";
}

TEST (ControlsAnimationOnWindow, WhateverMayBeDrawnOverItLeavesTheFramesToTheWindowsPaint)
{
    // Each case is set up, a new frame asked for, and taken back: the frame must then come
    // from the window's paint, and the window show what that paint gives.
    struct Case
    {
        const char* what;
        std::function<void (PictureWindow&, Cover&)> apply, undo;
    };
    const Case cases[] = {
        { "a widget over half of it",
          [] (PictureWindow& w, Cover& c) { w.holder.addAndMakeVisible (c); c.setBounds (58, 30, 30, 30); },
          [] (PictureWindow& w, Cover& c) { w.holder.removeChildComponent (&c); } },
        { "a widget over its parent's corner",
          [] (PictureWindow& w, Cover& c) { w.window.addAndMakeVisible (c); c.setBounds (60, 50, 40, 40); },
          [] (PictureWindow& w, Cover& c) { w.window.removeChildComponent (&c); } },
        { "its parent scaled",
          [] (PictureWindow& w, Cover&) { w.holder.setTransform (juce::AffineTransform::scale (0.5f)); },
          [] (PictureWindow& w, Cover&) { w.holder.setTransform ({}); } },
        { "its parent cached as an image",
          [] (PictureWindow& w, Cover&) { w.holder.setBufferedToImage (true); },
          [] (PictureWindow& w, Cover&) { w.holder.setBufferedToImage (false); } },
        { "its parent half transparent",
          [] (PictureWindow& w, Cover&) { w.holder.setAlpha (0.5f); },
          [] (PictureWindow& w, Cover&) { w.holder.setAlpha (1.0f); } },
        { "partly outside its parent",
          [] (PictureWindow& w, Cover&) { w.holder.setBounds (0, 0, 60, 120); },
          [] (PictureWindow& w, Cover&) { w.holder.setBounds (0, 0, 160, 120); } },
        { "hidden",
          [] (PictureWindow& w, Cover&) { w.holder.setVisible (false); },
          [] (PictureWindow& w, Cover&) { w.holder.setVisible (true); } },
    };

    PictureWindow w ({ 1100, 740 });
    ASSERT_TRUE (windowShows (w, pictureArea (w), [&] { return w.expected(); })) << "the window never showed its picture";

    int frame = 0;
    for (const auto& c : cases)
    {
        Cover cover;
        c.apply (w, cover);
        const int shown = w.picture->getNumFramesShownDirectly();
        frame = (frame + 3) % PictureWindow::frames;
        w.picture->setPosition (positionOf (frame));
        EXPECT_EQ (w.picture->getNumFramesShownDirectly(), shown) << c.what << ": shown by the display";

        // What the window paints there, the cover included: the whole window's own paint.
        const auto area = juce::Rectangle<int> (40, 28, 50, 40);
        EXPECT_TRUE (windowShows (w, area, [&] { return w.window.createComponentSnapshot (area, true, 1.0f).convertedToFormat (juce::Image::RGB); }))
            << c.what << ": the window does not show its paint";

        c.undo (w, cover);
        frame = (frame + 1) % PictureWindow::frames;
        w.picture->setPosition (positionOf (frame));
        EXPECT_EQ (w.picture->getNumFramesShownDirectly(), shown + 1) << c.what << ": taken back, the display did not show the frame";
        EXPECT_TRUE (windowShows (w, area, [&] { return w.window.createComponentSnapshot (area, true, 1.0f).convertedToFormat (juce::Image::RGB); }))
            << c.what << ": taken back, the window does not show the frame";
    }
}

TEST (ControlsAnimationOnWindow, AFrameLeavesAtOnceAndFramesShownTogetherInOneWrite)
{
    // A frame the display shows must reach it now: left in the connection's buffer it would
    // wait for whatever the window sends next. Shown together (a refresh turning both
    // rotors), the frames leave in one write as the scope ends.
    PictureWindow w ({ 1100, 600 }), other ({ 920, 600 });
    ASSERT_TRUE (windowShows (w, pictureArea (w), [&] { return w.expected(); })) << "the window never showed its picture";
    ASSERT_TRUE (windowShows (other, pictureArea (other), [&] { return other.expected(); })) << "the window never showed its picture";

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    displayFd = juce::X11Symbols::getInstance()->xConnectionNumber (display);

    // Each frame shown once first: its first showing sends its pixels along.
    for (int frame = 0; frame < PictureWindow::frames; ++frame)
    {
        w.picture->setPosition (positionOf (frame));
        other.picture->setPosition (positionOf (frame));
    }

    const int shown = w.picture->getNumFramesShownDirectly();
    const int writesAlone = displayWrites.load();
    w.picture->setPosition (positionOf (3));
    EXPECT_EQ (w.picture->getNumFramesShownDirectly(), shown + 1);
    EXPECT_EQ (displayWrites.load() - writesAlone, 1) << "a frame shown alone was not sent at once";

    const int writesTogether = displayWrites.load();
    {
        const WindowPixmapFrames::ScopedSendTogether together;
        w.picture->setPosition (positionOf (5));
        other.picture->setPosition (positionOf (6));
        EXPECT_EQ (displayWrites.load(), writesTogether) << "a frame was sent before the others";
    }
    EXPECT_EQ (w.picture->getNumFramesShownDirectly(), shown + 2);
    EXPECT_EQ (displayWrites.load() - writesTogether, 1) << "the frames shown together were not sent in one write";
    displayFd = -1;

    EXPECT_TRUE (windowShows (w, pictureArea (w), [&] { return w.expected(); })) << "the first picture looks wrong";
    EXPECT_TRUE (windowShows (other, pictureArea (other), [&] { return other.expected(); })) << "the second picture looks wrong";
}

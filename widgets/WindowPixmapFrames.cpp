#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "widgets/WindowPixmapFrames.h"

#include <dlfcn.h>

#include <cstdint>
#include <vector>

namespace
{
    // The framework reaches the display library through symbols of its own, without this
    // one; it is taken from the library the framework has loaded, never loading it here.
    using CopyArea = int (*) (::Display*, ::Drawable, ::Drawable, GC, int, int, unsigned int, unsigned int, int, int);

    CopyArea copyArea()
    {
        static const auto function = []() -> CopyArea
        {
            auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
            return library != nullptr ? reinterpret_cast<CopyArea> (dlsym (library, "XCopyArea")) : nullptr;
        }();
        return function;
    }

    ::Display* framesDisplay()
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        return system != nullptr ? system->getDisplay() : nullptr;
    }

    // Message thread only: the scopes sending frames together, and a connection with
    // frames not yet sent.
    int sendTogetherDepth = 0;
    ::Display* unsent = nullptr;

    void send (::Display* connection)
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xFlush (connection);
    }
}

WindowPixmapFrames::ScopedSendTogether::ScopedSendTogether() noexcept
{
    ++sendTogetherDepth;
}

WindowPixmapFrames::ScopedSendTogether::~ScopedSendTogether()
{
    if (--sendTogetherDepth > 0 || unsent == nullptr)
        return;

    // Only on the connection they were queued on: one closed since has nothing to send.
    if (unsent == framesDisplay())
        send (unsent);
    unsent = nullptr;
}

struct WindowPixmapFrames::Display
{
    ::Display* connection = nullptr;
    ::Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    bool windowTakesFrames = false;
    GC gc = nullptr;
    std::vector<Pixmap> pixmaps;
    int width = 0, height = 0;

    ~Display() { release(); }

    void release()
    {
        // Only on the connection they were made on: a display closed since took them with it.
        if (connection != nullptr && connection == framesDisplay())
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            auto* x = juce::X11Symbols::getInstance();

            for (auto pixmap : pixmaps)
                if (pixmap != 0)
                    x->xFreePixmap (connection, pixmap);

            if (gc != nullptr)
                x->xFreeGC (connection, gc);
        }

        pixmaps.clear();
        gc = nullptr;
    }

    bool takeWindow (::Window w)
    {
        if (w == window)
            return windowTakesFrames;

        window = w;
        XWindowAttributes attributes {};
        windowTakesFrames = juce::X11Symbols::getInstance()->xGetWindowAttributes (connection, w, &attributes) != 0
                         && (attributes.depth == 24 || attributes.depth == 32) && attributes.visual != nullptr
                         && attributes.visual->red_mask == 0xff0000 && attributes.visual->green_mask == 0x00ff00
                         && attributes.visual->blue_mask == 0x0000ff;
        visual = windowTakesFrames ? attributes.visual : nullptr;

        // Kept frames belong to the screen and its depth, not to a window: they stay for
        // the next window of that depth.
        if (windowTakesFrames && attributes.depth != depth)
        {
            release();
            depth = attributes.depth;
        }
        return windowTakesFrames;
    }

    Pixmap upload (const juce::Image& frame)
    {
        std::vector<std::uint32_t> pixels ((size_t) (width * height));
        const juce::Image::BitmapData data (frame, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto colour = data.getPixelColour (x, y);
                // Opaque where a window has an alpha channel, as the window's own paint of
                // an opaque picture leaves it.
                pixels[(size_t) (y * width + x)] = 0xff000000u
                                                 | ((std::uint32_t) colour.getRed() << 16)
                                                 | ((std::uint32_t) colour.getGreen() << 8)
                                                 | (std::uint32_t) colour.getBlue();
            }

        auto* x = juce::X11Symbols::getInstance();
        const auto pixmap = x->xCreatePixmap (connection, window, (unsigned int) width, (unsigned int) height, (unsigned int) depth);
        if (pixmap == 0)
            return 0;

        auto* image = x->xCreateImage (connection, visual, (unsigned int) depth, ZPixmap, 0, reinterpret_cast<char*> (pixels.data()),
                                       (unsigned int) width, (unsigned int) height, 32, width * 4);
        if (image == nullptr)
        {
            x->xFreePixmap (connection, pixmap);
            return 0;
        }

        // The pixels are in this machine's order; the library converts if the server's differs.
        image->byte_order = juce::ByteOrder::isBigEndian() ? MSBFirst : LSBFirst;
        x->xPutImage (connection, pixmap, gc, image, 0, 0, 0, 0, (unsigned int) width, (unsigned int) height);
        image->data = nullptr;   // the vector's
        x->xDestroyImage (image);
        return pixmap;
    }
};

WindowPixmapFrames::WindowPixmapFrames() = default;
WindowPixmapFrames::~WindowPixmapFrames() = default;

bool WindowPixmapFrames::show (juce::ComponentPeer& peer, int index, const juce::Image& frame, juce::Point<int> topLeft)
{
    auto* connection = framesDisplay();
    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();

    if (connection == nullptr || window == 0 || copyArea() == nullptr || index < 0 || ! frame.isValid()
        || frame.getFormat() != juce::Image::RGB)
        return false;

    if (display == nullptr || display->connection != connection)
    {
        display = std::make_unique<Display>();
        display->connection = connection;
    }

    auto& d = *display;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();

    if (! d.takeWindow (window))
        return false;

    if (frame.getWidth() != d.width || frame.getHeight() != d.height)
    {
        d.release();
        d.width = frame.getWidth();
        d.height = frame.getHeight();
    }

    if (d.gc == nullptr)
    {
        // No notice back from the display after each copy: the copies are from pixmaps,
        // always whole.
        XGCValues values {};
        values.graphics_exposures = False;
        d.gc = x->xCreateGC (connection, window, GCGraphicsExposures, &values);
        if (d.gc == nullptr)
            return false;
    }

    if ((size_t) index >= d.pixmaps.size())
        d.pixmaps.resize ((size_t) index + 1, 0);

    auto& pixmap = d.pixmaps[(size_t) index];
    if (pixmap == 0 && (pixmap = d.upload (frame)) == 0)
        return false;

    copyArea() (connection, pixmap, window, d.gc, 0, 0, (unsigned int) d.width, (unsigned int) d.height, topLeft.x, topLeft.y);

    // Sent now, as the window's own paints are (or as the scope sending frames together
    // ends): left in the connection's buffer it would reach the window only with whatever
    // is sent next.
    if (sendTogetherDepth > 0)
        unsent = connection;
    else
        x->xFlush (connection);
    return true;
}

void WindowPixmapFrames::clear()
{
    if (display != nullptr)
        display->release();
}

#pragma once

// The test display itself: real pointer events through the X server's test extension,
// and pictures of what the server shows (windows of other programs' views included,
// which a component snapshot cannot see). The X libraries are opened at run time, as
// JUCE does, so nothing links to them; the pictures are taken by ImageMagick's "import".

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <dlfcn.h>
#include <cstdlib>

class XScreen
{
public:
    static XScreen& get()
    {
        static XScreen screen;
        return screen;
    }

    bool isAvailable() const noexcept { return display != nullptr && fakeMotion != nullptr && fakeButton != nullptr; }

    /** Moves the pointer to a point of the screen. */
    void moveTo (juce::Point<int> p)
    {
        if (! isAvailable())
            return;
        fakeMotion (display, -1, p.x, p.y, 0);
        flush (display);
    }

    /** Presses or releases a pointer button (1 left, 3 right). */
    void button (unsigned int number, bool down)
    {
        if (! isAvailable())
            return;
        fakeButton (display, number, down ? 1 : 0, 0);
        flush (display);
    }

    /** What the server shows in an area of the screen, written to a PNG file; false
        when it could not be taken. */
    static bool grabToFile (juce::Rectangle<int> area, const juce::File& target)
    {
        if (std::getenv ("DISPLAY") == nullptr || area.isEmpty())
            return false;

        target.deleteFile();
        juce::ChildProcess import;
        const juce::StringArray command { "import", "-window", "root", "-crop",
                                          juce::String (area.getWidth()) + "x" + juce::String (area.getHeight())
                                              + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY()),
                                          "png:" + target.getFullPathName() };
        if (! import.start (command))
            return false;
        import.waitForProcessToFinish (20000);
        return target.existsAsFile() && target.getSize() > 0;
    }

private:
    XScreen()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;

        x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xtst = dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr || xtst == nullptr)
            return;

        auto openDisplay = (void* (*) (const char*)) dlsym (x11, "XOpenDisplay");
        flush = (int (*) (void*)) dlsym (x11, "XFlush");
        fakeMotion = (int (*) (void*, int, int, int, unsigned long)) dlsym (xtst, "XTestFakeMotionEvent");
        fakeButton = (int (*) (void*, unsigned, int, unsigned long)) dlsym (xtst, "XTestFakeButtonEvent");
        if (openDisplay != nullptr && flush != nullptr)
            display = openDisplay (nullptr);
    }

    void* x11 = nullptr;
    void* xtst = nullptr;
    void* display = nullptr;
    int (*flush) (void*) = nullptr;
    int (*fakeMotion) (void*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton) (void*, unsigned, int, unsigned long) = nullptr;
};

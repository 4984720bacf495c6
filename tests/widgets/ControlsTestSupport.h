#pragma once

// Helpers for the control tests: simulated mouse gestures delivered straight to a
// component, embedded images, and snapshots written to the test output folder.

#include "resources/EmbeddedResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ControlsTest
{
    /** One press-drag-release gesture on a component, in the component's coordinates. */
    class Gesture
    {
    public:
        explicit Gesture (juce::Component& c, juce::ModifierKeys buttonToUse = juce::ModifierKeys::leftButtonModifier)
            : component (c), button (buttonToUse) {}

        void down (juce::Point<float> p)
        {
            downPosition = last = p;
            downTime = juce::Time::getCurrentTime();
            dragged = false;
            component.mouseDown (make (p, button));
        }

        void dragTo (juce::Point<float> p)
        {
            last = p;
            dragged = dragged || p != downPosition;
            component.mouseDrag (make (p, button));
        }

        void dragBy (float dx, float dy) { dragTo (downPosition + juce::Point<float> (dx, dy)); }

        /** Releases at the last position (the event still names the released button). */
        void up() { component.mouseUp (make (last, button)); }

        void click (juce::Point<float> p) { down (p); up(); }

        juce::MouseEvent make (juce::Point<float> p, juce::ModifierKeys mods) const
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &component, &component, juce::Time::getCurrentTime(),
                                     downPosition, downTime, 1, dragged);
        }

    private:
        juce::Component& component;
        juce::ModifierKeys button;
        juce::Point<float> downPosition, last;
        juce::Time downTime;
        bool dragged = false;
    };

    /** An embedded image by file name ("knob.png"), decoded; invalid when missing. */
    inline juce::Image embeddedImage (const juce::String& fileName)
    {
        char name[256] = {};
        EmbeddedResources::resourceNameFor (fileName.toRawUTF8(), name, (int) sizeof (name));
        int size = 0;
        const auto* data = EmbeddedResources::lookup (name, size);
        return data != nullptr && size > 0 ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
    }

    /** A strip of n frames of w x h, frame k filled with the grey level k (so the frame
        drawn can be read back from a pixel). */
    inline juce::Image numberedStrip (int w, int h, int n)
    {
        juce::Image strip (juce::Image::ARGB, w, h * n, true);
        juce::Graphics g (strip);

        for (int k = 0; k < n; ++k)
        {
            g.setColour (juce::Colour ((juce::uint8) (k + 1), (juce::uint8) (k + 1), (juce::uint8) (k + 1)));
            g.fillRect (0, k * h, w, h);
        }

        return strip;
    }

    /** The frame a numbered strip shows at (x, y) of a painted component; -1 for none. */
    inline int frameShownAt (juce::Component& c, int x = 0, int y = 0)
    {
        juce::Image target (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        {
            juce::Graphics g (target);
            c.paintEntireComponent (g, false);
        }
        const auto pixel = target.getPixelAt (x, y);
        return pixel.getAlpha() == 0 ? -1 : (int) pixel.getRed() - 1;
    }

    /** Paints a component into an image and keeps it as test output. */
    inline juce::File writeSnapshot (juce::Component& c, const juce::String& fileName)
    {
        const auto folder = juce::File (ZW6_TEST_OUTPUT_DIR).getChildFile ("widgets");
        folder.createDirectory();
        const auto file = folder.getChildFile (fileName);
        file.deleteFile();

        const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 2.0f);
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return file;
    }
}

// The surface at rest: with nothing changing the window repaints nothing, a change
// repaints only where it shows, a hidden editor neither refreshes nor paints, and the
// page backgrounds under a scaled surface look as before while drawn from a scaled copy.

#include "EditorOnScreen.h"
#include "ui/editor/DisplayRefreshRules.h"
#include "widgets/CachedBackgroundImage.h"
#include "widgets/ImgAnimation.h"
#include "widgets/QvoVuMeter3.h"

#include <gtest/gtest.h>

using namespace EditorTesting;

namespace
{
    /** Lies over the whole editor, takes no clicks, and counts what the window repaints. */
    struct PaintCounter : juce::Component
    {
        PaintCounter() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics& g) override
        {
            ++paints;
            areas.add (g.getClipBounds());
        }
        void reset() { paints = 0; areas.clear(); }
        int paints = 0;
        juce::Array<juce::Rectangle<int>> areas;
    };

    struct CountedEditor : EditorOnScreen
    {
        CountedEditor()
        {
            editor->addAndMakeVisible (counter);
            counter.setBounds (editor->getLocalBounds());
            pump (200);   // the first refreshes set every widget once
        }

        ~CountedEditor() { editor->removeChildComponent (&counter); }

        ImgAnimation* animation (const juce::String& id)
        {
            for (auto* a : surface().getWidgetLists().animations)
                if (a->getComponentID() == id)
                    return a;
            return nullptr;
        }

        /** Pumps until the condition holds, at most about two seconds. */
        bool eventually (const std::function<bool()>& condition)
        {
            for (int i = 0; i < 100 && ! condition(); ++i)
                pump (20);
            return condition();
        }

        PaintCounter counter;
    };
}

TEST (RestingSurface, NothingChangingPaintsNothingAndALightRepaintsOnlyItself)
{
    CountedEditor e;

    // What the refresh drives: rotors, lights and meters, in editor coordinates.
    juce::Array<juce::Rectangle<int>> driven;
    for (auto* c : e.surface().getWidgetLists().animations)
        driven.add (e.editor->getLocalArea (c, c->getLocalBounds()));
    for (auto* c : e.surface().getWidgetLists().barMeters)
        driven.add (e.editor->getLocalArea (c, c->getLocalBounds()));
    const auto paintsOverDriven = [&]
    {
        int n = 0;
        for (auto& a : e.counter.areas)
            for (auto& d : driven)
                if (a.intersects (d))
                {
                    ++n;
                    break;
                }
        return n;
    };

    // The first refreshes set every widget once.
    for (int i = 0; i < 30; ++i)
    {
        e.counter.reset();
        pump (100);
        if (paintsOverDriven() == 0)
            break;
    }

    // About 15 refreshes set rotors, meters and lights to what they already show. (Other
    // windows on a shared test display may uncover parts of this one now and then, which
    // repaints them: a refresh that repainted would show 15 times here.)
    e.counter.reset();
    pump (500);
    EXPECT_LE (paintsOverDriven(), 2);

    // A note's activity light comes on: the window repaints that light's place.
    auto* light = e.animation ("led_MidiUpper");
    ASSERT_NE (light, nullptr);
    const auto lightArea = e.editor->getLocalArea (light, light->getLocalBounds()).expanded (2);
    e.counter.reset();
    e.processor->upperMidiActivity = 3;
    EXPECT_TRUE (e.eventually ([&]
    {
        for (auto& a : e.counter.areas)
            if (lightArea.contains (a))
                return true;
        return false;
    })) << "the light at " << lightArea.toString() << " was not repainted on its own";
}

TEST (RestingSurface, AHiddenEditorNeitherRefreshesNorPaints)
{
    CountedEditor e;
    e.editor->setVisible (false);

    // A repaint the window had queued before it was hidden may still land on a loaded
    // machine, where one quiet spell can pass before the window system's timer has had
    // the thread: wait until two quiet spells have passed in a row, then count.
    for (int i = 0, quiet = 0; i < 40 && quiet < 2; ++i)
    {
        e.counter.reset();
        pump (150);
        quiet = e.counter.paints == 0 ? quiet + 1 : 0;
    }
    e.counter.reset();
    e.processor->upperMidiActivity = 3;
    pump (400);
    EXPECT_EQ (e.processor->upperMidiActivity.load(), 3) << "the refresh did not run";
    EXPECT_EQ (e.counter.paints, 0);

    // Shown again, the refresh takes up the light where it stood.
    e.editor->setVisible (true);
    EXPECT_TRUE (e.eventually ([&] { return e.processor->upperMidiActivity.load() == 0; }));
    EXPECT_GT (e.counter.paints, 0);
}

TEST (RestingSurface, ScaledBackgroundLooksAsBeforeAndIsScaledOnce)
{
    // A picture with fine detail (a checker of one-pixel squares and a gradient), drawn
    // under the largest window's scale by the framework and by the cached background.
    juce::Image picture (juce::Image::ARGB, 200, 150, false);
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            picture.setPixelAt (x, y, ((x / 4 + y / 4) % 2) == 0 ? juce::Colour ((juce::uint8) x, (juce::uint8) y, 90)
                                                                 : juce::Colour (0xFF202020));

    const float scale = 1331.0f / 1024.0f;
    const auto render = [&] (juce::Component& c, juce::Point<float> offset)
    {
        juce::Image out (juce::Image::RGB, 280, 210, true);
        juce::Graphics g (out);
        g.addTransform (juce::AffineTransform::scale (scale).translated (offset));
        c.paintEntireComponent (g, false);
        return out;
    };

    juce::ImageComponent plain;
    plain.setImage (picture);
    plain.setBounds (picture.getBounds());
    CachedBackgroundImage cached (picture);
    cached.setBounds (picture.getBounds());
    EXPECT_TRUE (cached.isOpaque()) << "no transparent pixel: nothing behind needs painting";

    for (auto offset : { juce::Point<float> (0.0f, 0.0f), juce::Point<float> (3.0f, 7.0f) })
    {
        const auto expected = render (plain, offset);
        const auto actual = render (cached, offset);
        int worst = 0;
        for (int y = 0; y < 190; ++y)
            for (int x = 0; x < 255; ++x)
            {
                const auto a = expected.getPixelAt (x, y), b = actual.getPixelAt (x, y);
                worst = juce::jmax (worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                    std::abs (a.getBlue() - b.getBlue()));
            }
        // Resampled once instead of at each paint: the same picture within the blur of
        // one resampling step, not shifted or stretched.
        EXPECT_LE (worst, 40) << offset.toString();
    }

    const auto copy = cached.getScaledCopy();
    ASSERT_TRUE (copy.isValid());
    EXPECT_EQ (copy.getWidth(), juce::roundToInt (200 * scale));
    render (cached, {});
    EXPECT_TRUE (cached.getScaledCopy() == copy) << "the scaled copy is kept from paint to paint";

    // Transparent pictures stay see-through.
    juce::Image clear (juce::Image::ARGB, 10, 10, true);
    EXPECT_FALSE (CachedBackgroundImage (clear).isOpaque());
}

TEST (RestingSurface, PlayerPictureRepaintsWhileItMovesAndThenFadesOut)
{
    DisplayRefreshRules::PlayerPicture picture;
    EXPECT_FALSE (picture.moves (false, 0.0f, 0.0)) << "a new editor: nothing played yet";

    EXPECT_TRUE (picture.moves (true, 0.5f, 1.0));
    EXPECT_TRUE (picture.moves (true, 0.5f, 1.1));

    // Stopped, the meters fall: still moving.
    EXPECT_TRUE (picture.moves (false, 0.01f, 1.1));

    // All still: the old frames fade for a while, then nothing more is repainted.
    int fading = 0;
    while (picture.moves (false, 0.0f, 1.1) && fading < 1000)
        ++fading;
    EXPECT_EQ (fading, DisplayRefreshRules::PlayerPicture::fadeRepaints);
    EXPECT_FALSE (picture.moves (false, 0.0f, 1.1));

    // A seek while stopped moves the map's cursor.
    EXPECT_TRUE (picture.moves (false, 0.0f, 30.0));
}

// The about screen: its frames worked out from the key frames, stepped by the display
// refresh without a display of its own, dismissed by a click, and its picture.

#include "EditorOnScreen.h"

#include "support/TestOutput.h"
#include "ui/editor/AboutAnimation.h"
#include "ui/editor/QvoAnimatedAboutScreen.h"

#include <gtest/gtest.h>

#include <cmath>

using MapTableTest::EditorOnScreen;

namespace
{
QvoAnimatedAboutScreen* aboutScreenOf (EditorOnScreen& e)
{
    for (auto* child : e.surface().getChildren())
        if (auto* screen = dynamic_cast<QvoAnimatedAboutScreen*> (child))
            return screen;
    return nullptr;
}

juce::int64 hashOf (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    juce::int64 hash = 0;
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 5)
            hash = hash * 31 + (juce::int64) data.getPixelColour (x, y).getARGB();
    return hash;
}
}

TEST (AboutScreen, FramesFollowTheKeyFrames)
{
    const auto frames = AboutAnimation::buildFrames (AboutAnimation::aboutScreenKeyframes());
    ASSERT_EQ (frames.size(), 301u);
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ (frames[i].index, (int) i);

    const double pi = juce::MathConstants<double>::pi;
    struct Case { int frame; float AboutAnimation::Values::* value; double expected; };
    const Case cases[] {
        { 0,   &AboutAnimation::Values::alpha, std::sin (pi / 2 / 90) },          // one step in already
        { 0,   &AboutAnimation::Values::scale, 0.5 + 0.5 * std::sin (pi / 2 / 90) },
        { 45,  &AboutAnimation::Values::scale, 0.5 + 0.5 * std::sin (pi / 2 / 90 * 46) },
        { 89,  &AboutAnimation::Values::alpha, 1.0 },
        { 89,  &AboutAnimation::Values::scale, 1.0 },
        { 90,  &AboutAnimation::Values::scale, 1.0 + 0.3 / 160 },                 // a straight line
        { 169, &AboutAnimation::Values::scale, 1.0 + 0.3 * 80 / 160 },
        { 249, &AboutAnimation::Values::scale, 1.3 },
        { 250, &AboutAnimation::Values::moveY, -20.0 * std::sin (pi / 2 / 30) },
        { 279, &AboutAnimation::Values::moveY, -20.0 },
        { 279, &AboutAnimation::Values::scale, 1.1 },
        { 280, &AboutAnimation::Values::moveX, -500.0 * std::sin (pi / 2 / 20) },
        { 299, &AboutAnimation::Values::moveX, -500.0 },
        { 299, &AboutAnimation::Values::alpha, 0.0 },
        { 299, &AboutAnimation::Values::angle, -0.1 },
        { 300, &AboutAnimation::Values::scale, 0.0 },
        { 300, &AboutAnimation::Values::shearY, 0.1 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (frames[(size_t) c.frame].values.*c.value, c.expected, 1.0e-5) << "frame " << c.frame;

    // Over the last twenty frames the card moves to the top left, shrinks and fades.
    for (int f = 281; f <= 300; ++f)
    {
        EXPECT_LE (frames[(size_t) f].values.moveX, frames[(size_t) f - 1].values.moveX);
        EXPECT_LE (frames[(size_t) f].values.scale, frames[(size_t) f - 1].values.scale);
        EXPECT_LE (frames[(size_t) f].values.alpha, frames[(size_t) f - 1].values.alpha);
    }

    // Scale never reaches zero in the transform; the shear comes last.
    const auto t = AboutAnimation::transformFor ({ 10.0f, 20.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f }, { 100.0f, 50.0f });
    float x = 100.0f, y = 50.0f;
    t.transformPoint (x, y);
    EXPECT_NEAR (x, 110.0f + 0.5f * 70.0f, 1.0e-3f);
    EXPECT_NEAR (y, 70.0f, 1.0e-3f);
    EXPECT_FALSE (t.isSingularity());
}

TEST (AboutScreen, CardText)
{
    EXPECT_EQ (QvoAnimatedAboutScreen::buildDateText ("Dec  3 2026"), "3 Dec 2026");
    EXPECT_EQ (QvoAnimatedAboutScreen::buildDateText ("Oct 23 2023"), "23 Oct 2023");

    const auto lines = juce::StringArray::fromLines (QvoAnimatedAboutScreen::cardText ("zw6.invalid", "extra"));
    ASSERT_EQ (lines.size(), 9);
    EXPECT_EQ (lines[0], "");
    EXPECT_EQ (lines[1], "Qvo ZW6-II");
    EXPECT_EQ (lines[2], "2023 Edition");
    EXPECT_EQ (lines[4], "zw6.invalid");
    EXPECT_TRUE (lines[6].startsWith ("Version: 2.3.0 - build date: ")) << lines[6];
    // The date the surface was compiled, which need not be the day this test was compiled.
    const auto date = juce::StringArray::fromTokens (lines[6].fromFirstOccurrenceOf ("build date: ", false, false), " ", "");
    ASSERT_EQ (date.size(), 3) << lines[6];
    EXPECT_TRUE (date[0].containsOnly ("0123456789") && date[0].getIntValue() >= 1 && date[0].getIntValue() <= 31) << lines[6];
    EXPECT_TRUE (juce::StringArray ({ "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" }).contains (date[1])) << lines[6];
    EXPECT_TRUE (date[2].containsOnly ("0123456789") && date[2].length() == 4) << lines[6];
    EXPECT_EQ (lines[7], "");
    EXPECT_EQ (lines[8], "extra");
    EXPECT_EQ (juce::StringArray::fromLines (QvoAnimatedAboutScreen::cardText ("zw6.invalid", {})).size(), 7);
}

TEST (AboutScreen, SteppedByTheRefreshThenFadesAndAClickDismissesIt)
{
    EditorOnScreen e;
    // A clock of the test's own, ahead of the refreshes the display has made so far.
    double now = juce::Time::getMillisecondCounterHiRes() + 100000.0;
    e.editor->refreshClock = [&now] { return now; };
    auto refresh = [&] { now += 34.0; e.editor->refreshDisplays(); };

    e.editor->showAboutScreen();
    auto* screen = aboutScreenOf (e);
    ASSERT_NE (screen, nullptr);
    EXPECT_TRUE (screen->isVisible());
    EXPECT_EQ (screen->getBounds(), e.surface().getLocalBounds());
    EXPECT_EQ (screen->getFrameCounter(), 1) << "the first frame is shown at once";
    EXPECT_EQ (screen->getBackground().getBounds(), e.surface().getLocalBounds());
    EXPECT_EQ (screen->getCard().getBounds(), screen->getLocalBounds().withSizeKeepingCentre (512, 256));

    // The picture is blurred once per frame for the first twenty frames, then kept.
    juce::int64 last = 0;
    int changes = 0;
    for (int frame = 1; frame < 30; ++frame)
    {
        screen->createComponentSnapshot (screen->getLocalBounds());   // paints
        screen->createComponentSnapshot (screen->getLocalBounds());   // a second paint of the same frame
        const auto hash = hashOf (screen->getBackground());
        changes += hash != last ? 1 : 0;
        last = hash;
        refresh();
    }
    EXPECT_EQ (changes, QvoAnimatedAboutScreen::blurFrames - 1) << "frames 1 to 19";
    EXPECT_EQ (screen->getFrameCounter(), 30);

    for (int frame = 30; frame < 120; ++frame)
        refresh();
    EXPECT_FLOAT_EQ (screen->getCard().getAlpha(), 1.0f);
    TestOutput::writePng (e.editor->createComponentSnapshot (e.editor->getLocalBounds()), "maptable", "about_screen.png");

    while (screen->getFrameCounter() < 301)
        refresh();
    EXPECT_TRUE (screen->isVisible());
    EXPECT_FLOAT_EQ (screen->getCard().getAlpha(), 0.0f) << "the last frame is transparent";
    refresh();
    EXPECT_FALSE (screen->isVisible()) << "the advance after the last frame fades the screen out";
    refresh();
    EXPECT_EQ (screen->getFrameCounter(), 301) << "a hidden screen is not advanced";

    // Opened again it is a new screen from the start; a click on the card dismisses it.
    e.editor->showAboutScreen();
    auto* again = aboutScreenOf (e);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getFrameCounter(), 1);
    int screens = 0;
    for (auto* child : e.surface().getChildren())
        screens += dynamic_cast<QvoAnimatedAboutScreen*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (screens, 1) << "the old screen is gone";
    for (int frame = 0; frame < 100; ++frame)
        refresh();
    e.click (again->getCard());
    EXPECT_FALSE (again->isVisible());

    // And a click on the background, too.
    e.editor->showAboutScreen();
    auto* third = aboutScreenOf (e);
    ASSERT_NE (third, nullptr);
    e.click (e.editor->getLocalPoint (third, juce::Point<float> (30.0f, 30.0f)));
    EXPECT_FALSE (third->isVisible());
}

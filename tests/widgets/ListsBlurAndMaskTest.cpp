// Stack blur on the three pixel formats, and the cover mask's picture and holes.

#include "support/XErrors.h"
#include "widgets/CoverMaskComponent.h"
#include "widgets/StackBlur.h"
#include "widgets/StackBlurTables.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <vector>

namespace
{
// Every byte of every pixel gets a value from a seeded Random, so the same format, size and seed
// always give the same image; pixelStride makes this cover all 4, 3 or 1 bytes of ARGB, RGB and
// SingleChannel pixels.
juce::Image makeNoise (juce::Image::PixelFormat format, int w, int h, int seed)
{
    juce::Image image (format, w, h, true);
    juce::Random random (seed);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < data.pixelStride; ++c)
                data.getPixelPointer (x, y)[c] = (juce::uint8) random.nextInt (256);

    return image;
}

// Collects the bytes in row, column and channel order, so a one-row image's channel c of pixel x
// lands at index x × channels + c.
std::vector<juce::uint8> bytesOf (const juce::Image& image)
{
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    std::vector<juce::uint8> bytes;

    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            for (int c = 0; c < data.pixelStride; ++c)
                bytes.push_back (data.getPixelPointer (x, y)[c]);

    return bytes;
}

/** A plain reference of one pass: triangle weights r+1-|d| round each pixel, the ends
    replicated, scaled by the published tables. */
std::vector<int> referencePass (const std::vector<int>& line, int r)
{
    const int n = (int) line.size();
    std::vector<int> out ((size_t) n);

    for (int x = 0; x < n; ++x)
    {
        // For r = 2 the weights are 1, 2, 3, 2, 1, totalling 9 = (r + 1)²; at x = 0 the clamped
        // index reads line[0] for d = -2, -1 and 0, so the edge pixel carries weight 6.
        uint32_t sum = 0;

        for (int d = -r; d <= r; ++d)
            sum += (uint32_t) line[(size_t) juce::jlimit (0, n - 1, x + d)] * (uint32_t) (r + 1 - std::abs (d));

        // The reference scales by the same multiplier and shift tables instead of dividing, so a
        // correct blur must match it to the byte, rounding included.
        out[(size_t) x] = (int) ((sum * StackBlurTables::multipliers[r]) >> StackBlurTables::shifts[r]);
    }

    return out;
}
}

// With one row, the test expects the vertical pass to leave each value as the horizontal pass made
// it, so a single reference pass per channel is the whole expectation; the radius doubles as the
// noise seed.
TEST (ListsStackBlur, OneRowMatchesTheReferencePassOnEveryChannel)
{
    for (auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        for (int radius : { 2, 3, 7, 30 })
        {
            auto image = makeNoise (format, 41, 1, radius);
            const auto before = bytesOf (image);
            // Gives 4, 3 or 1 for ARGB, RGB and SingleChannel.
            const int channels = (int) before.size() / 41;

            applyStackBlur (image, radius);
            const auto after = bytesOf (image);

            for (int c = 0; c < channels; ++c)
            {
                std::vector<int> line;
                // Picks channel c out of the interleaved bytes; for RGB, x = 2 and c = 1 read
                // index 7.
                for (int x = 0; x < 41; ++x)
                    line.push_back (before[(size_t) (x * channels + c)]);

                const auto expected = referencePass (line, radius);

                for (int x = 0; x < 41; ++x)
                    ASSERT_EQ (after[(size_t) (x * channels + c)], expected[(size_t) x])
                        << "format " << (int) format << " radius " << radius << " x " << x << " channel " << c;
            }
        }
    }
}

// The same check turned on its side: one column of 33 pixels, where the test expects the
// horizontal pass to change nothing and the vertical pass to match the reference.
TEST (ListsStackBlur, OneColumnBlursVertically)
{
    auto image = makeNoise (juce::Image::SingleChannel, 1, 33, 5);
    const auto before = bytesOf (image);
    applyStackBlur (image, 5);

    const auto expected = referencePass (std::vector<int> (before.begin(), before.end()), 5);
    const auto after = bytesOf (image);

    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ (after[i], expected[i]) << i;
}

TEST (ListsStackBlur, RadiusIsClampedTo2Through254)
{
    struct Case { int requested, effective; };

    // Requests 0 and 1 are expected to act as 2, 300 and -3 as 254, and 254 as itself.
    for (auto c : { Case { 0, 2 }, Case { 1, 2 }, Case { -3, 254 }, Case { 300, 254 }, Case { 254, 254 } })
    {
        auto a = makeNoise (juce::Image::RGB, 20, 12, 9);
        auto b = a.createCopy();
        applyStackBlur (a, c.requested);
        applyStackBlur (b, c.effective);
        EXPECT_EQ (bytesOf (a), bytesOf (b)) << c.requested;
    }

    auto a = makeNoise (juce::Image::RGB, 20, 12, 9);
    auto b = a.createCopy();
    applyStackBlur (a, 2);
    // Radii 2 and 3 must give different results, or the equalities above would prove nothing.
    applyStackBlur (b, 3);
    EXPECT_NE (bytesOf (a), bytesOf (b));
}

// Includes the extreme values 0 and 255 and the largest radius 254; any rounding loss or overflow
// in the scaled sums would show up as a changed byte.
TEST (ListsStackBlur, UniformImagesStayUniform)
{
    for (auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        for (int radius : { 2, 4, 17, 100, 254 })
        {
            for (int value : { 0, 1, 128, 254, 255 })
            {
                // Made without clearing; the loop below writes every byte, so no leftover memory
                // takes part.
                juce::Image image (format, 9, 7, false);
                {
                    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
                    for (int y = 0; y < 7; ++y)
                        for (int x = 0; x < 9; ++x)
                            for (int c = 0; c < data.pixelStride; ++c)
                                data.getPixelPointer (x, y)[c] = (juce::uint8) value;
                }

                applyStackBlur (image, radius);

                for (auto b : bytesOf (image))
                    ASSERT_EQ ((int) b, value) << "format " << (int) format << " radius " << radius;
            }
        }
    }
}

TEST (ListsStackBlur, EmptyImageIsLeftAlone)
{
    juce::Image none;
    applyStackBlur (none, 4);
    EXPECT_FALSE (none.isValid());
}

// The left half (x 0–9) is opaque red and the right half transparent; at radius 4, pixel 2 reads
// only red pixels (x -2 to 6 clamp to 0–6), pixel 10 mixes both halves, and pixel 19 reads only
// transparent ones (x 15 to 23 clamp to 15–19).
TEST (ListsStackBlur, AlphaIsBlurredWithTheColour)
{
    juce::Image image (juce::Image::ARGB, 20, 4, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, 10, 4);
    }

    applyStackBlur (image, 4);

    const auto inside = image.getPixelAt (2, 2);
    const auto edge = image.getPixelAt (10, 2);
    const auto outside = image.getPixelAt (19, 2);

    EXPECT_EQ (inside.getAlpha(), 255);
    EXPECT_GT (edge.getAlpha(), 0);
    EXPECT_LT (edge.getAlpha(), 255);
    EXPECT_EQ (outside.getAlpha(), 0);
    EXPECT_GT (edge.getRed(), 200); // premultiplied red follows alpha: unpremultiplied it stays red
}

namespace
{
// A 200 × 100 target, white on the left and black on the right, holds a button at (20, 20), 60 ×
// 30; the mask covers the whole panel and starts hidden, and each click that reaches the button is
// counted.
struct MaskedPanel : juce::Component
{
    MaskedPanel() : mask (target)
    {
        setSize (200, 100);
        target.setBounds (getLocalBounds());
        addAndMakeVisible (target);
        button.setBounds (20, 20, 60, 30);
        target.addAndMakeVisible (button);
        target.setOpaque (true);
        mask.setBounds (getLocalBounds());
        // Added after the target, so it sits in front of it and is asked first when a point is
        // hit-tested.
        addChildComponent (mask);
        button.onClick = [this] { ++clicks; };
    }

    struct Target : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::white);
            g.setColour (juce::Colours::black);
            g.fillRect (100, 0, 100, 100);
        }
    } target;

    juce::TextButton button { "b" };
    CoverMaskComponent mask;
    int clicks = 0;
};

// Sends a move, a press and a release through the window's peer, so the panel's own hit testing
// decides which component receives the click; the static time keeps timestamps increasing across
// calls.
void sendClick (juce::Component& top, juce::Point<int> p)
{
    auto* peer = top.getPeer();
    ASSERT_NE (peer, nullptr);
    static juce::int64 t = 1000;
    const auto pos = p.toFloat();
    t += 500;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, {}, 0.0f, 0.0f, t);
    t += 20;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, t);
    t += 20;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, {}, 0.0f, 0.0f, t);
}
}

TEST (ListsCoverMask, SnapshotIsTakenOnceUnlessForced)
{
    MaskedPanel panel;
    EXPECT_FALSE (panel.mask.isVisible());

    // Activating without force shows the mask and captures an RGB snapshot the size of the target;
    // a second unforced call keeps the same pixel data, and a forced one captures again.
    panel.mask.setActive (true, false);
    EXPECT_TRUE (panel.mask.isVisible());
    const auto first = panel.mask.getSnapshot();
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getFormat(), juce::Image::RGB);
    EXPECT_EQ (first.getBounds(), panel.target.getLocalBounds());

    panel.mask.setActive (true, false);
    EXPECT_EQ (panel.mask.getSnapshot().getPixelData(), first.getPixelData());

    panel.mask.setActive (true, true);
    EXPECT_NE (panel.mask.getSnapshot().getPixelData(), first.getPixelData());

    // The picture is blurred across the white/black edge at x = 100 (drawn 2 pixels left).
    const auto mid = panel.mask.getSnapshot().getPixelAt (97, 50).getBrightness();
    // A brightness strictly between black and white shows that the two halves were mixed at this
    // point.
    EXPECT_GT (mid, 0.05f);
    EXPECT_LT (mid, 0.95f);

    // Deactivating hides the mask but keeps the last snapshot.
    panel.mask.setActive (false, false);
    EXPECT_FALSE (panel.mask.isVisible());
    EXPECT_TRUE (panel.mask.getSnapshot().isValid());
}

TEST (ListsCoverMask, HolesPassClicksAndTheRestIsBlocked)
{
    ignoreXErrors();
    MaskedPanel panel;
    panel.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    panel.setVisible (true);

    sendClick (panel, { 40, 30 });
    EXPECT_EQ (panel.clicks, 1) << "no mask yet";

    panel.mask.setActive (true, false);
    sendClick (panel, { 40, 30 });
    EXPECT_EQ (panel.clicks, 1) << "a mask without holes blocks the whole target";
    // With no holes the mask claims every point, so the button underneath is never reached.
    EXPECT_EQ (panel.getComponentAt (40, 30), &panel.mask);

    // The hole spans x 10–89 and y 10–59 and contains both the button and the click point, so the
    // lookup falls through to the button.
    panel.mask.holes.add ({ 10, 10, 80, 50 });
    sendClick (panel, { 40, 30 });
    EXPECT_EQ (panel.clicks, 2);
    EXPECT_EQ (panel.getComponentAt (40, 30), &panel.button);

    // The hole's right and bottom edges are exclusive: (89, 59) falls inside it, while x = 90 and
    // y = 60 are blocked again, as is x = 9 to its left.
    EXPECT_TRUE (panel.mask.hitTest (9, 30));
    EXPECT_FALSE (panel.mask.hitTest (10, 10));
    EXPECT_FALSE (panel.mask.hitTest (89, 59));
    EXPECT_TRUE (panel.mask.hitTest (90, 30));
    EXPECT_TRUE (panel.mask.hitTest (40, 60));

    panel.removeFromDesktop();
}

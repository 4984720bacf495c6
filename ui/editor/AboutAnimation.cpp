/*
 * Supplies the about card's key frames, expands them into one Frame per index, and turns a frame's
 * values into a transform about the card's centre; with the table shown, buildFrames yields frames
 * 0 to 300.
 */
#include "ui/editor/AboutAnimation.h"

#include <cmath>

namespace AboutAnimation
{
const std::vector<Keyframe>& aboutScreenKeyframes()
{
    //                                  move x   move y  alpha scale  angle  shear x shear y
    static const std::vector<Keyframe> keyframes {
        { 0,   { 0.0f,    0.0f,    0.0f, 0.5f, 0.0f,  0.0f, 0.0f }, true },
        { 90,  { 0.0f,    0.0f,    1.0f, 1.0f, 0.0f,  0.0f, 0.0f }, true },
        { 250, { 0.0f,    0.0f,    1.0f, 1.3f, 0.0f,  0.0f, 0.0f }, false },
        { 280, { 0.0f,    -20.0f,  1.0f, 1.1f, 0.0f,  0.0f, 0.0f }, true },
        { 300, { -500.0f, -350.0f, 0.0f, 0.0f, -0.1f, 0.1f, 0.1f }, true },
    };
    return keyframes;
}

namespace
{
// Member pointers let one loop interpolate all seven values the same way.
constexpr float Values::* fields[] { &Values::moveX, &Values::moveY, &Values::alpha, &Values::scale,
                                     &Values::angle, &Values::shearX, &Values::shearY };
}

std::vector<Frame> buildFrames (const std::vector<Keyframe>& keyframes)
{
    std::vector<Frame> frames;
    if (keyframes.empty())
        return frames;

    for (size_t k = 0; k + 1 < keyframes.size(); ++k)
    {
        const auto& a = keyframes[k];
        const auto& b = keyframes[k + 1];
        const int n = b.frame - a.frame;
        if (n <= 0)
            continue;

        // An eased segment runs t from 0 to a quarter turn through sin(t), a plain one runs t from
        // 0 to 1; from 0 to 90 the step is pi/180, so frame 0 already holds sin(pi/180) of the way
        // and frame 89 reaches the end value.
        const double end = b.ease ? juce::MathConstants<double>::halfPi : 1.0;
        const double step = end / n;
        double t = 0.0;

        for (int f = a.frame; f < b.frame; ++f)
        {
            t += step;
            Frame frame { f, {} };
            for (auto field : fields)
            {
                const double from = a.values.*field, to = b.values.*field;
                // Once the segment's end is reached (up to rounding) the value is the end value.
                frame.values.*field = t >= end - step * 1.0e-6
                                          ? (float) to
                                          : (float) (from + (to - from) * (b.ease ? std::sin (t) : t));
            }
            frames.push_back (frame);
        }
    }

    // Segments stop one short of their closing key frame, so the last key frame's own frame is
    // added here.
    frames.push_back ({ keyframes.back().frame, keyframes.back().values });
    return frames;
}

juce::AffineTransform transformFor (const Values& v, juce::Point<float> centre)
{
    // The last key frame's scale is 0, and a zero scale would collapse the transform, so it is
    // held at 0.001.
    const float s = juce::jmax (0.001f, v.scale);
    return juce::AffineTransform::rotation (v.angle, centre.x, centre.y)
        .scaled (s, s, centre.x, centre.y)
        .translated (v.moveX, v.moveY)
        .followedBy (juce::AffineTransform::shear (v.shearX, v.shearY));
}
}

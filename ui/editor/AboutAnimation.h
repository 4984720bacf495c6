#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The about card's flight: key frames of a move, alpha, scale, angle and shear,
    interpolated into one frame per display refresh. */
namespace AboutAnimation
{
    struct Values
    {
        float moveX = 0.0f, moveY = 0.0f, alpha = 0.0f, scale = 1.0f, angle = 0.0f, shearX = 0.0f, shearY = 0.0f;
    };

    struct Keyframe
    {
        int frame = 0;
        Values values;
        /** The segment that ends here follows a quarter sine, else a straight line. */
        bool ease = false;
    };

    struct Frame
    {
        int index = 0;
        Values values;
    };

    /** Zooms in, grows slowly, settles, then flies off to the top left. */
    const std::vector<Keyframe>& aboutScreenKeyframes();

    /** One frame for every index from the first key frame to the last, inclusive. Each
        segment's first frame is already one step in, its last frame reaches the end value;
        the last key frame's own frame holds its values. */
    std::vector<Frame> buildFrames (const std::vector<Keyframe>& keyframes);

    /** The card's transform about its centre: rotation, then scale (never below 0.001),
        then the move, then the shear applied to the result. */
    juce::AffineTransform transformFor (const Values& values, juce::Point<float> centre);
}

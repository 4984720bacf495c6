#include "services/CogIcon.h"

#include <cmath>

juce::Path makeCogIcon()
{
    constexpr int teeth = 16;
    constexpr float centre = 12.0f, outer = 12.0f, root = 9.8f, hole = 4.5f;
    const float step = juce::MathConstants<float>::twoPi / (float) teeth;

    juce::Path cog;

    // Each tooth: a flat top a little narrower than the gap between two teeth.
    for (int i = 0; i < teeth; ++i)
    {
        const float a = (float) i * step;
        const float corners[] = { a - 0.30f * step, a - 0.18f * step, a + 0.18f * step, a + 0.30f * step };
        const float radii[] = { root, outer, outer, root };

        for (int k = 0; k < 4; ++k)
        {
            const auto x = centre + radii[k] * std::sin (corners[k]);
            const auto y = centre - radii[k] * std::cos (corners[k]);

            if (i == 0 && k == 0)
                cog.startNewSubPath (x, y);
            else
                cog.lineTo (x, y);
        }
    }

    cog.closeSubPath();

    // The hole runs the other way round, so non-zero winding leaves it empty.
    juce::Path inner;
    inner.addEllipse (centre - hole, centre - hole, 2.0f * hole, 2.0f * hole);
    inner.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, centre, centre));
    cog.addPath (inner);
    cog.setUsingNonZeroWinding (true);
    return cog;
}

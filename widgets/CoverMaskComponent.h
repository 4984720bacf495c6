#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Greys out a section of the surface that does not apply at the moment: shows a blurred
    picture of its target, swallows clicks, and lets clicks through in its holes.

    The owner places the mask over the target, appends hole rectangles (in the mask's
    coordinates) to `holes`, and switches it with setActive().
*/
class CoverMaskComponent : public juce::Component
{
public:
    explicit CoverMaskComponent (juce::Component& target);
    ~CoverMaskComponent() override;

    /** Shows the mask (taking a new blurred picture of the target unless it is already
        visible and force is false) with a 150 ms fade, or hides it at once while the
        fading picture disappears over 150 ms. */
    void setActive (bool active, bool force);

    /** The picture shown, invalid until the mask was first shown. */
    const juce::Image& getSnapshot() const noexcept { return snapshot; }

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;

    juce::Array<juce::Rectangle<int>> holes;

private:
    juce::Image snapshot;
    juce::Component::SafePointer<juce::Component> target;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoverMaskComponent)
};

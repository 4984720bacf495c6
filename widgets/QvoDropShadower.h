#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A sibling component placed behind a widget that paints the widget's drop shadow: the
    blurred silhouette of the widget's shape (or of its bounds), moved by the offset. It
    takes the target's place once, at construction, and does not follow later moves; it
    paints only while the target exists and is visible. */
class QvoDropShadower : public juce::Component
{
public:
    /** Adds itself to the target's parent, grown by the radius round the target's bounds
        and moved by the offset, and brings the target in front of it. An empty shape
        stands for the target's rectangle; a given shape is in the target's coordinates. */
    QvoDropShadower (juce::Component& target, juce::Colour colour, int radius,
                     juce::Point<int> offset, juce::Path shape);
    ~QvoDropShadower() override;

    /** The shape in this component's coordinates. */
    const juce::Path& getShape() const noexcept { return shape; }

    juce::Component* getTarget() const noexcept { return target.getComponent(); }

    void paint (juce::Graphics&) override;

private:
    juce::Component::SafePointer<juce::Component> target;
    juce::Colour colour;
    int radius;
    int offsetX, offsetY;
    juce::Path shape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoDropShadower)
};

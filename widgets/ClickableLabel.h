#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A label of the control surface that reports every release (any button, dragged or
    not) to its owner. The control surface names it as its nested ClickableLabel. */
class ClickableLabel : public juce::Label
{
public:
    ClickableLabel (const juce::String& name, const juce::String& text);
    ~ClickableLabel() override;

    std::function<void (const juce::MouseEvent&)> onClick;

    void mouseUp (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickableLabel)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** A small picture of a drawbar registration: nine bars hanging from the top edge, each
    as long as its drawbar is pulled out. It fills no background, so the preset key it
    sits on shows through. */
class DrawbarRegistrationView : public juce::Component
{
public:
    DrawbarRegistrationView();
    ~DrawbarRegistrationView() override;

    /** Bar lengths as fractions of the height, drawbars 1 to 9. */
    std::array<float, 9> values {};

    /** Called on a release of any mouse button. */
    std::function<void (const juce::MouseEvent&)> onClick;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawbarRegistrationView)
};

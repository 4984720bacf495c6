#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The plain flat button of the dialog and the script editor. It handles its own clicks:
    a release without a drag calls onClick; a toggle button (mode 0) flips its on state
    first. The base button's click handling is not used. */
class SquareButton : public juce::Button
{
public:
    /** mode 1: push button with the pointing-hand cursor; 0: toggle button. */
    SquareButton (const juce::String& text, int mode);
    ~SquareButton() override;

    std::function<void()> onClick;

    int getMode() const noexcept     { return mode; }
    int getOnState() const noexcept  { return onState; }

    void setIcon (const juce::Image& icon);
    void setTexts (const juce::String& offText, const juce::String& onText);

    /** The text in the current state. */
    const juce::String& currentText() const { return onState != 0 ? onText : offText; }

    /** The text colour in the current state (grey when disabled). */
    juce::Colour currentTextColour() const;

    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    int mode;
    int onState = 0;
    juce::Image icon;
    juce::String onText, offText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SquareButton)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The tooltips of one component and everything inside it.

    The framework's tooltip window looks for the pointer eight times a second for as long
    as it exists, asking the window system where the pointer is each time. This keeps one
    only while the pointer is over the component: it is made when the pointer enters and
    dropped when the pointer leaves, so a window that nobody points at runs no timer for
    its tooltips. */
class HoverTooltipWindow : private juce::MouseListener
{
public:
    /** Tooltips for `owner`, drawn with `lookAndFeel`; both must outlive this. */
    HoverTooltipWindow (juce::Component& owner, juce::LookAndFeel& lookAndFeel);
    ~HoverTooltipWindow() override;

    /** The tooltip window while the pointer is over the owner; otherwise null. */
    juce::TooltipWindow* getWindow() const noexcept { return window.get(); }

private:
    void mouseEnter (const juce::MouseEvent&) override { ensureWindow(); }
    void mouseMove (const juce::MouseEvent&) override { ensureWindow(); }
    void mouseExit (const juce::MouseEvent&) override;
    void ensureWindow();
    void dropWindow();

    juce::Component& owner;
    juce::LookAndFeel& lookAndFeel;
    std::unique_ptr<juce::TooltipWindow> window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverTooltipWindow)
};

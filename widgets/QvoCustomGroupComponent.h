#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The titled frame that groups controls on a panel: the framework's classic outline
    (style 0), or a flat filled (1) or framed (2) panel with a title band. */
class QvoCustomGroupComponent : public juce::GroupComponent
{
public:
    /** Style 1 when the style text contains "Custom" or "Filled", else 2 when it contains
        "Framed", else 0. */
    QvoCustomGroupComponent (const juce::String& name, const juce::String& title,
                             const juce::String& styleText);
    ~QvoCustomGroupComponent() override;

    static int styleFromText (const juce::String& styleText);

    int getStyle() const noexcept { return style; }

    void paint (juce::Graphics&) override;

private:
    int style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoCustomGroupComponent)
};

#pragma once

#include "ui/layout/PluginUI.h"

#include <unordered_map>
#include <vector>

/** The widgets of a surface's lists by control ID, for setControlValue: the display
    refresh sets a handful of controls 30 times a second, and a search through every list
    by ID compared hundreds of strings for each.

    Widgets get their IDs while the layout builds them; the index is built on the first
    look-up after the lists changed in size, and built again when a widget found under an
    ID carries another one now. Table cells, whose IDs tell their rows, are in no list. */
class ControlTargetIndex
{
public:
    /** The widgets that show one control's value, one list per way of showing it. */
    struct Targets
    {
        std::vector<juce::Button*> buttons;      // image, toggle and text buttons
        std::vector<juce::Slider*> sliders;      // image knobs, image sliders, sliders
        std::vector<juce::ComboBox*> comboBoxes;
        std::vector<QvoCustomComboBox*> customComboBoxes;
        std::vector<NeedleVuMeter*> needleMeters;
        std::vector<QvoImageSlideSelector*> slideSelectors;
        std::vector<ImgAnimation*> animations;
        std::vector<QvoVuMeter2*> meters;
        std::vector<QvoVuMeter3*> barMeters;
        std::vector<QvoRealisticLED*> leds;
        std::vector<QvoRollerBox*> rollerBoxes;
    };

    /** The widgets of `lists` whose ID is `id` (none: empty lists). Message thread. */
    const Targets& find (const PluginUI::WidgetLists& lists, const juce::String& id);

    /** Forgets everything: the next look-up builds the index again. */
    void clear();

private:
    void build (const PluginUI::WidgetLists& lists);
    static size_t countWidgets (const PluginUI::WidgetLists& lists);
    static bool allNamed (const Targets& targets, const juce::String& id);

    std::unordered_map<juce::String, Targets> byId;
    size_t widgetsIndexed = 0;
    bool built = false;
    const Targets none;
};

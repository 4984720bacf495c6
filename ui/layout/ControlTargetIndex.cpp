/*
 * Indexes the surface's widget lists by component ID so that a control's widgets are found with
 * one hash look-up. find rebuilds the whole map when it was never built or when the total size of
 * the lists changed. It rebuilds again when a widget stored under the requested ID now reports
 * another ID. The result is a reference into byId, or to the shared empty Targets when the ID is
 * absent. clear drops the map so the next find rebuilds it.
 */
#include "ui/layout/ControlTargetIndex.h"

#include "widgets/ImgAnimation.h"
#include "widgets/ImgRotaryKnob.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/ImgVerticalSlider.h"
#include "widgets/NeedleVuMeter.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoImageSlideSelector.h"
#include "widgets/QvoRealisticLED.h"
#include "widgets/QvoRollerBox.h"
#include "widgets/QvoVuMeter2.h"
#include "widgets/QvoVuMeter3.h"

namespace
{
template <typename Target, typename ListType>
void addEach (std::unordered_map<juce::String, ControlTargetIndex::Targets>& byId, const ListType& list,
              std::vector<Target*> ControlTargetIndex::Targets::* member)
{
    // byId[...] creates an empty Targets for a new ID. Widgets of different kinds with the same ID
    // all land under one entry, and several widgets of one kind keep their list order.
    for (auto* widget : list)
        (byId[widget->getComponentID()].*member).push_back (widget);
}

template <typename Target>
bool named (const std::vector<Target*>& widgets, const juce::String& id)
{
    // An empty vector counts as named, so a kind with no widget under this ID never forces a
    // rebuild.
    for (auto* widget : widgets)
        if (widget->getComponentID() != id)
            return false;
    return true;
}
} // namespace

const ControlTargetIndex::Targets& ControlTargetIndex::find (const PluginUI::WidgetLists& lists, const juce::String& id)
{
    // Only the sum of all list sizes is compared, not which widgets the lists hold.
    if (! built || countWidgets (lists) != widgetsIndexed)
        build (lists);

    auto found = byId.find (id);
    // A widget found here whose ID has changed since the build means the whole map is stale. One
    // rebuild refreshes every entry, and then the look-up is repeated once.
    if (found != byId.end() && ! allNamed (found->second, id))
    {
        build (lists);
        found = byId.find (id);
    }

    // The returned reference stays valid until the next rebuild or clear, both of which empty
    // byId.
    return found != byId.end() ? found->second : none;
}

void ControlTargetIndex::clear()
{
    byId.clear();
    built = false;
}

void ControlTargetIndex::build (const PluginUI::WidgetLists& lists)
{
    // Starting from an empty map drops the IDs that no widget carries any more.
    byId.clear();
    // Three button lists share one vector and three slider lists share another, so each kind of
    // display has a single list per ID.
    addEach (byId, lists.imageButtons, &Targets::buttons);
    addEach (byId, lists.toggleButtons, &Targets::buttons);
    addEach (byId, lists.textButtons, &Targets::buttons);
    addEach (byId, lists.imageKnobs, &Targets::sliders);
    addEach (byId, lists.imageSliders, &Targets::sliders);
    addEach (byId, lists.sliders, &Targets::sliders);
    addEach (byId, lists.comboBoxes, &Targets::comboBoxes);
    addEach (byId, lists.customComboBoxes, &Targets::customComboBoxes);
    addEach (byId, lists.needleMeters, &Targets::needleMeters);
    addEach (byId, lists.slideSelectors, &Targets::slideSelectors);
    addEach (byId, lists.animations, &Targets::animations);
    addEach (byId, lists.meters, &Targets::meters);
    addEach (byId, lists.barMeters, &Targets::barMeters);
    addEach (byId, lists.leds, &Targets::leds);
    addEach (byId, lists.rollerBoxes, &Targets::rollerBoxes);
    // Stored after the map is filled so that find compares against the counts this map was built
    // from.
    widgetsIndexed = countWidgets (lists);
    built = true;
}

size_t ControlTargetIndex::countWidgets (const PluginUI::WidgetLists& lists)
{
    // Sums all fifteen lists that build indexes; any list left out here would not trigger a
    // rebuild when it changes size.
    return (size_t) (lists.imageButtons.size() + lists.toggleButtons.size() + lists.textButtons.size()
                     + lists.imageKnobs.size() + lists.imageSliders.size() + lists.sliders.size()
                     + lists.comboBoxes.size() + lists.customComboBoxes.size() + lists.needleMeters.size()
                     + lists.slideSelectors.size() + lists.animations.size() + lists.meters.size()
                     + lists.barMeters.size() + lists.leds.size() + lists.rollerBoxes.size());
}

bool ControlTargetIndex::allNamed (const Targets& t, const juce::String& id)
{
    return named (t.buttons, id) && named (t.sliders, id) && named (t.comboBoxes, id)
        && named (t.customComboBoxes, id) && named (t.needleMeters, id) && named (t.slideSelectors, id)
        && named (t.animations, id) && named (t.meters, id) && named (t.barMeters, id)
        && named (t.leds, id) && named (t.rollerBoxes, id);
}

/*
 * Builds the two edit-page cover masks and switches them on and off from their engine switches.
 * create lays a mask over each edit panel the surface has, copying that page's holes into it.
 * showSwitch follows a host parameter and keeps the picture a showing mask already has, while
 * refresh reads the processor's current value and makes the mask take a new picture. clear
 * destroys both masks; until then each lives as a child of its panel.
 */
#include "ui/editor/EditPageCoverMasks.h"

#include "core/ControlTable.h"
#include "ui/editor/CoverMaskHoles.h"
#include "ui/editor/ParameterDisplay.h"
#include "ui/layout/PluginUI.h"
#include "widgets/CoverMaskComponent.h"

namespace
{
    constexpr const char* organSwitch = "btn_OrganVersion1";
    constexpr const char* effectsSwitch = "sld_AmpSelection";
}

EditPageCoverMasks::EditPageCoverMasks() = default;
EditPageCoverMasks::~EditPageCoverMasks() = default;

void EditPageCoverMasks::create (PluginUI& surface)
{
    // A surface without the panel gets no mask. The mask takes the panel's bounds and is added
    // without being made visible.
    auto makeMask = [&surface] (const juce::String& panelId, const auto& holes) -> std::unique_ptr<CoverMaskComponent>
    {
        auto* panel = surface.getPanel (panelId);
        if (panel == nullptr)
            return {};

        auto mask = std::make_unique<CoverMaskComponent> (surface.getTabs());
        for (const auto& hole : holes)
            mask->holes.add (hole);
        mask->setBounds (panel->getBounds());
        panel->addChildComponent (*mask);
        return mask;
    };

    organMask = makeMask ("panel_edit_organ", CoverMaskHoles::organPage);
    effectsMask = makeMask ("panel_edit_effects", CoverMaskHoles::effectsPage);
}

void EditPageCoverMasks::showSwitch (const juce::String& controlId, float normalised)
{
    // Any control other than the two switches finds no mask and changes nothing.
    auto* mask = controlId == organSwitch ? organMask.get() : controlId == effectsSwitch ? effectsMask.get() : nullptr;
    if (mask != nullptr)
        mask->setActive (normalised > 0.0f, false);
}

void EditPageCoverMasks::refresh (juce::AudioProcessor& processor)
{
    auto refreshOne = [&processor] (const char* controlId, CoverMaskComponent* mask)
    {
        // juce::Array gives null for an index with no parameter, so an unknown control leaves its
        // mask untouched.
        const int index = findControlIndex (controlId);
        auto* parameter = processor.getParameters()[index];
        if (mask == nullptr || parameter == nullptr)
            return;
        // The raw normalised value is turned into the control's own value first, so the mask is on
        // for any value above zero.
        const float value = ParameterDisplay::controlValue (controlInfoTable[(size_t) index], parameter->getValue());
        // The mask's new picture must show the page, not the mask's old picture of
        // whatever page was open before: it is taken with the mask out of the way.
        if (value > 0.0f)
            mask->setVisible (false);
        mask->setActive (value > 0.0f, true);
    };

    refreshOne (organSwitch, organMask.get());
    refreshOne (effectsSwitch, effectsMask.get());
}

void EditPageCoverMasks::clear()
{
    organMask.reset();
    effectsMask.reset();
}

// The masks of the two edit pages on their own, over the shipped surface: each lies over
// its page with its holes and follows only its own engine switch.

#include "PageBench.h"

#include "core/ControlTable.h"
#include "ui/editor/EditPageCoverMasks.h"
#include "widgets/CoverMaskComponent.h"

#include <gtest/gtest.h>

using namespace PageTesting;

TEST (EditPageCoverMasks, EachMaskFollowsOnlyItsOwnSwitch)
{
    PageBench b;
    b.surface.setSize (1024, 768);
    EditPageCoverMasks masks;
    EXPECT_EQ (masks.getOrganMask(), nullptr);
    masks.showSwitch ("btn_OrganVersion1", 1.0f);   // before create: nothing to show

    masks.create (b.surface);
    auto* organ = masks.getOrganMask();
    auto* effects = masks.getEffectsMask();
    ASSERT_NE (organ, nullptr);
    ASSERT_NE (effects, nullptr);
    EXPECT_EQ (organ->getParentComponent(), b.surface.getPanel ("panel_edit_organ"));
    EXPECT_EQ (effects->getParentComponent(), b.surface.getPanel ("panel_edit_effects"));
    EXPECT_EQ (organ->holes.size(), 3);
    EXPECT_EQ (effects->holes.size(), 7);
    EXPECT_FALSE (organ->isVisible());
    EXPECT_FALSE (effects->isVisible());

    struct Case
    {
        const char* controlId;
        float normalised;
        bool organShown, effectsShown;
    };
    const Case cases[] {
        { "sld_Volume",        1.0f, false, false },
        { "btn_OrganVersion1", 1.0f, true,  false },
        { "sld_AmpSelection",  1.0f, true,  true },
        { "btn_OrganVersion1", 0.0f, false, true },
        { "sld_AmpSelection",  0.0f, false, false },
    };
    for (const auto& c : cases)
    {
        masks.showSwitch (c.controlId, c.normalised);
        EXPECT_EQ (organ->isVisible(), c.organShown) << c.controlId << " " << c.normalised;
        EXPECT_EQ (effects->isVisible(), c.effectsShown) << c.controlId << " " << c.normalised;
    }

    // Opening an edit page: the masks follow the host parameters.
    b.processor.getParameters()[findControlIndex ("sld_AmpSelection")]->setValueNotifyingHost (1.0f);
    b.processor.getParameters()[findControlIndex ("btn_OrganVersion1")]->setValueNotifyingHost (0.0f);
    masks.refresh (b.processor);
    EXPECT_FALSE (organ->isVisible());
    EXPECT_TRUE (effects->isVisible());

    masks.clear();
    EXPECT_EQ (masks.getOrganMask(), nullptr);
    EXPECT_EQ (b.surface.getPanel ("panel_edit_organ")->getIndexOfChildComponent (organ), -1);
}

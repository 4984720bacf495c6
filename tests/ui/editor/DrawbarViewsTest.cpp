// The four drawbar arrangements: the plans as a table, the widgets they move on the real
// editor, the view buttons by mouse, and pictures of each view.

#include "EditorOnScreen.h"

#include "support/TestOutput.h"
#include "ui/editor/DrawbarViewPlan.h"
#include "widgets/ImgAnimation.h"
#include "widgets/ImgRotaryKnob.h"

#include <gtest/gtest.h>

using namespace EditorTesting;

// Checks the plan that DrawbarViewPlan produces for each view mode against sample rows. Hidden
// drawbars carry empty bounds and an empty strip name. It also checks the order of the plan, the
// empty plan for modes outside 1 to 4, how a button ID maps to a mode, and the drag distances.
TEST (DrawbarViewPlan, PlacesOfTheDrawbarsPerMode)
{
    struct Case
    {
        int mode;
        const char* id;
        bool visible;
        juce::Rectangle<int> bounds;
        const char* strip;
    };
    // The widths and steps follow from the rows: in mode 1 the small drawbars are 23 wide and
    // spaced 23 apart, so up_b9 sits at 263 + 8 * 23 = 447. Large drawbars are 34 wide, spaced 43
    // apart in mode 2 and 50 apart in mode 4.
    const Case cases[] {
        { 1, "sld_db_up_a1", true, { 38, 586, 23, 130 }, "db_small_brown.png" },
        { 1, "sld_db_up_b9", true, { 263 + 8 * 23, 586, 23, 130 }, "db_small_white.png" },
        { 1, "sld_db_pd_2", true, { 512, 586, 23, 130 }, "db_small_brown.png" },
        { 1, "sld_db_lo_b5", true, { 778 + 4 * 23, 586, 23, 130 }, "db_small_black.png" },
        { 2, "sld_db_up_a1", false, {}, "" },
        { 2, "sld_db_lo_a9", false, {}, "" },
        { 2, "sld_db_up_b1", true, { 45, 555, 34, 195 }, "db_large_brown.png" },
        { 2, "sld_db_up_b5", true, { 45 + 4 * 43, 555, 34, 195 }, "db_large_black.png" },
        { 2, "sld_db_pd_1", true, { 473, 555, 34, 195 }, "db_large_brown.png" },
        { 2, "sld_db_pd_2", true, { 516, 555, 34, 195 }, "db_large_brown.png" },
        { 2, "sld_db_lo_b3", true, { 589 + 2 * 43, 555, 34, 195 }, "db_large_white.png" },
        { 3, "sld_db_up_a1", true, { 45, 555, 34, 195 }, "db_large_brown.png" },
        { 3, "sld_db_up_b9", true, { 946, 555, 34, 195 }, "db_large_white.png" },
        { 3, "sld_db_pd_1", false, {}, "" },
        { 3, "sld_db_lo_b1", false, {}, "" },
        { 4, "sld_db_up_b1", false, {}, "" },
        { 4, "sld_db_lo_a7", true, { 45 + 6 * 50, 555, 34, 195 }, "db_large_black.png" },
        { 4, "sld_db_lo_b2", true, { 596, 555, 34, 195 }, "db_large_brown.png" },
    };

    for (const auto& c : cases)
    {
        const auto plan = DrawbarViewPlan::plan (c.mode);
        // Every mode lists the same 38 drawbars, visible or not, so a drawbar can always be found
        // by ID.
        ASSERT_EQ (plan.size(), 38u);
        const auto it = std::find_if (plan.begin(), plan.end(), [&] (const auto& p) { return p.controlId == c.id; });
        ASSERT_NE (it, plan.end()) << c.id;
        EXPECT_EQ (it->visible, c.visible) << c.mode << " " << c.id;
        EXPECT_EQ (it->bounds, c.bounds) << c.mode << " " << c.id;
        EXPECT_EQ (it->stripName, c.strip) << c.mode << " " << c.id;
    }

    // Laid out position by position; the pedal after the manuals of its position.
    const auto plan = DrawbarViewPlan::plan (1);
    EXPECT_EQ (plan[4].controlId, "sld_db_pd_1");
    // The plan runs position by position: up_a1, up_b1, lo_a1, lo_b1 and pd_1 fill indices 0 to 4,
    // position 2 with pd_2 fills 5 to 9, and up_a3 opens position 3 at index 10.
    EXPECT_EQ (plan[10].controlId, "sld_db_up_a3");

    for (int mode : { 0, 5, -1, 7 })
        EXPECT_TRUE (DrawbarViewPlan::plan (mode).empty()) << mode;

    // The mode is the digit after the prefix; no digit, or a letter instead, gives 0.
    EXPECT_EQ (DrawbarViewPlan::modeOfButton ("btn_DbView3"), 3);
    EXPECT_EQ (DrawbarViewPlan::modeOfButton ("btn_DbView"), 0);
    EXPECT_EQ (DrawbarViewPlan::modeOfButton ("btn_DbViewA"), 0);
    // Both distances are 0.7 of the drawbar's height: 130 gives 91, and 195 gives 136.5, which
    // becomes 136.
    EXPECT_EQ (DrawbarViewPlan::dragDistance (130), 91);
    EXPECT_EQ (DrawbarViewPlan::dragDistance (195), 136);
}

namespace
{
    ImgRotaryKnob* drawbar (EditorOnScreen& s, const juce::String& id)
    {
        // Returns nullptr when no panel child has the ID or the child is not a rotary knob.
        return dynamic_cast<ImgRotaryKnob*> (s.surface().findPanelChild (id));
    }

    std::vector<juce::String> allDrawbars()
    {
        // The mode 1 plan is used because every plan lists all 38 drawbars.
        std::vector<juce::String> ids;
        for (const auto& p : DrawbarViewPlan::plan (1))
            ids.push_back (p.controlId);
        return ids;
    }

    int litViewButton (EditorOnScreen& s)
    {
        int lit = 0;
        for (int i = 1; i <= 4; ++i)
            if (auto* b = dynamic_cast<juce::Button*> (s.surface().findPanelChild (DrawbarViewPlan::buttonId (i))))
                if (b->getToggleState())
                    lit = lit == 0 ? i : -1;
        return lit;
    }
}

TEST (DrawbarViews, ViewButtonsByMouseMoveTheDrawbarsAndAreStored)
{
    EditorOnScreen s;
    // The positions are recorded before any click, so they can be compared after the loop ends
    // back in mode 1.
    std::map<juce::String, juce::Rectangle<int>> layoutPlaces;
    for (const auto& id : allDrawbars())
    {
        auto* knob = drawbar (s, id);
        ASSERT_NE (knob, nullptr) << id;
        layoutPlaces[id] = knob->getBounds();
    }
    // Read before any view button is pressed, while the drawbars still use the small strip.
    const int smallStripWidth = drawbar (s, "sld_db_up_b1")->getFrameWidth();

    // Mode 1 comes last, so the loop leaves the editor in console view for the checks below.
    for (int mode : { 2, 3, 4, 1 })
    {
        auto* button = s.surface().findPanelChild (DrawbarViewPlan::buttonId (mode));
        ASSERT_NE (button, nullptr);
        s.click (*button);

        EXPECT_EQ (s.setting ("DrawbarViewType"), juce::String (mode));
        EXPECT_EQ (litViewButton (s), mode);

        for (const auto& p : DrawbarViewPlan::plan (mode))
        {
            auto* knob = drawbar (s, p.controlId);
            EXPECT_EQ (knob->isVisible(), p.visible) << mode << " " << p.controlId;
            if (! p.visible)
                continue;
            EXPECT_EQ (knob->getBounds(), p.bounds) << mode << " " << p.controlId;
            // Large drawbars are drawn from the large strip.
            EXPECT_EQ (knob->getFrameWidth() > smallStripWidth, mode != 1) << mode << " " << p.controlId;
            // The drag sensitivity follows the drawbar's height: 91 for small drawbars and 136 for
            // large ones.
            EXPECT_EQ (knob->getMouseDragSensitivity(), p.bounds.getHeight() == 130 ? 91 : 136) << p.controlId;
        }
    }

    // Back in the console view everything stands where the layout put it.
    for (const auto& id : allDrawbars())
    {
        EXPECT_TRUE (drawbar (s, id)->isVisible()) << id;
        EXPECT_EQ (drawbar (s, id)->getBounds(), layoutPlaces[id]) << id;
    }

    // Drawbars are pulled down; half the drag distance pulls a drawbar half out, small
    // or large.
    for (const auto& [mode, id, distance] : { std::tuple { 3, "sld_db_up_a4", 68.0f }, std::tuple { 1, "sld_db_lo_b4", 45.5f } })
    {
        s.click (*s.surface().findPanelChild (DrawbarViewPlan::buttonId (mode)));
        auto* knob = drawbar (s, id);
        // Starting from 0 means the downward pull alone accounts for the value of 0.5.
        knob->setValue (0.0, juce::sendNotificationSync);
        const auto from = s.centreOf (*knob);
        s.press (from);
        for (int i = 1; i <= 8; ++i)
            s.send (from + juce::Point<float> (0.0f, distance * (float) i / 8.0f), juce::ModifierKeys::leftButtonModifier);
        s.release (from + juce::Point<float> (0.0f, distance));
        EXPECT_NEAR (knob->getValue(), 0.5, 0.002) << id;
        EXPECT_NEAR (s.parameter (id), 0.5f, 0.002f) << id;
    }
}

TEST (DrawbarViews, AStoredModeOutsideTheViewsLeavesTheLayoutAsItIs)
{
    freshSettings();
    {
        // The processor stores mode 7 and is destroyed when the block ends, so the editor opened
        // next reads 7 from the settings.
        PluginProjectAudioProcessor p;
        p.setGlobalSetting ("DrawbarViewType", "7");
    }
    EditorOnScreen s (false);

    // Mode 7 has no button, so none is lit.
    EXPECT_EQ (litViewButton (s), 0);
    for (const auto& p : DrawbarViewPlan::plan (1))
    {
        EXPECT_TRUE (drawbar (s, p.controlId)->isVisible()) << p.controlId;
        EXPECT_EQ (drawbar (s, p.controlId)->getBounds(), p.bounds) << p.controlId;
        // 91 is the small-drawbar drag distance, so the drawbars keep their mode 1 places and
        // behaviour.
        EXPECT_EQ (drawbar (s, p.controlId)->getMouseDragSensitivity(), 91) << p.controlId;
    }

    ImgAnimation* background = nullptr;
    for (auto* child : s.surface().getPanel ("panel_main")->getChildren())
        if (child->getComponentID() == "VariableDbBackground")
            background = dynamic_cast<ImgAnimation*> (child);
    ASSERT_NE (background, nullptr);
    EXPECT_GE (background->getPosition(), 1.0f);
}

TEST (DrawbarViews, PicturesOfTheFourViews)
{
    EditorOnScreen s;
    juce::Image previous;
    for (int mode = 1; mode <= 4; ++mode)
    {
        // The view is switched by a control event rather than a mouse click, then the pump is
        // drained before the snapshot.
        s.event (DrawbarViewPlan::buttonId (mode), 1);
        MessagePump::drain (3);
        const auto image = s.editor->createComponentSnapshot (s.editor->getLocalBounds());
        TestOutput::writePng (image, "ui", "drawbar_view_" + juce::String (mode) + ".png");

        // The lower half of the main page differs from view to view: the drawbars moved.
        if (previous.isValid())
        {
            int differing = 0;
            // Rows 540 to 756 and columns 0 to 1020, each every 4 pixels, give 55 * 256 = 14080
            // samples, of which more than 500 must differ from the previous view.
            for (int y = 540; y < 760; y += 4)
                for (int x = 0; x < 1024; x += 4)
                    differing += image.getPixelAt (x, y) != previous.getPixelAt (x, y) ? 1 : 0;
            EXPECT_GT (differing, 500) << mode;
        }
        previous = image;
    }
}

/*
 * Checks the editor's pure look-up helpers without opening a window: window-size steps and their
 * scale, button names mapped to octave and drawbar-preset numbers, the split-note choice list, the
 * conversion between normalised host values and widget values, and loading of embedded images by
 * file name. Each test feeds fixed inputs and compares against literal expected values. The window
 * test relies on several of these results, such as the step sizes and the scale of 1.2994792.
 */
#include "core/ControlTable.h"
#include "ui/editor/ButtonGroups.h"
#include "ui/editor/ChoiceItems.h"
#include "ui/editor/LoadEmbeddedImage.h"
#include "ui/editor/ParameterDisplay.h"
#include "ui/editor/WindowSizes.h"

#include <gtest/gtest.h>

TEST (EditorWindowSizes, FiveStepsAndNothingElse)
{
    // Steps 1 to 5 give sizes that stay near the 4:3 surface shape, and step 3 is exactly
    // 1024x768. Step 0, step 6 and a negative step all give an empty rectangle.
    const std::pair<int, juce::Rectangle<int>> steps[] {
        { 1, { 716, 537 } }, { 2, { 870, 652 } }, { 3, { 1024, 768 } }, { 4, { 1177, 883 } }, { 5, { 1331, 998 } },
        { 0, {} }, { 6, {} }, { -3, {} },
    };
    for (const auto& [step, size] : steps)
        EXPECT_EQ (WindowSizes::sizeOf (step), size) << step;

    // A stored step that holds no number is step 0, which changes nothing.
    EXPECT_EQ (WindowSizes::stepFromSetting ("5"), 5);
    // Spaces around the number are accepted, so " 2 " reads as step 2.
    EXPECT_EQ (WindowSizes::stepFromSetting (" 2 "), 2);
    EXPECT_EQ (WindowSizes::stepFromSetting ("large"), 0);
    EXPECT_EQ (WindowSizes::stepFromSetting (""), 0);
    // A number too large for an int gives 0, not a step that has overflowed.
    EXPECT_EQ (WindowSizes::stepFromSetting ("99999999999999"), 0);
}

TEST (EditorWindowSizes, FitScaleTakesTheTighterSide)
{
    // The scale is the smaller of width/1024 and height/768. For 2000x768 the ratios are 1.95 and
    // 1.0, so the result is 1.0.
    EXPECT_FLOAT_EQ (WindowSizes::fitScale (1024, 768), 1.0f);
    EXPECT_FLOAT_EQ (WindowSizes::fitScale (2000, 768), 1.0f);
    // For 1331x998 the height ratio 998/768 ≈ 1.29948 is just below the width ratio 1331/1024 ≈
    // 1.29980, so the height decides.
    EXPECT_FLOAT_EQ (WindowSizes::fitScale (1331, 998), 998.0f / 768.0f);
    EXPECT_NEAR (WindowSizes::fitScale (1331, 998), 1.2994792f, 1.0e-6f);
    // For 716x537 both ratios equal 0.69921875, so either side gives the same scale.
    EXPECT_FLOAT_EQ (WindowSizes::fitScale (716, 537), 716.0f / 1024.0f);
}

TEST (EditorButtonGroups, NumbersOfTheButtons)
{
    // The suffix decides the octave: Lo gives -1, NO gives 0 and Hi gives +1.
    EXPECT_EQ (ButtonGroups::octaveOfButton ("btn_OctUpperLo"), -1);
    EXPECT_EQ (ButtonGroups::octaveOfButton ("btn_OctUpperNO"), 0);
    EXPECT_EQ (ButtonGroups::octaveOfButton ("btn_OctLowerHi"), 1);

    EXPECT_EQ (ButtonGroups::drawbarPresetOfButton ("btn_DbPresetUpper7"), 7);
    EXPECT_EQ (ButtonGroups::drawbarPresetOfButton ("btn_DbPresetUpper0"), 0);
    // Presets past 9 are named by letters: A is 10 and B is 11. An unknown suffix such as X falls
    // back to 0, the same number as preset 0.
    EXPECT_EQ (ButtonGroups::drawbarPresetOfButton ("btn_DbPresetLowerA"), 10);
    EXPECT_EQ (ButtonGroups::drawbarPresetOfButton ("btn_DbPresetLowerB"), 11);
    EXPECT_EQ (ButtonGroups::drawbarPresetOfButton ("btn_DbPresetLowerX"), 0);

    const auto upper = ButtonGroups::drawbarPresetButtons (ButtonGroups::Manual::upper);
    // The list holds twelve buttons, and each button's position in it equals the preset number its
    // name maps back to.
    ASSERT_EQ (upper.size(), 12);
    for (int preset = 0; preset < upper.size(); ++preset)
        EXPECT_EQ (ButtonGroups::drawbarPresetOfButton (upper[preset]), preset) << upper[preset];
    const auto octaves = ButtonGroups::octaveButtons (ButtonGroups::Manual::lower);
    EXPECT_EQ (octaves, juce::StringArray ({ "btn_OctLowerLo", "btn_OctLowerNO", "btn_OctLowerHi" }));
}

TEST (EditorChoiceItems, SplitNotesFromC4ToC7)
{
    // The list covers notes 48 to 84 inclusive, which is 37 items. An item's ID is its note plus
    // one (48→49, 60→61, 84→85), and note 48 is named C4, so index 22 is note 70, A#5.
    const auto items = ChoiceItems::splitNotes();
    ASSERT_EQ (items.size(), 37u);
    EXPECT_EQ (items.front().text, juce::String ("48 (C4)"));
    EXPECT_EQ (items.front().id, 49);
    EXPECT_EQ (items[1].text, juce::String ("49 (C#4)"));
    EXPECT_EQ (items[12].text, juce::String ("60 (C5)"));
    EXPECT_EQ (items[12].id, 61);
    EXPECT_EQ (items[22].text, juce::String ("70 (A#5)"));
    EXPECT_EQ (items.back().text, juce::String ("84 (C7)"));
    EXPECT_EQ (items.back().id, 85);
}

TEST (EditorParameterDisplay, WidgetValuesOfHostParameters)
{
    // Picks the control-table row for a control ID, which is the input both conversion functions
    // take.
    auto row = [] (const char* id) { return controlInfoTable[(size_t) findControlIndex (id)]; };

    struct Case { const char* id; float normalised; float widget; };
    // Choice boxes turn the normalised value into an item ID: split 12/36 is index 12, note 60, ID
    // 61, and generator 13/22 is model 13, ID 14. The octave box instead gives a 0..2 index. A
    // slider such as volume keeps the normalised value, while the vibrato and amp sliders show a
    // scaled one, for example 0.6 becomes 3.
    const Case cases[] {
        { "sld_VibratoChorus", 0.6f, 3.0f },
        { "cmb_SplitNote", 12.0f / 36.0f, 61.0f },          // item 60 (C5)
        { "cmb_UpperOctave", 1.0f, 2.0f },
        { "cmb_UpperOctave", 0.0f, 0.0f },
        { "cmb_UpperPreset", 0.0f, 1.0f },
        { "cmb_Generator", 13.0f / 22.0f, 14.0f },          // model 13 stays model 13
        { "sld_Volume", 0.25f, 0.25f },
        { "btn_TabPercussion", 1.0f, 1.0f },
        { "sld_AmpSelection", 2.0f / 3.0f, 2.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (ParameterDisplay::widgetValue (row (c.id), c.normalised), c.widget) << c.id;

    // Back from the widget: a choice box's item ID counts from 1.
    EXPECT_FLOAT_EQ (ParameterDisplay::normalisedFromWidget (row ("cmb_Generator"), 5.0), 4.0f / 22.0f);
    // The inverse removes the item ID's offset of one and divides by the item count less one, so
    // ID 61 gives 12/36 and generator ID 5 gives 4/22.
    EXPECT_FLOAT_EQ (ParameterDisplay::normalisedFromWidget (row ("cmb_SplitNote"), 61.0), 12.0f / 36.0f);
    EXPECT_FLOAT_EQ (ParameterDisplay::normalisedFromWidget (row ("sld_Volume"), 0.25), 0.25f);
    // A widget value beyond the range clamps to 1, and NaN gives 0 rather than passing through.
    EXPECT_FLOAT_EQ (ParameterDisplay::normalisedFromWidget (row ("sld_Volume"), 7.0), 1.0f);
    EXPECT_FLOAT_EQ (ParameterDisplay::normalisedFromWidget (row ("sld_Volume"), std::nan ("")), 0.0f);
}

TEST (EditorEmbeddedImage, LoadsByFileNameAndGivesNullForTheUnknown)
{
    // Embedded images are found by their plain file name.
    const auto image = loadEmbeddedImage ("bg.png");
    ASSERT_TRUE (image.isValid());
    EXPECT_GT (image.getWidth(), 0);
    // An unknown name or an empty name gives an invalid image instead of failing.
    EXPECT_FALSE (loadEmbeddedImage ("no-such-image.png").isValid());
    EXPECT_FALSE (loadEmbeddedImage ("").isValid());
    // A resource that is no image decodes to nothing.
    EXPECT_FALSE (loadEmbeddedImage ("REV_Presets.xml").isValid());
}

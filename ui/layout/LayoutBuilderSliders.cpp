// Layout types that turn or slide: image knobs and faders, the framework slider, the
// vector slider and knob.

#include "ui/layout/LayoutBuilder.h"

#include "ui/layout/LayoutValues.h"
#include "widgets/ImgRotaryKnob.h"
#include "widgets/ImgVerticalSlider.h"
#include "widgets/QvoCustomKnob.h"
#include "widgets/QvoCustomSlider.h"

using namespace LayoutValues;

void LayoutBuilder::buildImgKnob (Element& e)
{
    const auto& a = e.attributes();
    const auto strip = image (a.getStringAttribute ("KnobImage"));

    if (! strip.isValid())
        return;

    auto& knob = add (lists.imageKnobs,
                      std::make_unique<ImgRotaryKnob> (strip, integer (a, "Frames", 1),
                                                       a.getStringAttribute ("Action") == "Reversed",
                                                       boolean (a, "MobileStyle", false)),
                      e);
    nameAndTitle (knob, e, true, true);
    knob.setBounds (e.x, e.y, e.width, e.height);
    // The drag sensitivity is the larger side, but at least 128: a 200×150 knob gets 200, and a
    // 64×64 knob gets 128.
    bindSlider (knob, e, juce::jmax (128, e.width, e.height));
    knob.setEnabled (! boolean (a, "Disabled", false));
    knob.setEndless (boolean (a, "Endless", false));
}

void LayoutBuilder::buildImgSlider (Element& e)
{
    const auto& a = e.attributes();
    const auto thumb = image (a.getStringAttribute ("SliderImage"));

    if (! thumb.isValid())
        return;

    // The slider is built without its thumb, which is set once the bounds are known.
    auto& slider = add (lists.imageSliders, std::make_unique<ImgVerticalSlider> (boolean (a, "MobileStyle", false)), e);
    nameAndTitle (slider, e, true, true);
    slider.setBounds (e.x, e.y, e.width, e.height);
    slider.setThumbImage (thumb);
    // Here the larger side is capped at 128 instead: a 300 px fader gets 128, and a 90 px one gets
    // 90.
    bindSlider (slider, e, juce::jmin (128, juce::jmax (e.width, e.height)));

    const auto background = image (a.getStringAttribute ("SliderBackground"));

    // The track picture is optional, and the slider keeps its own background without it.
    if (background.isValid())
        slider.setBackgroundImage (background);

    // A fader's shadow belongs to its moving thumb, not to the whole track.
    if (e.hasShadow)
        slider.setThumbShadow (juce::DropShadow (e.shadowColour, e.shadowRadius, e.shadowOffset));
}

void LayoutBuilder::buildSlider (Element& e)
{
    const auto& a = e.attributes();
    const auto orientation = a.getStringAttribute ("Orientation");
    // Only the exact strings "IncDec" and "Vertical" are recognised, and any other value gives a
    // horizontal slider.
    const auto style = orientation == "IncDec"     ? juce::Slider::IncDecButtons
                     : orientation == "Vertical"   ? juce::Slider::LinearVertical
                                                   : juce::Slider::LinearHorizontal;

    auto& slider = add (lists.sliders, std::make_unique<juce::Slider> (style, juce::Slider::TextBoxRight), e);
    nameAndTitle (slider, e, true, true);
    bindSlider (slider, e, juce::jmax (128, e.width, e.height));

    // A step of 0 means a continuous value, shown with two decimals. Other steps keep the slider's
    // own formatting.
    if (e.step == 0.0)
        slider.setNumDecimalPlacesToDisplay (2);

    slider.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    slider.setColour (juce::Slider::trackColourId, juce::Colours::darkgrey);
    slider.setColour (juce::Slider::backgroundColourId, juce::Colours::darkgrey);
    slider.setLookAndFeel (&ui.lookAndFeel);

    if (style == juce::Slider::LinearVertical)
    {
        slider.setBounds (e.x, e.y, e.width, e.height);
        // A vertical slider has no text box, and its label sits above it.
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        attachLabel (slider, e, false);
        return;
    }

    const auto labelWidth = integer (a, "LabelWidth", 0);
    // The label width is taken from the left of the element: x 10, width 200 and LabelWidth 50
    // give a slider at x 60, 150 wide. The text box is 40 px wide at the right and uses the full
    // height.
    slider.setBounds (e.x + labelWidth, e.y, e.width - labelWidth, e.height);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, e.height);
    // The label goes left unless ShowLabel is exactly "Top". It is attached even when the label
    // text is empty.
    attachLabel (slider, e, a.getStringAttribute ("ShowLabel") != "Top");
}

void LayoutBuilder::buildCustomSlider (Element& e)
{
    const auto& a = e.attributes();
    auto& slider = add (lists.sliders,
                        std::make_unique<QvoCustomSlider> (e.width, e.height, boolean (a, "MobileStyle", false)), e);
    slider.setTopLeftPosition (e.x, e.y);
    nameAndTitle (slider, e, true, true);
    bindSlider (slider, e, juce::jmax (128, e.width, e.height));
    slider.setColour (colour (a, "Color", 0x00000000));
    slider.setCornerSize ((float) real (a, "CornerSize", 6.0));
    addShadow (slider, e, {});

    if (e.label.isNotEmpty())
        attachLabelBy (slider, e, text (a, "LabelPosition", "Top"));
}

void LayoutBuilder::buildCustomKnob (Element& e)
{
    const auto& a = e.attributes();
    auto& knob = add (lists.sliders,
                      std::make_unique<QvoCustomKnob> (e.id, (float) real (a, "RadiusReduction", 4.0),
                                                       boolean (a, "MobileStyle", false)),
                      e);
    knob.setBounds (e.x, e.y, e.width, e.height);
    nameAndTitle (knob, e, true, true);
    bindSlider (knob, e, juce::jmax (128, e.width, e.height));

    // Only non-empty attributes override a colour, and they go through the knob's own setter
    // rather than setColour.
    const auto setIfGiven = [&] (const char* attribute, int colourId)
    {
        const auto value = a.getStringAttribute (attribute);

        if (value.isNotEmpty())
            knob.setKnobColour (colourId, parseColour (value));
    };

    setIfGiven ("BackgroundColor", juce::Slider::backgroundColourId);
    setIfGiven ("OutlineColor", juce::Slider::textBoxOutlineColourId);
    setIfGiven ("NotchColor", juce::Slider::thumbColourId);

    if (boolean (a, "ShowTextBox", false))
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, e.width, 20);

    const auto innerLabel = a.getStringAttribute ("InnerLabel");

    if (innerLabel.isNotEmpty())
        knob.setInnerLabel (innerLabel);

    // The shadow follows the knob's own outline path instead of the empty path the other types
    // pass.
    addShadow (knob, e, knob.getShadowPath());

    if (e.label.isNotEmpty())
    {
        attachLabelBy (knob, e, text (a, "LabelPosition", "Top"));
        // attachLabel appends its label to lists.labels, so the last entry is the label just made
        // for this knob.
        lists.labels.getLast()->setJustificationType (juce::Justification::centred);
    }
}

// The steps every widget type shares: resources, names, bindings, shadows and labels.

#include "ui/layout/LayoutBuilder.h"

#include "ui/layout/LayoutValues.h"
#include "widgets/QvoDropShadower.h"
#include "widgets/QvoLongPressSlider.h"

juce::Image LayoutBuilder::image (const juce::String& fileName) const
{
    if (fileName.isEmpty())
        return {};

    int size = 0;
    const auto* data = ui.resourceLookup (LayoutValues::resourceName (fileName).toRawUTF8(), size);

    // The cache keys images by their data, so a strip that many widgets share is decoded
    // once.
    return data != nullptr && size > 0 ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

juce::String LayoutBuilder::resourceText (const juce::String& resourceName) const
{
    if (resourceName.isEmpty())
        return {};

    int size = 0;
    const auto* data = ui.resourceLookup (resourceName.toRawUTF8(), size);

    if (data == nullptr || size <= 0)
        return {};

    // Text up to its first zero byte.
    size_t length = 0;

    while (length < (size_t) size && data[length] != 0)
        ++length;

    return juce::String::fromUTF8 (data, (int) length);
}

juce::Font LayoutBuilder::fontFor (const juce::String& fontFace, float height) const
{
    if (fontFace.isNotEmpty())
    {
        int size = 0;
        const auto* data = ui.resourceLookup (LayoutValues::resourceName (fontFace).toRawUTF8(), size);

        if (data != nullptr && size > 0)
            if (auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size))
                return juce::Font (typeface).withHeight (height);
    }

    // No typeface ships with the program, so this is the usual road.
    return juce::Font (height);
}

//==============================================================================
void LayoutBuilder::nameAndTitle (juce::Component& c, const Element& e, bool named, bool titled) const
{
    if (named)
        c.setName (e.label);

    if (titled)
        c.setTitle (e.title);
}

void LayoutBuilder::bindSlider (juce::Slider& slider, const Element& e, int dragSensitivity)
{
    slider.setDoubleClickReturnValue (true, e.defaultValue, juce::ModifierKeys::altModifier);

    // A range without width would make every proportion a division by zero; such a
    // control keeps the slider's own range.
    if (e.maximum > e.minimum)
        slider.setRange (e.minimum, e.maximum, e.step > 0.0 ? e.step : 0.0);

    slider.setValue (e.defaultValue, juce::dontSendNotification);
    slider.setMouseDragSensitivity (juce::jmax (1, dragSensitivity));
    slider.addListener (&ui);

    // The slider reports a hold around each single wheel step; the owner also hears of
    // the wheel itself, before the step, to keep a burst of steps together.
    if (auto* wheelSlider = dynamic_cast<QvoLongPressSlider*> (&slider))
    {
        auto& surface = ui;
        wheelSlider->onWheelMove = [&surface, wheelSlider] { surface.sendWidgetGesture (*wheelSlider, PluginUI::WidgetGesture::wheel); };
    }
}

void LayoutBuilder::bindLatching (juce::Button& button, const Element& e)
{
    button.setToggleState (e.defaultValue > 0.0, juce::dontSendNotification);
    button.addListener (&ui);
}

void LayoutBuilder::momentaryClick (juce::Component& widget, const Element& e)
{
    auto& surface = ui;
    const auto id = e.id;
    const auto help = e.helpText;
    juce::Component::SafePointer<juce::Component> target (&widget);

    auto click = [&surface, id, help, target]
    {
        if (help.isNotEmpty() && target != nullptr)
            surface.showHelpBubble (help, target.getComponent());

        surface.sendControlEvent (id, 0.0);
    };

    if (auto* button = dynamic_cast<juce::Button*> (&widget))
        button->onClick = click;
}

void LayoutBuilder::setAutoRepeat (juce::Button& button)
{
    button.setRepeatSpeed (1000, 500, 100);
}

void LayoutBuilder::addShadow (juce::Component& widget, const Element& e, const juce::Path& shape)
{
    if (! e.hasShadow || widget.getParentComponent() == nullptr)
        return;

    lists.dropShadows.add (new QvoDropShadower (widget, e.shadowColour, e.shadowRadius, e.shadowOffset, shape));
}

void LayoutBuilder::attachLabel (juce::Component& widget, const Element& e, bool onLeft)
{
    auto* label = lists.labels.add (new juce::Label (juce::String(), e.label));
    label->setComponentID ("label_for_" + e.id);
    label->setColour (juce::Label::textColourId, e.labelColour);
    label->setFont (juce::Font (e.labelSize, juce::Font::plain));
    e.panel->addAndMakeVisible (label);
    label->attachToComponent (&widget, onLeft);
}

void LayoutBuilder::attachLabelBy (juce::Component& widget, const Element& e, const juce::String& position)
{
    attachLabel (widget, e, position != "Top");
}

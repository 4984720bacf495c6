// Layout types that choose one of several: choice boxes, the roller box, the slide
// selector and the slide-in menu.

#include "ui/layout/LayoutBuilder.h"

#include "ui/layout/LayoutValues.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoImageSlideSelector.h"
#include "widgets/QvoRollerBox.h"
#include "widgets/QvoSlideMenu.h"

#include <cmath>

using namespace LayoutValues;

namespace
{
    /** Items are the children tagged exactly "Item", in document order. */
    template <typename Fn>
    void forEachItem (const juce::XmlElement& typeElement, Fn&& fn)
    {
        // Only direct children are visited, and the tag test is case-sensitive, so an "item" child
        // is skipped.
        for (auto* item : typeElement.getChildIterator())
            if (item->getTagName() == "Item")
                fn (*item);
    }

    /** A whole-numbered default, rounded like every discrete value the surface shows. */
    int wholeDefault (double value)
    {
        // NaN and infinities give 0. Finite values are clamped to ±2e9 first so the rounded result
        // fits an int: 3.6 gives 4, and 5e12 gives 2000000000.
        return std::isfinite (value) ? juce::roundToInt (juce::jlimit (-2.0e9, 2.0e9, value)) : 0;
    }
}

void LayoutBuilder::buildComboBox (Element& e)
{
    const auto& a = e.attributes();
    auto& box = add (lists.comboBoxes, std::make_unique<juce::ComboBox>(), e);
    nameAndTitle (box, e, true, true);
    box.setBounds (e.x, e.y, e.width, e.height);
    // Any value that contains "true" in any case turns editing on, for example "TRUE" or "untrue".
    box.setEditableText (a.getStringAttribute ("Editable").containsIgnoreCase ("true"));
    box.setLookAndFeel (&ui.lookAndFeel);
    // Selection changes reach the surface through its ComboBox listener, not through an onChange
    // callback as in the custom box below.
    box.addListener (&ui);

    forEachItem (a, [&] (const juce::XmlElement& item)
    {
        const auto itemText = item.getStringAttribute ("Text");
        const auto itemId = integer (item, "ID", 0);

        // The framework keeps no item without text or with ID 0 (0 means "nothing chosen").
        if (itemText.isNotEmpty() && itemId != 0)
            box.addItem (itemText, itemId);
    });

    // Items are added first so that the default ID can be matched. dontSendNotification keeps this
    // initial choice from reaching the listener as a user change.
    box.setSelectedId (wholeDefault (e.defaultValue), juce::dontSendNotification);
    // With "Top" as the fallback the label goes above the box. Any other position string,
    // including an empty one, puts it on the left, because attachLabelBy only tests for "Top".
    attachLabelBy (box, e, text (a, "LabelPosition", "Top"));
}

void LayoutBuilder::buildCustomComboBox (Element& e)
{
    const auto& a = e.attributes();
    auto& box = add (lists.customComboBoxes,
                     std::make_unique<QvoCustomComboBox> (integer (a, "AnimationTime", 0), boolean (a, "DrawArrow", true),
                                                          boolean (a, "MenuMode", false)),
                     e);
    nameAndTitle (box, e, true, true);
    box.setBounds (e.x, e.y, e.width, e.height);

    // Only non-empty colour attributes override a colour; a missing one leaves the box's own
    // colour in place.
    const auto setIfGiven = [&] (const char* attribute, int colourId)
    {
        const auto value = a.getStringAttribute (attribute);

        if (value.isNotEmpty())
            box.setColour (colourId, parseColour (value));
    };

    setIfGiven ("BackgroundColor", juce::ComboBox::backgroundColourId);
    setIfGiven ("LabelBackgroundColor", juce::Label::backgroundColourId);
    setIfGiven ("TextColor", juce::ComboBox::textColourId);
    setIfGiven ("OutlineColor", juce::ComboBox::outlineColourId);

    const auto itemWidth = integer (a, "ItemWidth", 0);
    const auto itemHeight = integer (a, "ItemHeight", 0);

    // Zero or negative sizes leave the box's own item width and height untouched.
    if (itemWidth > 0)
        box.setItemWidth (itemWidth);

    if (itemHeight > 0)
        box.setItemHeight (itemHeight);

    box.setForceOpenBelow (boolean (a, "ForceOpenBelow", false));
    // The font height follows the box height less 4, with a floor of 8: a 24 px box gets 20, and a
    // 10 px box gets 8.
    box.setFont (fontFor (a.getStringAttribute ("FontFace"), (float) juce::jmax (8, e.height - 4)));

    auto& surface = ui;
    const auto id = e.id;
    // The callback checks the SafePointer, so it does nothing once the box is deleted. The surface
    // is captured by reference and must outlive the box.
    juce::Component::SafePointer<QvoCustomComboBox> safeBox (&box);
    box.onChange = [&surface, id, safeBox]
    {
        if (safeBox != nullptr)
            surface.sendControlEvent (id, (double) safeBox->getSelectedId());
    };

    // This is read after the colour overrides, so the items take the configured TextColor, or the
    // box's default when none is given.
    const auto textColour = box.findColour (juce::ComboBox::textColourId);

    // Unlike the framework box, every item is passed on, including those with empty text or ID 0.
    forEachItem (a, [&] (const juce::XmlElement& item)
    {
        box.addItem (item.getStringAttribute ("Text"), integer (item, "ID", 0), textColour);
    });

    box.setSelectedId (wholeDefault (e.defaultValue));
    // addShadow does nothing unless the element asks for a shadow and the box already has a
    // parent. The empty path is passed as the shadow shape.
    addShadow (box, e, {});

    if (e.label.isNotEmpty())
        attachLabelBy (box, e, a.getStringAttribute ("LabelPosition"));
}

void LayoutBuilder::buildRollerBox (Element& e)
{
    const auto& a = e.attributes();
    auto& roller = add (lists.rollerBoxes, std::make_unique<QvoRollerBox>(), e);
    nameAndTitle (roller, e, true, true);
    roller.setBounds (e.x, e.y, e.width, e.height);
    roller.setBackgroundColour (colour (a, "BackgroundColor", 0xFF000000));
    roller.setTextColour (colour (a, "TextColor", 0xFFFFFFFF));

    auto& surface = ui;
    const auto id = e.id;
    // The roller passes the chosen item's ID, and that ID is sent as the control value. Each
    // item's Value attribute is handed to the roller but is not what this callback reports.
    roller.onChange = [&surface, id] (int itemId) { surface.sendControlEvent (id, (double) itemId); };

    forEachItem (a, [&] (const juce::XmlElement& item)
    {
        roller.addItem (item.getStringAttribute ("Text"), integer (item, "ID", 0), integer (item, "Value", 0));
    });

    roller.setSelectedId (wholeDefault (e.defaultValue));
    addShadow (roller, e, {});

    if (e.label.isNotEmpty())
        attachLabelBy (roller, e, text (a, "LabelPosition", "Top"));
}

void LayoutBuilder::buildSlideSelector (Element& e)
{
    const auto& a = e.attributes();

    // Built even without its picture: it still selects, through its arrows.
    auto& selector = add (lists.slideSelectors,
                          std::make_unique<QvoImageSlideSelector> (image (a.getStringAttribute ("SlideImage")),
                                                                   integer (a, "Frames", 0)),
                          e);
    // The range is set before the callback is wired, and the callback rereads it on every change.
    selector.setRange (e.minimum, e.maximum);
    nameAndTitle (selector, e, true, true);
    selector.setBounds (e.x, e.y, e.width, e.height);

    auto& surface = ui;
    const auto id = e.id;
    juce::Component::SafePointer<QvoImageSlideSelector> safeSelector (&selector);
    selector.onSlideChanged = [&surface, id, safeSelector] (int index)
    {
        if (safeSelector == nullptr)
            return;

        const auto minimum = safeSelector->getRangeMinimum();
        const auto maximum = safeSelector->getRangeMaximum();
        const auto slides = safeSelector->getNumSlides();

        // One slide (or none) has nothing to spread over the range: it stands for the
        // minimum instead of dividing by zero.
        const auto value = slides > 1 ? minimum + (maximum - minimum) * index / (slides - 1) : minimum;
        surface.sendControlEvent (id, value);
    };

    // With mouse clicks refused on the selector and its children, the selector can only be driven
    // by other means.
    if (! boolean (a, "Mouse", true))
        selector.setInterceptsMouseClicks (false, false);

    if (boolean (a, "ShowArrows", false))
        selector.setArrowColour (true, colour (a, "ArrowColor", 0x00000000));

    addShadow (selector, e, {});

    if (e.label.isNotEmpty())
        attachLabel (selector, e, false);
}

void LayoutBuilder::buildSlideMenu (Element& e)
{
    const auto& a = e.attributes();
    auto& menu = add (lists.slideMenus,
                      std::make_unique<QvoSlideMenu> (e.panel->getWidth(), e.panel->getHeight(), e.label,
                                                      boolean (a, "UseBlur", false)),
                      e);
    nameAndTitle (menu, e, true, true);
    // The menu covers the whole surface from its origin, so the element's x and y are not used.
    // Its width and height size only the sliding panel, set below.
    menu.setBounds (0, 0, ui.getWidth(), ui.getHeight());
    menu.setColour (colour (a, "Color", 0x00000000));
    menu.setItemLayout (integer (a, "ItemHeight", 30), integer (a, "ItemSpacing", 0));
    menu.setAnimationTime (integer (a, "AnimationTime", 250));
    menu.setPanelSize (e.width, e.height);   // also hides the menu until it is opened

    forEachItem (a, [&] (const juce::XmlElement& item)
    {
        // Each item carries its own text, ID and shortcut string.
        menu.addItem (item.getStringAttribute ("Text"), integer (item, "ID", 0), item.getStringAttribute ("Shortcut"));
    });
}

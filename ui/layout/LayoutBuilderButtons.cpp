// Layout types that are pressed: image, flat, vector and one-image buttons, the
// framework's toggle, radio and text buttons, and the rocker switch.

#include "ui/layout/LayoutBuilder.h"

#include "ui/layout/LayoutValues.h"
#include "widgets/ColourShading.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/QvoRockerSwitch.h"
#include "widgets/QvoSVGButton.h"
#include "widgets/QvoSquareButton2.h"
#include "widgets/SingleFrameImgButton.h"

using namespace LayoutValues;

void LayoutBuilder::buildImgButton (Element& e)
{
    const auto& a = e.attributes();
    // When ButtonImage does not load, nothing is built, so the element leaves no widget and no ID
    // in the lists.
    const auto strip = image (a.getStringAttribute ("ButtonImage"));

    if (! strip.isValid())
        return;

    // "Latch" is matched case-sensitively here, unlike in buildSvgButton; any other value makes a
    // momentary button.
    const bool latching = a.getStringAttribute ("ButtonType") == "Latch";
    auto& button = add (lists.imageButtons,
                        std::make_unique<ImgToggleButton> (strip, integer (a, "Frames", 2), latching,
                                                           a.getStringAttribute ("Action") == "Reversed"),
                        e);
    nameAndTitle (button, e, true, true);
    button.setBounds (e.x, e.y, e.width, e.height);

    if (boolean (a, "AutoRepeat", false))
        setAutoRepeat (button);

    // Exactly one of the two bindings is attached to each button, chosen by the same flag that was
    // passed to the widget.
    if (latching)
        bindLatching (button, e);
    else
        momentaryClick (button, e);

    // Mouse=false makes the button ignore clicks on itself and on its children, so only values set
    // from outside change it.
    const bool mouse = boolean (a, "Mouse", true);
    button.setInterceptsMouseClicks (mouse, mouse);
}

void LayoutBuilder::buildSquareButton (Element& e)
{
    const auto& a = e.attributes();
    const bool latching = a.getStringAttribute ("ButtonType") == "Latch";
    auto& button = add (lists.toggleButtons,
                        std::make_unique<QvoSquareButton2> (e.label, latching ? 0 : 1, boolean (a, "NoDragConflict", false)),
                        e);
    nameAndTitle (button, e, false, true);
    button.setBounds (e.x, e.y, e.width, e.height);
    // Color defaults to fully transparent.
    button.setColour (juce::TextButton::buttonColourId, colour (a, "Color", 0x00000000));
    // Disabled=true builds the button greyed out and unclickable, though it is still bound and
    // kept in the lists.
    button.setEnabled (! boolean (a, "Disabled", false));
    button.setRound (a.getStringAttribute ("Style") == "Round");

    if (boolean (a, "AutoRepeat", false))
        setAutoRepeat (button);

    // The icon is optional. When width and height are not given, 0 is passed for each.
    const auto icon = image (a.getStringAttribute ("ButtonImage"));

    if (icon.isValid())
        button.setButtonImage (icon, (float) real (a, "ButtonImageOpacity", 1.0),
                               integer (a, "ButtonImageWidth", 0), integer (a, "ButtonImageHeight", 0));

    const auto textOn = a.getStringAttribute ("TextOn");
    const auto textOff = a.getStringAttribute ("TextOff");

    // A button given only its on text still shows its caption while off.
    if (textOn.isNotEmpty() || textOff.isNotEmpty())
        button.setTexts (textOff.isNotEmpty() ? textOff : e.label, textOn);

    if (latching)
        bindLatching (button, e);
    else
        momentaryClick (button, e);

    // The shadow follows the outline the button reports, not its rectangular bounds.
    addShadow (button, e, button.getShadowPath());

    // The caption is the button's own text unless both state texts replace it.
    if (e.label.isNotEmpty() && textOn.isNotEmpty() && textOff.isNotEmpty())
        attachLabelBy (button, e, text (a, "LabelPosition", "Top"));
}

void LayoutBuilder::buildSvgButton (Element& e)
{
    const auto& a = e.attributes();
    // ButtonType is matched ignoring case here, so "latch" or "LATCH" also makes a latching
    // button.
    const bool latching = a.getStringAttribute ("ButtonType").equalsIgnoreCase ("Latch");
    auto& button = add (lists.toggleButtons,
                        std::make_unique<QvoSVGButton> (latching, (float) real (a, "FadeOutMs", 250.0)), e);
    nameAndTitle (button, e, false, true);
    button.setBounds (e.x, e.y, e.width, e.height);
    // Off and on default to dark and light grey when the attributes are missing.
    button.setColours (colour (a, "ColorOff", 0xFF303030), colour (a, "ColorOn", 0xFFE0E0E0));
    button.setTexts (a.getStringAttribute ("TextOff"), a.getStringAttribute ("TextOn"));
    button.setEnabled (! boolean (a, "Disabled", false));

    if (boolean (a, "AutoRepeat", false))
        setAutoRepeat (button);

    const auto svgFile = a.getStringAttribute ("SVGFile");

    if (svgFile.isNotEmpty())
    {
        // No drawing ships with the program; a button without one still works and shows
        // its texts.
        const auto document = resourceText (resourceName (svgFile));

        // An empty or missing resource leaves the button without a drawing; setSVG is never called
        // with empty text.
        if (document.isNotEmpty())
            button.setSVG (document, (float) real (a, "Opacity", 1.0));
    }

    if (latching)
        bindLatching (button, e);
    else
        momentaryClick (button, e);

    addShadow (button, e, button.getShadowPath());

    // Unlike the square button, this button attaches a label whenever one is given.
    if (e.label.isNotEmpty())
        attachLabelBy (button, e, text (a, "LabelPosition", "Top"));
}

void LayoutBuilder::buildSingleImgButton (Element& e)
{
    const auto& a = e.attributes();
    const auto picture = image (a.getStringAttribute ("ButtonImage"));

    if (! picture.isValid())
        return;

    auto& button = add (lists.singleImageButtons,
                        std::make_unique<SingleFrameImgButton> (picture, (float) real (a, "Opacity", 1.0)), e);
    nameAndTitle (button, e, true, true);
    button.setBounds (e.x, e.y, e.width, e.height);

    // The handler captures the surface by reference and the ID and help text by value. This keeps
    // it independent of the Element, which ends with buildParameter.
    auto& surface = ui;
    const auto id = e.id;
    const auto help = e.helpText;
    // A SafePointer becomes null when the button is deleted. The help bubble is then skipped, but
    // the control event is still sent.
    juce::Component::SafePointer<juce::Component> target (&button);

    button.onClick = [&surface, id, help, target] (const juce::MouseEvent&)
    {
        if (help.isNotEmpty() && target != nullptr)
            surface.showHelpBubble (help, target.getComponent());

        // Every click sends 0.0 under the ID, since this button keeps no state of its own.
        surface.sendControlEvent (id, 0.0);
    };

    // With Mouse=false no click reaches the button, so onClick never runs.
    if (! boolean (a, "Mouse", true))
        button.setInterceptsMouseClicks (false, false);
}

void LayoutBuilder::buildToggleButton (Element& e)
{
    // This type reads no type element and only the shared attributes, and it always latches.
    auto& button = add (lists.toggleButtons, std::make_unique<juce::ToggleButton> (e.label), e);
    nameAndTitle (button, e, true, true);
    button.setBounds (e.x, e.y, e.width, e.height);
    bindLatching (button, e);
}

void LayoutBuilder::buildRadioButton (Element& e)
{
    const auto& a = e.attributes();
    auto& button = add (lists.textButtons, std::make_unique<juce::TextButton> (e.label), e);
    // GroupID 0 means no radio group in JUCE, so such a button toggles on its own.
    button.setRadioGroupId (integer (a, "GroupID", 0));
    button.setClickingTogglesState (true);
    nameAndTitle (button, e, true, true);
    button.setBounds (e.x, e.y, e.width, e.height);
    bindLatching (button, e);

    const auto edge = a.getStringAttribute ("Edge");

    // Edge names the button's place in a row: Left joins only its right side, Right joins only its
    // left side, and any other value joins both sides.
    if (edge.equalsIgnoreCase ("Left"))
        button.setConnectedEdges (juce::Button::ConnectedOnRight);
    else if (edge.equalsIgnoreCase ("Right"))
        button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    else
        button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    const auto offColour = a.getStringAttribute ("OffColor");

    // Each state colour that is given also sets a text colour chosen for contrast against it; a
    // missing one keeps the look-and-feel's colours.
    if (offColour.isNotEmpty())
    {
        const auto c = parseColour (offColour);
        button.setColour (juce::TextButton::buttonColourId, c);
        button.setColour (juce::TextButton::textColourOffId, ColourShading::contrastingBlackOrWhite (c));
    }

    const auto onColour = a.getStringAttribute ("OnColor");

    if (onColour.isNotEmpty())
    {
        const auto c = parseColour (onColour);
        button.setColour (juce::TextButton::buttonOnColourId, c);
        button.setColour (juce::TextButton::textColourOnId, ColourShading::contrastingBlackOrWhite (c));
    }
}

void LayoutBuilder::buildTextButton (Element& e)
{
    const auto& a = e.attributes();
    auto& button = add (lists.textButtons, std::make_unique<juce::TextButton> (e.label), e);
    nameAndTitle (button, e, true, true);
    button.setBounds (e.x, e.y, e.width, e.height);
    // This button is bound through neither bindLatching nor momentaryClick; its clicks reach the
    // surface only as the button's listener.
    button.addListener (&ui);
    button.setColour (juce::TextButton::buttonColourId, colour (a, "Color", 0x00000000));

    if (boolean (a, "AutoRepeat", false))
        setAutoRepeat (button);

    addShadow (button, e, {});
}

void LayoutBuilder::buildRockerSwitch (Element& e)
{
    const auto& a = e.attributes();
    auto& rocker = add (lists.toggleButtons, std::make_unique<QvoRockerSwitch> (e.label), e);
    nameAndTitle (rocker, e, true, true);
    rocker.setBounds (e.x, e.y, e.width, e.height);
    bindLatching (rocker, e);
    rocker.setLabels (text (a, "OffLabel", "OFF"), text (a, "OnLabel", "ON"));

    const auto switchColour = colour (a, "SwitchColor", 0xFFA0A0A0);
    // When OnColor is absent it takes the switch colour, so the on and off states share one colour
    // unless OnColor is given.
    rocker.setColours (colour (a, "BackgroundColor", 0x00000000), switchColour,
                       colour (a, "TextColor", 0xFFA0A0A0),
                       a.hasAttribute ("OnColor") ? parseColour (a.getStringAttribute ("OnColor")) : switchColour,
                       colour (a, "OutlineColor", 0x00000000));
    rocker.setVersion (integer (a, "Version", 1));

    const auto style = a.getStringAttribute ("Style");
    // Oval maps to 2, Rounded to 1 and anything else to 0, matched case-sensitively.
    rocker.setStyle (style == "Oval" ? 2 : style == "Rounded" ? 1 : 0);
    rocker.setFullSize (boolean (a, "FullSize", false));

    addShadow (rocker, e, rocker.getShadowPath());

    if (e.label.isNotEmpty())
        attachLabelBy (rocker, e, text (a, "LabelPosition", "Top"));
}

// Layout types that show rather than take values, or take them in a form of their own:
// group frames, meters, animations, lamps, the X/Y pad and the keyboard.

#include "ui/layout/LayoutBuilder.h"

#include "ui/layout/LayoutValues.h"
#include "widgets/CachedBackgroundImage.h"
#include "widgets/ImgAnimation.h"
#include "widgets/MidiKeyboardWithOverlays.h"
#include "widgets/NeedleVuMeter.h"
#include "widgets/QvoCustomGroupComponent.h"
#include "widgets/QvoPadXY.h"
#include "widgets/QvoRealisticLED.h"
#include "widgets/QvoVuMeter2.h"
#include "widgets/QvoVuMeter3.h"

using namespace LayoutValues;

void LayoutBuilder::buildGroup (Element& e)
{
    const auto& x = e.xml;
    // Groups bypass add and nameAndTitle: the group is built with the element's ID and label,
    // stored in lists.groups and parented by hand below. "Classic" is the fallback style.
    auto* group = lists.groups.add (new QvoCustomGroupComponent (e.id, e.label, text (x, "Style", "Classic")));
    group->setColour (juce::GroupComponent::textColourId, e.labelColour);
    // The outline is a darker shade of the label colour, so a single attribute sets both.
    group->setColour (juce::GroupComponent::outlineColourId, e.labelColour.darker (0.8f));

    // "center" anywhere in the value, in any case, centres the title. Every other value keeps the
    // group's default title position.
    if (x.getStringAttribute ("LabelPosition").containsIgnoreCase ("center"))
        group->setTextLabelPosition (juce::Justification::centredTop);

    e.panel->addAndMakeVisible (group);
    group->setBounds (e.x, e.y, e.width, e.height);
    // The component ID is the element's ID, so the group can be found by that ID.
    group->setComponentID (e.id);
}

void LayoutBuilder::buildPadXY (Element& e)
{
    const auto& a = e.attributes();
    const auto knob = image (a.getStringAttribute ("KnobImage"));

    // Without a knob picture no pad is built, and the element leaves nothing on the page.
    if (! knob.isValid())
        return;

    auto& pad = add (lists.xyPads,
                     std::make_unique<QvoPadXY> (image (a.getStringAttribute ("BackgroundImage")), knob,
                                                 integer (a, "MarginX", 0), integer (a, "MarginY", 0)),
                     e);
    nameAndTitle (pad, e, true, true);
    pad.setBounds (e.x, e.y, e.width, e.height);

    // One movement sets two controls; the pad's own ID reports nothing.
    auto& surface = ui;
    const auto idX = a.getStringAttribute ("ParameterID_X");
    const auto idY = a.getStringAttribute ("ParameterID_Y");
    // The two parameter IDs are copied into the callback, so each move sends X and then Y.
    pad.onChange = [&surface, idX, idY] (float x, float y)
    {
        surface.sendControlEvent (idX, (double) x);
        surface.sendControlEvent (idY, (double) y);
    };

    // The pad starts centred on both axes.
    pad.setValues (0.5f, 0.5f);
}

void LayoutBuilder::buildNeedleVuMeter (Element& e)
{
    const auto& a = e.attributes();
    const auto needle = image (a.getStringAttribute ("NeedleImage"));

    // A needle picture is required; without one no meter is built.
    if (! needle.isValid())
        return;

    auto& meter = add (lists.needleMeters,
                       std::make_unique<NeedleVuMeter> (image (a.getStringAttribute ("BackgroundImage")), needle,
                                                        integer (a, "Frames", 0)),
                       e);
    nameAndTitle (meter, e, true, true);
    meter.setBounds (e.x, e.y, e.width, e.height);
    meter.setLevel (0.0f);
}

void LayoutBuilder::buildKeyboard (Element& e)
{
    const auto& a = e.attributes();
    // Every keyboard is built on the surface's one key state, so all of them share the same held
    // notes.
    auto& keyboard = add (lists.keyboards,
                          std::make_unique<MidiKeyboardWithOverlays> (ui.keyboardState,
                                                                      juce::MidiKeyboardComponent::horizontalKeyboard),
                          e);
    ui.keyboardState.addListener (&ui);   // a second registration changes nothing
    keyboard.setBounds (e.x, e.y, e.width, e.height);

    // Notes are clamped to the MIDI range, and the end note to at least the start. StartNote 200
    // becomes 127, and EndNote 40 with StartNote 60 becomes 60, which leaves one key.
    const auto startNote = juce::jlimit (0, 127, integer (a, "StartNote", 60));
    const auto endNote = juce::jlimit (startNote, 127, integer (a, "EndNote", 84));
    keyboard.setAvailableRange (startNote, endNote);
    keyboard.setScrollButtonsVisible (boolean (a, "Scroll", true));

    const auto white = colour (a, "WhiteColor", 0xFFD0D0D0);
    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, white);
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x00FFFFFF));
    // Held keys are drawn as a darker white, and the hover overlay is fully transparent, so
    // hovering changes nothing visible.
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, white.darker (0.4f));
    keyboard.setColour (juce::MidiKeyboardComponent::upDownButtonBackgroundColourId, white.darker (0.4f).withAlpha (0.75f));

    const auto channel = juce::jlimit (1, 16, integer (a, "Channel", 1));
    keyboard.setMidiChannel (channel);
    // The display mask has only the played channel's bit: channel 3 gives 1 << 2 = 4.
    keyboard.setMidiChannelsToDisplay (1 << (channel - 1));

    // At least one visible note, so the key width is always a real width.
    const auto visibleNotes = juce::jmax (1, integer (a, "VisibleNotes", 15));
    // A 300 px wide keyboard with 15 visible notes gets 20 px keys and 10 px scroll buttons.
    const auto keyWidth = (float) e.width / (float) visibleNotes;
    keyboard.setKeyWidth (keyWidth);
    // The floor of 1 keeps the scroll buttons from getting zero width when keys are narrower than
    // 2 px.
    keyboard.setScrollButtonWidth (juce::jmax (1, (int) (keyWidth * 0.5f)));
    keyboard.setBlackNoteLengthProportion (0.61f);
    // The view opens at middle C where the range allows it. A 72–96 range opens at 72.
    keyboard.setLowestVisibleKey (juce::jlimit (startNote, endNote, 60));
}

void LayoutBuilder::buildVuMeter (Element& e)
{
    const auto& a = e.attributes();
    auto& meter = add (lists.meters, std::make_unique<QvoVuMeter2> (30), e);
    nameAndTitle (meter, e, true, true);
    meter.setBounds (e.x, e.y, e.width, e.height);
    meter.setBackgroundColour (colour (a, "Color", 0x00000000));
    meter.setSegments (integer (a, "Green", 0), integer (a, "Yellow", 0), integer (a, "Red", 0));
    meter.setLinearScale (boolean (a, "LinearScale", false));
    meter.setReversed (boolean (a, "Reversed", false));
    meter.setHoldPeak (boolean (a, "HoldPeak", false));
    meter.setHoldTime (integer (a, "HoldTime", 0));
    // Both dB bounds fall back to 0 when absent, unlike the -64 and 6 fallbacks of buildVuMeter3.
    meter.setRange ((float) real (a, "dbMin", 0.0), (float) real (a, "dbMax", 0.0));
    meter.setRoundedStyle (boolean (a, "RoundedStyle", false));
}

void LayoutBuilder::buildVuMeter3 (Element& e)
{
    const auto& a = e.attributes();
    auto& meter = add (lists.barMeters, std::make_unique<QvoVuMeter3> (30), e);
    nameAndTitle (meter, e, true, true);
    meter.setOrientation (integer (a, "Orientation", 0));
    meter.setLinearScale (boolean (a, "LinearScale", false));
    meter.setRange ((float) real (a, "dbMin", -64.0), (float) real (a, "dbMax", 6.0));
    meter.setRedLevel ((float) real (a, "RedLevel", 0.0));
    meter.setYellowLevel ((float) real (a, "YellowLevel", -12.0));
    meter.setHoldPeak (boolean (a, "HoldPeak", true));
    meter.setHoldTime (integer (a, "HoldTime", 3));
    meter.setColours (colour (a, "ColorRed", 0xFFFF0000), colour (a, "ColorYellow", 0xFFFFFF00),
                      colour (a, "ColorGreen", 0xFF008000), colour (a, "ColorBackground", 0xFF555555));
    meter.setDrawGradients (boolean (a, "DrawGradients", true));
    meter.setDrawOutline (boolean (a, "DrawOutline", true));

    // The zone picture is drawn when the meter gets its size, so the size comes last.
    meter.setBounds (e.x, e.y, e.width, e.height);
    // This comes after setBounds and add, since addShadow needs the meter to have a parent.
    addShadow (meter, e, {});

    if (e.label.isNotEmpty())
        attachLabelBy (meter, e, text (a, "LabelPosition", "Top"));
}

void LayoutBuilder::buildAnimation (Element& e)
{
    const auto& a = e.attributes();
    const auto strip = image (a.getStringAttribute ("AnimationImage"));

    // Without a frame strip no animation is built.
    if (! strip.isValid())
        return;

    auto& animation = add (lists.animations, std::make_unique<ImgAnimation> (strip, integer (a, "Frames", 0)), e);
    nameAndTitle (animation, e, true, true);
    animation.setBounds (e.x, e.y, e.width, e.height);
    animation.setPosition (0.0f);
    // backdropUnder needs the animation's parent and final bounds, so this step must follow add
    // and setBounds.
    animation.setBackdrop (backdropUnder (animation));
}

juce::Component* LayoutBuilder::backdropUnder (const juce::Component& widget)
{
    // Only the page's own opaque background picture, with nothing else painted between
    // it and the widget: the widget then paints that part of the picture itself.
    auto* parent = widget.getParentComponent();
    if (parent == nullptr || parent->getNumChildComponents() < 2)
        return nullptr;

    // The background has to be child 0, which is painted first, and its bounds must cover the
    // whole widget.
    auto* background = dynamic_cast<CachedBackgroundImage*> (parent->getChildComponent (0));
    if (background == nullptr || ! background->isOpaque() || ! background->getBounds().contains (widget.getBounds()))
        return nullptr;

    // Siblings are checked in paint order up to the widget, and any overlap painted before it
    // rules out the backdrop. Children [background, overlapping knob, animation] give nullptr;
    // [background, animation] give the background. Siblings after the widget paint over it and are
    // not checked.
    for (int i = 1; i < parent->getNumChildComponents(); ++i)
    {
        const auto* sibling = parent->getChildComponent (i);
        if (sibling == &widget)
            return background;
        if (sibling->getBounds().intersects (widget.getBounds()))
            return nullptr;
    }
    // This is reached only when the widget is not among the children after index 0.
    return nullptr;
}

void LayoutBuilder::buildLed (Element& e)
{
    const auto& a = e.attributes();
    auto& led = add (lists.leds, std::make_unique<QvoRealisticLED>(), e);
    nameAndTitle (led, e, true, true);
    led.setBounds (e.x, e.y, e.width, e.height);
    // The LED colour falls back to fully transparent.
    led.setColour (colour (a, "Color", 0x00000000));
}

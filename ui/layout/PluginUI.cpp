/*
 * Hosts a surface of tabbed panels built from layout XML and links its widgets to the outside in
 * both directions. Widget listeners and the keyboard state feed sendControlEvent,
 * sendWidgetGesture and onKeyboardMidi, and each reaches its callback only when one is set.
 * setControlValue goes the other way: it spreads one value to every widget the ControlTargetIndex
 * finds for an id, then passes it into each included surface. Lookup helpers search the widget
 * lists or the component tree by component ID. The destructor detaches look-and-feels before the
 * members that use them are destroyed.
 */
#include "ui/layout/PluginUI.h"

#include "resources/EmbeddedResources.h"
#include "ui/StandaloneServices.h"
#include "ui/layout/ControlTargetIndex.h"
#include "ui/layout/LayoutBuilder.h"
#include "ui/layout/LayoutExpressions.h"

#include "widgets/ImgAnimation.h"
#include "widgets/ImgRotaryKnob.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/ImgVerticalSlider.h"
#include "widgets/MidiKeyboardWithOverlays.h"
#include "widgets/NeedleVuMeter.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoCustomGroupComponent.h"
#include "widgets/QvoCustomWebBrowser.h"
#include "widgets/QvoDropShadower.h"
#include "widgets/QvoHtmlTextEdit.h"
#include "widgets/QvoImageSlideSelector.h"
#include "widgets/QvoPadXY.h"
#include "widgets/QvoRealisticLED.h"
#include "widgets/QvoRollerBox.h"
#include "widgets/QvoSlideMenu.h"
#include "widgets/QvoTableList.h"
#include "widgets/QvoVuMeter2.h"
#include "widgets/QvoVuMeter3.h"
#include "widgets/SingleFrameImgButton.h"
#include "widgets/TextFieldWithLabel.h"

#include <cmath>
#include <optional>

//==============================================================================
PluginUI::QvoTabbedComponent::QvoTabbedComponent()
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
}

PluginUI::QvoTabbedComponent::~QvoTabbedComponent() = default;

// Passes the tab change to onCurrentTabChanged, which the PluginUI constructor points at
// onTabChanged.
void PluginUI::QvoTabbedComponent::currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName)
{
    if (onCurrentTabChanged)
        onCurrentTabChanged (newCurrentTabIndex, newCurrentTabName);
}

PluginUI::WidgetLists::WidgetLists() = default;
PluginUI::WidgetLists::~WidgetLists() = default;

//==============================================================================
PluginUI::PluginUI()
    : resourceLookup ([] (const char* name, int& size) { return EmbeddedResources::lookup (name, size); }),
      controlTargets (std::make_unique<ControlTargetIndex>())
{
    // The tab container fills the surface (see resized), and its outline colour is fully
    // transparent, so no border is drawn around the panels.
    tabs = std::make_unique<QvoTabbedComponent>();
    addAndMakeVisible (*tabs);
    tabs->setColour (juce::TabbedComponent::outlineColourId, juce::Colour (0x00000000));
    tabs->onCurrentTabChanged = [this] (int index, const juce::String& name)
    {
        if (onTabChanged)
            onTabChanged (index, name);
    };

    // The look-and-feel is set before the tooltip window is made, and the window is handed the
    // same object.
    setLookAndFeel (&lookAndFeel);

    tooltipWindow = std::make_unique<HoverTooltipWindow> (*this, lookAndFeel);
}

PluginUI::~PluginUI()
{
    // Detaches the look-and-feel from this component, each slider and each combo box while all of
    // them still exist.
    setLookAndFeel (nullptr);

    for (auto* slider : lists.sliders)
        slider->setLookAndFeel (nullptr);

    for (auto* box : lists.comboBoxes)
        box->setLookAndFeel (nullptr);

    // The bubble, the tooltip window and the settings page go first, then the widget lists
    // in the reverse order of their declaration (panels last), then the keyboard state,
    // the look-and-feel and the tab container: every widget is gone before the
    // look-and-feel it used.
    helpBubble.reset();

    tooltipWindow.reset();
    settingsViewport.setViewedComponent (nullptr, false);
    settingsComponent.reset();
}

//==============================================================================
void PluginUI::loadLayout (const juce::String& layoutXml)
{
    // The builder fills the lists and the tabs. The target index is then emptied, so no entry from
    // before this build remains.
    LayoutBuilder (*this).build (layoutXml);
    controlTargets->clear();
}

void PluginUI::setResourceLookup (ResourceLookup lookup)
{
    // A null lookup is ignored and the one in place is kept, such as the embedded-resource default
    // set by the constructor.
    if (lookup != nullptr)
        resourceLookup = std::move (lookup);
}

int PluginUI::evaluatePosition (int axis, const juce::String& text) const
{
    // Expressions are measured against this surface's bounds and lastBounds, so results depend on
    // what lastBounds holds at the time of the call.
    return LayoutExpressions::position (axis, text, getBounds(), lastBounds);
}

int PluginUI::evaluateSize (int axis, const juce::String& text) const
{
    return LayoutExpressions::size (axis, text, getBounds(), lastBounds);
}

juce::String PluginUI::platformWords()
{
    // One library serves the plug-in and the standalone program, so which one runs is
    // known only at run time. Linux answers as the desktop build of the layouts.
    return StandaloneServices::isStandalone() ? "Standalone Windows " : "Windows ";
}

//==============================================================================
void PluginUI::paint (juce::Graphics&)
{
}

void PluginUI::resized()
{
    // Skipped while hidden; visibilityChanged repeats it when the surface is shown.
    if (isVisible())
        tabs->setBounds (0, 0, getWidth(), getHeight());
}

void PluginUI::visibilityChanged()
{
    // A surface sized while hidden (an included one keeps the size its own layout gave
    // it) would otherwise show an empty tab container once it is shown.
    if (isVisible())
        resized();
}

//==============================================================================
void PluginUI::sendControlEvent (const juce::String& controlId, double value)
{
    // Every event carries this surface's productCode, so a listener can tell surfaces apart,
    // including included ones whose events are passed outward.
    if (onControlEvent)
        onControlEvent (productCode, controlId, value);
}

void PluginUI::sliderValueChanged (juce::Slider* slider)
{
    sendControlEvent (slider->getComponentID(), slider->getValue());
}

void PluginUI::sendWidgetGesture (juce::Component& widget, WidgetGesture what)
{
    if (onWidgetGesture)
        onWidgetGesture (widget, what);
}

void PluginUI::sliderDragStarted (juce::Slider* slider)
{
    sendWidgetGesture (*slider, WidgetGesture::held);
}

void PluginUI::sliderDragEnded (juce::Slider* slider)
{
    sendWidgetGesture (*slider, WidgetGesture::released);
}

void PluginUI::buttonClicked (juce::Button* button)
{
    // Toggle buttons report 1.0 when on and 0.0 when off.
    sendControlEvent (button->getComponentID(), button->getToggleState() ? 1.0 : 0.0);
}

void PluginUI::comboBoxChanged (juce::ComboBox* box)
{
    // Sends the selected item's ID, which JUCE gives as 0 when nothing is selected.
    sendControlEvent (box->getComponentID(), (double) box->getSelectedId());
}

namespace
{
    juce::MidiMessage keyboardMessage (bool on, int channel, int note, float velocity)
    {
        // Channel is clamped to 1-16 and note to 0-127. Velocity from 0 to 1 is scaled to 0-127,
        // so 1.0 gives 127, 2.0 is clamped to 127 and NaN gives 0.
        const auto ch = juce::jlimit (1, 16, channel);
        const auto n = juce::jlimit (0, 127, note);
        const auto v = (juce::uint8) juce::jlimit (0, 127, std::isfinite (velocity) ? juce::roundToInt (velocity * 127.0f) : 0);
        return on ? juce::MidiMessage::noteOn (ch, n, v) : juce::MidiMessage::noteOff (ch, n, v);
    }
}

void PluginUI::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    // Nothing is sent while suppressKeyboardMidi is set, whatever the keyboard state reports.
    if (onKeyboardMidi && ! suppressKeyboardMidi)
        onKeyboardMidi (keyboardMessage (true, midiChannel, midiNoteNumber, velocity));
}

void PluginUI::handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    if (onKeyboardMidi && ! suppressKeyboardMidi)
        onKeyboardMidi (keyboardMessage (false, midiChannel, midiNoteNumber, velocity));
}

//==============================================================================
namespace
{
    /** The nearest whole number, as the engine turns discrete values into steps; a value
        that is not a number gives none. */
    std::optional<int> wholeNumber (double value)
    {
        if (! std::isfinite (value))
            return std::nullopt;

        // Rounded first and then clamped, so 2.6 gives 3 and 1e12 gives 2147483647.
        return (int) juce::jlimit (-2147483648.0, 2147483647.0, std::round (value));
    }
}

void PluginUI::setControlValue (const juce::String& controlId, double value)
{
    // Each widget group below applies its own rule to the same value. A NaN value still turns
    // buttons off, because the test value > 0.0 is false for it.
    const auto& targets = controlTargets->find (lists, controlId);

    for (auto* button : targets.buttons)
        button->setToggleState (value > 0.0, juce::dontSendNotification);

    // Sliders, needle meters and animations are set only for finite values.
    if (std::isfinite (value))
        for (auto* slider : targets.sliders)
            slider->setValue (value, juce::dontSendNotification);

    // Combo and roller boxes take the rounded value as an item ID, so 2.6 selects ID 3. A
    // non-finite value leaves them unchanged.
    const auto whole = wholeNumber (value);

    if (whole)
    {
        for (auto* box : targets.comboBoxes)
            box->setSelectedId (*whole, juce::dontSendNotification);

        for (auto* box : targets.customComboBoxes)
        {
            box->setSelectedId (*whole);
            box->repaint();
        }
    }

    if (std::isfinite (value))
        for (auto* meter : targets.needleMeters)
            meter->setLevel ((float) value);

    for (auto* selector : targets.slideSelectors)
    {
        // Maps the value's place in the selector's range onto its slides. With 5 slides, range 0
        // to 1 and value 0.6, 4 * 0.6 = 2.4 rounds to slide 2. A zero range is skipped to avoid
        // dividing by it.
        const auto range = selector->getRangeMaximum() - selector->getRangeMinimum();

        if (range == 0.0 || ! std::isfinite (value))
            continue;

        const auto index = wholeNumber ((selector->getNumSlides() - 1) * (value - selector->getRangeMinimum()) / range);

        // The slide changes only when the index differs from the one shown.
        if (index && *index != selector->getCurrentIndex())
            selector->showSlide (*index);
    }

    if (std::isfinite (value))
        for (auto* animation : targets.animations)
            animation->setPosition ((float) value);

    // A meter that already shows its level is left alone: the display refresh sets the
    // meters 30 times a second, mostly to the same level.
    for (auto* meter : targets.meters)
    {
        meter->setLevel (meter->levelForValue ((float) value));
        if (meter->needsRepaint())
            meter->repaint();
    }

    for (auto* meter : targets.barMeters)
    {
        meter->setLevel (meter->levelForValue ((float) value));
        if (meter->needsRepaint())
            meter->repaint();
    }

    for (auto* led : targets.leds)
        led->setBrightness ((float) value);

    // Every included surface gets the same id and value and applies its own targets, so the value
    // also reaches nested includes.
    for (auto* inner : lists.includedSurfaces)
        inner->setControlValue (controlId, value);

    if (whole)
        for (auto* box : targets.rollerBoxes)
        {
            box->setSelectedId (*whole);
            box->repaint();
        }
}

//==============================================================================
void PluginUI::showPanel (const juce::String& tabName)
{
    // Needs an exact, case-sensitive name match. The first matching tab is shown, and an unknown
    // name changes nothing.
    const auto names = tabs->getTabNames();

    for (int i = 0; i < names.size(); ++i)
    {
        if (names[i] == tabName)
        {
            tabs->setCurrentTabIndex (i);
            return;
        }
    }
}

void PluginUI::showPanelById (const juce::String& panelId)
{
    // The panel's index in lists.panels is used as its tab index. A panel found at or beyond the
    // tab count leaves the current tab unchanged.
    for (int i = 0; i < lists.panels.size(); ++i)
    {
        if (lists.panels[i]->getComponentID() == panelId)
        {
            if (i < tabs->getNumTabs())
                tabs->setCurrentTabIndex (i);

            return;
        }
    }
}

juce::Component* PluginUI::getPanel (const juce::String& panelId) const
{
    for (auto* panel : lists.panels)
        if (panel->getComponentID() == panelId)
            return panel;

    return nullptr;
}

juce::Component* PluginUI::getPanelByTabName (const juce::String& tabName) const
{
    const auto names = tabs->getTabNames();

    for (int i = 0; i < names.size(); ++i)
        if (names[i] == tabName)
            return tabs->getTabContentComponent (i);

    return nullptr;
}

juce::Array<juce::Component*> PluginUI::getPanels() const
{
    juce::Array<juce::Component*> result;

    for (auto* panel : lists.panels)
        result.add (panel);

    return result;
}

MidiKeyboardWithOverlays* PluginUI::getKeyboard (const juce::String& id) const
{
    for (auto* keyboard : lists.keyboards)
        if (keyboard->getComponentID() == id)
            return keyboard;

    return nullptr;
}

juce::Label* PluginUI::getLabel (const juce::String& id) const
{
    for (auto* label : lists.labels)
        if (label->getComponentID() == id)
            return label;

    return nullptr;
}

QvoTableList* PluginUI::getTableList (const juce::String& id) const
{
    for (auto* table : lists.tableLists)
        if (table->getComponentID() == id)
            return table;

    return nullptr;
}

juce::Component* PluginUI::findPanelChild (const juce::String& id) const
{
    // Checks only the direct children of each panel, panels in list order, and returns the first
    // match.
    for (auto* panel : lists.panels)
        for (auto* child : panel->getChildren())
            if (child->getComponentID() == id)
                return child;

    return nullptr;
}

void PluginUI::lightButton (juce::Component* panel, const juce::String& id, bool on) const
{
    if (panel == nullptr)
        return;
    // Does nothing when no component is found or it is not a button. The toggle changes without
    // notifying listeners.
    if (auto* button = dynamic_cast<juce::Button*> (findComponent (id, panel)))
        button->setToggleState (on, juce::dontSendNotification);
}

juce::Component* PluginUI::findComponent (const juce::String& id, juce::Component* start, int startIndex) const
{
    // With startIndex 0 it checks start's children, then the children of start's child 0, then of
    // that child's child 1, and so on. A negative index checks only start's children.
    auto* from = start != nullptr ? start : const_cast<PluginUI*> (this);

    // Each step searches one level deeper, through the child at the next index: a walk
    // down one chosen path, not a search of the whole tree.
    for (;;)
    {
        for (auto* child : from->getChildren())
            if (child->getComponentID() == id)
                return child;

        // The walk ends when the next index is out of range for the current component.
        if (startIndex < 0 || startIndex >= from->getNumChildComponents())
            return nullptr;

        from = from->getChildComponent (startIndex);
        ++startIndex;
    }
}

//==============================================================================
void PluginUI::showHelpBubble (const juce::String& text, juce::Component* target)
{
    // Assigning a new bubble destroys any previous one, so at most one is held. 150 is the
    // fade-out time in milliseconds given to the JUCE bubble.
    helpBubble = std::make_unique<juce::BubbleMessageComponent> (150);
    helpBubble->setColour (juce::BubbleComponent::backgroundColourId, juce::Colours::white.darker (0.1f).withAlpha ((juce::uint8) 230));
    helpBubble->setColour (juce::BubbleComponent::outlineColourId, juce::Colours::black);
    helpBubble->setTitle (text);
    helpBubble->setAlwaysOnTop (true);
    helpBubble->addToDesktop (0);

    juce::AttributedString content;
    content.append (text, juce::Font (16.0f), juce::Colours::black);
    content.setJustification (juce::Justification::centred);

    // The bubble is shown only when there is a target; it is placed at that component and removed
    // after 5000 ms.
    if (target != nullptr)
        helpBubble->showAt (target, content, 5000);
}

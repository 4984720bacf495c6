#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "ui/layout/SurfaceLookAndFeel.h"
#include "widgets/ClickableLabel.h"
#include "widgets/HoverTooltipWindow.h"

#include <functional>
#include <memory>

class ImgAnimation;
class ImgRotaryKnob;
class ImgToggleButton;
class ImgVerticalSlider;
class MidiKeyboardWithOverlays;
class NeedleVuMeter;
class QvoCustomComboBox;
class QvoCustomGroupComponent;
class QvoCustomWebBrowser;
class QvoDropShadower;
class QvoHtmlTextEdit;
class QvoImageSlideSelector;
class QvoPadXY;
class QvoRealisticLED;
class QvoRollerBox;
class QvoSlideMenu;
class QvoTableList;
class QvoVuMeter2;
class QvoVuMeter3;
class SingleFrameImgButton;
class TextFieldWithLabel;
class LayoutBuilder;
class ControlTargetIndex;

/** A control surface built at run time from a layout document: panels shown as the tabs
    of a tab container, each holding the widgets its layout places, every widget bound to
    a control ID.

    Every user action on a widget becomes one control event (product code, control ID,
    value) passed to onControlEvent; values set by the owner through setControlValue and
    the initial values set while loading send nothing. The owner constructs the surface,
    adds it to its own component, calls loadLayout once, then sets the callbacks and pushes
    its current values.

    Everything runs on the message thread; the keyboard state has its own lock.
*/
class PluginUI : public juce::Component,
                 public juce::Slider::Listener,
                 public juce::Button::Listener,
                 public juce::ComboBox::Listener,
                 public juce::MidiKeyboardState::Listener
{
public:
    /** The label of the surface that takes clicks. */
    using ClickableLabel = ::ClickableLabel;

    /** The tab container: tells its owner when the current tab changes. */
    class QvoTabbedComponent : public juce::TabbedComponent
    {
    public:
        QvoTabbedComponent();
        ~QvoTabbedComponent() override;

        std::function<void (int tabIndex, const juce::String& tabName)> onCurrentTabChanged;

        void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoTabbedComponent)
    };

    /** Where the builder finds the resources a layout names (images, SVG documents,
        typefaces, HTML pages, included layouts): bytes and size by resource name, nullptr
        when missing. The program's embedded resources unless set otherwise. */
    using ResourceLookup = std::function<const char* (const char* resourceName, int& size)>;

    /** Every widget the builder made, one list per kind, in creation order. */
    struct WidgetLists
    {
        juce::OwnedArray<juce::Component> panels;
        juce::OwnedArray<QvoCustomGroupComponent> groups;
        juce::OwnedArray<ImgRotaryKnob> imageKnobs;
        juce::OwnedArray<ImgToggleButton> imageButtons;
        juce::OwnedArray<SingleFrameImgButton> singleImageButtons;
        juce::OwnedArray<ImgVerticalSlider> imageSliders;
        juce::OwnedArray<juce::Slider> sliders;                 // Slider, CustomSlider, CustomKnob
        juce::OwnedArray<juce::ComboBox> comboBoxes;
        juce::OwnedArray<QvoCustomComboBox> customComboBoxes;
        juce::OwnedArray<juce::ToggleButton> toggleButtons;     // SquareButton, SVGButton, ToggleButton, RockerSwitch
        juce::OwnedArray<juce::TextButton> textButtons;         // RadioButton, TextButton, the settings panel's CLOSE
        juce::OwnedArray<juce::Label> labels;                   // Label elements and every attached label
        juce::OwnedArray<juce::ImageComponent> backgroundImages;
        juce::OwnedArray<QvoPadXY> xyPads;
        juce::OwnedArray<NeedleVuMeter> needleMeters;
        juce::OwnedArray<QvoHtmlTextEdit> htmlViews;
        juce::OwnedArray<QvoTableList> tableLists;
        juce::OwnedArray<QvoImageSlideSelector> slideSelectors;
        juce::OwnedArray<TextFieldWithLabel> textFields;
        juce::OwnedArray<juce::TextEditor> textEditors;
        juce::OwnedArray<MidiKeyboardWithOverlays> keyboards;
        juce::OwnedArray<QvoVuMeter2> meters;
        juce::OwnedArray<QvoVuMeter3> barMeters;
        juce::OwnedArray<ImgAnimation> animations;
        juce::OwnedArray<QvoSlideMenu> slideMenus;
        juce::OwnedArray<QvoRealisticLED> leds;
        juce::OwnedArray<QvoDropShadower> dropShadows;
        juce::OwnedArray<QvoRollerBox> rollerBoxes;
        juce::OwnedArray<PluginUI> includedSurfaces;
        juce::OwnedArray<QvoCustomWebBrowser> webBrowsers;

        WidgetLists();
        ~WidgetLists();   // the members go in the reverse order, panels last
    };

    PluginUI();
    ~PluginUI() override;

    //==============================================================================
    /** Builds the surface from a layout document. Called once, right after construction;
        a text that builds nothing leaves the surface as constructed. Sends no event. */
    void loadLayout (const juce::String& layoutXml);

    /** Where resources come from; set before loadLayout. Included surfaces inherit it. */
    void setResourceLookup (ResourceLookup lookup);
    const ResourceLookup& getResourceLookup() const noexcept { return resourceLookup; }

    /** A position expression ("last+60", "right-74", "center-32") on axis 0 (x) or 1 (y),
        against the surface's bounds and lastBounds. */
    int evaluatePosition (int axis, const juce::String& text) const;

    /** A size expression ("64", "last", "width-20", "50%") on axis 0 (width) or 1 (height). */
    int evaluateSize (int axis, const juce::String& text) const;

    //==============================================================================
    /** Shows a value on every widget whose component ID is controlId, in this surface and
        in every included one, without sending any event. Whole-numbered controls (choice
        boxes, roller boxes, slide selectors) take the nearest whole number. */
    void setControlValue (const juce::String& controlId, double value);

    /** Makes the tab with that name current; nothing when there is none. */
    void showPanel (const juce::String& tabName);

    /** Makes the tab of the panel with that ID current; nothing when there is none. */
    void showPanelById (const juce::String& panelId);

    juce::Component* getPanel (const juce::String& panelId) const;
    juce::Component* getPanelByTabName (const juce::String& tabName) const;
    juce::Array<juce::Component*> getPanels() const;

    MidiKeyboardWithOverlays* getKeyboard (const juce::String& id) const;

    /** A label by component ID: Label elements, attached labels ("label_for_" + ID) and
        unnamed labels ("_unnamed_label_" + number). */
    juce::Label* getLabel (const juce::String& id) const;

    QvoTableList* getTableList (const juce::String& id) const;

    /** The first direct child of a panel (panels in creation order) with that component ID. */
    juce::Component* findPanelChild (const juce::String& id) const;

    /** Searches start's direct children (start: the surface when nullptr) for the ID; when
        none matches, goes on in start's child at startIndex with startIndex + 1. */
    juce::Component* findComponent (const juce::String& id, juce::Component* start = nullptr, int startIndex = 0) const;

    /** Lights or darkens a toggle button inside `panel` without notifying anyone, as a
        page indicator does; nothing when the panel or the button is missing. */
    void lightButton (juce::Component* panel, const juce::String& id, bool on) const;

    /** A bubble with the text, pointing at the target, for five seconds; replaces the
        previous one. */
    void showHelpBubble (const juce::String& text, juce::Component* target);

    //==============================================================================
    const WidgetLists& getWidgetLists() const noexcept { return lists; }
    QvoTabbedComponent& getTabs() noexcept              { return *tabs; }
    juce::Component* getSettingsComponent() const noexcept { return settingsComponent.get(); }
    juce::BubbleMessageComponent* getHelpBubble() const noexcept { return helpBubble.get(); }
    /** The tooltip window, which exists only while the pointer is over the surface. */
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow != nullptr ? tooltipWindow->getWindow() : nullptr; }

    /** The words that a layout's restrictions are tested against: "Standalone Windows "
        in the standalone program, "Windows " in the plug-in. */
    static juce::String platformWords();

    // juce::Component
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

    // Listeners: each turns a widget's report into one control event.
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    /** Passes (productCode, controlId, value) to onControlEvent; dropped when it is empty. */
    void sendControlEvent (const juce::String& controlId, double value);

    /** What the user does to a widget around the control events it sends: takes hold of
        it (a drag, a double-click, a wheel step begins), lets it go, or moves the wheel
        over it (told before the widget takes the movement). Holds and releases pair. */
    enum class WidgetGesture { held, released, wheel };

    /** Passes a widget's gesture to onWidgetGesture; dropped when it is empty. */
    void sendWidgetGesture (juce::Component& widget, WidgetGesture what);

    //==============================================================================
    /** While true, notes played into keyboardState are not passed to onKeyboardMidi (the
        owner sets it while it feeds incoming notes in for display). */
    bool suppressKeyboardMidi = false;

    juce::String productCode, productName;
    int layoutWidth = 640, layoutHeight = 480;

    std::function<void (int tabIndex, const juce::String& tabName)> onTabChanged;
    std::function<void (const juce::String& productCode, const juce::String& controlId, double value)> onControlEvent;
    std::function<void (const juce::MidiMessage&)> onKeyboardMidi;
    /** The widget gestures of this surface and of the surfaces it includes. */
    std::function<void (juce::Component& widget, WidgetGesture what)> onWidgetGesture;

    /** The geometry of the previous layout element; carried across panels. */
    juce::Rectangle<int> lastBounds;

private:
    friend class LayoutBuilder;

    std::unique_ptr<QvoTabbedComponent> tabs;
    SurfaceLookAndFeel lookAndFeel;

public:
    /** Shared by every keyboard of the surface. */
    juce::MidiKeyboardState keyboardState;

private:
    ResourceLookup resourceLookup;
    WidgetLists lists;
    /** The widgets of `lists` by control ID, for setControlValue. */
    std::unique_ptr<ControlTargetIndex> controlTargets;
    std::unique_ptr<juce::Component> settingsComponent;
    juce::Viewport settingsViewport;
    std::unique_ptr<HoverTooltipWindow> tooltipWindow;
    std::unique_ptr<juce::BubbleMessageComponent> helpBubble;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginUI)
};

#pragma once

#include "ui/layout/PluginUI.h"

/** Turns a layout document into the panels and widgets of one surface.

    The document holds a Product with one MainWindow of Panels, each holding one Parameter
    element per widget in drawing order. Every widget is made by the same steps: create,
    add to its list and to the panel, identify, place, bind to the surface's control
    events, apply the type's own settings, then add its drop shadow and attached label.
    The type entries live in the LayoutBuilder*.cpp files by family.
*/
class LayoutBuilder
{
public:
    explicit LayoutBuilder (PluginUI& surface);

    void build (const juce::String& layoutXml);

    /** What the builder keeps of one Parameter element while it builds its widget. */
    struct Element
    {
        explicit Element (const juce::XmlElement& parameterXml) : xml (parameterXml) {}

        const juce::XmlElement& xml;
        const juce::XmlElement* child = nullptr;   // the element named like the type
        juce::Component* panel = nullptr;

        juce::String id, label, type, title, helpText;
        juce::Colour labelColour;
        float labelSize = 15.0f;
        int x = 0, y = 0, width = 0, height = 0;
        double minimum = 0.0, maximum = 1.0, step = 0.0, defaultValue = 0.0;

        bool hasShadow = false;
        juce::Colour shadowColour { 0x80000000 };
        int shadowRadius = 10;
        juce::Point<int> shadowOffset { 2, 2 };

        /** The type element's attributes (an empty element stands in when there is none). */
        const juce::XmlElement& attributes() const noexcept { return child != nullptr ? *child : xml; }
    };

    /** True when the element's restriction hides it for these platform words. */
    static bool isHiddenByRestriction (const juce::XmlElement& parameter, const juce::String& platformWords);

private:
    void buildPanel (const juce::XmlElement& panelXml);
    void buildSettingsPage (const juce::XmlElement& panelXml, juce::Component& panel, juce::Colour panelColour);
    void buildParameter (const juce::XmlElement& parameterXml, juce::Component& panel);

    // Resources -----------------------------------------------------------------
    juce::Image image (const juce::String& fileName) const;
    juce::String resourceText (const juce::String& resourceName) const;
    juce::Font fontFor (const juce::String& fontFace, float height) const;

    // The shared steps ------------------------------------------------------------
    template <typename WidgetType, typename ListType>
    WidgetType& add (ListType& list, std::unique_ptr<WidgetType> widget, Element& e)
    {
        auto& w = *widget;
        list.add (widget.release());
        e.panel->addAndMakeVisible (w);
        w.setComponentID (e.id);
        return w;
    }

    void nameAndTitle (juce::Component& c, const Element& e, bool named, bool titled) const;
    void bindSlider (juce::Slider& slider, const Element& e, int dragSensitivity);
    void bindLatching (juce::Button& button, const Element& e);
    void momentaryClick (juce::Component& widget, const Element& e);
    void addShadow (juce::Component& widget, const Element& e, const juce::Path& shape);
    void attachLabel (juce::Component& widget, const Element& e, bool onLeft);
    void attachLabelBy (juce::Component& widget, const Element& e, const juce::String& position);
    static void setAutoRepeat (juce::Button& button);

    // The types ---------------------------------------------------------------------
    void buildGroup (Element&);
    void buildImgKnob (Element&);
    void buildImgButton (Element&);
    void buildSquareButton (Element&);
    void buildSvgButton (Element&);
    void buildSingleImgButton (Element&);
    void buildImgSlider (Element&);
    void buildSlider (Element&);
    void buildCustomSlider (Element&);
    void buildCustomKnob (Element&);
    void buildComboBox (Element&);
    void buildCustomComboBox (Element&);
    void buildToggleButton (Element&);
    void buildRadioButton (Element&);
    void buildTextButton (Element&);
    void buildLabel (Element&);
    void buildPadXY (Element&);
    void buildNeedleVuMeter (Element&);
    void buildKeyboard (Element&);
    void buildHtmlView (Element&);
    void buildWebBrowser (Element&);
    void buildTableList (Element&);
    void buildSlideSelector (Element&);
    void buildTextField (Element&);
    void buildTextEditor (Element&);
    void buildVuMeter (Element&);
    void buildVuMeter3 (Element&);
    void buildAnimation (Element&);
    /** What a widget may paint under itself as its backdrop (see ImgAnimation). */
    static juce::Component* backdropUnder (const juce::Component& widget);
    void buildSlideMenu (Element&);
    void buildRockerSwitch (Element&);
    void buildLed (Element&);
    void buildInclude (Element&);
    void buildRollerBox (Element&);

    struct TypeEntry
    {
        const char* name;
        void (LayoutBuilder::*build) (Element&);
        bool needsChild;
    };

    static const TypeEntry typeEntries[];

    PluginUI& ui;
    PluginUI::WidgetLists& lists;
    juce::String platform;
};

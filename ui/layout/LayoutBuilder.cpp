/*
 * Reads a layout document and builds one surface from it. Product attributes set the surface size
 * and the tab bar. Each Panel under MainWindow becomes a tab page with an optional background
 * picture, and each Parameter inside it becomes one widget. buildParameter filters an element by
 * its platform restriction and gathers the shared attributes into an Element, moving the surface's
 * lastBounds axis by axis. It then dispatches on the Type attribute through typeEntries to one
 * build method, which reads the type's own child element. The audio and MIDI settings page exists
 * only in the standalone program and is filled at most once per surface.
 */
#include "ui/layout/LayoutBuilder.h"

#include "core/files/UserFiles.h"
#include "ui/StandaloneServices.h"
#include "ui/layout/LayoutValues.h"
#include "widgets/CachedBackgroundImage.h"

// The order in which types are compared; Group is handled before the value attributes
// are read. Every type but Group and ToggleButton needs its own child element.
const LayoutBuilder::TypeEntry LayoutBuilder::typeEntries[] = {
    { "ImgKnob",          &LayoutBuilder::buildImgKnob,         true },
    { "ImgButton",        &LayoutBuilder::buildImgButton,       true },
    { "SquareButton",     &LayoutBuilder::buildSquareButton,    true },
    { "SVGButton",        &LayoutBuilder::buildSvgButton,       true },
    { "SingleImgButton",  &LayoutBuilder::buildSingleImgButton, true },
    { "ImgSlider",        &LayoutBuilder::buildImgSlider,       true },
    { "Slider",           &LayoutBuilder::buildSlider,          true },
    { "CustomSlider",     &LayoutBuilder::buildCustomSlider,    true },
    { "CustomKnob",       &LayoutBuilder::buildCustomKnob,      true },
    { "ComboBox",         &LayoutBuilder::buildComboBox,        true },
    { "CustomComboBox",   &LayoutBuilder::buildCustomComboBox,  true },
    { "ToggleButton",     &LayoutBuilder::buildToggleButton,    false },
    { "RadioButton",      &LayoutBuilder::buildRadioButton,     true },
    { "TextButton",       &LayoutBuilder::buildTextButton,      true },
    { "Label",            &LayoutBuilder::buildLabel,           true },
    { "PadXY",            &LayoutBuilder::buildPadXY,           true },
    { "NeedleVuMeter",    &LayoutBuilder::buildNeedleVuMeter,   true },
    { "Keyboard",         &LayoutBuilder::buildKeyboard,        true },
    { "HtmlView",         &LayoutBuilder::buildHtmlView,        true },
    { "CustomWebBrowser", &LayoutBuilder::buildWebBrowser,      true },
    { "TableList",        &LayoutBuilder::buildTableList,       true },
    { "ImgSlideSelector", &LayoutBuilder::buildSlideSelector,   true },
    { "TextField",        &LayoutBuilder::buildTextField,       true },
    { "TextEditor",       &LayoutBuilder::buildTextEditor,      true },
    { "vuMeter",          &LayoutBuilder::buildVuMeter,         true },
    { "vuMeter3",         &LayoutBuilder::buildVuMeter3,        true },
    { "ImgAnimation",     &LayoutBuilder::buildAnimation,       true },
    { "SlideMenu",        &LayoutBuilder::buildSlideMenu,       true },
    { "RockerSwitch",     &LayoutBuilder::buildRockerSwitch,    true },
    { "LED",              &LayoutBuilder::buildLed,             true },
    { "Include",          &LayoutBuilder::buildInclude,         true },
    { "RollerBox",        &LayoutBuilder::buildRollerBox,       true },
};

namespace
{
    // Returns the first child whose tag matches in any letter case, or null; later children with
    // the same name are never seen.
    const juce::XmlElement* childNamedIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;

        return nullptr;
    }

    // This is a plain substring test on the trimmed word, so a word also matches inside a longer
    // platform word.
    bool containsWord (const juce::String& platformWords, const juce::String& word)
    {
        // An empty word is contained in any text, so a stray separator in a restriction
        // matches every platform.
        return platformWords.contains (word.trim());
    }
}

// The platform words are read once per builder and reused for every restriction test.
LayoutBuilder::LayoutBuilder (PluginUI& surface)
    : ui (surface), lists (surface.lists), platform (PluginUI::platformWords())
{
}

//==============================================================================
void LayoutBuilder::build (const juce::String& layoutXml)
{
    const auto document = UserFiles::parseXml (layoutXml);

    // An unparsable document, or one whose root is not Product in some letter case, leaves the
    // surface entirely unchanged.
    if (document == nullptr || ! document->getTagName().equalsIgnoreCase ("Product"))
        return;

    ui.productCode = document->getStringAttribute ("Code");
    ui.productName = document->getStringAttribute ("Name");
    // Without these attributes the surface is 640 x 480; the size is applied to the surface before
    // any panel is built.
    ui.layoutWidth = LayoutValues::integer (*document, "Width", 640);
    ui.layoutHeight = LayoutValues::integer (*document, "Height", 480);

    // -1 marks an absent TabHeight, so the tab bar keeps its depth unless the document gives one;
    // a TabHeight of 0 hides it.
    const auto tabHeight = LayoutValues::integer (*document, "TabHeight", -1);

    if (tabHeight >= 0)
        ui.tabs->setTabBarDepth (tabHeight);

    ui.tabs->setIndent (LayoutValues::integer (*document, "Indent", 0));
    ui.setSize (ui.layoutWidth, ui.layoutHeight);

    // Without a MainWindow the surface keeps its size and tab settings but gets no pages.
    const auto* mainWindow = childNamedIgnoringCase (*document, "MainWindow");

    if (mainWindow == nullptr)
        return;

    // Only children tagged exactly "Panel" become pages, in document order. This match is
    // case-sensitive, unlike the matches for Product and MainWindow.
    for (auto* panel : mainWindow->getChildIterator())
        if (panel->getTagName() == "Panel")
            buildPanel (*panel);

    // A surface of one page needs no tabs to choose it.
    if (lists.panels.size() == 1)
        ui.tabs->setTabBarDepth (0);
}

//==============================================================================
void LayoutBuilder::buildPanel (const juce::XmlElement& panelXml)
{
    const auto specialFunction = panelXml.getStringAttribute ("SpecialFunction");
    // Compared case-sensitively. Outside the standalone program this page is skipped entirely,
    // including its tab.
    const bool settingsPage = specialFunction == "AudioMidiSettings";

    // The audio and MIDI settings belong to the standalone program; the plug-in's host
    // owns the devices, so there the page does not exist.
    if (settingsPage && ! StandaloneServices::isStandalone())
        return;

    const auto id = panelXml.getStringAttribute ("ID");
    const auto name = panelXml.getStringAttribute ("Name");
    const auto colour = LayoutValues::colour (panelXml, "Color", 0xFF202020);
    // A Background attribute that is present but empty skips the picture; otherwise the picture
    // appears only when image() yields a valid image.
    const auto background = LayoutValues::text (panelXml, "Background", "0xFF000000");

    // The same ID serves as the component's name and as its component ID, which is how the panel
    // can be found again by ID.
    auto* panel = new juce::Component (id);
    panel->setComponentID (id);
    panel->setDescription ("Panel: " + name);
    lists.panels.add (panel);
    ui.tabs->addTab (name, colour, panel, true);

    if (background.isNotEmpty())
    {
        const auto picture = image (background);

        if (picture.isValid())
        {
            auto* backgroundImage = lists.backgroundImages.add (new CachedBackgroundImage (picture));
            backgroundImage->setImage (picture);
            // Placed at its own size at the panel's top-left corner, not stretched to the panel.
            // It is added before any widget, so every widget draws above it.
            backgroundImage->setBounds (0, 0, picture.getWidth(), picture.getHeight());
            panel->addAndMakeVisible (backgroundImage);
        }
    }

    if (settingsPage)
    {
        // One settings page per surface: a second one keeps its tab and nothing else.
        if (ui.settingsComponent != nullptr)
            return;

        // Builds the settings content before this panel's Parameters, so any widgets the layout
        // adds here draw above the viewport.
        buildSettingsPage (panelXml, *panel, colour);
    }

    // Parameters are built in document order, so each later widget is added above the earlier
    // ones.
    for (auto* parameter : panelXml.getChildIterator())
        if (parameter->getTagName() == "Parameter")
            buildParameter (*parameter, *panel);
}

void LayoutBuilder::buildSettingsPage (const juce::XmlElement& panelXml, juce::Component& panel, juce::Colour panelColour)
{
    // The call may return null. In that case no viewport is added, but the close button below can
    // still be.
    ui.settingsComponent = StandaloneServices::createSettingsPanel();

    if (ui.settingsComponent != nullptr)
    {
        auto& settings = *ui.settingsComponent;
        // The page is 690 pixels high and as wide as the layout less a 10-pixel margin on each
        // side. The viewport shows it and scrolls when it is taller than the panel.
        settings.setBounds (0, 0, ui.layoutWidth - 20, 690);

        // The colours go to the settings page's own look-and-feel; one that has none
        // would hand out the program-wide default, which is not ours to recolour, so it
        // takes them as colours of its own instead.
        const bool ownLook = &settings.getLookAndFeel() != &juce::LookAndFeel::getDefaultLookAndFeel();
        const auto setColour = [&settings, ownLook] (int colourId, juce::Colour c)
        {
            if (ownLook)
                settings.getLookAndFeel().setColour (colourId, c);
            else
                settings.setColour (colourId, c);
        };

        setColour (juce::ResizableWindow::backgroundColourId, panelColour);

        auto& viewport = ui.settingsViewport;
        viewport.setBounds (10, 10, ui.layoutWidth - 20, ui.layoutHeight - 20);
        // false means the viewport does not delete the page when it lets go of it; the page is
        // kept in the surface's settingsComponent.
        viewport.setViewedComponent (&settings, false);
        // No scroll bars are shown, but vertical scrolling stays possible without them, and by
        // dragging anywhere on the page.
        viewport.setScrollBarsShown (false, false, true, false);
        viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
        panel.addAndMakeVisible (viewport);

        const auto contentColour = panelXml.getStringAttribute ("ContentColor");

        // ContentColor recolours the page's combo boxes, lists, menus and buttons by the same
        // route as the background, so a page without a look-and-feel of its own keeps the colours
        // locally.
        if (contentColour.isNotEmpty())
        {
            const auto c = LayoutValues::parseColour (contentColour);
            setColour (juce::ComboBox::backgroundColourId, c);
            setColour (juce::ListBox::backgroundColourId, c);
            setColour (juce::PopupMenu::backgroundColourId, c);
            setColour (juce::TextButton::buttonColourId, c);
        }
    }

    // The close button does not depend on the settings component, so it is added even when none
    // could be made.
    if (LayoutValues::boolean (panelXml, "WithCloseButton", false))
    {
        auto* close = lists.textButtons.add (new juce::TextButton ("CLOSE"));
        panel.addAndMakeVisible (close);
        // A fixed ID, the same on every surface; the surface receives the clicks as the button's
        // listener.
        close->setComponentID ("btn_CloseAudioMidiSettingsPanel");
        close->setName ("CLOSE");
        close->setBounds (10, 10, 80, 30);
        close->addListener (&ui);
        // A fill with alpha 0 leaves only what the look-and-feel draws around the text.
        close->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    }
}

//==============================================================================
bool LayoutBuilder::isHiddenByRestriction (const juce::XmlElement& parameter, const juce::String& platformWords)
{
    const auto* restriction = childNamedIgnoringCase (parameter, "Restriction");

    // An element without a Restriction child is always shown.
    if (restriction == nullptr)
        return false;

    const auto showIf = restriction->getStringAttribute ("ShowIf");
    // A non-empty ShowIf hides the element unless one of its words is found. HideIf is applied
    // afterwards, so a word found there hides the element even when ShowIf matched. With both
    // attributes empty, the element is shown.
    bool hidden = showIf.isNotEmpty();

    for (auto& word : LayoutValues::splitWords (showIf))
        if (containsWord (platformWords, word))
            hidden = false;

    for (auto& word : LayoutValues::splitWords (restriction->getStringAttribute ("HideIf")))
        if (containsWord (platformWords, word))
            hidden = true;

    return hidden;
}

void LayoutBuilder::buildParameter (const juce::XmlElement& parameterXml, juce::Component& panel)
{
    // A hidden element changes nothing, lastBounds included, so "last" in the next element still
    // refers to the element shown before it.
    if (isHiddenByRestriction (parameterXml, platform))
        return;

    Element e (parameterXml);
    e.panel = &panel;
    e.id = parameterXml.getStringAttribute ("ID");
    e.label = parameterXml.getStringAttribute ("Label");
    e.labelColour = LayoutValues::colour (parameterXml, "LabelColor", 0xFFFFFFFF);
    e.labelSize = (float) LayoutValues::real (parameterXml, "LabelSize", 15.0);
    e.type = parameterXml.getStringAttribute ("Type");
    e.helpText = parameterXml.getStringAttribute ("HelpText");
    e.title = parameterXml.getStringAttribute ("Title");

    // Title falls back to Label, and a HelpText, when given, replaces either of them.
    if (e.title.isEmpty() && e.label.isNotEmpty())
        e.title = e.label;

    if (e.helpText.isNotEmpty())
        e.title = e.helpText;

    // Each value is stored as soon as it is known, so "last" in a later attribute of this
    // element still means the previous element's value on that axis.
    e.x = ui.evaluatePosition (0, LayoutValues::text (parameterXml, "PosX", "5"));
    ui.lastBounds.setX (e.x);
    e.y = ui.evaluatePosition (1, LayoutValues::text (parameterXml, "PosY", "5"));
    ui.lastBounds.setY (e.y);
    e.width = ui.evaluateSize (0, LayoutValues::text (parameterXml, "Width", "64"));
    ui.lastBounds.setWidth (e.width);
    e.height = ui.evaluateSize (1, LayoutValues::text (parameterXml, "Height", "32"));
    ui.lastBounds.setHeight (e.height);

    // A Group takes only position and size; Min, Max, Step, Default and Shadow are never read for
    // it, and it needs no type element.
    if (e.type == "Group")
    {
        buildGroup (e);
        return;
    }

    e.minimum = LayoutValues::real (parameterXml, "Min", 0.0);
    e.maximum = LayoutValues::real (parameterXml, "Max", 1.0);
    e.step = LayoutValues::real (parameterXml, "Step", 0.0);
    e.defaultValue = LayoutValues::real (parameterXml, "Default", 0.0);

    const auto shadow = parameterXml.getStringAttribute ("Shadow");

    // Shadow is read as colour, radius, x offset and y offset, separated by commas with no
    // trimming. StringArray gives an empty string for an item past the end, so a shorter list
    // still reaches the parsers.
    if (shadow.isNotEmpty())
    {
        juce::StringArray items;
        items.addTokens (shadow, ",", {});
        e.hasShadow = true;
        e.shadowColour = LayoutValues::parseColour (items[0]);
        e.shadowRadius = LayoutValues::parseInt (items[1]);
        e.shadowOffset = { LayoutValues::parseInt (items[2]), LayoutValues::parseInt (items[3]) };
    }

    // Type is compared case-sensitively against each entry in table order. An unknown type builds
    // nothing, while the type's child element is found in any letter case.
    for (auto& entry : typeEntries)
    {
        if (e.type != entry.name)
            continue;

        e.child = childNamedIgnoringCase (parameterXml, e.type);

        // Every entry except ToggleButton requires its type element. Without it the Parameter is
        // dropped silently, although lastBounds has already moved to its position and size.
        if (entry.needsChild && e.child == nullptr)
            return;

        (this->*entry.build) (e);
        return;
    }
}

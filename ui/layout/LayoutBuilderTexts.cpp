// Layout types that show or take text, and the included surface: labels, HTML and web
// views, tables, text fields and editors, Include.

#include "ui/layout/LayoutBuilder.h"

#include "ui/layout/LayoutValues.h"
#include "widgets/ColourShading.h"
#include "widgets/QvoCustomWebBrowser.h"
#include "widgets/QvoHtmlTextEdit.h"
#include "widgets/QvoTableList.h"
#include "widgets/TextFieldWithLabel.h"

using namespace LayoutValues;

namespace
{
    /** The element's whole text content, trimmed, without tabs (layouts are indented
        with tabs). */
    juce::String elementText (const juce::XmlElement& xml)
    {
        return xml.getAllSubText().trim().removeCharacters ("\t");
    }
}

void LayoutBuilder::buildLabel (Element& e)
{
    const auto& a = e.attributes();

    // Nameless labels are numbered by how many labels exist so far: with two already built, the
    // next one gets "_unnamed_label_2".
    if (e.id.isEmpty())
        e.id = "_unnamed_label_" + juce::String (lists.labels.size());

    juce::Label* label = nullptr;

    if (boolean (a, "Mouse", false))
    {
        // The id is copied into the handler so it does not depend on the Element. A click sends
        // value 0.0 through the surface's sendControlEvent.
        auto* clickable = new PluginUI::ClickableLabel (e.id, elementText (e.xml));
        auto& surface = ui;
        const auto id = e.id;
        clickable->onClick = [&surface, id] (const juce::MouseEvent&) { surface.sendControlEvent (id, 0.0); };
        label = clickable;
    }
    else
    {
        label = new juce::Label (e.id, elementText (e.xml));
        // Plain labels let mouse clicks pass through to the components behind them.
        label->setInterceptsMouseClicks (false, false);
    }

    label->setComponentID (e.id);
    // Kept in lists.labels, where getLabel finds it by this component ID.
    lists.labels.add (label);
    e.panel->addAndMakeVisible (label);
    label->setBounds (e.x, e.y, e.width, e.height);

    // The font height is the element height less 4, never under 8: height 20 gives 16, and height
    // 10 gives 8.
    auto font = fontFor (a.getStringAttribute ("FontFace"), (float) juce::jmax (8, e.height - 4));
    const auto style = a.getStringAttribute ("Style");

    // A non-empty Style sets both flags from its text, so "Bold Italic" sets both and "Normal"
    // clears both. Without Style the font keeps its own.
    if (style.isNotEmpty())
    {
        font.setBold (style.containsIgnoreCase ("Bold"));
        font.setItalic (style.containsIgnoreCase ("Italic"));
    }

    label->setFont (font);
    // Defaults are white text on a fully transparent background.
    label->setColour (juce::Label::textColourId, colour (a, "Color", 0xFFFFFFFF));
    label->setColour (juce::Label::backgroundColourId, colour (a, "BackgroundColor", 0x00000000));

    const auto justify = a.getStringAttribute ("Justify");

    // Any other Justify value leaves the label's default justification.
    if (justify.containsIgnoreCase ("center"))
        label->setJustificationType (juce::Justification::centred);
    else if (justify.containsIgnoreCase ("right"))
        label->setJustificationType (juce::Justification::centredRight);
}

void LayoutBuilder::buildHtmlView (Element& e)
{
    const auto& a = e.attributes();
    auto& view = add (lists.htmlViews, std::make_unique<QvoHtmlTextEdit>(), e);
    view.setBounds (e.x, e.y, e.width, e.height);
    view.setTextColour (colour (a, "Color", 0xFF000000));

    const bool mobile = boolean (a, "MobileStyle", false);
    // Mobile style turns link tooltips off.
    view.setShowLinkTooltips (! mobile);
    view.setMobileStyle (mobile);
    view.setScrollable (boolean (a, "Scroll", true));

    const auto source = a.getStringAttribute ("src");
    // Only the part after the last "/" names the resource, so "docs/help.html" is looked up as
    // "help_html". When that gives no text, the view is left as built.
    const auto page = source.substring (source.lastIndexOfIgnoreCase ("/") + 1);
    const auto html = resourceText (resourceName (page));

    if (html.isNotEmpty())
    {
        view.clear (false);
        view.setHtml (html);
        // The caret goes to the start so the view opens at the beginning of the text.
        view.getTextEditor().setCaretPosition (0);
    }
}

void LayoutBuilder::buildWebBrowser (Element& e)
{
    const auto& a = e.attributes();
    // The browser uses the WebView2 backend with a white background. Its src is loaded as written,
    // not through the resource lookup.
    const auto options = juce::WebBrowserComponent::Options{}
                             .withBackend (juce::WebBrowserComponent::Options::Backend::webview2)
                             .withWinWebView2Options (juce::WebBrowserComponent::Options::WinWebView2{}
                                                          .withBackgroundColour (juce::Colours::white));
    auto& browser = add (lists.webBrowsers, std::make_unique<QvoCustomWebBrowser> (options), e);
    browser.setBounds (e.x, e.y, e.width, e.height);

    const auto source = a.getStringAttribute ("src");

    if (source.isNotEmpty())
        browser.loadPage (source);
}

void LayoutBuilder::buildTableList (Element& e)
{
    const auto& a = e.attributes();
    auto& table = add (lists.tableLists, std::make_unique<QvoTableList>(), e);
    nameAndTitle (table, e, false, true);
    table.setBounds (e.x, e.y, e.width, e.height);
    table.setHeaderHeight (integer (a, "HeaderHeight", 0));
    table.setRowHeight (integer (a, "RowHeight", 0));

    const auto selection = a.getStringAttribute ("AllowSelection");
    // "Single" gives mode 1, "Multi" gives 2, and any other or missing value gives 0; the
    // comparison ignores case.
    table.setSelectionMode (selection.equalsIgnoreCase ("Single") ? 1 : selection.equalsIgnoreCase ("Multi") ? 2 : 0);
    table.setMobileStyle (boolean (a, "MobileStyle", false));
    table.getTableListBox().setColour (juce::ListBox::backgroundColourId, colour (a, "BackgroundColor", 0xFF000000));
    table.setReadOnly (boolean (a, "ReadOnly", false));
    table.setRowDragDelay (integer (a, "RowDragDelay", 0));

    // Only child elements tagged Column add columns, in document order. Width defaults to 0, and
    // Sortable and ReadOnly default to false.
    for (auto* column : a.getChildIterator())
        if (column->getTagName() == "Column")
            table.addColumn (column->getStringAttribute ("Title"), integer (*column, "Width", 0),
                             boolean (*column, "Sortable", false), column->getStringAttribute ("ToolTip"),
                             boolean (*column, "ReadOnly", false));
}

void LayoutBuilder::buildTextField (Element& e)
{
    const auto& a = e.attributes();
    // The field takes its id, label, an empty initial text, label width and size in its
    // constructor, so only its position is set afterwards.
    auto& field = add (lists.textFields,
                       std::make_unique<TextFieldWithLabel> (e.id, e.label, juce::String(), integer (a, "LabelWidth", 0),
                                                             e.width, e.height),
                       e);
    nameAndTitle (field, e, false, true);
    field.setTopLeftPosition (e.x, e.y);
}

void LayoutBuilder::buildTextEditor (Element& e)
{
    const auto& a = e.attributes();
    auto& editor = add (lists.textEditors, std::make_unique<juce::TextEditor> (e.id, (juce::juce_wchar) 0), e);
    nameAndTitle (editor, e, false, true);
    editor.setBounds (e.x, e.y, e.width, e.height);

    // Editors are multi-line unless told otherwise. Return starts a new line only in an editable
    // multi-line editor.
    const bool multiline = boolean (a, "Multiline", true);
    const bool readOnly = boolean (a, "ReadOnly", false);
    editor.setMultiLine (multiline, true);
    // A negative MaxLength is raised to 0, which JUCE treats as no limit. InputRestriction lists
    // the allowed characters, and an empty one allows any.
    editor.setInputRestrictions (juce::jmax (0, integer (a, "MaxLength", 0)), a.getStringAttribute ("InputRestriction"));
    editor.setReturnKeyStartsNewLine (multiline && ! readOnly);
    editor.setReadOnly (readOnly);

    if (! multiline)
    {
        // Single-line editors get small indents and a font 80% of the element height, for example
        // 20 for height 25.
        editor.setIndents (4, 2);
        editor.setFont (juce::Font ((float) e.height * 0.8f));
    }

    // "Color" sets the background here. Without TextColor, the text is black or white, whichever
    // contrasts with that background.
    const auto background = colour (a, "Color", 0x00000000);
    editor.setColour (juce::TextEditor::backgroundColourId, background);

    const auto textColour = a.getStringAttribute ("TextColor");
    editor.setColour (juce::TextEditor::textColourId, textColour.isNotEmpty() ? parseColour (textColour)
                                                                               : ColourShading::contrastingBlackOrWhite (background));
    // The initial text is set without a change message.
    editor.setText (elementText (e.xml), false);
    addShadow (editor, e, {});

    // A label is attached only when one is given, at "Top" unless LabelPosition says otherwise.
    if (e.label.isNotEmpty())
        attachLabelBy (editor, e, text (a, "LabelPosition", "Top"));
}

void LayoutBuilder::buildInclude (Element& e)
{
    const auto file = e.attributes().getStringAttribute ("File");

    // A missing File attribute or an empty resource adds nothing.
    if (file.isEmpty())
        return;

    // Named like every other resource ("-" dropped too), so that an included file whose
    // name holds a "-" is found as well.
    const auto layout = resourceText (resourceName (file));

    if (layout.isEmpty())
        return;

    auto inner = std::make_unique<PluginUI>();
    // The outer lookup is set before loadLayout, so the included layout reads its resources the
    // same way.
    inner->setResourceLookup (ui.resourceLookup);
    inner->loadLayout (layout);

    // Ownership moves to lists.includedSurfaces, which setControlValue also walks, passing each
    // value on to the inner surface.
    auto* surface = lists.includedSurfaces.add (inner.release());
    e.panel->addAndMakeVisible (surface);
    // The component ID is taken from the inner surface's productName.
    surface->setComponentID (surface->productName);
    surface->setBounds (e.x, e.y, e.width, e.height);

    auto& outer = ui;
    // Events are passed outward unchanged, so the code is the inner surface's productCode. outer
    // is captured by reference, and the inner surface lives in outer's lists.
    surface->onControlEvent = [&outer] (const juce::String& code, const juce::String& id, double value)
    {
        if (outer.onControlEvent)
            outer.onControlEvent (code, id, value);
    };
    surface->onWidgetGesture = [&outer] (juce::Component& widget, PluginUI::WidgetGesture what)
    {
        outer.sendWidgetGesture (widget, what);
    };
}

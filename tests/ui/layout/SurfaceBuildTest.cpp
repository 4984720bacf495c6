// The fixture layout built headless and queried: panels and tabs, every widget type with
// its list, place and settings, restrictions in both programs, relative geometry,
// Include, and what the format leaves out.

#include "SurfaceFixture.h"

#include "support/MessagePump.h"
#include "support/XErrors.h"
#include "ui/StandaloneServices.h"
#include "widgets/ImgAnimation.h"
#include "widgets/ImgRotaryKnob.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/ImgVerticalSlider.h"
#include "widgets/MidiKeyboardWithOverlays.h"
#include "widgets/NeedleVuMeter.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoCustomGroupComponent.h"
#include "widgets/QvoCustomKnob.h"
#include "widgets/QvoCustomWebBrowser.h"
#include "widgets/QvoCustomSlider.h"
#include "widgets/QvoDropShadower.h"
#include "widgets/QvoHtmlTextEdit.h"
#include "widgets/QvoImageSlideSelector.h"
#include "widgets/QvoPadXY.h"
#include "widgets/QvoRealisticLED.h"
#include "widgets/QvoRockerSwitch.h"
#include "widgets/QvoRollerBox.h"
#include "widgets/QvoSVGButton.h"
#include "widgets/QvoSlideMenu.h"
#include "widgets/QvoSquareButton2.h"
#include "widgets/QvoTableList.h"
#include "widgets/QvoVuMeter2.h"
#include "widgets/QvoVuMeter3.h"
#include "widgets/SingleFrameImgButton.h"
#include "widgets/TextFieldWithLabel.h"

#include <gtest/gtest.h>

#include <cmath>

using SurfaceFixture::find;

namespace
{
    /** A settings page with a look-and-feel of its own, as the standalone shell gives. */
    struct SettingsPage : juce::Component
    {
        SettingsPage() : juce::Component ("device settings") { setLookAndFeel (&look); }
        ~SettingsPage() override { setLookAndFeel (nullptr); }
        juce::LookAndFeel_V4 look;
    };

    /** Runs the surface as the standalone program sees it while alive. */
    struct AsStandalone
    {
        AsStandalone()
        {
            StandaloneServices::install ([] { return std::make_unique<SettingsPage>(); }, [] { return 0.0; });
        }

        ~AsStandalone() { StandaloneServices::clear(); }
    };

    template <typename T>
    bool inList (const juce::OwnedArray<T>& list, const juce::Component* c)
    {
        for (auto* item : list)
            if (item == c)
                return true;

        return false;
    }
}

TEST (SurfaceBuild, ProductPanelsAndTabs)
{
    auto ui = SurfaceFixture::build();

    EXPECT_EQ (ui->productCode, "FIX");
    EXPECT_EQ (ui->productName, "Fixture");
    EXPECT_EQ (ui->getBounds(), juce::Rectangle<int> (0, 0, 800, 600));

    // Lower-case "panel", the settings pages (plug-in) and the second MainWindow build nothing.
    const juce::StringArray ids { "pnl_Controls", "pnl_Displays", "pnl_Rules" };
    const auto panels = ui->getPanels();
    ASSERT_EQ (panels.size(), ids.size());

    for (int i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ (panels[i]->getComponentID(), ids[i]);
        EXPECT_EQ (ui->getPanel (ids[i]), panels[i]);
        EXPECT_EQ (ui->getTabs().getTabContentComponent (i), panels[i]);
    }

    EXPECT_EQ (ui->getTabs().getTabNames(), juce::StringArray ({ "Controls", "Displays", "Rules" }));
    EXPECT_EQ (panels[0]->getDescription(), "Panel: Controls");
    EXPECT_EQ (ui->getTabs().getTabBackgroundColour (1).getARGB(), 0xFF202830u);
    EXPECT_EQ (ui->getTabs().getTabBarDepth(), 26);
    EXPECT_EQ (ui->getPanelByTabName ("Displays"), panels[1]);
    EXPECT_EQ (ui->getPanelByTabName ("displays"), nullptr);

    // The background image comes first on its panel, at its own size.
    ASSERT_EQ (ui->getWidgetLists().backgroundImages.size(), 1);
    EXPECT_EQ (panels[0]->getChildComponent (0), ui->getWidgetLists().backgroundImages[0]);
    EXPECT_EQ (panels[0]->getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 1024, 768));

    juce::StringArray changes;
    ui->onTabChanged = [&] (int index, const juce::String& name) { changes.add (juce::String (index) + name); };
    ui->showPanel ("Rules");
    ui->showPanel ("No such tab");
    ui->showPanelById ("pnl_Displays");
    ui->showPanelById ("pnl_None");
    EXPECT_EQ (changes, juce::StringArray ({ "2Rules", "1Displays" }));
    EXPECT_EQ (ui->getTabs().getCurrentTabIndex(), 1);
}

TEST (SurfaceBuild, EveryTypeLandsInItsListAtItsPlace)
{
    auto ui = SurfaceFixture::build();
    const auto& l = ui->getWidgetLists();

    struct Case { const char* id; bool inItsList; juce::Rectangle<int> bounds; };

    const Case cases[] = {
        { "grp_Turn", inList (l.groups, find<QvoCustomGroupComponent> (*ui, "grp_Turn")), { 10, 10, 380, 250 } },
        { "knb_Drive", inList (l.imageKnobs, find<ImgRotaryKnob> (*ui, "knb_Drive")), { 30, 50, 50, 50 } },
        { "knb_Tall", inList (l.imageKnobs, find<ImgRotaryKnob> (*ui, "knb_Tall")), { 100, 50, 23, 130 } },
        { "knb_Vector", inList (l.sliders, find<QvoCustomKnob> (*ui, "knb_Vector")), { 150, 50, 60, 60 } },
        { "sld_Custom", inList (l.sliders, find<QvoCustomSlider> (*ui, "sld_Custom")), { 30, 160, 150, 24 } },
        { "sld_Plain", inList (l.sliders, find<juce::Slider> (*ui, "sld_Plain")), { 80, 210, 150, 24 } },
        { "sld_Upright", inList (l.sliders, find<juce::Slider> (*ui, "sld_Upright")), { 300, 110, 30, 120 } },
        { "sld_Fader", inList (l.imageSliders, find<ImgVerticalSlider> (*ui, "sld_Fader")), { 340, 110, 58, 126 } },
        { "btn_Latch", inList (l.imageButtons, find<ImgToggleButton> (*ui, "btn_Latch")), { 420, 20, 40, 80 } },
        { "btn_Push", inList (l.imageButtons, find<ImgToggleButton> (*ui, "btn_Push")), { 470, 20, 56, 28 } },
        { "btn_Square", inList (l.toggleButtons, find<QvoSquareButton2> (*ui, "btn_Square")), { 420, 120, 90, 30 } },
        { "btn_SquarePush", inList (l.toggleButtons, find<QvoSquareButton2> (*ui, "btn_SquarePush")), { 520, 120, 60, 30 } },
        { "btn_Svg", inList (l.toggleButtons, find<QvoSVGButton> (*ui, "btn_Svg")), { 600, 120, 60, 30 } },
        { "btn_Menu", inList (l.singleImageButtons, find<SingleFrameImgButton> (*ui, "btn_Menu")), { 680, 120, 32, 32 } },
        { "tgl_Plain", inList (l.toggleButtons, find<juce::ToggleButton> (*ui, "tgl_Plain")), { 420, 170, 100, 24 } },
        { "rad_A", inList (l.textButtons, find<juce::TextButton> (*ui, "rad_A")), { 540, 170, 50, 24 } },
        { "rad_B", inList (l.textButtons, find<juce::TextButton> (*ui, "rad_B")), { 590, 170, 50, 24 } },
        { "btn_Text", inList (l.textButtons, find<juce::TextButton> (*ui, "btn_Text")), { 660, 170, 70, 24 } },
        { "rck_Power", inList (l.toggleButtons, find<QvoRockerSwitch> (*ui, "rck_Power")), { 420, 230, 80, 30 } },
        { "led_Midi", inList (l.leds, find<QvoRealisticLED> (*ui, "led_Midi")), { 520, 235, 20, 20 } },
        { "kbd_Main", inList (l.keyboards, find<MidiKeyboardWithOverlays> (*ui, "kbd_Main")), { 10, 460, 780, 100 } },
        { "cmb_Choice", inList (l.comboBoxes, find<juce::ComboBox> (*ui, "cmb_Choice")), { 80, 20, 150, 24 } },
        { "cmb_Custom", inList (l.customComboBoxes, find<QvoCustomComboBox> (*ui, "cmb_Custom")), { 330, 20, 150, 26 } },
        { "rol_Speed", inList (l.rollerBoxes, find<QvoRollerBox> (*ui, "rol_Speed")), { 620, 20, 120, 26 } },
        { "sel_Amp", inList (l.slideSelectors, find<QvoImageSlideSelector> (*ui, "sel_Amp")), { 20, 90, 160, 90 } },
        { "pad_Rotor", inList (l.xyPads, find<QvoPadXY> (*ui, "pad_Rotor")), { 380, 90, 120, 120 } },
        { "vu_Needle", inList (l.needleMeters, find<NeedleVuMeter> (*ui, "vu_Needle")), { 520, 90, 50, 50 } },
        { "vu_Segments", inList (l.meters, find<QvoVuMeter2> (*ui, "vu_Segments")), { 590, 90, 16, 120 } },
        { "vu_Bar", inList (l.barMeters, find<QvoVuMeter3> (*ui, "vu_Bar")), { 620, 90, 16, 120 } },
        { "anim_Rotor", inList (l.animations, find<ImgAnimation> (*ui, "anim_Rotor")), { 660, 90, 56, 56 } },
        { "lbl_Title", inList (l.labels, find<juce::Label> (*ui, "lbl_Title")), { 20, 230, 300, 30 } },
        { "lbl_Link", inList (l.labels, find<PluginUI::ClickableLabel> (*ui, "lbl_Link")), { 240, 270, 150, 20 } },
        { "html_Help", inList (l.htmlViews, find<QvoHtmlTextEdit> (*ui, "html_Help")), { 20, 300, 360, 120 } },
        { "table_Rows", inList (l.tableLists, find<QvoTableList> (*ui, "table_Rows")), { 400, 230, 380, 120 } },
        { "txt_Name", inList (l.textFields, find<TextFieldWithLabel> (*ui, "txt_Name")), { 400, 370, 260, 24 } },
        { "txe_Dark", inList (l.textEditors, find<juce::TextEditor> (*ui, "txe_Dark")), { 20, 450, 250, 24 } },
        { "inner", inList (l.includedSurfaces, find<PluginUI> (*ui, "inner")), { 620, 500, 160, 60 } },
        { "menu_Main", inList (l.slideMenus, find<QvoSlideMenu> (*ui, "menu_Main")), { 0, 0, 800, 600 } },
        { "led_Desktop", inList (l.leds, find<QvoRealisticLED> (*ui, "led_Desktop")), { 10, 10, 20, 20 } },
    };

    for (auto& c : cases)
    {
        EXPECT_TRUE (c.inItsList) << c.id;

        if (auto* widget = ui->findPanelChild (c.id))
        {
            EXPECT_EQ (widget->getBounds(), c.bounds) << c.id;
            EXPECT_TRUE (widget->isVisible() || juce::String (c.id) == "menu_Main") << c.id;
        }
    }

    // Not built: a missing required image, a missing type element, a type in the wrong
    // case, a type of no name, an include that is not there, and what restrictions hide.
    for (auto* id : { "knb_Missing", "knb_NoChild", "knb_WrongCase", "led_Bogus", "inc_Missing",
                      "led_Never", "led_StandaloneOnly", "lbl_SettingsNote" })
        EXPECT_EQ (ui->findPanelChild (id), nullptr) << id;

    // One control may stand on several panels.
    EXPECT_NE (find<ImgRotaryKnob> (*ui, "knb_Drive"), ui->getPanel ("pnl_Displays")->findChildWithID ("knb_Drive"));
    EXPECT_EQ (l.imageKnobs.size(), 3);

    // The slide menu stays hidden until it is opened; its panel has the element's size.
    auto* menu = find<QvoSlideMenu> (*ui, "menu_Main");
    ASSERT_NE (menu, nullptr);
    EXPECT_FALSE (menu->isVisible());
    EXPECT_EQ (menu->getNumItems(), 3);
    EXPECT_EQ (menu->getShownPanelBounds(), juce::Rectangle<int> (0, 0, 220, 300));
}

TEST (SurfaceBuild, TypeSettingsFromTheirElements)
{
    auto ui = SurfaceFixture::build();

    // Drag sensitivity: image knobs max (128, w, h), the fader min (128, max (w, h)).
    EXPECT_EQ (find<ImgRotaryKnob> (*ui, "knb_Drive")->getMouseDragSensitivity(), 128);
    EXPECT_EQ (find<ImgRotaryKnob> (*ui, "knb_Tall")->getMouseDragSensitivity(), 130);
    EXPECT_EQ (find<ImgVerticalSlider> (*ui, "sld_Fader")->getMouseDragSensitivity(), 126);
    EXPECT_TRUE (find<ImgRotaryKnob> (*ui, "knb_Tall")->isReversed());

    // Range, value without notification, double-click default.
    auto* drive = find<ImgRotaryKnob> (*ui, "knb_Drive");
    EXPECT_EQ (drive->getMaximum(), 10.0);
    EXPECT_EQ (drive->getValue(), 5.0);
    EXPECT_TRUE (drive->isDoubleClickReturnEnabled());
    EXPECT_EQ (drive->getDoubleClickReturnValue(), 5.0);
    EXPECT_EQ (find<juce::Slider> (*ui, "sld_Plain")->getInterval(), 1.0);

    // Titles: HelpText wins over Title, Label stands in for a missing Title.
    EXPECT_EQ (drive->getTitle(), "Drive amount");
    EXPECT_EQ (find<QvoCustomKnob> (*ui, "knb_Vector")->getTitle(), "Turn for tone");
    EXPECT_EQ (find<ImgToggleButton> (*ui, "btn_Latch")->getTitle(), "Perc");
    EXPECT_EQ (drive->getName(), "Drive");

    // The keyboard: 780 / 30 keys, half-key scroll buttons, range and channel.
    auto* keyboard = ui->getKeyboard ("kbd_Main");
    ASSERT_NE (keyboard, nullptr);
    EXPECT_FLOAT_EQ (keyboard->getKeyWidth(), 26.0f);
    EXPECT_EQ (keyboard->getScrollButtonWidth(), 13);
    EXPECT_EQ (keyboard->getRangeStart(), 36);
    EXPECT_EQ (keyboard->getRangeEnd(), 96);
    EXPECT_EQ (keyboard->getMidiChannel(), 2);
    // It starts at middle C, or as near as it can while the keys still fill its width.
    EXPECT_LE (keyboard->getLowestVisibleKey(), 60);
    EXPECT_GT (keyboard->getLowestVisibleKey(), 36);

    // Attached labels: a square button with both state texts keeps its caption beside
    // it; with only the on text the caption is its own off text.
    auto* split = ui->getLabel ("label_for_btn_Square");
    ASSERT_NE (split, nullptr);
    EXPECT_EQ (split->getText(), "Split");
    EXPECT_EQ (split->getAttachedComponent(), find<juce::Component> (*ui, "btn_Square"));
    EXPECT_FALSE (split->isAttachedOnLeft());
    EXPECT_EQ (ui->getLabel ("label_for_btn_SquarePush"), nullptr);
    EXPECT_EQ (find<QvoSquareButton2> (*ui, "btn_SquarePush")->currentText(), "Next");
    EXPECT_TRUE (find<QvoSquareButton2> (*ui, "btn_Square")->getClickingTogglesState());
    EXPECT_EQ (find<QvoSquareButton2> (*ui, "btn_SquarePush")->getMode(), 1);

    // Sliders and combo boxes always get a label, a custom combo box without a position
    // gets it on the left.
    ASSERT_NE (ui->getLabel ("label_for_sld_Upright"), nullptr);
    EXPECT_FALSE (ui->getLabel ("label_for_sld_Upright")->isAttachedOnLeft());
    EXPECT_TRUE (ui->getLabel ("label_for_sld_Plain")->isAttachedOnLeft());
    EXPECT_TRUE (ui->getLabel ("label_for_cmb_Choice")->isAttachedOnLeft());
    EXPECT_TRUE (ui->getLabel ("label_for_cmb_Custom")->isAttachedOnLeft());
    EXPECT_EQ (ui->getLabel ("label_for_cmb_Small"), nullptr);
    EXPECT_EQ (ui->getLabel ("label_for_led_Midi"), nullptr);
    EXPECT_EQ (ui->getLabel ("label_for_knb_Vector")->getJustificationType(), juce::Justification::centred);

    // Choice boxes: items tagged exactly "Item", the default selected.
    auto* choice = find<juce::ComboBox> (*ui, "cmb_Choice");
    EXPECT_EQ (choice->getNumItems(), 5);
    EXPECT_EQ (choice->getSelectedId(), 3);
    auto* custom = find<QvoCustomComboBox> (*ui, "cmb_Custom");
    EXPECT_EQ (custom->getSelectedId(), 2);
    EXPECT_EQ (custom->getText(), "Model B");
    EXPECT_FLOAT_EQ (custom->getFont().getHeight(), 22.0f);
    EXPECT_FLOAT_EQ (find<QvoCustomComboBox> (*ui, "cmb_Small")->getFont().getHeight(), 8.0f);
    EXPECT_EQ (find<QvoRollerBox> (*ui, "rol_Speed")->getSelectedId(), 20);

    // Radio buttons: edges by Edge (ignoring case) and contrasting texts.
    auto* radioA = find<juce::TextButton> (*ui, "rad_A");
    EXPECT_EQ (radioA->getConnectedEdgeFlags(), (int) juce::Button::ConnectedOnRight);
    EXPECT_EQ (find<juce::TextButton> (*ui, "rad_B")->getConnectedEdgeFlags(), (int) juce::Button::ConnectedOnLeft);
    EXPECT_EQ (radioA->findColour (juce::TextButton::textColourOffId), juce::Colours::white);
    EXPECT_EQ (radioA->findColour (juce::TextButton::textColourOnId), juce::Colours::black);
    EXPECT_TRUE (radioA->getToggleState());
    EXPECT_EQ (radioA->getRadioGroupId(), 7);

    // Labels: text without tabs, the unnamed one numbered by the labels before it.
    auto* title = ui->getLabel ("lbl_Title");
    EXPECT_EQ (title->getText(), "DISPLAYS PAGE");
    EXPECT_TRUE (title->getFont().isBold() && title->getFont().isItalic());
    EXPECT_FLOAT_EQ (title->getFont().getHeight(), 26.0f);
    bool clicks = true, childClicks = true;
    title->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    const auto& labels = ui->getWidgetLists().labels;
    int unnamedIndex = -1;

    for (int i = 0; i < labels.size(); ++i)
        if (labels[i]->getText() == "unnamed one")
            unnamedIndex = i;

    ASSERT_GE (unnamedIndex, 1);
    EXPECT_EQ (labels[unnamedIndex]->getComponentID(), "_unnamed_label_" + juce::String (unnamedIndex));
    EXPECT_EQ (ui->getLabel ("_unnamed_label_" + juce::String (unnamedIndex)), labels[unnamedIndex]);
    EXPECT_EQ (labels[unnamedIndex]->getJustificationType(), juce::Justification::centredRight);

    // Text editors: without a text colour, black or white against the background.
    auto* dark = find<juce::TextEditor> (*ui, "txe_Dark");
    auto* light = find<juce::TextEditor> (*ui, "txe_Light");
    EXPECT_EQ (dark->findColour (juce::TextEditor::textColourId), juce::Colours::white);
    EXPECT_EQ (light->findColour (juce::TextEditor::textColourId), juce::Colours::black);
    EXPECT_EQ (dark->getText(), "initialtext");   // trimmed, its tab removed
    EXPECT_FALSE (dark->isMultiLine());
    EXPECT_TRUE (light->isReadOnly());
    EXPECT_FALSE (light->getReturnKeyStartsNewLine());

    // Group colours: the outline is the caption colour darkened by 0.8.
    auto* group = find<QvoCustomGroupComponent> (*ui, "grp_Turn");
    EXPECT_EQ (group->findColour (juce::GroupComponent::textColourId).getARGB(), 0xFFE0C890u);
    EXPECT_EQ (group->findColour (juce::GroupComponent::outlineColourId).getARGB(), 0xFF7C6F50u);
    EXPECT_EQ (group->getStyle(), 2);
    EXPECT_EQ (group->getTextLabelPosition(), juce::Justification::centredTop);

    // Table, HTML view, pad, meters.
    auto* table = ui->getTableList ("table_Rows");
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->getColumnCount(), 2);
    EXPECT_EQ (table->getTableListBox().getHeaderHeight(), 22);
    EXPECT_EQ (table->getTableListBox().getRowHeight(), 20);
    EXPECT_EQ (table->getDragRow(), -1);
    EXPECT_TRUE (find<QvoHtmlTextEdit> (*ui, "html_Help")->getTextEditor().getText().contains ("Help for the fixture page."));
    EXPECT_FLOAT_EQ (find<QvoPadXY> (*ui, "pad_Rotor")->getXValue(), 0.5f);
    EXPECT_FLOAT_EQ (find<QvoPadXY> (*ui, "pad_Rotor")->getYValue(), 0.5f);
    EXPECT_FALSE (find<QvoVuMeter3> (*ui, "vu_Bar")->isLinearScale());

    // Drop shadows lie directly behind their widgets; the fader's shadow is its thumb's.
    const auto& shadows = ui->getWidgetLists().dropShadows;
    ASSERT_EQ (shadows.size(), 3);

    for (auto* shadow : shadows)
    {
        auto* target = shadow->getTarget();
        ASSERT_NE (target, nullptr);
        auto* panel = target->getParentComponent();
        EXPECT_EQ (shadow->getParentComponent(), panel);
        EXPECT_EQ (panel->getIndexOfChildComponent (shadow) + 1, panel->getIndexOfChildComponent (target)) << target->getComponentID();
    }
}

TEST (SurfaceBuild, RestrictionsLastBoundsAndInclude)
{
    auto ui = SurfaceFixture::build();

    // "last" refers to the previous element built or merely measured; hidden elements
    // leave it alone.
    EXPECT_EQ (find<juce::Component> (*ui, "led_After")->getBounds(), juce::Rectangle<int> (40, 15, 20, 30));
    EXPECT_EQ (find<juce::Component> (*ui, "led_AfterBogus")->getBounds(), juce::Rectangle<int> (700, 300, 400, 60));
    EXPECT_EQ (ui->lastBounds, juce::Rectangle<int> (700, 300, 400, 60));

    // The included surface: its own product, one panel without tabs, its own widgets.
    auto* inner = find<PluginUI> (*ui, "inner");
    ASSERT_NE (inner, nullptr);
    EXPECT_EQ (inner->productCode, "INN");
    EXPECT_EQ (inner->getPanels().size(), 1);
    EXPECT_EQ (inner->getTabs().getTabBarDepth(), 0);
    EXPECT_NE (inner->findPanelChild ("btn_InnerLatch"), nullptr);
    EXPECT_EQ (inner->findPanelChild ("led_Midi")->getBounds(), juce::Rectangle<int> (45, 10, 20, 20));
}

TEST (SurfaceBuild, TheStandaloneProgramGetsItsSettingsPage)
{
    AsStandalone standalone;
    EXPECT_EQ (PluginUI::platformWords(), "Standalone Windows ");
    auto ui = SurfaceFixture::build();

    EXPECT_EQ (ui->getTabs().getTabNames(),
               juce::StringArray ({ "Controls", "Displays", "Rules", "Settings", "Settings again" }));

    auto* settings = ui->getSettingsComponent();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getName(), "device settings");
    EXPECT_EQ (settings->getBounds(), juce::Rectangle<int> (0, 0, 780, 690));
    EXPECT_EQ (settings->getLookAndFeel().findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xFF333333u);
    EXPECT_EQ (settings->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId).getARGB(), 0xFF202020u);
    EXPECT_NE (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xFF333333u);

    auto* page = ui->getPanel ("pnl_Settings");
    auto* viewport = settings->findParentComponentOfClass<juce::Viewport>();
    ASSERT_NE (viewport, nullptr);
    EXPECT_EQ (viewport->getParentComponent(), page);
    EXPECT_EQ (viewport->getBounds(), juce::Rectangle<int> (10, 10, 780, 580));
    auto* close = dynamic_cast<juce::TextButton*> (ui->findPanelChild ("btn_CloseAudioMidiSettingsPanel"));
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getParentComponent(), page);
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (10, 10, 80, 30));
    EXPECT_EQ (close->getButtonText(), "CLOSE");
    EXPECT_NE (ui->findPanelChild ("lbl_SettingsNote"), nullptr);

    // A second settings page keeps its tab but builds nothing.
    EXPECT_EQ (ui->findPanelChild ("lbl_SecondNote"), nullptr);
    EXPECT_EQ (ui->getPanel ("pnl_Settings2")->getNumChildComponents(), 0);

    // The standalone-only element is built and moves the next one with it.
    EXPECT_NE (ui->findPanelChild ("led_StandaloneOnly"), nullptr);
    EXPECT_EQ (find<juce::Component> (*ui, "led_After")->getBounds(), juce::Rectangle<int> (530, 405, 20, 30));
    EXPECT_EQ (ui->findPanelChild ("led_Never"), nullptr);

    int events = 0;
    ui->onControlEvent = [&] (const juce::String&, const juce::String& id, double value)
    {
        EXPECT_EQ (id, "btn_CloseAudioMidiSettingsPanel");
        EXPECT_EQ (value, 0.0);
        ++events;
    };
    close->triggerClick();
    EXPECT_TRUE (MessagePump::until ([&] { return events > 0; }));   // the click is posted
    MessagePump::drain (2);
    EXPECT_EQ (events, 1);
}

TEST (SurfaceBuild, DocumentsThatBuildNothing)
{
    struct Case { const char* text; juce::String code; int width, height, panels; };

    const Case cases[] = {
        { "not xml at all", "", 0, 0, 0 },
        { "<Layout Code=\"X\"><MainWindow><Panel ID=\"p\"/></MainWindow></Layout>", "", 0, 0, 0 },
        { "<product Code=\"LOW\"/>", "LOW", 640, 480, 0 },
        { "<Product Code=\"NOMAIN\" Width=\"300\" Height=\"200\"><Panel ID=\"p\"/></Product>", "NOMAIN", 300, 200, 0 },
        { "<Product><mainwindow><Panel ID=\"one\"/></mainwindow></Product>", "", 640, 480, 1 },
    };

    for (auto& c : cases)
    {
        auto ui = SurfaceFixture::build (c.text);
        EXPECT_EQ (ui->productCode, c.code) << c.text;
        EXPECT_EQ (ui->getWidth(), c.width) << c.text;
        EXPECT_EQ (ui->getHeight(), c.height) << c.text;
        EXPECT_EQ (ui->getPanels().size(), c.panels) << c.text;
    }

    // One panel shows no tab bar even when the document asks for one; several keep the
    // depth the owner set when the document gives none.
    auto single = std::make_unique<PluginUI>();
    single->loadLayout ("<Product TabHeight=\"30\"><MainWindow><Panel ID=\"a\"/></MainWindow></Product>");
    EXPECT_EQ (single->getTabs().getTabBarDepth(), 0);

    auto several = std::make_unique<PluginUI>();
    several->getTabs().setTabBarDepth (0);
    several->loadLayout ("<Product><MainWindow><Panel ID=\"a\"/><Panel ID=\"b\"/></MainWindow></Product>");
    EXPECT_EQ (several->getTabs().getTabBarDepth(), 0);
    EXPECT_EQ (several->getPanels().size(), 2);
}

TEST (SurfaceBuild, FindComponentWalksDownOneChildPerLevel)
{
    auto ui = SurfaceFixture::build();
    auto* panel = ui->getPanel ("pnl_Displays");

    // Direct children first.
    EXPECT_EQ (ui->findComponent ("cmb_Choice", panel, 0), panel->findChildWithID ("cmb_Choice"));

    // Inside the text field: its editor, found by descending into child 0 at index 0,
    // then child 1 of that... Here a made-up tree shows the path.
    juce::Component root, a, b, a0, a1, deep;
    a.setComponentID ("a");
    b.setComponentID ("b");
    a0.setComponentID ("a0");
    a1.setComponentID ("a1");
    deep.setComponentID ("deep");
    root.addChildComponent (a);
    root.addChildComponent (b);
    a.addChildComponent (a0);
    a.addChildComponent (a1);
    a1.addChildComponent (deep);

    EXPECT_EQ (ui->findComponent ("b", &root, 0), &b);
    EXPECT_EQ (ui->findComponent ("a1", &root, 0), &a1);    // root -> child 0 (a)
    EXPECT_EQ (ui->findComponent ("deep", &root, 0), &deep); // a -> child 1 (a1)
    EXPECT_EQ (ui->findComponent ("deep", &root, 1), nullptr); // root -> b has no children
    EXPECT_EQ (ui->findComponent ("none", &root, 0), nullptr);
    EXPECT_EQ (ui->findComponent ("a", &root, 5), &a);

    // Without a start the surface itself is searched: its tab container is its child.
    EXPECT_EQ (ui->findComponent (ui->getTabs().getComponentID()), &ui->getTabs());
}

TEST (SurfaceBuild, DegenerateNumbersDivideByNothing)
{
    auto ui = SurfaceFixture::build (R"XML(<Product Width="400" Height="300"><MainWindow><Panel ID="p">
        <Parameter ID="kbd" Type="Keyboard" PosX="0" PosY="0" Width="300" Height="80"><Keyboard VisibleNotes="0" StartNote="90" EndNote="20"/></Parameter>
        <Parameter ID="knb" Type="ImgKnob" Min="3" Max="3" Default="3" Width="50" Height="50"><ImgKnob KnobImage="knob.png" Frames="0"/></Parameter>
        <Parameter ID="sel" Type="ImgSlideSelector" Min="1" Max="1"><ImgSlideSelector SlideImage="slide_amps.png" Frames="4"/></Parameter>
        <Parameter ID="vu" Type="vuMeter3"><vuMeter3 dbMin="0" dbMax="0"/></Parameter>
        <Parameter ID="anim" Type="ImgAnimation"><ImgAnimation AnimationImage="rot_anim.png" Frames="0"/></Parameter>
    </Panel></MainWindow></Product>)XML");

    auto* keyboard = ui->getKeyboard ("kbd");
    ASSERT_NE (keyboard, nullptr);
    EXPECT_FLOAT_EQ (keyboard->getKeyWidth(), 300.0f);
    EXPECT_EQ (keyboard->getRangeStart(), 90);
    EXPECT_EQ (keyboard->getRangeEnd(), 90);

    // A knob whose range has no width keeps a usable range; its value stays finite.
    auto* knob = find<ImgRotaryKnob> (*ui, "knb");
    ASSERT_NE (knob, nullptr);
    EXPECT_LT (knob->getMinimum(), knob->getMaximum());
    ui->setControlValue ("knb", 3.0);
    EXPECT_TRUE (std::isfinite (knob->valueToProportionOfLength (knob->getValue())));

    auto* selector = find<QvoImageSlideSelector> (*ui, "sel");
    ui->setControlValue ("sel", 1.0);
    EXPECT_EQ (selector->getCurrentIndex(), 0);
    selector->onSlideChanged (2);   // every slide of an empty range is its minimum

    auto* meter = find<QvoVuMeter3> (*ui, "vu");
    ui->setControlValue ("vu", 0.5);
    EXPECT_TRUE (std::isfinite (meter->getLevel()));

    ui->setControlValue ("anim", 0.7);
    EXPECT_EQ (find<ImgAnimation> (*ui, "anim")->getCurrentFrame(), 0);
}

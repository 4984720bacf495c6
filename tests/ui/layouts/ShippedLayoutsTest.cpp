// The three shipped layouts read as documents: every control the editor, the sub-windows
// and the control handler look for is there with its type, items and restriction; every
// host parameter can be reached; every image is embedded, decodes and has whole frames;
// and everything sits on the surface, legible at the smallest window size.

#include "ShippedLayoutContent.h"
#include "ShippedLayoutDocument.h"

#include "core/ControlTable.h"
#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
    // The two word lists handed to ShippedLayoutDocument. Documents built with standaloneWords
    // stand for the standalone program and those built with pluginWords for the plug-in. The
    // restriction test compares each element's built flag between the two, so changing either
    // string changes which restricted elements count as built.
    const juce::String standaloneWords ("Standalone Windows ");
    const juce::String pluginWords ("Windows ");

    /** The smallest window scales the 1024 x 768 surface by this factor. */
    constexpr float smallestScale = 716.0f / 1024.0f;
    // Minimum font height, in pixels, once a text is scaled down to the smallest window. At a
    // scale of 716/1024 ≈ 0.699, a caption size of 13 gives 9.09 and passes, while 12 gives 8.39
    // and fails. The default caption size of 15 gives 10.49.
    constexpr float smallestLegibleText = 9.0f;

    // Reads an attribute from the element's type-specific child element. When there is no child,
    // or the attribute is missing, the result is an empty string. So a check such as "== true"
    // fails instead of dereferencing null, and an expected "" matches both an absent and an empty
    // attribute.
    juce::String childAttribute (const ShippedLayoutDocument::Element& e, const char* name)
    {
        // typeChild() may be null, for example for types that carry no element of their own.
        auto* child = e.typeChild();
        return child != nullptr ? child->getStringAttribute (name) : juce::String();
    }

    // Looks up an embedded image by the resource name derived from its file name and decodes it.
    // An absent resource, a zero size or undecodable bytes all yield an invalid image, so one
    // isValid() check in the callers covers all three cases.
    juce::Image imageResource (const juce::String& fileName)
    {
        int size = 0;
        const auto* data = EmbeddedResources::lookup (ShippedLayoutDocument::resourceNameFor (fileName).toRawUTF8(), size);
        return data != nullptr && size > 0 ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
    }

    /** Width of a text in the surface's type (plain or bold) at that height. */
    float textWidth (const juce::String& text, float height, bool bold = false)
    {
        // Width is measured in the default typeface, bold or plain, at the given pixel height. The
        // legibility and cut-off checks compare this width against the room a widget leaves.
        return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain).getStringWidthFloat (text);
    }

    /** Where the framework attaches an element's caption: above the widget as wide as it,
        or to its left as wide as the text; empty when the element has no attached label. */
    juce::Rectangle<int> attachedLabelBounds (const ShippedLayoutDocument::Element& e)
    {
        // Only these types get a caption from the framework. Any other type, an ImgButton for
        // example, returns an empty rectangle here even when it has a Label attribute, so it adds
        // no caption area to the overlap and hole checks.
        static const std::set<juce::String> labelled { "CustomSlider", "CustomKnob", "CustomComboBox", "RockerSwitch", "vuMeter3",
                                                       "ImgSlideSelector", "SVGButton", "TextEditor" };
        const auto label = e.xml->getStringAttribute ("Label");

        if (label.isEmpty() || labelled.count (e.type()) == 0)
            return {};

        // LabelSize defaults to 15 when absent, the same default the legibility and cut-off tests
        // use.
        const auto size = (float) e.xml->getDoubleAttribute ("LabelSize", 15.0);
        auto* child = e.typeChild();
        // LabelPosition is read from the type's own element. A combo box with no position set
        // yields "", which is not "Top", so its caption goes to the left. Every other type
        // defaults to "Top", as does any element without a child.
        const auto position = child != nullptr ? child->getStringAttribute ("LabelPosition", e.type() == "CustomComboBox" ? "" : "Top")
                                               : juce::String ("Top");
        // An ImgSlideSelector always gets its caption above, whatever its LabelPosition says.
        const bool above = e.type() == "ImgSlideSelector" || position == "Top";

        if (above)
        {
            // Caption band height is 2 + 6 + round(size + 0.5). At the default size 15 this is 2 +
            // 6 + 16 = 24 pixels, placed directly above the widget and as wide as it. A widget at
            // y = 10 therefore gets a caption starting at y = -14, which the surface check in the
            // cut-off test reports.
            const auto h = 2 + 6 + juce::roundToInt (size + 0.5f);
            return { e.bounds.getX(), e.bounds.getY() - h, e.bounds.getWidth(), h };
        }

        // A left caption is as wide as its text plus 10, but never wider than the widget's x. This
        // keeps it from starting left of 0. A widget at x = 5 gets a caption at most 5 wide, which
        // the cut-off test then finds too narrow for almost any text.
        const auto w = juce::jmin (juce::roundToInt (textWidth (label, size) + 0.5f) + 10, e.bounds.getX());
        return { e.bounds.getX() - w, e.bounds.getY(), w, e.bounds.getHeight() };
    }

    // For each row, the IDs are a space-separated list. An ID counts as present if any element
    // with it sits on the row's panel with the row's type. Each such match must also carry its own
    // type element.
    void expectControls (const ShippedLayoutDocument& doc, const std::vector<ShippedLayoutContent::ControlRow>& rows)
    {
        for (auto& row : rows)
        {
            // Splitting on blanks with no quote characters; consecutive blanks produce no empty
            // IDs because fromTokens skips empty tokens.
            for (auto& id : juce::StringArray::fromTokens (row.ids, " ", ""))
            {
                bool found = false;

                for (auto* e : doc.find (id))
                {
                    if (e->panel == row.panel && e->type() == row.type)
                    {
                        found = true;
                        // Every type but Group and ToggleButton needs its own child element.
                        EXPECT_NE (e->typeChild(), nullptr) << id << " has no <" << row.type << "> element";
                    }
                }

                EXPECT_TRUE (found) << id << " (" << row.type << ") is missing on " << row.panel;
            }
        }
    }
}

// Each shipped file must parse, name its product, keep its surface size and panel count, and use
// CRLF line ends with no blank-indented lines.
TEST (ShippedLayouts, DocumentsParseWithTheirProductAndFileForm)
{
    // Expected product name, code, surface size and number of panels for each file. The two
    // sub-windows carry an empty code and a single panel.
    struct Row { const char* file; const char* name; const char* code; int width, height; size_t panels; };
    const Row rows[] {
        { "ZW6II.xml", "ZW6-II", "ZW62", 1024, 768, 10 },
        { "KeyboardWindow.xml", "Edit Window", "", 950, 365, 1 },
        { "RemoteInputWindow.xml", "Network Window", "", 420, 250, 1 },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.file);
        // The word list does not matter for these header checks; the standalone one is used
        // throughout for whole-document checks.
        ShippedLayoutDocument doc (row.file, standaloneWords);
        ASSERT_TRUE (doc.isValid());

        auto* product = doc.product();
        EXPECT_EQ (product->getStringAttribute ("Name"), row.name);
        EXPECT_EQ (product->getStringAttribute ("Code"), row.code);
        EXPECT_EQ (product->getIntAttribute ("Width"), row.width);
        EXPECT_EQ (product->getIntAttribute ("Height"), row.height);
        // No TabHeight attribute may appear on the product element.
        EXPECT_FALSE (product->hasAttribute ("TabHeight"));
        // panels is compared as a size_t count, hence the panel column's type in Row.
        EXPECT_EQ (doc.panels().size(), row.panels);

        // The declaration must be followed by CRLF, not a bare newline.
        EXPECT_TRUE (doc.rawText().startsWith ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"));
        // Splitting on "\n" leaves each line's "\r" at its end, so a line without a trailing '\r'
        // has a bare LF ending. Empty pieces, such as the one after a final newline, are skipped.
        auto lines = juce::StringArray::fromTokens (doc.rawText(), "\n", "");

        for (auto& line : lines)
        {
            if (line.isEmpty())
                continue;

            EXPECT_TRUE (line.endsWithChar ('\r')) << "line without CRLF: " << line;
            // Only leading blanks are rejected; tab indentation passes.
            EXPECT_FALSE (line.startsWithChar (' ')) << "indented with blanks: " << line;
        }
    }
}

// The main file's panels must appear in the listed order with their IDs, tab names, colours,
// backgrounds and special functions. The last panel is taken to be the device settings page.
TEST (ShippedLayouts, MainPanelsInOrderWithTabNamesColoursAndBackgrounds)
{
    ShippedLayoutDocument doc ("ZW6II.xml", standaloneWords);
    ASSERT_TRUE (doc.isValid());
    const auto panels = doc.panels();
    const auto& expected = ShippedLayoutContent::mainPanels();
    ASSERT_EQ (panels.size(), expected.size());

    for (size_t i = 0; i < panels.size(); ++i)
    {
        SCOPED_TRACE (expected[i].id);
        EXPECT_EQ (panels[i]->getStringAttribute ("ID"), expected[i].id);
        EXPECT_EQ (panels[i]->getStringAttribute ("Name"), expected[i].tabName);
        // Upper-casing and then dropping X makes "0xff323230" and "0XFF323230" compare equal. A
        // value written with the prefix still differs from one written without it, because the
        // leading 0 remains.
        EXPECT_EQ (panels[i]->getStringAttribute ("Color").toUpperCase().removeCharacters ("X"),
                   juce::String (expected[i].colour).toUpperCase().removeCharacters ("X"));
        EXPECT_EQ (panels[i]->getStringAttribute ("Background"), expected[i].background);
        EXPECT_EQ (panels[i]->getStringAttribute ("SpecialFunction"), expected[i].specialFunction);
    }

    // The device settings page exists only in the standalone program: nine pages in the
    // plug-in, ten in the standalone program.
    auto* device = panels.back();
    // panels.back() is taken to be the device page, which relies on the order just checked.
    EXPECT_TRUE (device->getBoolAttribute ("WithCloseButton"));
    EXPECT_EQ (device->getStringAttribute ("ContentColor").toUpperCase(), "0XFF323230");
    // Counts the pages not marked AudioMidiSettings, which stand for what the plug-in keeps.
    int pluginPanels = 0;

    for (auto* p : panels)
        if (p->getStringAttribute ("SpecialFunction") != "AudioMidiSettings")
            ++pluginPanels;

    EXPECT_EQ (pluginPanels, 9);
}

// Every listed control must exist in the three files with its type, and outside a fixed set, no ID
// may repeat in the main file.
TEST (ShippedLayouts, EveryControlIsThereWithItsType)
{
    ShippedLayoutDocument main ("ZW6II.xml", standaloneWords);
    ShippedLayoutDocument keyboard ("KeyboardWindow.xml", standaloneWords);
    ShippedLayoutDocument remote ("RemoteInputWindow.xml", standaloneWords);
    ASSERT_TRUE (main.isValid() && keyboard.isValid() && remote.isValid());

    expectControls (main, ShippedLayoutContent::mainControls());
    expectControls (keyboard, ShippedLayoutContent::keyboardControls());
    expectControls (remote, ShippedLayoutContent::remoteInputControls());

    // An ID that stands on several panels is one control shown several times; any other
    // ID appears once, or the editor would light or move the wrong widget.
    const std::set<juce::String> shared { "vuMasterL", "vuMasterR", "btn_Edit_close", "btn_Edit_Organ", "btn_Edit_Effects",
                                          "sld_Bass", "sld_Treble", "sld_Reverb", "btn_MidiProcessor_Enable",
                                          "menu_ProgramMenu" };
    // Counts are taken over all elements of all panels, so one ID used on two pages counts twice.
    // Elements without an ID are not counted.
    std::map<juce::String, int> count;

    for (auto& e : main.elements())
        if (e.id().isNotEmpty())
            ++count[e.id()];

    // Shared IDs may appear any number of times, including once; every other ID must appear
    // exactly once.
    for (auto& [id, n] : count)
        if (shared.count (id) == 0)
            EXPECT_EQ (n, 1) << id << " stands " << n << " times";
}

// Each title label and group frame must stand on its panel with its exact text. Where a style is
// given, it must match too.
TEST (ShippedLayouts, TitlesAndGroupFrames)
{
    ShippedLayoutDocument doc ("ZW6II.xml", standaloneWords);
    ASSERT_TRUE (doc.isValid());

    struct Row { const char* panel; const char* type; const char* text; const char* style; };
    const Row rows[] {
        { "panel_programs", "Label", "PROGRAMS AND FILES", nullptr },
        { "panel_edit_organ", "Label", "ORGAN PARAMETERS", nullptr },
        { "panel_edit_effects", "Label", "EFFECT PARAMETERS", nullptr },
        { "panel_settings", "Label", "GLOBAL SETTINGS / MIDI MAP", nullptr },
        { "panel_midi_processor", "Label", "JAVASCRIPT MIDI PROCESSOR", nullptr },
        { "panel_audition", "Label", "MIDI FILE RECORDER / PLAYER", nullptr },
        { "panel_audioplayer", "Label", "AUDIO PLAYER", nullptr },
        { "panel_help", "Label", "User's manual", nullptr },
        { "panel_device_settings", "Label", "CPU: 0%", nullptr },
        { "panel_edit_organ", "Group", "TONEWHEEL GENERATOR", nullptr },
        { "panel_edit_organ", "Group", "DRAWBAR TRIMS", nullptr },
        { "panel_edit_organ", "Group", "PERCUSSION", nullptr },
        { "panel_edit_organ", "Group", "CHORUS/VIBRATO", nullptr },
        { "panel_edit_organ", "Group", "KEY CLICK", nullptr },
        { "panel_edit_organ", "Group", "OTHER", nullptr },
        { "panel_edit_effects", "Group", "RING MOD (pre)", nullptr },
        { "panel_edit_effects", "Group", "DELAY (pre)", nullptr },
        { "panel_edit_effects", "Group", "SPRING REVERB (pre)", nullptr },
        { "panel_edit_effects", "Group", "REMOTE INPUT", nullptr },
        { "panel_edit_effects", "Group", "ROTARY EFFECT", nullptr },
        { "panel_edit_effects", "Group", "Rotary Sub-Presets", "Custom" },
        { "panel_edit_effects", "Group", "FET LIMITER (post)", nullptr },
        { "panel_edit_effects", "Group", "EQ (post)", nullptr },
        { "panel_edit_effects", "Group", "DIGITAL REVERB (post)", nullptr },
        { "panel_edit_effects", "Group", "Reverb Sub-Presets", "Custom" },
    };

    for (auto& row : rows)
    {
        bool found = false;

        for (auto* e : doc.onPanel (row.panel))
        {
            if (e->type() != row.type)
                continue;

            // A Group's title is its Label attribute, while a Label's text comes from e.text(). A
            // row matches if any element of that type on the panel has the text.
            const auto text = juce::String (row.type) == "Group" ? e->xml->getStringAttribute ("Label") : e->text();

            if (text == row.text)
            {
                found = true;

                // A null style means the style is not checked, not that it must be absent.
                if (row.style != nullptr)
                    EXPECT_EQ (e->xml->getStringAttribute ("Style"), row.style) << row.text;
            }
        }

        EXPECT_TRUE (found) << row.type << " \"" << row.text << "\" missing on " << row.panel;
    }
}

// Attributes and sizes that other code depends on. Each row names the document, the ID, the
// attribute and the expected string.
TEST (ShippedLayouts, TheRowsOtherPartsRelyOn)
{
    ShippedLayoutDocument doc ("ZW6II.xml", standaloneWords);
    ShippedLayoutDocument keyboard ("KeyboardWindow.xml", standaloneWords);
    ShippedLayoutDocument remote ("RemoteInputWindow.xml", standaloneWords);
    ASSERT_TRUE (doc.isValid() && keyboard.isValid() && remote.isValid());

    // (document, ID, attribute, expected); "child." reads the type's own element. The
    // first element with the ID counts.
    struct Row { const ShippedLayoutDocument* doc; juce::String id; const char* attribute; juce::String expected; };
    // Values are compared as strings. Position expressions such as "last+32" or "right-74" must
    // therefore match character for character, blanks included ("last - 50").
    std::vector<Row> rows {
        { &doc, "VariableDbBackground", "child.AnimationImage", "db_bkg.png" },
        { &doc, "VariableDbBackground", "child.Frames", "4" },
        { &doc, "anim_RotorUp", "child.Frames", "73" },
        { &doc, "anim_RotorLo", "child.Frames", "73" },
        { &doc, "led_MidiUpper", "child.Frames", "2" },
        { &doc, "led_MidiLower", "child.Frames", "2" },
        { &doc, "lbl_Logo", "child.Mouse", "true" },
        { &doc, "lbl_StatusBar", "child.Mouse", "true" },
        { &doc, "lbl_StatusBar", "child.Style", "Italic" },
        { &doc, "sld_RotarySwitch", "child.Frames", "3" },
        { &doc, "sld_RotarySwitch", "Max", "1" },
        { &doc, "sld_RotarySwitch", "Step", "0.5" },
        { &doc, "sld_VibratoChorus", "child.Frames", "6" },
        { &doc, "sld_VibratoChorus", "Max", "5" },
        { &doc, "sld_VibratoChorus", "Step", "1" },
        { &doc, "btn_AudioPlayer_AuxPlay", "PosX", "last+32" },
        { &doc, "btn_AudioPlayer_AuxPlay", "PosY", "last+14" },
        { &doc, "btn_ProgramFiles_Help", "PosX", "last - 50" },
        { &doc, "btn_AudioPlayer_Next", "PosX", "right-74" },
        { &doc, "menu_ProgramMenu", "Width", "260" },
        { &doc, "menu_ProgramMenu", "Height", "768" },
        { &doc, "sld_AmpSelection", "child.Frames", "4" },
        { &doc, "sld_AmpSelection", "Max", "3" },
        { &doc, "sld_AmpSelection", "child.ShowArrows", "true" },
        { &doc, "vuRemoteIn", "child.Green", "3" },
        { &doc, "vuRemoteIn", "child.Yellow", "2" },
        { &doc, "vuRemoteIn", "child.Red", "1" },
        { &doc, "vuRemoteIn", "child.LinearScale", "true" },
        { &doc, "vuLimiterGR", "child.Red", "7" },
        { &doc, "vuLimiterGR", "child.LinearScale", "true" },
        { &doc, "cmb_SubPreset_Rotary", "child.MenuMode", "true" },
        { &doc, "cmb_SubPreset_Reverb", "child.MenuMode", "true" },
        { &doc, "cmb_Help_export", "child.MenuMode", "true" },
        { &doc, "btn_Audition_Play", "child.ButtonType", "Latch" },
        { &doc, "btn_AudioPlayer_Play", "child.ButtonType", "Latch" },
        { &doc, "btn_AudioPlayer_Solo_L", "child.ButtonType", "Latch" },
        { &doc, "btn_AudioPlayer_Solo_R", "child.ButtonType", "Latch" },
        { &doc, "text_Help", "PosX", "5" },
        { &doc, "text_Help", "PosY", "60" },
        { &doc, "text_Help", "Width", "1014" },
        { &doc, "text_Help", "Height", "704" },
        { &doc, "text_Help", "child.src", "" },
        { &doc, "text_Help", "child.MobileStyle", "true" },
        { &doc, "lbl_CPU", "PosX", "5" },
        { &doc, "lbl_CPU", "PosY", "bottom-25" },
        { &doc, "lbl_CPU", "Width", "100" },
        { &doc, "lbl_CPU", "Height", "18" },
        { &keyboard, "btn_Keyboard_ShowAll", "Label", "SHOW ALL" },
        { &keyboard, "btn_Keyboard_ShowSmall", "Label", "3 OCTAVES" },
        { &keyboard, "btn_Keyboard_ShowAll", "child.ButtonType", "Latch" },
        { &keyboard, "btn_Keyboard_ShowSmall", "child.ButtonType", "Latch" },
        { &keyboard, "btn_Keyboard_Select", "child.OffLabel", "UPPER" },
        { &keyboard, "btn_Keyboard_Select", "child.OnLabel", "LOWER" },
        { &doc, "btn_DbView1", "Title", "Drawbar View: Console" },
        { &doc, "btn_DbView2", "Title", "Drawbar View: Compact" },
        { &doc, "btn_DbView3", "Title", "Drawbar View: Upper" },
        { &doc, "btn_DbView4", "Title", "Drawbar View: Lower" },
        { &remote, "btn_Network_Enable", "Label", "Network Input" },
        { &remote, "lbl_Network_Port", "child.Mouse", "true" },
        { &remote, "lbl_Network_Port", "child.Style", "Bold" },
        { &remote, "lbl_Network_Port", "child.Justify", "center" },
    };

    // The page and main buttons: momentary, three frames.
    for (auto* id : { "btn_Write", "btn_ProgramFiles", "btn_Prev", "btn_Next", "btn_Edit", "btn_Settings", "btn_Help" })
    {
        // Seven buttons, each adding two rows.
        rows.push_back ({ &doc, id, "child.Frames", "3" });
        rows.push_back ({ &doc, id, "child.ButtonType", "Momentary" });
    }

    // The tabs latch with two frames; the two vibrato tabs run reversed.
    for (auto* id : { "btn_TabVolume", "btn_TabVibratoUpper", "btn_TabVibratoLower", "btn_TabPercussion",
                      "btn_TabPercVolume", "btn_TabPercDecay", "btn_TabPercHarm" })
    {
        // Only the two vibrato tabs contain "Vibrato", so only they expect a Reversed action.
        const bool vibrato = juce::String (id).contains ("Vibrato");
        rows.push_back ({ &doc, id, "child.Frames", "2" });
        rows.push_back ({ &doc, id, "child.ButtonType", "Latch" });
        rows.push_back ({ &doc, id, "child.Action", vibrato ? "Reversed" : "Normal" });
    }

    for (auto* id : { "btn_OctUpperLo", "btn_OctUpperNO", "btn_OctUpperHi", "btn_Split", "btn_OctLowerLo", "btn_OctLowerNO",
                      "btn_OctLowerHi", "btn_DbView1", "btn_DbView2", "btn_DbView3", "btn_DbView4" })
        rows.push_back ({ &doc, id, "child.ButtonType", "Latch" });

    // 24 rows, btn_DbPresetUpper0 to btn_DbPresetUpperB and the same for Lower, with keys running
    // 0 to 9 then A and B.
    for (auto* manual : { "Upper", "Lower" })
        for (auto* key : { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B" })
            rows.push_back ({ &doc, juce::String ("btn_DbPreset") + manual + key, "child.ButtonType", "Latch" });

    for (auto* id : { "sld_Volume", "sld_Bass", "sld_Treble", "sld_KeyClick", "sld_Drive", "sld_Reverb" })
    {
        // Each of these knobs is a 50 x 50 widget with a 97-frame strip.
        rows.push_back ({ &doc, id, "child.Frames", "97" });
        rows.push_back ({ &doc, id, "Width", "50" });
        rows.push_back ({ &doc, id, "Height", "50" });
    }

    for (auto* id : { "btn_Program_MoveUp", "btn_Program_MoveDown", "btn_Program_Delete", "btn_Program_PC_Auto", "btn_Program_PC_AllOff" })
        rows.push_back ({ &doc, id, "child.ButtonType", "Momentary" });

    // ASSERT_FALSE stops the whole test at the first ID that is missing, so later rows are not
    // checked until it is restored.
    for (auto& row : rows)
    {
        auto found = row.doc->find (row.id);
        ASSERT_FALSE (found.empty()) << row.id;
        // Only the first element with the ID is read, even when the ID stands on several panels.
        const auto& e = *found.front();
        const juce::String attribute (row.attribute);
        // The six characters of "child." are stripped. The rest names an attribute of the type's
        // own element; otherwise the attribute is read from the element itself.
        const auto value = attribute.startsWith ("child.") ? childAttribute (e, attribute.substring (6).toRawUTF8())
                                                           : e.xml->getStringAttribute (attribute);
        EXPECT_EQ (value, row.expected) << row.id << " " << row.attribute;
    }

    // The keyboards: two manuals of 61 notes, 36 of them in view, and the small one over both.
    struct Keys { const char* id; juce::Rectangle<int> bounds; int start, end, visible, channel; const char* scroll; };
    // Notes 36 to 96 make 61 keys. The two large keyboards show 36 of them without scrolling. The
    // small one spans both large ones' rows (y 70 to 360), shows 22 keys and scrolls.
    for (auto k : { Keys { "kbd_Upper", { 0, 72, 950, 132 }, 36, 96, 36, 1, "false" },
                    Keys { "kbd_Lower", { 0, 230, 950, 132 }, 36, 96, 36, 2, "false" },
                    Keys { "kbd_Small", { 0, 70, 950, 290 }, 36, 96, 22, 1, "true" } })
    {
        auto found = keyboard.find (k.id);
        // Each keyboard ID must appear exactly once in the keyboard window.
        ASSERT_EQ (found.size(), 1u) << k.id;
        auto* child = found[0]->typeChild();
        ASSERT_NE (child, nullptr);
        EXPECT_EQ (found[0]->bounds, k.bounds) << k.id;
        EXPECT_EQ (child->getIntAttribute ("StartNote"), k.start) << k.id;
        EXPECT_EQ (child->getIntAttribute ("EndNote"), k.end) << k.id;
        EXPECT_EQ (child->getIntAttribute ("VisibleNotes"), k.visible) << k.id;
        EXPECT_EQ (child->getIntAttribute ("Channel"), k.channel) << k.id;
        EXPECT_EQ (child->getStringAttribute ("Scroll"), k.scroll) << k.id;
        EXPECT_EQ (child->getStringAttribute ("WhiteColor").toUpperCase(), "0XFFF0EDDE") << k.id;
    }

    // The program menu covers a 260-wide strip down the whole 768-high surface.
    EXPECT_EQ (doc.find ("menu_ProgramMenu").front()->bounds, juce::Rectangle<int> (0, 0, 260, 768));
    EXPECT_EQ (remote.find ("lbl_Network_Port").front()->text(), "65535");
    EXPECT_EQ (doc.find ("lbl_AudioPlayer_PageTitle").front()->text(), "AUDIO PLAYER");
    EXPECT_EQ (doc.find ("lbl_VersionInfo").front()->text(), "User's manual");
}

// 36 drawbars stand side by side at a 23-pixel pitch on one row. They must match the console
// view's positions, images, frame counts and reversed action.
TEST (ShippedLayouts, DrawbarsSitWhereTheConsoleViewPutsThem)
{
    ShippedLayoutDocument doc ("ZW6II.xml", standaloneWords);
    ASSERT_TRUE (doc.isValid());
    // Tonewheel colour order for drawbars 1 to 9; index j picks the image for drawbar j + 1.
    const char* colours[] { "brown", "brown", "white", "white", "black", "white", "black", "black", "white" };

    struct Set { const char* prefix; int x0; };
    // Each set of nine spans 9 × 23 = 207 pixels. Upper a runs from 38 to 245, upper b from 263 to
    // 470, lower a from 553 to 760 and lower b from 778 to 985. The two pedal drawbars at 489 and
    // 512 fill part of the gap between the upper and lower sets.
    for (auto set : { Set { "sld_db_up_a", 38 }, Set { "sld_db_up_b", 263 }, Set { "sld_db_lo_a", 553 }, Set { "sld_db_lo_b", 778 } })
    {
        for (int j = 0; j < 9; ++j)
        {
            const auto id = set.prefix + juce::String (j + 1);
            auto found = doc.find (id);
            ASSERT_EQ (found.size(), 1u) << id;
            // For example, sld_db_up_b9 has j = 8 and must sit at x = 263 + 184 = 447, y = 586, 23
            // wide and 130 high. This matches the small drawbar image's frame size.
            EXPECT_EQ (found[0]->bounds, juce::Rectangle<int> (set.x0 + 23 * j, 586, 23, 130)) << id;
            EXPECT_EQ (childAttribute (*found[0], "KnobImage"), juce::String ("db_small_") + colours[j] + ".png") << id;
            EXPECT_EQ (childAttribute (*found[0], "Frames"), "9") << id;
            EXPECT_EQ (childAttribute (*found[0], "Action"), "Reversed") << id;
        }
    }

    for (int k = 0; k < 2; ++k)
    {
        auto found = doc.find ("sld_db_pd_" + juce::String (k + 1));
        ASSERT_EQ (found.size(), 1u);
        EXPECT_EQ (found[0]->bounds, juce::Rectangle<int> (489 + 23 * k, 586, 23, 130));
        EXPECT_EQ (childAttribute (*found[0], "KnobImage"), "db_small_brown.png");
    }

    // The drawbar background fills the bottom 259 rows: 509 + 259 = 768.
    EXPECT_EQ (doc.find ("VariableDbBackground").front()->bounds, juce::Rectangle<int> (0, 509, 1024, 259));
}

// Choice items and table columns must match the listed lists exactly, in order.
TEST (ShippedLayouts, ItemsAndColumns)
{
    ShippedLayoutDocument doc ("ZW6II.xml", standaloneWords);
    ASSERT_TRUE (doc.isValid());

    for (auto& row : ShippedLayoutContent::mainItems())
    {
        auto found = doc.find (row.id);
        ASSERT_FALSE (found.empty()) << row.id;

        // Every element with the ID must carry the same item list, not just the first one.
        for (auto* e : found)
        {
            auto* child = e->typeChild();
            ASSERT_NE (child, nullptr) << row.id;
            std::vector<std::pair<int, juce::String>> items;

            for (auto* item : child->getChildWithTagNameIterator ("Item"))
                items.push_back ({ item->getIntAttribute ("ID"), item->getStringAttribute ("Text") });

            // Items compare as ordered (ID, Text) pairs. A reordered, renumbered, added or dropped
            // item fails.
            EXPECT_EQ (items, row.items) << row.id;
        }
    }

    for (auto& row : ShippedLayoutContent::mainColumns())
    {
        auto found = doc.find (row.id);
        // A table ID must be unique before its columns are read.
        ASSERT_EQ (found.size(), 1u) << row.id;
        std::vector<std::pair<juce::String, int>> columns;

        for (auto* column : found[0]->typeChild()->getChildWithTagNameIterator ("Column"))
            columns.push_back ({ column->getStringAttribute ("Title"), column->getIntAttribute ("Width") });

        EXPECT_EQ (columns, row.columns) << row.id;
    }
}

// Each listed control must carry its Restriction. Building the main file with both word lists must
// give the expected set of controls in each deliverable.
TEST (ShippedLayouts, RestrictionsDecideWhatEachDeliverableBuilds)
{
    ShippedLayoutDocument doc ("ZW6II.xml", standaloneWords);
    ASSERT_TRUE (doc.isValid());

    for (auto& row : ShippedLayoutContent::mainRestrictions())
    {
        bool found = false;

        for (auto* e : doc.onPanel (row.panel))
        {
            if (e->id() != row.id || e->type() != row.type)
                continue;

            juce::XmlElement* restriction = nullptr;

            // If an element has several Restriction children, the last one is used. The tag is
            // compared without regard to case.
            for (auto* child : e->xml->getChildIterator())
                if (child->getTagName().equalsIgnoreCase ("Restriction"))
                    restriction = child;

            if (restriction == nullptr)
                continue;

            // A null showIf or hideIf in the row means the attribute must be absent; a non-null
            // one must match exactly.
            const bool showMatches = row.showIf == nullptr ? ! restriction->hasAttribute ("ShowIf")
                                                           : restriction->getStringAttribute ("ShowIf") == row.showIf;
            const bool hideMatches = row.hideIf == nullptr ? ! restriction->hasAttribute ("HideIf")
                                                           : restriction->getStringAttribute ("HideIf") == row.hideIf;
            // A row passes if any element with that panel, ID and type matches both conditions.
            found = found || (showMatches && hideMatches);
        }

        EXPECT_TRUE (found) << row.type << " " << row.id << " on " << row.panel << " lacks its restriction";
    }

    // What each deliverable ends up with.
    struct Case { const char* id; bool inPlugin; bool inStandalone; };
    const Case cases[] {
        { "btn_EnableBackgroundAudio", false, false },
        { "btn_OpenDeviceSettings", false, true },
        { "btn_Audition_RenderWAV", false, true },
        { "lbl_CPU", false, true },
        { "cmb_WindowSize", true, true },
        { "btn_Network_open", true, true },
        { "vuRemoteIn", true, true },
        { "cmb_Help_export", true, true },
    };

    // The same file read with the plug-in's word list. The built flags then show what the plug-in
    // would make.
    ShippedLayoutDocument plugin ("ZW6II.xml", pluginWords);

    for (auto& c : cases)
    {
        // A control counts as built if any of its occurrences is built. btn_EnableBackgroundAudio
        // must be built in neither deliverable.
        auto builtIn = [&] (const ShippedLayoutDocument& d)
        {
            for (auto* e : d.find (c.id))
                if (e->built)
                    return true;
            return false;
        };
        EXPECT_EQ (builtIn (plugin), c.inPlugin) << c.id << " in the plug-in";
        EXPECT_EQ (builtIn (doc), c.inStandalone) << c.id << " in the standalone program";
    }

    // The program menu is built once in either deliverable: the second one is for a
    // platform this program is never built for.
    for (auto* d : { &doc, &plugin })
    {
        int built = 0;

        // Exactly one of the program menu's occurrences may be built in each of the two documents.
        for (auto* e : d->find ("menu_ProgramMenu"))
            built += e->built ? 1 : 0;

        EXPECT_EQ (built, 1);
    }
}

// The plug-in build is checked. Every entry of controlInfoTable needs a built widget of its own
// other than a Label, or else a listed set of built widgets that reach it.
TEST (ShippedLayouts, EveryHostParameterCanBeReached)
{
    ShippedLayoutDocument doc ("ZW6II.xml", pluginWords);
    ASSERT_TRUE (doc.isValid());

    // Parameter ID mapped to a space-separated list of widget IDs. A parameter listed twice keeps
    // only its last list.
    std::map<juce::String, juce::String> through;

    for (auto& r : ShippedLayoutContent::parametersReachedThroughOtherWidgets())
        through[r.parameter] = r.widgets;

    // Labels do not count, since only the other built types are accepted as widgets that reach a
    // parameter.
    auto builtWidget = [&] (const juce::String& id)
    {
        for (auto* e : doc.find (id))
            if (e->built && e->type() != "Label")
                return true;
        return false;
    };

    for (auto& row : controlInfoTable)
    {
        if (builtWidget (row.id))
        {
            // A parameter with its own widget must not also be in the reached-through list, which
            // keeps that list from going stale.
            EXPECT_EQ (through.count (row.id), 0u) << row.id << " has a widget of its own now";
            continue;
        }

        // std::map::count is 0 or 1, so this only checks that the parameter is listed; the
        // assertion stops the test at the first unreachable one.
        ASSERT_EQ (through.count (row.id), 1u) << row.id << " is reachable from no widget";

        for (auto& w : juce::StringArray::fromTokens (through[row.id], " ", ""))
            EXPECT_TRUE (builtWidget (w)) << row.id << " is reached through " << w << ", which is missing";
    }
}

// Walks all panel backgrounds and all image attributes of every element in the three files. Each
// image must be embedded and decode, and its strip must divide into whole frames of the widget's
// size. A fixed list of images named by code is then checked on its own.
TEST (ShippedLayouts, EveryImageIsEmbeddedDecodesAndHasWholeFrames)
{
    const std::set<juce::String> imageAttributes { "ButtonImage", "KnobImage", "SliderImage", "SliderBackground", "AnimationImage",
                                                   "SlideImage", "BackgroundImage", "NeedleImage" };
    // Counts every image checked, so the final threshold catches a walk that silently finds
    // nothing.
    int checked = 0;

    for (auto* file : { "ZW6II.xml", "KeyboardWindow.xml", "RemoteInputWindow.xml" })
    {
        ShippedLayoutDocument doc (file, standaloneWords);
        ASSERT_TRUE (doc.isValid());

        for (auto* panel : doc.panels())
        {
            const auto background = panel->getStringAttribute ("Background");

            if (background.isNotEmpty())
            {
                auto image = imageResource (background);
                ASSERT_TRUE (image.isValid()) << background;
                // A panel background must be exactly the 1024 x 768 page.
                EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 1024, 768)) << background << " must fill the page";
                ++checked;
            }
        }

        for (auto& e : doc.elements())
        {
            auto* child = e.typeChild();

            if (child == nullptr)
                continue;

            for (int i = 0; i < child->getNumAttributes(); ++i)
            {
                if (imageAttributes.count (child->getAttributeName (i)) == 0)
                    continue;

                const auto name = child->getAttributeValue (i);
                SCOPED_TRACE (e.id() + " " + name);
                auto image = imageResource (name);
                ASSERT_TRUE (image.isValid());
                ++checked;

                // Frames defaults to 2 for ImgButton and to 1 otherwise. A single-picture knob
                // must therefore match the image size directly.
                const int frames = child->getIntAttribute ("Frames", e.type() == "ImgButton" ? 2 : 1);
                // Only slide selectors lay their frames side by side; all others stack them
                // vertically.
                const bool horizontal = e.type() == "ImgSlideSelector";

                // Fader track and thumb images are not frame strips. Only their width, and the
                // track's height, are tied to the widget, after which the frame checks are
                // skipped.
                if (child->getAttributeName (i) == "SliderBackground" || child->getAttributeName (i) == "SliderImage")
                {
                    // The fader's track and thumb are as wide as the fader, the track as long.
                    EXPECT_EQ (image.getWidth(), e.bounds.getWidth());

                    if (child->getAttributeName (i) == "SliderBackground")
                        EXPECT_EQ (image.getHeight(), e.bounds.getHeight());
                    continue;
                }

                ASSERT_GT (frames, 0);
                // For example, anim_RotorUp with 73 frames needs an image height divisible by 73.
                // Each frame is then the full width and height / 73 high.
                EXPECT_EQ ((horizontal ? image.getWidth() : image.getHeight()) % frames, 0) << "frames are not whole";

                const auto frame = horizontal ? juce::Rectangle<int> (image.getWidth() / frames, image.getHeight())
                                              : juce::Rectangle<int> (image.getWidth(), image.getHeight() / frames);

                // Knobs, animations and slides are drawn at their own size: the widget
                // must be exactly one frame, or the picture is cut off or floats.
                if (e.type() == "ImgKnob" || e.type() == "ImgAnimation" || e.type() == "ImgSlideSelector")
                    EXPECT_EQ (frame, e.bounds.withZeroOrigin());

                // Buttons are scaled: keep the frame's proportions within a few percent.
                if (e.type() == "ImgButton")
                    EXPECT_NEAR ((double) frame.getWidth() / frame.getHeight(),
                                 (double) e.bounds.getWidth() / e.bounds.getHeight(), 0.05);
            }
        }
    }

    EXPECT_GT (checked, 100);

    // Images the code names: drawbar views (9 frames), favourites and map flags (2 frames).
    struct Named { const char* file; int frames; int w, h; };
    // Height is the frame height times the frame count. db_large_* must be 34 x 1755 (195 × 9),
    // db_small_* 23 x 1170, star and checkmark 32 x 64.
    const Named named[] {
        { "db_large_black.png", 9, 34, 195 }, { "db_large_white.png", 9, 34, 195 }, { "db_large_brown.png", 9, 34, 195 },
        { "db_small_black.png", 9, 23, 130 }, { "db_small_white.png", 9, 23, 130 }, { "db_small_brown.png", 9, 23, 130 },
        { "star.png", 2, 32, 32 }, { "checkmark.png", 2, 32, 32 },
        { "upload_w128.png", 1, 128, 128 }, { "download_w128.png", 1, 128, 128 }, { "delete_w128.png", 1, 128, 128 },
        { "icon_copy_w128.png", 1, 128, 128 },
    };

    for (auto& n : named)
    {
        auto image = imageResource (n.file);
        ASSERT_TRUE (image.isValid()) << n.file;
        EXPECT_EQ (image.getWidth(), n.w) << n.file;
        EXPECT_EQ (image.getHeight(), n.h * n.frames) << n.file;
    }
}

// Every built element of the three files, under both word lists, must be non-empty and lie inside
// the product's surface. Its caption and label text must stay at least 9 pixels high when scaled
// to the smallest window.
TEST (ShippedLayouts, EverythingSitsOnTheSurfaceAndReadsAtTheSmallestSize)
{
    for (auto* file : { "ZW6II.xml", "KeyboardWindow.xml", "RemoteInputWindow.xml" })
    {
        for (auto* words : { &standaloneWords, &pluginWords })
        {
            ShippedLayoutDocument doc (file, *words);
            ASSERT_TRUE (doc.isValid());
            const juce::Rectangle<int> surface (0, 0, doc.product()->getIntAttribute ("Width"), doc.product()->getIntAttribute ("Height"));

            for (auto& e : doc.elements())
            {
                if (! e.built)
                    continue;

                // Identifies the failing element in messages; the text helps when the ID is empty.
                const auto name = juce::String (file) + " " + e.panel + " " + e.type() + " " + e.id() + " " + e.text();
                EXPECT_FALSE (e.bounds.isEmpty()) << name;
                // contains() requires the whole rectangle inside the surface, so touching the
                // right or bottom edge is allowed and passing it by one pixel is not.
                EXPECT_TRUE (surface.contains (e.bounds)) << name << " lies off the surface: " << e.bounds.toString();

                // Attached labels and label texts: font height scaled to the smallest window.
                const auto hasCaption = e.xml->getStringAttribute ("Label").isNotEmpty()
                                        && e.type() != "ImgButton" && e.type() != "SingleImgButton";

                if (hasCaption)
                    EXPECT_GE (e.xml->getDoubleAttribute ("LabelSize", 15.0) * smallestScale, smallestLegibleText) << name;

                // A label draws at max(8, height - 4). An 18-high label gives 14 × 0.699 ≈ 9.79
                // and passes; a 16-high one gives 12 × 0.699 ≈ 8.39 and fails, so labels need a
                // height of at least 17.
                if (e.type() == "Label")
                    EXPECT_GE (juce::jmax (8, e.bounds.getHeight() - 4) * smallestScale, smallestLegibleText) << name;

                // A choice box writes its text 8 pixels less than its height; in menu mode it
                // draws nothing (an icon under it shows where to click).
                if (e.type() == "CustomComboBox" && childAttribute (e, "MenuMode") != "true")
                    EXPECT_GE (juce::jmax (8, e.bounds.getHeight() - 8) * smallestScale, smallestLegibleText) << name;

                // A rocker draws itself 80 pixels wide unless told to fill its bounds.
                if (e.type() == "RockerSwitch" && childAttribute (e, "FullSize") != "true")
                    EXPECT_GE (e.bounds.getWidth(), 80) << name << " cuts its switch off";
            }
        }
    }
}

// On every panel of the three files, no two built non-backdrop elements may overlap, counting
// their attached captions. No such element or caption may reach into a frame's title band.
TEST (ShippedLayouts, NoTwoControlsOfAPageOverlap)
{
    ShippedLayoutDocument doc ("ZW6II.xml", standaloneWords);
    ShippedLayoutDocument keyboard ("KeyboardWindow.xml", standaloneWords);
    ShippedLayoutDocument remote ("RemoteInputWindow.xml", standaloneWords);

    // Elements laid over others on purpose: frames and page backgrounds, the full-page
    // menu, and the small keyboard that replaces the two large ones when shown.
    auto isBackdrop = [] (const ShippedLayoutDocument::Element& e)
    {
        return e.type() == "Group" || e.type() == "SlideMenu" || e.id() == "VariableDbBackground" || e.id() == "kbd_Small"
               || (e.type() == "SingleImgButton" && e.id().isEmpty() && e.xml->getStringAttribute ("HelpText").isEmpty());
    };

    for (auto* d : { &doc, &keyboard, &remote })
    {
        ASSERT_TRUE (d->isValid());

        for (auto* panel : d->panels())
        {
            // Elements are gathered per panel, so an ID shown on several pages is compared only
            // with its own page's neighbours.
            auto elements = d->onPanel (panel->getStringAttribute ("ID"));

            for (size_t i = 0; i < elements.size(); ++i)
            {
                // A frame's title band stays clear.
                if (elements[i]->type() == "Group" && elements[i]->built)
                {
                    // The title band is the top 20 pixels of the frame, across its full width.
                    const auto band = elements[i]->bounds.withHeight (20);

                    for (auto* other : elements)
                        if (other->built && ! isBackdrop (*other))
                            for (auto r : { other->bounds, attachedLabelBounds (*other) })
                                EXPECT_FALSE (band.intersects (r)) << other->panel << ": " << other->type() << " " << other->id()
                                                                   << other->text() << " covers the title of "
                                                                   << elements[i]->xml->getStringAttribute ("Label");
                }

                // Each unordered pair is tested once. All four combinations of body and caption
                // rectangles are compared, so a caption covering a neighbour's caption also fails.
                for (size_t j = i + 1; j < elements.size(); ++j)
                {
                    auto& a = *elements[i];
                    auto& b = *elements[j];

                    if (! a.built || ! b.built || isBackdrop (a) || isBackdrop (b))
                        continue;

                    const auto la = attachedLabelBounds (a), lb = attachedLabelBounds (b);

                    for (auto ra : { a.bounds, la })
                        for (auto rb : { b.bounds, lb })
                            EXPECT_FALSE (ra.intersects (rb))
                                << a.panel << ": " << a.type() << " " << a.id() << a.text() << " " << ra.toString()
                                << " overlaps " << b.type() << " " << b.id() << b.text() << " " << rb.toString();
                }
            }
        }
    }
}

// For each built element of the three files, text must fit inside the room its type leaves.
// Captions must fit their attached area and lie on the surface.
TEST (ShippedLayouts, NoTextIsCutOff)
{
    for (auto* file : { "ZW6II.xml", "KeyboardWindow.xml", "RemoteInputWindow.xml" })
    {
        ShippedLayoutDocument doc (file, standaloneWords);
        ASSERT_TRUE (doc.isValid());
        const juce::Rectangle<int> surface (0, 0, doc.product()->getIntAttribute ("Width"), doc.product()->getIntAttribute ("Height"));

        for (auto& e : doc.elements())
        {
            if (! e.built)
                continue;

            const auto name = juce::String (file) + " " + e.panel + " " + e.type() + " " + e.id();
            const auto label = e.xml->getStringAttribute ("Label");
            auto* child = e.typeChild();

            if (e.type() == "Label")
            {
                // A label draws inside a border of 5 pixels left and right.
                const auto style = child != nullptr ? child->getStringAttribute ("Style") : juce::String();
                // For example, a 100 x 18 label draws at height 14, and its text must measure at
                // most 90 pixels.
                const auto height = (float) juce::jmax (8, e.bounds.getHeight() - 4);
                EXPECT_LE (textWidth (e.text(), height, style.containsIgnoreCase ("bold")), (float) e.bounds.getWidth() - 10.0f)
                    << name << " \"" << e.text() << "\"";
            }
            if (e.type() == "Group")
            {
                // Frame titles are measured at 15 pixels and must leave 24 pixels of the frame's
                // width free.
                EXPECT_LE (textWidth (label, 15.0f), (float) e.bounds.getWidth() - 24.0f) << name << " " << label;
            }
            if (e.type() == "SquareButton" || e.type() == "TextButton")
            {
                // A SquareButton's font grows with its height (never below 14), while a
                // TextButton's shrinks with it (never above 15). At a height of 30 these give 18
                // and 15 pixels, and the label must fit within width - 8.
                const auto height = e.type() == "SquareButton" ? juce::jmax (14.0f, (float) e.bounds.getHeight() * 0.6f)
                                                               : juce::jmin (15.0f, (float) e.bounds.getHeight() * 0.6f);
                EXPECT_LE (textWidth (label, height), (float) e.bounds.getWidth() - 8.0f) << name << " " << label;
            }
            if (e.type() == "RockerSwitch" && child != nullptr)
            {
                // Each of the switch's words stands in one half of the drawn switch.
                const auto half = (child->getStringAttribute ("FullSize") == "true" ? e.bounds.getWidth() : 80) / 2;
                const auto height = juce::jmin ((float) e.bounds.getHeight() * 0.75f, 15.0f);

                for (auto* word : { "OnLabel", "OffLabel" })
                    EXPECT_LE (textWidth (child->getStringAttribute (word, word == juce::String ("OnLabel") ? "ON" : "OFF"), height),
                               (float) half - 4.0f) << name << " " << word;
            }

            // These four types draw their Label inside themselves, checked above, so they get no
            // attached-caption check.
            if (e.type() == "Label" || e.type() == "Group" || e.type() == "SquareButton" || e.type() == "TextButton")
                continue;

            // A left caption is its text width plus 10 unless clamped at the widget's x, so this
            // fails mainly when a widget sits too near the left edge. A top caption must fit the
            // widget's width minus 10.
            if (const auto attached = attachedLabelBounds (e); ! attached.isEmpty())
            {
                const auto size = (float) e.xml->getDoubleAttribute ("LabelSize", 15.0);
                EXPECT_LE (textWidth (label, size), (float) attached.getWidth() - 10.0f) << name << " " << label;
                // A top caption above a widget near y = 0 would start at a negative y and fail
                // here.
                EXPECT_TRUE (surface.contains (attached)) << name << " caption lies off the surface";
            }
        }
    }
}

TEST (ShippedLayouts, ControlsThatStayUsableUnderTheCoverMasksLieInTheirHoles)
{
    // The editor greys out the organ page while the first-generation engine plays and the
    // effects page's rotary section while another amplifier is chosen, leaving these
    // rectangles clear. The switch that lifts each cover must lie in a hole, or it could
    // never be switched back; so must everything that still acts.
    const std::vector<juce::Rectangle<int>> organHoles { { 0, 0, 1024, 48 }, { 764, 618, 234, 124 }, { 12, 636, 240, 68 } };
    // Effects-page holes: the header strip, several control areas and the bottom 256 rows under
    // the drawbars.
    const std::vector<juce::Rectangle<int>> effectsHoles { { 0, 0, 1024, 162 }, { 12, 210, 122, 92 }, { 816, 194, 194, 300 },
                                                           { 12, 302, 210, 104 }, { 318, 302, 210, 104 }, { 222, 406, 96, 96 },
                                                           { 0, 512, 1024, 256 } };

    ShippedLayoutDocument doc ("ZW6II.xml", standaloneWords);
    ASSERT_TRUE (doc.isValid());

    // A rectangle must lie wholly inside a single hole. One straddling two adjacent holes counts
    // as covered.
    auto inAHole = [] (juce::Rectangle<int> r, const std::vector<juce::Rectangle<int>>& holes)
    {
        for (auto& h : holes)
            if (h.contains (r))
                return true;
        return false;
    };

    struct Row { const char* panel; const char* id; };
    const Row organ[] { { "panel_edit_organ", "btn_OrganVersion1" }, { "panel_edit_organ", "cmb_SplitNote" },
                        { "panel_edit_organ", "cmb_PedalsToLower" }, { "panel_edit_organ", "btn_Edit_close" },
                        { "panel_edit_organ", "btn_Edit_Effects" }, { "panel_edit_organ", "btn_Edit_Organ_Help" } };
    const Row effects[] { { "panel_edit_effects", "sld_AmpSelection" }, { "panel_edit_effects", "btn_RotaryOnOff" },
                          { "panel_edit_effects", "cmb_SubPreset_Rotary" }, { "panel_edit_effects", "btn_SubPreset_Add_Rotary" },
                          { "panel_edit_effects", "btn_SubPreset_Del_Rotary" }, { "panel_edit_effects", "btn_Edit_close" },
                          { "panel_edit_effects", "btn_Edit_Organ" } };

    // Each pair couples one page's controls with that page's holes. The rows are copied into
    // vectors so both pairs have the same type.
    for (auto [rows, holes] : { std::pair { std::vector<Row> (std::begin (organ), std::end (organ)), organHoles },
                                std::pair { std::vector<Row> (std::begin (effects), std::end (effects)), effectsHoles } })
    {
        for (auto& row : rows)
        {
            for (auto* e : doc.find (row.id))
            {
                // btn_Edit_close and the page buttons stand on several panels; only the occurrence
                // on the listed panel is checked against that panel's holes.
                if (e->panel != row.panel)
                    continue;

                EXPECT_TRUE (inAHole (e->bounds, holes)) << row.id << " " << e->bounds.toString() << " would be covered";

                if (const auto label = attachedLabelBounds (*e); ! label.isEmpty())
                    EXPECT_TRUE (inAHole (label, holes)) << row.id << "'s caption would be covered";
            }
        }
    }

    // Every effect outside the rotary section stays usable with any amplifier.
    for (auto* e : doc.onPanel ("panel_edit_effects"))
        if (e->built && e->id().isNotEmpty() && ! e->id().startsWith ("sld_Rotary") && ! e->id().startsWith ("btn_Rotary"))
            EXPECT_TRUE (inAHole (e->bounds, effectsHoles)) << e->id() << " " << e->bounds.toString() << " would be covered";
}

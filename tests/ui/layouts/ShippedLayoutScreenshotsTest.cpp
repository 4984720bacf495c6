// The shipped layouts built by the control surface, headless: every element that the
// document places for this deliverable is built (no missing image or element), and every
// page is photographed at the smallest and the largest window size for a look.

#include "ShippedLayoutDocument.h"

#include "core/ControlTable.h"
#include "resources/EmbeddedResources.h"
#include "support/MessagePump.h"
#include "support/XErrors.h"
#include "ui/StandaloneServices.h"
#include "ui/layout/PluginUI.h"
#include "widgets/MidiKeyboardWithOverlays.h"

#include <gtest/gtest.h>

namespace
{
    /** The two extreme window-size steps: 716 x 537 and 1331 x 998 for the 1024 x 768 surface. */
    struct WindowSize { int width, height; };
    constexpr WindowSize smallestWindow { 716, 537 }, largestWindow { 1331, 998 };

    juce::String layoutText (const juce::String& fileName)
    {
        int size = 0;
        const auto* data = EmbeddedResources::lookup (ShippedLayoutDocument::resourceNameFor (fileName).toRawUTF8(), size);
        return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
    }

    /** Until what was posted has been delivered, and what that posted in turn. */
    void settle()
    {
        MessagePump::drain (2);
    }

    bool hasComponentWithId (juce::Component& parent, const juce::String& id)
    {
        for (auto* child : parent.getChildren())
            if (child->getComponentID() == id || hasComponentWithId (*child, id))
                return true;

        return false;
    }

    /** The host parameters' defaults on every widget that shows one, as the editor does
        after building the surface. */
    void showDefaults (PluginUI& ui)
    {
        // Choice boxes number their items from 1 for the parameter's first step.
        for (auto& row : controlInfoTable)
            ui.setControlValue (row.id, (double) row.defaultValue + (row.id.startsWith ("cmb_") ? 1.0 - row.minValue : 0.0));

        ui.setControlValue ("btn_DbView1", 1.0);
        ui.setControlValue ("VariableDbBackground", 0.0);
        ui.setControlValue ("btn_DbPresetUpperB", 1.0);
        ui.setControlValue ("btn_DbPresetLowerB", 1.0);
        ui.setControlValue ("btn_OctUpperNO", 1.0);
        ui.setControlValue ("btn_OctLowerNO", 1.0);
        ui.setControlValue ("led_MidiUpper", 1.0);
        ui.setControlValue ("vuMasterL", 0.35);
        ui.setControlValue ("vuMasterR", 0.3);
        ui.setControlValue ("btn_Edit_Organ", 1.0);
    }

    /** The surface scaled and centred in a window of that size, as the editor shows it. */
    juce::Image photograph (PluginUI& ui, int surfaceWidth, int surfaceHeight, WindowSize window)
    {
        juce::Component editor;
        editor.setSize (window.width, window.height);
        editor.setOpaque (true);
        editor.addAndMakeVisible (ui);

        const auto s = juce::jmin ((float) window.width / (float) surfaceWidth, (float) window.height / (float) surfaceHeight);
        ui.setTransform (juce::AffineTransform::scale (s).translated (((float) window.width - (float) surfaceWidth * s) * 0.5f,
                                                                    ((float) window.height - (float) surfaceHeight * s) * 0.5f));
        settle();

        juce::Image image (juce::Image::RGB, window.width, window.height, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            editor.paintEntireComponent (g, true);
        }

        editor.removeChildComponent (&ui);
        ui.setTransform ({});
        return image;
    }

    void save (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::File (ZW6_TEST_OUTPUT_DIR).getChildFile ("ui");
        folder.createDirectory();
        auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    /** How many sampled pixels differ from the picture's most common one. */
    int drawnPixels (const juce::Image& image)
    {
        std::map<juce::uint32, int> counts;

        for (int y = 0; y < image.getHeight(); y += 3)
            for (int x = 0; x < image.getWidth(); x += 3)
                ++counts[image.getPixelAt (x, y).getARGB()];

        int most = 0, total = 0;

        for (auto& [colour, n] : counts)
        {
            most = juce::jmax (most, n);
            total += n;
        }

        return total - most;
    }
}

TEST (ShippedLayoutsBuilt, EveryElementIsBuiltAndEveryPagePhotographed)
{
    ignoreXErrors();

    struct Layout { const char* file; const char* shortName; };

    for (auto layout : { Layout { "ZW6II.xml", "main" }, Layout { "KeyboardWindow.xml", "keyboard" },
                         Layout { "RemoteInputWindow.xml", "remote" } })
    {
        SCOPED_TRACE (layout.file);
        ShippedLayoutDocument doc (layout.file, PluginUI::platformWords());
        ASSERT_TRUE (doc.isValid());

        PluginUI ui;
        ui.getTabs().setTabBarDepth (0);
        ui.loadLayout (layoutText (layout.file));
        ui.setVisible (true);
        showDefaults (ui);

        // Every element the document places in this deliverable exists in the surface:
        // an image the builder could not find leaves its widget out.
        for (auto& e : doc.elements())
        {
            if (! e.built || e.id().isEmpty() || doc.isSkippedPanel (e.panel))
                continue;

            // Pages not on show are out of the tab container's hierarchy: search the page itself.
            auto* panel = ui.getPanel (e.panel);
            ASSERT_NE (panel, nullptr) << e.panel;
            EXPECT_TRUE (hasComponentWithId (*panel, e.id())) << e.id() << " (" << e.type() << ") was not built";
        }

        // The keyboard window opens with its two full keyboards; the small one replaces
        // them on request.
        if (auto* small = ui.getKeyboard ("kbd_Small"))
            small->setVisible (false);

        const auto panels = ui.getPanels();
        EXPECT_EQ (panels.size(), doc.builtPanelCount());

        for (auto* panel : panels)
        {
            ui.showPanelById (panel->getComponentID());
            settle();

            for (auto window : { smallestWindow, largestWindow })
            {
                const auto image = photograph (ui, doc.product()->getIntAttribute ("Width"), doc.product()->getIntAttribute ("Height"), window);
                const auto name = juce::String (layout.shortName) + "-" + panel->getComponentID().fromFirstOccurrenceOf ("panel_", false, false)
                                  + "-" + juce::String (window.width) + "x" + juce::String (window.height);
                save (image, name);
                EXPECT_GT (drawnPixels (image), 100) << name << " shows nothing";
            }
        }
    }
}

TEST (ShippedLayoutsBuilt, TheStandaloneProgramAddsItsDevicePage)
{
    ignoreXErrors();

    // A stand-in for the shell's device panel: the page only frames it.
    StandaloneServices::install ([]
    {
        auto panel = std::make_unique<juce::Label> ("devices", "Audio and MIDI devices");
        panel->setColour (juce::Label::textColourId, juce::Colours::white);
        return std::unique_ptr<juce::Component> (std::move (panel));
    }, [] { return 0.12; });

    {
        ShippedLayoutDocument doc ("ZW6II.xml", PluginUI::platformWords());
        PluginUI ui;
        ui.getTabs().setTabBarDepth (0);
        ui.loadLayout (layoutText ("ZW6II.xml"));
        ui.setVisible (true);

        EXPECT_EQ (ui.getPanels().size(), 10);
        EXPECT_EQ ((size_t) ui.getPanels().size(), doc.builtPanelCount());

        struct Case { const char* panel; const char* id; bool built; };
        for (auto c : { Case { "panel_device_settings", "lbl_CPU", true }, Case { "panel_settings", "btn_OpenDeviceSettings", true },
                        Case { "panel_audition", "btn_Audition_RenderWAV", true }, Case { "panel_settings", "btn_EnableBackgroundAudio", false } })
        {
            auto* panel = ui.getPanel (c.panel);
            ASSERT_NE (panel, nullptr) << c.panel;
            EXPECT_EQ (hasComponentWithId (*panel, c.id), c.built) << c.id;
        }

        ui.showPanelById ("panel_device_settings");
        settle();

        for (auto window : { smallestWindow, largestWindow })
        {
            const auto image = photograph (ui, 1024, 768, window);
            const auto name = "main-device_settings-" + juce::String (window.width) + "x" + juce::String (window.height);
            save (image, name);
            EXPECT_GT (drawnPixels (image), 100) << name;
        }
    }

    StandaloneServices::clear();
}

// The plug-in's editor as a host shows it: opened at each stored window size, played
// with the real pointer, and following the host's automation. The editor lives in the
// plug-in's own copy of the framework, so what it shows is read back from the display.

#include "core/ControlTable.h"
#include "support/XScreen.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Stores the window size step in the plug-in's global settings, as the settings page
    would, before an instance reads them. */
void storeWindowSize (int step)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Velstrand/ZW6-II/ZW6-II.globals");
    file.getParentDirectory().createDirectory();

    std::unique_ptr<juce::XmlElement> root;
    if (file.existsAsFile())
        root = juce::parseXML (file);
    if (root == nullptr || ! root->hasTagName ("PROPERTIES"))
        root = std::make_unique<juce::XmlElement> ("PROPERTIES");

    auto* value = root->getChildByAttribute ("name", "WindowSize");
    if (value == nullptr)
    {
        value = root->createNewChildElement ("VALUE");
        value->setAttribute ("name", "WindowSize");
    }
    value->setAttribute ("val", juce::String (step));
    ASSERT_TRUE (root->writeTo (file));
}

std::unique_ptr<juce::AudioPluginInstance> newInstance()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ZW6_VST3_BUNDLE);
    if (found.isEmpty())
        return {};
    juce::String error;
    return format.createInstanceFromDescription (*found[0], 44100.0, 512, error);
}

/** The host's view of the plug-in's editor, in a window of its own at the top left. */
struct OpenEditor
{
    explicit OpenEditor (juce::AudioPluginInstance& p) : plugin (p)
    {
        editor.reset (plugin.createEditorIfNeeded());
        if (editor == nullptr)
            return;
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        pump (1500);   // the plug-in builds its surface and paints
    }

    ~OpenEditor()
    {
        if (editor != nullptr)
        {
            plugin.editorBeingDeleted (editor.get());
            editor.reset();
        }
        pump (100);
    }

    /** What the display shows of the editor (within the screen), written as a PNG. */
    juce::Image picture (const juce::String& name) const
    {
        const auto folder = juce::File (ZW6_TEST_OUTPUT_DIR).getChildFile ("host");
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        auto area = editor->getScreenBounds();
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            area = area.getIntersection (display->totalArea);
        if (! XScreen::grabToFile (area, file))
            return {};
        return juce::ImageFileFormat::loadFrom (file);
    }

    juce::AudioPluginInstance& plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** Share of pixels that differ between two pictures of the same area. */
double changedShare (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || a.getBounds() != b.getBounds())
        return 1.0;
    int changed = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            changed += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return (double) changed / (a.getWidth() * a.getHeight());
}

/** Share of pixels that are not black. */
double litShare (const juce::Image& picture)
{
    int lit = 0;
    for (int y = 0; y < picture.getHeight(); y += 2)
        for (int x = 0; x < picture.getWidth(); x += 2)
            lit += picture.getPixelAt (x, y).getBrightness() > 0.08f ? 1 : 0;
    return (double) lit / ((picture.getWidth() / 2) * (picture.getHeight() / 2));
}
} // namespace

TEST (Vst3Editor, OpensAtEveryStoredWindowSize)
{
    struct Step { int step, width, height; };
    const Step steps[] { { 1, 716, 537 }, { 2, 870, 652 }, { 3, 1024, 768 }, { 4, 1177, 883 }, { 5, 1331, 998 } };

    for (const auto& s : steps)
    {
        storeWindowSize (s.step);
        auto plugin = newInstance();
        ASSERT_NE (plugin, nullptr);
        {
            OpenEditor open (*plugin);
            ASSERT_NE (open.editor, nullptr) << s.step;
            EXPECT_EQ (open.editor->getWidth(), s.width) << s.step;
            EXPECT_EQ (open.editor->getHeight(), s.height) << s.step;

            // The surface is painted: most of the window shows the instrument, not the
            // black behind it.
            const auto picture = open.picture ("editor-step-" + juce::String (s.step) + ".png");
            ASSERT_TRUE (picture.isValid()) << s.step;
            EXPECT_GT (litShare (picture), 0.3) << s.step;
        }
        plugin.reset();
    }
    storeWindowSize (3);
}

TEST (Vst3Editor, TheHostsAutomationAndThePointerMeetInTheEditor)
{
    ASSERT_TRUE (XScreen::get().isAvailable()) << "needs the X test extension of the display";
    storeWindowSize (3);
    auto plugin = newInstance();
    ASSERT_NE (plugin, nullptr);
    auto& volume = *plugin->getParameters()[findControlIndex ("sld_Volume")];
    volume.setValueNotifyingHost (0.5f);

    OpenEditor open (*plugin);
    ASSERT_NE (open.editor, nullptr);

    // The volume knob of the main page, at its place in the 1024 x 768 surface.
    const juce::Rectangle<int> knob (208, 128, 50, 50);
    auto knobPicture = [&open, knob] (const juce::String& name)
    {
        return open.picture (name).getClippedImage (knob);
    };

    // Automation turns the knob on screen.
    const auto atHalf = knobPicture ("volume-at-half.png");
    volume.setValueNotifyingHost (1.0f);
    pump (400);
    const auto atFull = knobPicture ("volume-at-full.png");
    EXPECT_GT (changedShare (atHalf, atFull), 0.02) << "the knob did not follow the automation";

    // The pointer turns it back down, and the host hears of it.
    const auto centre = open.editor->localPointToGlobal (knob.getCentre());
    auto& screen = XScreen::get();
    screen.moveTo (centre);
    pump (100);
    screen.button (1, true);
    pump (100);
    for (int i = 1; i <= 10; ++i)
    {
        screen.moveTo (centre.translated (0, 6 * i));
        pump (30);
    }
    screen.button (1, false);
    pump (300);
    EXPECT_LT (volume.getValue(), 0.9f) << "dragging the knob down did not reach the host";
}

// The plug-in's editor as a host shows it: opened at each stored window size, played
// with the real pointer, and following the host's automation. The editor lives in the
// plug-in's own copy of the framework, so what it shows is read back from the display.

#include "host/BundleInstance.h"
#include "core/ControlTable.h"
#include "support/MessagePump.h"
#include "support/XScreen.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace
{
/** Runs the message loop, in which the plug-in's own framework runs too, until what the
    display shows meets the condition (or a bound far beyond any normal delay passed).
    A picture is taken by another program, so the loop is given some time between two. */
bool untilShown (const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    return true;
}

double litShare (const juce::Image& picture);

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

        // The plug-in builds its surface and paints: most of the window shows the
        // instrument, not the black behind it.
        untilShown ([this] { return litShare (picture ("editor-opening.png")) > 0.3; });
    }

    ~OpenEditor()
    {
        if (editor != nullptr)
        {
            plugin.editorBeingDeleted (editor.get());
            editor.reset();
        }
        MessagePump::drain (2);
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

/** What the host hears of change gestures: every begin, end and value of the plug-in's
    parameters, as a host's own parameter listener sees them, and every fault of their
    order (a value outside its parameter's gesture, a second begin, an end without a
    begin). */
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    struct Counts
    {
        int begins = 0, ends = 0, values = 0;
        bool open = false;
    };

    explicit GestureLog (juce::AudioPluginInstance& p) : parameters (p.getParameters())
    {
        for (auto* parameter : parameters)
            parameter->addListener (this);
    }

    ~GestureLog() override
    {
        for (auto* parameter : parameters)
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float) override
    {
        ++counts[index].values;
        if (! counts[index].open)
            faults.add ("value of " + name (index) + " outside a gesture");
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        auto& c = counts[index];
        if (starting)
        {
            ++c.begins;
            if (c.open)
                faults.add ("second begin of " + name (index));
        }
        else
        {
            ++c.ends;
            if (! c.open)
                faults.add ("end of " + name (index) + " without a begin");
        }
        c.open = starting;
    }

    juce::String name (int index) const
    {
        return juce::isPositiveAndBelow (index, (int) controlInfoTable.size()) ? juce::String (controlInfoTable[(size_t) index].id)
                                                                              : juce::String (index);
    }

    int begins (const char* id) { return counts[findControlIndex (id)].begins; }
    int ends (const char* id) { return counts[findControlIndex (id)].ends; }
    int values (const char* id) { return counts[findControlIndex (id)].values; }
    bool isOpen (const char* id) { return counts[findControlIndex (id)].open; }

    int total (int Counts::* what) const
    {
        int sum = 0;
        for (const auto& [index, c] : counts)
            sum += c.*what;
        return sum;
    }

    bool anyOpen() const
    {
        for (const auto& [index, c] : counts)
            if (c.open)
                return true;
        return false;
    }

    /** Starts a new record; a gesture still open stays open. */
    void reset()
    {
        for (auto& [index, c] : counts)
            c = { 0, 0, 0, c.open };
        faults.clear();
    }

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::map<int, Counts> counts;
    juce::StringArray faults;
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

/** Share of pixels that are not black (none for a picture that could not be taken). */
double litShare (const juce::Image& picture)
{
    if (! picture.isValid() || picture.getWidth() < 2 || picture.getHeight() < 2)
        return 0.0;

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
        auto plugin = newBundleInstance();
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
    auto plugin = newBundleInstance();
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
    juce::Image atFull;
    untilShown ([&] { atFull = knobPicture ("volume-at-full.png"); return changedShare (atHalf, atFull) > 0.02; });
    EXPECT_GT (changedShare (atHalf, atFull), 0.02) << "the knob did not follow the automation";

    // The pointer turns it back down, and the host hears of it. The display delivers the
    // pointer's events to the plug-in's window in the order they were made.
    const auto centre = open.editor->localPointToGlobal (knob.getCentre());
    auto& screen = XScreen::get();
    screen.moveTo (centre);
    screen.button (1, true);
    for (int i = 1; i <= 10; ++i)
        screen.moveTo (centre.translated (0, 6 * i));
    screen.button (1, false);
    MessagePump::until ([&volume] { return volume.getValue() < 0.9f; }, 30000);
    EXPECT_LT (volume.getValue(), 0.9f) << "dragging the knob down did not reach the host";
}

TEST (Vst3Editor, EveryPointerEditReachesTheHostAsOneGesture)
{
    ASSERT_TRUE (XScreen::get().isAvailable()) << "needs the X test extension of the display";
    storeWindowSize (3);
    auto plugin = newBundleInstance();
    ASSERT_NE (plugin, nullptr);
    GestureLog log (*plugin);
    auto& screen = XScreen::get();

    auto open = std::make_unique<OpenEditor> (*plugin);
    ASSERT_NE (open->editor, nullptr);

    // Widgets of the main page, at their places in the 1024 x 768 surface.
    const auto at = [&open] (juce::Rectangle<int> widget) { return open->editor->localPointToGlobal (widget.getCentre()); };
    const auto volume = at ({ 208, 128, 50, 50 });
    const auto swell = at ({ 944, 104, 44, 288 });
    const auto percussionTab = at ({ 350, 296, 58, 96 });

    // The display delivers the pointer's events to the plug-in's window in the order they
    // were made; what the host hears of them is waited for where it is checked.
    const auto press = [&screen] (juce::Point<int> p)
    {
        screen.moveTo (p);
        screen.button (1, true);
    };
    const auto moveDown = [&screen] (juce::Point<int> from, int pixels)
    {
        for (int i = 1; i <= 8; ++i)
            screen.moveTo (from.translated (0, pixels * i / 8));
    };
    const auto release = [&screen]
    {
        screen.button (1, false);
    };
    const auto dragHeard = [&log] (const char* id)
    {
        return MessagePump::until ([&log, id] { return log.begins (id) >= 1 && log.values (id) >= 2; }, 30000);
    };
    const auto expectOnePairFor = [&log] (const char* id, const char* what)
    {
        // The release travels through the display, the editor and the wrapper before the
        // end reaches the host: it is waited for (a gesture never ended still fails).
        MessagePump::until ([&log, id] { return log.ends (id) >= 1 && ! log.anyOpen(); }, 30000);
        EXPECT_EQ (log.begins (id), 1) << what;
        EXPECT_EQ (log.ends (id), 1) << what;
        EXPECT_GE (log.values (id), 1) << what;
        EXPECT_FALSE (log.anyOpen()) << what;
        EXPECT_EQ (log.total (&GestureLog::Counts::begins), log.total (&GestureLog::Counts::ends)) << what;
        EXPECT_TRUE (log.faults.isEmpty()) << what << ": " << log.faults.joinIntoString ("; ");
    };

    // Host automation is no gesture of the plug-in's: none has come once the editor shows
    // the new value (its knob is where one would start).
    log.reset();
    const juce::Rectangle<int> volumeKnob (208, 128, 50, 50);
    const auto before = open->picture ("gesture-volume-before.png").getClippedImage (volumeKnob);
    plugin->getParameters()[findControlIndex ("sld_Volume")]->setValueNotifyingHost (0.9f);
    EXPECT_TRUE (untilShown ([&] { return changedShare (before, open->picture ("gesture-volume-after.png").getClippedImage (volumeKnob)) > 0.02; }));
    MessagePump::drain (2);
    EXPECT_EQ (log.total (&GestureLog::Counts::begins), 0);

    // A drag: begun before its first value, open while the knob is held, ended at the
    // release.
    log.reset();
    press (volume);
    moveDown (volume, 48);
    EXPECT_TRUE (dragHeard ("sld_Volume"));
    EXPECT_EQ (log.begins ("sld_Volume"), 1) << "drag";
    EXPECT_TRUE (log.isOpen ("sld_Volume")) << "the gesture ended before the knob was let go";
    EXPECT_GE (log.values ("sld_Volume"), 2) << "drag";
    release();
    expectOnePairFor ("sld_Volume", "drag");

    // A double-click takes the knob back to its default in one gesture. Its first click
    // comes longer after the last release than a double-click's interval (which the
    // framework measures by the display's clock), so that the two are not taken for one.
    screen.moveTo (volume);
    ASSERT_TRUE (MessagePump::timerTicks (1, 600));
    log.reset();
    // The four button events go to the display at once: the display stamps their times,
    // and a loaded machine pausing this thread between them must not part the clicks
    // by more than a double-click's interval.
    for (int click = 0; click < 2; ++click)
    {
        screen.button (1, true);
        screen.button (1, false);
    }
    expectOnePairFor ("sld_Volume", "double-click");
    EXPECT_NEAR (plugin->getParameters()[findControlIndex ("sld_Volume")]->getValue(), 0.5f, 1.0e-3f);

    // A burst of wheel steps is one gesture, which ends once the wheel rests (a stalled
    // test machine may split the burst, never into one gesture per step).
    // Each step is heard before the next is made, and the next is made once the clock has
    // moved on by more than a millisecond since: the framework takes one wheel step per
    // millisecond of the display's clock, which stamped the heard step before it was heard.
    log.reset();
    for (int step = 0; step < 5; ++step)
    {
        const int heard = log.values ("sld_Volume");
        screen.button (4, true);
        screen.button (4, false);
        EXPECT_TRUE (MessagePump::until ([&log, heard] { return log.values ("sld_Volume") > heard; }, 30000)) << "wheel step " << step;
        const auto heardAt = juce::Time::getMillisecondCounter();
        MessagePump::until ([heardAt] { return juce::Time::getMillisecondCounter() >= heardAt + 2; });
    }
    MessagePump::until ([&log] { return log.ends ("sld_Volume") >= 1 && ! log.anyOpen(); }, 30000);
    EXPECT_GE (log.begins ("sld_Volume"), 1) << "wheel";
    EXPECT_EQ (log.begins ("sld_Volume"), log.ends ("sld_Volume")) << "wheel";
    EXPECT_LT (log.begins ("sld_Volume"), log.values ("sld_Volume")) << "every wheel step was a gesture of its own";
    EXPECT_FALSE (log.anyOpen()) << "wheel";
    EXPECT_TRUE (log.faults.isEmpty()) << "wheel: " << log.faults.joinIntoString ("; ");

    // A tablet and the swell pedal.
    log.reset();
    press (percussionTab);
    release();
    expectOnePairFor ("btn_TabPercussion", "tablet");

    log.reset();
    press (swell);
    moveDown (swell, 60);
    release();
    expectOnePairFor ("sld_Swell", "swell pedal");

    // A drag let go far outside the window.
    log.reset();
    press (volume);
    moveDown (volume, 30);
    for (int i = 1; i <= 6; ++i)
        screen.moveTo (volume + (juce::Point<int> (1250, 1000) - volume) * i / 6);
    ASSERT_FALSE (open->editor->getScreenBounds().contains (juce::Point<int> (1250, 1000)));
    release();
    expectOnePairFor ("sld_Volume", "drag let go outside the window");

    // The editor closed in the middle of a drag still ends its gesture.
    log.reset();
    press (volume);
    moveDown (volume, 40);
    ASSERT_TRUE (dragHeard ("sld_Volume"));
    ASSERT_TRUE (log.isOpen ("sld_Volume"));
    open.reset();
    EXPECT_FALSE (log.anyOpen()) << "closing the editor left a gesture open";
    release();
    expectOnePairFor ("sld_Volume", "editor closed mid-drag");
}

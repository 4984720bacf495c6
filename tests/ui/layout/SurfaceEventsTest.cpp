// Control events from real mouse actions on the fixture surface in a window of its own,
// keyboard notes, values shown through setControlValue, and the surface's picture.

#include "SurfaceFixture.h"

#include "support/MessagePump.h"
#include "support/TestOutput.h"
#include "support/XErrors.h"
#include "widgets/ImgAnimation.h"
#include "widgets/ImgRotaryKnob.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/ImgVerticalSlider.h"
#include "widgets/MidiKeyboardWithOverlays.h"
#include "widgets/NeedleVuMeter.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoCustomKnob.h"
#include "widgets/QvoImageSlideSelector.h"
#include "widgets/QvoPadXY.h"
#include "widgets/QvoRealisticLED.h"
#include "widgets/QvoRollerBox.h"
#include "widgets/QvoVuMeter2.h"
#include "widgets/QvoVuMeter3.h"

#include <gtest/gtest.h>

using SurfaceFixture::find;

namespace
{
    struct Event
    {
        juce::String code, id;
        double value;
    };

    /** Until what was posted has been delivered, and what that posted in turn. */
    void settle()
    {
        MessagePump::drain (2);
    }

    /** The fixture in a window on the display; mouse actions go in through the window's
        peer, so the framework finds the component under the pointer as it does for a
        user. */
    struct OnScreen
    {
        OnScreen()
        {
            ignoreXErrors();
            ui = SurfaceFixture::build();
            ui->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            ui->setVisible (true);
            ui->resized();
            ui->onControlEvent = [this] (const juce::String& code, const juce::String& id, double value)
            {
                events.push_back ({ code, id, value });
            };

            // Let the display's focus reach the new window before anything is clicked: a
            // late focus change would close an open list.
            ui->toFront (true);

            MessagePump::until ([this] { return ui->getPeer()->isFocused(); });
            settle();
        }

        ~OnScreen()
        {
            ui->removeFromDesktop();
        }

        juce::Point<float> centreOf (juce::Component& c) const
        {
            return ui->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        }

        void send (juce::Point<float> p, juce::ModifierKeys mods)
        {
            time += 30;
            ui->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                             mods.isAnyMouseButtonDown() ? 1.0f : 0.0f, 0.0f, time);
        }

        void click (juce::Point<float> p)
        {
            time += 1000;   // far enough from the last click not to count as a double click
            send (p, {});
            send (p, juce::ModifierKeys::leftButtonModifier);
            send (p, {});
            settle();
        }

        void click (juce::Component& c) { click (centreOf (c)); }

        void drag (juce::Point<float> from, juce::Point<float> to, int steps = 8)
        {
            time += 1000;
            send (from, {});
            send (from, juce::ModifierKeys::leftButtonModifier);

            for (int i = 1; i <= steps; ++i)
                send (from + (to - from) * ((float) i / (float) steps), juce::ModifierKeys::leftButtonModifier);

            send (to, {});
            settle();
        }

        std::vector<Event> take()
        {
            auto result = std::move (events);
            events.clear();
            return result;
        }

        std::unique_ptr<PluginUI> ui;
        std::vector<Event> events;
        juce::int64 time = 1000;
    };

    ::testing::AssertionResult isSingle (const std::vector<Event>& events, const char* id, double value, const char* code = "FIX")
    {
        if (events.size() != 1)
            return ::testing::AssertionFailure() << events.size() << " events for " << id;

        if (events[0].id != id || events[0].value != value || events[0].code != code)
            return ::testing::AssertionFailure() << events[0].code << " " << events[0].id << " " << events[0].value;

        return ::testing::AssertionSuccess();
    }
}

TEST (SurfaceEvents, ButtonsReportOneEventPerClick)
{
    OnScreen s;
    s.ui->showPanel ("Controls");
    settle();

    // A latching image button sends its new state; a plain text button always 0.
    auto* latch = find<ImgToggleButton> (*s.ui, "btn_Latch");
    s.click (*latch);
    EXPECT_TRUE (isSingle (s.take(), "btn_Latch", 1.0));
    s.click (*latch);
    EXPECT_TRUE (isSingle (s.take(), "btn_Latch", 0.0));

    s.click (*find<juce::Component> (*s.ui, "btn_Text"));
    EXPECT_TRUE (isSingle (s.take(), "btn_Text", 0.0));

    struct Case { const char* id; double value; };

    const Case cases[] = {
        { "tgl_Plain", 0.0 },        // on by its default
        { "btn_Square", 1.0 },
        { "btn_SquarePush", 0.0 },
        { "btn_Svg", 1.0 },
        { "btn_Menu", 0.0 },
        { "rck_Power", 0.0 },        // on by its default
    };

    for (auto& c : cases)
    {
        s.click (*find<juce::Component> (*s.ui, c.id));
        EXPECT_TRUE (isSingle (s.take(), c.id, c.value)) << c.id;
    }

    // A radio button turns its partner off.
    s.click (*find<juce::Component> (*s.ui, "rad_B"));
    const auto radio = s.take();
    ASSERT_FALSE (radio.empty());
    EXPECT_EQ (radio.back().id, "rad_B");
    EXPECT_EQ (radio.back().value, 1.0);
    EXPECT_FALSE (find<juce::Button> (*s.ui, "rad_A")->getToggleState());

    // Without a callback the click still works but reports nothing.
    auto callback = s.ui->onControlEvent;
    s.ui->onControlEvent = nullptr;
    s.click (*latch);
    EXPECT_TRUE (latch->getToggleState());
    EXPECT_TRUE (s.take().empty());
    s.ui->onControlEvent = callback;

    // A momentary button with help text shows it in a bubble, then reports. (The bubble
    // is a window of its own over the surface, so it comes last here.)
    EXPECT_EQ (s.ui->getHelpBubble(), nullptr);
    s.click (*find<juce::Component> (*s.ui, "btn_Push"));
    EXPECT_TRUE (isSingle (s.take(), "btn_Push", 0.0));
    ASSERT_NE (s.ui->getHelpBubble(), nullptr);
    EXPECT_EQ (s.ui->getHelpBubble()->getTitle(), "Selects the upper manual");
    EXPECT_TRUE (s.ui->getHelpBubble()->isOnDesktop());
}

TEST (SurfaceEvents, KnobsSlidersAndTheirValues)
{
    OnScreen s;
    s.ui->showPanel ("Controls");
    settle();

    auto* drive = find<ImgRotaryKnob> (*s.ui, "knb_Drive");
    const auto c = s.centreOf (*drive);
    s.drag (c, c.translated (0.0f, -40.0f));

    const auto turned = s.take();
    ASSERT_FALSE (turned.empty());

    for (auto& e : turned)
        EXPECT_EQ (e.id, "knb_Drive");

    EXPECT_GT (turned.back().value, 5.0);
    EXPECT_EQ (turned.back().value, drive->getValue());

    auto* fader = find<ImgVerticalSlider> (*s.ui, "sld_Fader");
    const auto f = s.ui->getLocalPoint (fader, juce::Point<int> (fader->getWidth() / 2, fader->thumbYForValue (0.0) + 5)).toFloat();
    s.drag (f, f.translated (0.0f, -60.0f));
    const auto faded = s.take();
    ASSERT_FALSE (faded.empty());
    EXPECT_EQ (faded.back().id, "sld_Fader");
    EXPECT_GT (faded.back().value, 0.3);
}

TEST (SurfaceEvents, ChoicesPadSelectorLabelAndIncludedSurface)
{
    OnScreen s;
    s.ui->showPanel ("Displays");
    settle();

    // The custom choice box opens its list; a click on an item reports its ID.
    auto* custom = find<QvoCustomComboBox> (*s.ui, "cmb_Custom");

    // The list takes clicks once it has opened and its animation has ended. (A focus
    // change that the display delivers late closes the list; click again then.)
    auto openAndStill = [custom]
    {
        return custom->isPopupOpen() && ! juce::Desktop::getInstance().getAnimator().isAnimating (&custom->getListViewport());
    };
    for (int attempt = 0; attempt < 3 && ! custom->isPopupOpen(); ++attempt)
    {
        s.click (*custom);
        MessagePump::until (openAndStill, 3000);
    }

    ASSERT_TRUE (openAndStill());
    s.click (*custom->getItem (2));
    std::vector<Event> chosen;
    MessagePump::until ([&]
    {
        for (auto& e : s.take())
            chosen.push_back (e);
        return ! chosen.empty();
    });
    EXPECT_TRUE (isSingle (chosen, "cmb_Custom", 3.0));

    // The roller steps to its next item.
    s.click (*find<juce::Component> (*s.ui, "rol_Speed"));
    EXPECT_TRUE (isSingle (s.take(), "rol_Speed", 30.0));

    // The slide selector's right arrow: slide 1 of 0..3 over four slides.
    auto* selector = find<QvoImageSlideSelector> (*s.ui, "sel_Amp");
    s.click (s.ui->getLocalPoint (selector, juce::Point<int> (selector->getWidth() - 5, 40)).toFloat());
    EXPECT_TRUE (isSingle (s.take(), "sel_Amp", 1.0));
    s.click (s.ui->getLocalPoint (selector, juce::Point<int> (selector->getWidth() - 5, 40)).toFloat());
    EXPECT_TRUE (isSingle (s.take(), "sel_Amp", 2.0));

    // A selector of one slide stands for its minimum rather than dividing by zero.
    auto* single = find<QvoImageSlideSelector> (*s.ui, "sel_One");
    ASSERT_NE (single->onSlideChanged, nullptr);
    single->onSlideChanged (0);
    EXPECT_TRUE (isSingle (s.take(), "sel_One", 2.0));

    // One pad movement: X, then Y; nothing for the pad itself.
    auto* pad = find<QvoPadXY> (*s.ui, "pad_Rotor");
    const auto p = s.centreOf (*pad);
    s.drag (p, p.translated (30.0f, -20.0f), 1);
    const auto moved = s.take();
    ASSERT_GE (moved.size(), 2u);
    ASSERT_EQ (moved.size() % 2, 0u);

    for (size_t i = 0; i < moved.size(); i += 2)
    {
        EXPECT_EQ (moved[i].id, "sld_RotorX");
        EXPECT_EQ (moved[i + 1].id, "sld_RotorY");
    }

    EXPECT_GT (moved[moved.size() - 2].value, 0.5);
    EXPECT_LT (moved.back().value, 0.5);

    // A clickable label.
    s.click (*find<juce::Component> (*s.ui, "lbl_Link"));
    EXPECT_TRUE (isSingle (s.take(), "lbl_Link", 0.0));

    // A plain label takes no clicks.
    s.click (*find<juce::Component> (*s.ui, "lbl_Title"));
    EXPECT_TRUE (s.take().empty());

    // The included surface's events pass through with its own product code.
    auto* inner = find<PluginUI> (*s.ui, "inner");
    s.click (*inner->findPanelChild ("btn_InnerLatch"));
    EXPECT_TRUE (isSingle (s.take(), "btn_InnerLatch", 1.0, "INN"));

    // The framework choice box reports the chosen item's ID.
    find<juce::ComboBox> (*s.ui, "cmb_Choice")->setSelectedId (7, juce::sendNotificationSync);
    EXPECT_TRUE (isSingle (s.take(), "cmb_Choice", 7.0));
}

TEST (SurfaceEvents, KeyboardNotesUnlessSuppressed)
{
    OnScreen s;
    s.ui->showPanel ("Controls");
    settle();

    std::vector<juce::MidiMessage> played;
    s.ui->onKeyboardMidi = [&] (const juce::MidiMessage& m) { played.push_back (m); };

    auto* keyboard = s.ui->getKeyboard ("kbd_Main");
    const int note = keyboard->getLowestVisibleKey() + 5;
    const auto key = keyboard->getRectangleForKey (note).getCentre().withY ((float) keyboard->getHeight() - 10.0f);
    ASSERT_EQ (keyboard->getNoteAndVelocityAtPosition (key).note, note);

    s.click (s.ui->getLocalPoint (keyboard, key));
    ASSERT_EQ (played.size(), 2u);
    EXPECT_TRUE (played[0].isNoteOn());
    EXPECT_EQ (played[0].getChannel(), 2);
    EXPECT_EQ (played[0].getNoteNumber(), note);
    EXPECT_GT (played[0].getVelocity(), 0);
    EXPECT_TRUE (played[1].isNoteOff());
    EXPECT_TRUE (s.take().empty()) << "keyboards play notes, they send no control events";

    // Notes fed in for display are not played back.
    played.clear();
    s.ui->suppressKeyboardMidi = true;
    s.ui->keyboardState.noteOn (1, 64, 0.5f);
    s.ui->keyboardState.noteOff (1, 64, 0.0f);
    s.click (s.ui->getLocalPoint (keyboard, key));
    EXPECT_TRUE (played.empty());

    // Velocity and channel are clamped into MIDI's range.
    s.ui->suppressKeyboardMidi = false;
    s.ui->handleNoteOn (&s.ui->keyboardState, 17, 60, 1.5f);
    ASSERT_EQ (played.size(), 1u);
    EXPECT_EQ (played[0].getChannel(), 16);
    EXPECT_EQ (played[0].getVelocity(), 127);
}

TEST (SurfaceValues, SetControlValueShowsWithoutEvents)
{
    auto ui = SurfaceFixture::build();
    int events = 0;
    ui->onControlEvent = [&] (const juce::String&, const juce::String&, double) { ++events; };

    // Buttons of every list: on above 0.
    for (auto* id : { "btn_Latch", "btn_Square", "tgl_Plain", "rck_Power", "rad_B", "btn_Svg" })
    {
        ui->setControlValue (id, 0.5);
        EXPECT_TRUE (find<juce::Button> (*ui, id)->getToggleState()) << id;
        ui->setControlValue (id, 0.0);
        EXPECT_FALSE (find<juce::Button> (*ui, id)->getToggleState()) << id;
    }

    // A control on two panels changes on both.
    ui->setControlValue ("knb_Drive", 7.5);
    EXPECT_EQ (find<ImgRotaryKnob> (*ui, "knb_Drive")->getValue(), 7.5);
    EXPECT_EQ (dynamic_cast<juce::Slider*> (ui->getPanel ("pnl_Displays")->findChildWithID ("knb_Drive"))->getValue(), 7.5);

    ui->setControlValue ("sld_Fader", 0.25);
    EXPECT_EQ (find<juce::Slider> (*ui, "sld_Fader")->getValue(), 0.25);
    ui->setControlValue ("knb_Vector", 0.75);
    EXPECT_EQ (find<QvoCustomKnob> (*ui, "knb_Vector")->getValue(), 0.75);
    ui->setControlValue ("sld_Plain", 63.0);
    EXPECT_EQ (find<juce::Slider> (*ui, "sld_Plain")->getValue(), 63.0);

    // Whole-numbered controls take the nearest whole number: a parameter shown as
    // 6.9999994 is item 7, not 6.
    struct Whole { double value; int choice, custom, roller, slide; };

    const Whole wholes[] = {
        { 7.9, 8, 0, 0, 0 },
        { 6.9999994, 7, 0, 0, 0 },
        { 2.6, 3, 3, 0, 3 },
        { 1.4, 1, 1, 0, 1 },
    };

    auto* choice = find<juce::ComboBox> (*ui, "cmb_Choice");
    auto* custom = find<QvoCustomComboBox> (*ui, "cmb_Custom");
    auto* selector = find<QvoImageSlideSelector> (*ui, "sel_Amp");

    for (auto& w : wholes)
    {
        ui->setControlValue ("cmb_Choice", w.value);
        EXPECT_EQ (choice->getSelectedId(), w.choice) << w.value;

        if (w.custom != 0)
        {
            ui->setControlValue ("cmb_Custom", w.value);
            EXPECT_EQ (custom->getSelectedId(), w.custom) << w.value;
            EXPECT_EQ (custom->getText(), custom->getItemText (w.custom - 1)) << w.value;
            ui->setControlValue ("sel_Amp", w.value);
            EXPECT_EQ (selector->getCurrentIndex(), w.slide) << w.value;
            EXPECT_EQ (selector->getTargetScrollX(), w.slide * selector->getSlideWidth());
        }
    }

    // An ID no item has: the custom box keeps showing its text.
    ui->setControlValue ("cmb_Custom", 9.0);
    EXPECT_EQ (custom->getText(), "Model A");

    // A selector of one slide, and a value beyond the range, stay safe.
    ui->setControlValue ("sel_One", 5.0);
    EXPECT_EQ (find<QvoImageSlideSelector> (*ui, "sel_One")->getCurrentIndex(), 0);

    auto* roller = find<QvoRollerBox> (*ui, "rol_Speed");
    ui->setControlValue ("rol_Speed", 29.6);
    EXPECT_EQ (roller->getSelectedId(), 30);
    ui->setControlValue ("rol_Speed", 99.0);
    EXPECT_EQ (roller->getSelectedId(), 30);

    // Meters, needle, animation, lamps (also the lamp of that ID in the included surface).
    ui->setControlValue ("vu_Needle", 0.5);
    EXPECT_EQ (find<NeedleVuMeter> (*ui, "vu_Needle")->getCurrentFrame(), 48);
    ui->setControlValue ("anim_Rotor", 0.5);
    EXPECT_EQ (find<ImgAnimation> (*ui, "anim_Rotor")->getCurrentFrame(), 36);
    ui->setControlValue ("vu_Bar", 0.0355);
    EXPECT_NEAR (find<QvoVuMeter3> (*ui, "vu_Bar")->getLevel(), 0.5f, 0.002f);
    ui->setControlValue ("vu_Bar", 0.0);
    EXPECT_EQ (find<QvoVuMeter3> (*ui, "vu_Bar")->getLevel(), 0.0f);
    ui->setControlValue ("vu_Segments", 0.1);
    EXPECT_NEAR (find<QvoVuMeter2> (*ui, "vu_Segments")->getLevel(), 2.0f / 3.0f, 0.001f);

    auto* led = find<QvoRealisticLED> (*ui, "led_Midi");
    auto* innerLed = dynamic_cast<QvoRealisticLED*> (find<PluginUI> (*ui, "inner")->findPanelChild ("led_Midi"));
    ASSERT_NE (innerLed, nullptr);

    struct Lamp { double value; float brightness; };

    for (auto l : { Lamp { 0.0, 0.4f }, Lamp { 0.7, 0.7f }, Lamp { 2.0, 1.0f } })
    {
        ui->setControlValue ("led_Midi", l.value);
        EXPECT_FLOAT_EQ (led->getBrightness(), l.brightness) << l.value;
        EXPECT_FLOAT_EQ (innerLed->getBrightness(), l.brightness) << l.value;
    }

    // Values that are not numbers change nothing that counts in whole numbers.
    ui->setControlValue ("cmb_Choice", std::nan (""));
    EXPECT_EQ (choice->getSelectedId(), 1);

    EXPECT_EQ (events, 0);
}

TEST (SurfacePicture, EveryPageOfTheFixture)
{
    ignoreXErrors();
    auto ui = SurfaceFixture::build();
    ui->setVisible (true);
    ui->resized();

    ui->setControlValue ("knb_Drive", 7.0);
    ui->setControlValue ("vu_Bar", 0.3);
    ui->setControlValue ("vu_Segments", 0.3);
    ui->setControlValue ("vu_Needle", 0.6);
    ui->setControlValue ("anim_Rotor", 0.3);
    ui->setControlValue ("led_Midi", 1.0);
    ui->keyboardState.noteOn (2, 64, 1.0f);

    for (auto* name : { "Controls", "Displays", "Rules" })
    {
        ui->showPanel (name);
        settle();
        const auto image = ui->createComponentSnapshot (ui->getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (TestOutput::writePng (image, "ui-layout", juce::String ("fixture-") + name + ".png").existsAsFile());

        // The page shows its widgets, not only its background.
        const auto background = image.getPixelAt (798, 598);
        int drawn = 0;

        for (int y = 30; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                drawn += image.getPixelAt (x, y) != background ? 1 : 0;

        EXPECT_GT (drawn, 100) << name;
    }
}

// Widgets drawn from the embedded images into pictures kept as test output (build
// folder, test-output/widgets), for a person to look at. The assertions only check that
// each widget drew something where it stands: fonts differ between machines.

#include "tests/widgets/ControlsTestSupport.h"

#include "widgets/ClickableLabel.h"
#include "widgets/ImgAnimation.h"
#include "widgets/ImgRotaryKnob.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/ImgVerticalSlider.h"
#include "widgets/MobileStyleTextEditor.h"
#include "widgets/NeedleVuMeter.h"
#include "widgets/QvoCustomGroupComponent.h"
#include "widgets/QvoCustomKnob.h"
#include "widgets/QvoCustomSlider.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/QvoDropShadower.h"
#include "widgets/QvoRealisticLED.h"
#include "widgets/QvoRockerSwitch.h"
#include "widgets/QvoSVGButton.h"
#include "widgets/QvoSquareButton2.h"
#include "widgets/QvoVuMeter2.h"
#include "widgets/QvoVuMeter3.h"
#include "widgets/SingleFrameImgButton.h"
#include "widgets/TextFieldWithLabel.h"

#include <gtest/gtest.h>

using ControlsTest::embeddedImage;

namespace
{
    /** A control surface of every control, drawn over the organ front. */
    struct Surface : juce::Component
    {
        // Lays every widget out over the embedded organ-front image on a 1024×768 surface and
        // writes pictures of it, of the drawbar views, of each dialog type and of the text
        // overlay. add places each child, shows it and takes ownership of it in owned, then
        // returns a typed pointer for further setup. The surface test finds the background alone
        // by calling Surface::paint on a blank image, then checks that each child changed at least
        // one pixel of its own area against that background. The dialog and overlay tests use
        // drawnIn, which compares an area against a single background colour.
        Surface()
        {
            setSize (1024, 768);
            // paint fills the whole area with the background image, so the surface declares itself
            // opaque.
            setOpaque (true);

            // The drawbars of the console view over their background.
            dbBackground = add (std::make_unique<ImgAnimation> (embeddedImage ("db_bkg.png"), 4), 0, 509, 1024, 259);
            // Position 0 selects the first of the four background views.
            dbBackground->setPosition (0.0f);

            // These are the image names for the nine bars of each set, one entry per bar.
            static const char* const colours[9] = { "brown", "brown", "white", "white", "black", "white", "black", "black", "white" };
            // Bar j of a set sits at setX + 23·j, so each set is 9 × 23 = 207 px wide.
            const int setX[4] = { 38, 263, 553, 778 };

            for (int set = 0; set < 4; ++set)
                for (int j = 0; j < 9; ++j)
                {
                    auto* bar = add (std::make_unique<ImgRotaryKnob> (embeddedImage (juce::String ("db_small_") + colours[j] + ".png"), 9, true, false),
                                     setX[set] + 23 * j, 586, 23, 130);
                    // (j + 3·set) mod 9, divided by 8, staggers the sets so that each of the nine
                    // positions appears across the bars.
                    bar->setValue ((double) ((j + set * 3) % 9) / 8.0, juce::dontSendNotification);
                    drawbars.push_back (bar);
                }

            // These two bars fill the gap between the end of set 1 (263 + 207 = 470) and the start
            // of set 2 (553).
            for (int k = 0; k < 2; ++k)
                add (std::make_unique<ImgRotaryKnob> (embeddedImage ("db_small_brown.png"), 9, true, false), 489 + 23 * k, 586, 23, 130)
                    ->setValue (k == 0 ? 0.625 : 0.25, juce::dontSendNotification);

            // Knobs and switches.
            const char* const knobNames[] = { "Volume", "Bass", "Treble", "Click", "Drive", "Reverb" };

            for (int i = 0; i < 6; ++i)
            {
                auto* knob = add (std::make_unique<ImgRotaryKnob> (embeddedImage ("knob.png"), 97, false, false), 620 + 62 * i, 100, 50, 50);
                // Spacing the values as i / 5 spreads the six knobs evenly from 0 to 1.
                knob->setValue (i / 5.0, juce::dontSendNotification);
                addLabel (knobNames[i], 610 + 62 * i, 152, 70);
            }

            // Value 0.6 over 6 frames gives frame trunc(0.6 × 5) = 3. Value 1.0 on the 3-frame
            // switch gives its last frame, 2.
            add (std::make_unique<ImgRotaryKnob> (embeddedImage ("knob_vib.png"), 6, false, false), 40, 90, 96, 96)
                ->setValue (0.6, juce::dontSendNotification);
            add (std::make_unique<ImgRotaryKnob> (embeddedImage ("rot_switch.png"), 3, false, false), 150, 110, 96, 64)
                ->setValue (1.0, juce::dontSendNotification);

            auto* swell = add (std::make_unique<ImgVerticalSlider> (false), 960, 200, 58, 126);
            swell->setThumbImage (embeddedImage ("fader.png"));
            swell->setThumbShadow (juce::DropShadow (juce::Colour (0x90000000), 4, { 0, 3 }));
            swell->setValue (0.7, juce::dontSendNotification);

            // Tabs and push buttons.
            const char* const tabs[] = { "tab_vol.png", "tab_vib_up.png", "tab_vib_lo.png", "tab_perc.png", "tab_pvol.png", "tab_pdec.png", "tab_pharm.png" };

            for (int i = 0; i < 7; ++i)
            {
                auto* tab = add (std::make_unique<ImgToggleButton> (embeddedImage (tabs[i]), 2, true, false), 270 + 44 * i, 90, 40, 80);
                // The tabs alternate between on and off.
                tab->setToggleState (i % 2 == 0, juce::dontSendNotification);
            }

            const char* const pushes[] = { "push_write.png", "push_files.png", "push_prev.png", "push_next.png", "push_edit.png",
                                           "push_settings.png", "push_help.png", "push_console.png", "push_compact.png",
                                           "push_upper.png", "push_lower.png", "push_split.png", "push_minone.png",
                                           "push_zero.png", "push_plusone.png" };

            for (int i = 0; i < 15; ++i)
            {
                auto* push = add (std::make_unique<ImgToggleButton> (embeddedImage (pushes[i]), 3, i >= 7, false), 40 + 62 * i, 200, 56, 28);
                // Only pushes 7 and 13 are shown switched on.
                push->setToggleState (i == 7 || i == 13, juce::dontSendNotification);
            }

            for (int i = 0; i < 12; ++i)
            {
                auto* key = add (std::make_unique<ImgToggleButton> (embeddedImage (i % 2 == 0 ? "push_presetw.png" : "push_presetb.png"), 3, true, false),
                                 40 + 32 * i, 250, 28, 40);
                key->setToggleState (i == 3, juce::dontSendNotification);
            }

            // Lamps, rotors, meters.
            add (std::make_unique<ImgAnimation> (embeddedImage ("led.png"), 2), 440, 260, 20, 20)->setPosition (1.0f);
            add (std::make_unique<ImgAnimation> (embeddedImage ("led.png"), 2), 470, 260, 20, 20)->setPosition (0.0f);
            add (std::make_unique<ImgAnimation> (embeddedImage ("rot_anim.png"), 73), 510, 240, 56, 56)->setPosition (0.1f);
            add (std::make_unique<ImgAnimation> (embeddedImage ("rot_anim.png"), 73), 580, 240, 56, 56)->setPosition (0.6f);

            auto* led = add (std::make_unique<QvoRealisticLED>(), 650, 245, 40, 40);
            led->setColour (juce::Colour (0xFF30FF30));
            led->setBrightness (1.0f);
            // This second lamp keeps its default brightness of 0.4 and default colour.
            add (std::make_unique<QvoRealisticLED>(), 700, 245, 40, 40);

            for (int i = 0; i < 2; ++i)
            {
                auto meter = std::make_unique<QvoVuMeter3>();
                meter->setHoldPeak (true);
                auto* m = add (std::move (meter), 760 + 20 * i, 240, 14, 120);
                // levelForValue converts the amplitudes 0.5 and 0.9 into the meter's 0..1 level
                // before it is set.
                m->setLevel (m->levelForValue (i == 0 ? 0.5f : 0.9f));
            }

            auto meter2 = std::make_unique<QvoVuMeter2>();
            meter2->setSegments (3, 2, 1);
            meter2->setHoldPeak (true);
            auto* m2 = add (std::move (meter2), 820, 240, 14, 120);
            m2->setLevel (0.6f);

            // A level of 0.3 over 97 frames selects frame trunc(0.3 × 96) = 28.
            add (std::make_unique<NeedleVuMeter> (embeddedImage ("knob.png"), embeddedImage ("knob.png"), 97), 860, 240, 50, 50)->setLevel (0.3f);

            add (std::make_unique<SingleFrameImgButton> (embeddedImage ("icon_dice_w128.png"), 0.8f), 920, 16, 40, 40);
            add (std::make_unique<SingleFrameImgButton> (embeddedImage ("keyboard_w128.png"), 0.8f), 970, 16, 40, 40);

            // The vector widgets of the edit pages, in a group frame with shadows.
            auto* group = add (std::make_unique<QvoCustomGroupComponent> ("grp", "ROTARY EFFECT", "Framed"), 40, 310, 360, 180);
            group->setColour (juce::GroupComponent::textColourId, juce::Colour (0xFFE0D0B0));

            auto* customKnob = add (std::make_unique<QvoCustomKnob> ("sld_RotaryHornSlow", 4.0f, false), 60, 340, 60, 60);
            customKnob->setInnerLabel ("HORN");
            customKnob->setValue (0.3, juce::dontSendNotification);
            // The shadower follows the knob's own shadow path. shadows is declared after owned, so
            // it is destroyed first, removing each shadower before the component it shades.
            shadows.push_back (std::make_unique<QvoDropShadower> (*customKnob, juce::Colour (0xA0000000), 4, juce::Point<int> (2, 3), customKnob->getShadowPath()));

            auto* slider = add (std::make_unique<QvoCustomSlider> (200, 22, false), 140, 345, 200, 22);
            slider->setColour (juce::Colour (0xFFE0A040));
            slider->setValue (0.65, juce::dontSendNotification);

            auto* square = add (std::make_unique<QvoSquareButton2> ("PLAY", 0, false), 140, 380, 90, 30);
            square->setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF305080));
            square->setToggleState (true, juce::dontSendNotification);
            shadows.push_back (std::make_unique<QvoDropShadower> (*square, juce::Colour (0xA0000000), 4, juce::Point<int> (2, 3), square->getShadowPath()));

            auto* round = add (std::make_unique<QvoSquareButton2> ("REC", 1, false), 240, 380, 30, 30);
            round->setRound (true);
            round->setColour (juce::TextButton::buttonColourId, juce::Colour (0xFFC03020));

            auto* svg = add (std::make_unique<QvoSVGButton> (true, 250.0f), 290, 375, 40, 40);
            // The inline SVG draws a triangle in a 10×10 view box.
            svg->setSVG (R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><path d="M1 1 L9 5 L1 9 Z"/></svg>)", 1.0f);
            svg->setColours (juce::Colour (0xFF606060), juce::Colour (0xFF40D060));
            svg->setToggleState (true, juce::dontSendNotification);

            auto* rocker1 = add (std::make_unique<QvoRockerSwitch> ("Rotary"), 60, 430, 80, 24);
            rocker1->setColours (juce::Colour (0xFF202020), juce::Colour (0xFFA0A0A0), juce::Colours::black, juce::Colour (0xFF40C060), {});
            rocker1->setStyle (1);
            rocker1->setToggleState (true, juce::dontSendNotification);

            auto* rocker2 = add (std::make_unique<QvoRockerSwitch> ("Limiter"), 160, 430, 80, 24);
            rocker2->setVersion (2);
            rocker2->setStyle (2);
            rocker2->setColours (juce::Colour (0xFF303030), juce::Colour (0xFFE0E0E0), juce::Colour (0xFFA0A0A0), juce::Colour (0xFF2060C0), juce::Colour (0xFF808080));

            auto* filled = add (std::make_unique<QvoCustomGroupComponent> ("grp2", "Rotary Sub-Presets", "Custom"), 420, 310, 200, 90);
            filled->setColour (juce::GroupComponent::outlineColourId, juce::Colour (0xFF2A2420));
            filled->setColour (juce::GroupComponent::textColourId, juce::Colour (0xFFE0D0B0));
            add (std::make_unique<QvoCustomGroupComponent> ("grp3", "CLASSIC", "Classic"), 420, 410, 200, 80);

            auto* field = add (std::make_unique<TextFieldWithLabel> ("Title", "Title:", "Warm jazz", 50, 150, 24), 640, 400, 200, 24);
            field->setTopLeftPosition (640, 400);

            auto* logo = add (std::make_unique<ClickableLabel> ("lbl_Logo", "ZW6-II"), 40, 20, 200, 36);
            logo->setFont (juce::Font (30.0f, juce::Font::bold));
            logo->setColour (juce::Label::textColourId, juce::Colour (0xFFE8D8B0));
        }

        // unique_ptr<T> converts to unique_ptr<Component> when stored, while the caller keeps the
        // typed raw pointer. That pointer stays valid as long as the surface does.
        template <typename T>
        T* add (std::unique_ptr<T> widget, int x, int y, int w, int h)
        {
            auto* raw = widget.get();
            addAndMakeVisible (*raw);
            raw->setBounds (x, y, w, h);
            owned.emplace_back (std::move (widget));
            return raw;
        }

        void addLabel (const juce::String& text, int x, int y, int w)
        {
            // Labels are 16 px tall, and their text doubles as their name.
            auto* label = add (std::make_unique<juce::Label> (text, text), x, y, w, 16);
            label->setJustificationType (juce::Justification::centred);
            label->setFont (juce::Font (11.0f, juce::Font::bold));
            label->setColour (juce::Label::textColourId, juce::Colour (0xFFE8D8B0));
        }

        void paint (juce::Graphics& g) override
        {
            // Only the background is drawn here, so calling this on a separate image gives the
            // surface without its children.
            g.drawImageAt (embeddedImage ("bg.png"), 0, 0);
        }

        ImgAnimation* dbBackground = nullptr;
        std::vector<ImgRotaryKnob*> drawbars;
        std::vector<std::unique_ptr<juce::Component>> owned;
        std::vector<std::unique_ptr<QvoDropShadower>> shadows;
    };

    // Returns true at the first pixel in the area that differs from the given colour, and false
    // for an empty area.
    bool drawnIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y) != background)
                    return true;

        return false;
    }

    TEST (ControlsSnapshot, ControlSurfaceOfEveryControl)
    {
        Surface surface;
        // writeSnapshot returns the file it wrote, and the test requires that the file exists.
        const auto file = ControlsTest::writeSnapshot (surface, "control_surface.png");
        ASSERT_TRUE (file.existsAsFile());

        // This snapshot includes the children; the comparison image below has the background only.
        const auto image = surface.createComponentSnapshot (surface.getLocalBounds(), true, 1.0f);

        // Every child stands on something it drew itself, not just on the background.
        juce::Image background (juce::Image::ARGB, 1024, 768, true);
        {
            juce::Graphics g (background);
            surface.paint (g);
        }

        for (auto* child : surface.getChildren())
        {
            bool differs = false;
            // The area is clipped to the surface, so a child reaching past the edge is checked
            // only where it is visible.
            const auto area = child->getBounds().getIntersection (surface.getLocalBounds());

            for (int y = area.getY(); y < area.getBottom() && ! differs; ++y)
                for (int x = area.getX(); x < area.getRight() && ! differs; ++x)
                    differs = image.getPixelAt (x, y) != background.getPixelAt (x, y);

            // On failure, the message gives the child's name and bounds to show which widget drew
            // nothing.
            EXPECT_TRUE (differs) << child->getName() << " at " << child->getBounds().toString();
        }
    }

    TEST (ControlsSnapshot, DrawbarViewsOverTheirBackground)
    {
        Surface surface;

        for (int mode = 1; mode <= 4; ++mode)
        {
            // Mode / 3 − 0.3333 selects frame mode − 1, so the four modes write frames 0 to 3.
            surface.dbBackground->setPosition ((float) ((double) mode / 3.0 - 0.3333));
            const auto file = ControlsTest::writeSnapshot (*surface.dbBackground, "drawbar_view_" + juce::String (mode) + ".png");
            EXPECT_TRUE (file.existsAsFile());
        }
    }

    TEST (ControlsSnapshot, DialogOfEachType)
    {
        juce::Component parent;
        parent.setSize (600, 400);
        QvoDialogWindow dialog;
        // addChildComponent does not make the dialog visible; showDialog is what shows it.
        parent.addChildComponent (dialog);
        dialog.setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xFA1A1010));

        const char* const titles[] = { "Message", "Saved", "Error", "Delete program?", "Rendering" };

        for (int type = 0; type <= 4; ++type)
        {
            dialog.showDialog (type, titles[type], "The program \"Warm jazz\" will be replaced.\nThis cannot be undone.", {});

            // Forty ticks advance the dialog without a message loop. Alpha is then set to 1 so the
            // snapshot is fully opaque.
            for (int i = 0; i < 40; ++i)
                dialog.tick();

            dialog.setAlpha (1.0f);
            ControlsTest::writeSnapshot (dialog, "dialog_type_" + juce::String (type) + ".png");

            const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
            // The text band must differ somewhere from the background colour set above.
            EXPECT_TRUE (drawnIn (image, { 10, 40, 380, 40 }, juce::Colour (0xFA1A1010))) << type;   // the text
            // Row 15 lies in the title bar and row 100 in the body, so their colours must differ.
            EXPECT_NE (image.getPixelAt (200, 15), image.getPixelAt (200, 100)) << type;              // the title bar
        }

        dialog.hideDialog();
    }

    TEST (ControlsSnapshot, TextEntryOverlay)
    {
        MobileStyleTextEditor overlay (0, {});
        overlay.setBounds (0, 0, 1024, 768);
        overlay.setColour (juce::Label::backgroundColourId, juce::Colour (0xF02A2A2A));
        overlay.showEditor (true, "Save Program as:", "Warm jazz", 400, 36);
        overlay.setNote ("Letters, digits and blanks");
        overlay.setAlpha (1.0f);

        ControlsTest::writeSnapshot (overlay, "text_entry.png");
        const auto image = overlay.createComponentSnapshot (overlay.getLocalBounds(), true, 1.0f);
        // The clear button's bounds are in text-field coordinates. Adding the field's position
        // moves them into overlay coordinates.
        const auto button = overlay.getTextField().getClearButtonBounds().toNearestInt() + overlay.getTextField().getPosition();
        // The pixel 40 px left of the button, on the same row, is taken as the colour around it,
        // and the button must differ from it somewhere.
        EXPECT_TRUE (drawnIn (image, button, image.getPixelAt (button.getX() - 40, button.getY())));
    }
}

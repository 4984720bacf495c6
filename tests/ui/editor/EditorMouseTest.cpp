// The editor on the test display, played with the real pointer: widgets move their host
// parameters, the value bubble appears over the pressed knob, and a press on a control
// puts the remote-input window away.

#include "tests/ui/editor/EditorTestSupport.h"

#include "support/MessagePump.h"
#include "ui/ComponentWithXMLContent.h"
#include "widgets/QvoCustomComboBox.h"

using namespace EditorTest;

namespace
{
juce::Component& widget (PluginProjectAudioProcessorEditor& editor, const char* id)
{
    auto* found = findFirst (*editor.getSurface(), id);
    if (found == nullptr)
        throw std::runtime_error (std::string ("no widget ") + id);
    return *found;
}

/** Whether a picture of the editor shows the value bubble in its area: the bubble's
    body is pure black, which nothing beneath it is. */
bool showsBubble (const juce::File& picture, juce::Rectangle<int> area)
{
    const auto image = juce::ImageFileFormat::loadFrom (picture);
    if (! image.isValid())
        return false;

    const auto inside = area.getIntersection (image.getBounds());
    int black = 0;
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
            black += image.getPixelAt (x, y).getARGB() == 0xFF000000 ? 1 : 0;

    return ! inside.isEmpty() && black * 4 >= inside.getWidth() * inside.getHeight();
}
}

TEST (EditorMouse, WidgetsMoveTheirHostParameters)
{
    ASSERT_TRUE (XScreen::get().isAvailable()) << "needs the X test extension of the display";
    FreshProcessor fresh;
    fresh.processor->setGlobalSetting ("WindowSize", "1");   // the smallest window: scaled input
    auto& editor = fresh.openEditor();
    EditorOnScreen screen (editor);

    // A knob dragged upwards turns up.
    auto& volume = dynamic_cast<juce::Slider&> (widget (editor, "sld_Volume"));
    const float before = fresh.parameter ("sld_Volume").getValue();
    const auto centre = screen.centreOf (volume);
    EXPECT_TRUE (screen.drag (centre, centre.translated (0, -40)));
    const float after = fresh.parameter ("sld_Volume").getValue();
    EXPECT_GT (after, before + 0.05f);
    EXPECT_NEAR (after, (float) volume.getValue(), 1.0e-5f);

    // A tab switched over by a click, and back by another.
    auto& percussion = dynamic_cast<juce::Button&> (widget (editor, "btn_TabPercussion"));
    const bool wasOn = percussion.getToggleState();
    EXPECT_EQ (fresh.parameter ("btn_TabPercussion").getValue(), wasOn ? 1.0f : 0.0f);
    EXPECT_TRUE (screen.click (screen.centreOf (percussion)));
    EXPECT_EQ (percussion.getToggleState(), ! wasOn);
    EXPECT_EQ (fresh.parameter ("btn_TabPercussion").getValue(), wasOn ? 0.0f : 1.0f);
    EXPECT_TRUE (screen.click (screen.centreOf (percussion)));
    EXPECT_EQ (fresh.parameter ("btn_TabPercussion").getValue(), wasOn ? 1.0f : 0.0f);

    // An octave button moves its group's parameter and lights alone.
    auto& octaveUp = dynamic_cast<juce::Button&> (widget (editor, "btn_OctUpperHi"));
    EXPECT_TRUE (screen.click (screen.centreOf (octaveUp)));
    EXPECT_EQ (fresh.parameter ("cmb_UpperOctave").getValue(), 1.0f);
    EXPECT_TRUE (octaveUp.getToggleState());
    EXPECT_FALSE (dynamic_cast<juce::Button&> (widget (editor, "btn_OctUpperNO")).getToggleState());

    // A drawbar preset button.
    auto& presetA = dynamic_cast<juce::Button&> (widget (editor, "btn_DbPresetLowerA"));
    EXPECT_TRUE (screen.click (screen.centreOf (presetA)));
    EXPECT_NEAR (fresh.parameter ("cmb_LowerPreset").getValue(), 10.0f / 11.0f, 1.0e-6f);
    EXPECT_TRUE (presetA.getToggleState());

    screen.picture ("editor-after-playing-smallest.png");
}

TEST (EditorMouse, ChoicesAndValuesReachTheHostInTheirOwnUnits)
{
    FreshProcessor fresh;
    auto& editor = fresh.openEditor();

    struct Case { const char* controlId; double widgetValue; float normalised; };
    const Case cases[] {
        { "cmb_Generator", 5.0, 4.0f / 22.0f },      // item 5 is model 4
        { "cmb_SplitNote", 61.0, 12.0f / 36.0f },
        { "sld_Volume", 0.25, 0.25f },
        { "btn_TabPercussion", 1.0, 1.0f },
        { "sld_VibratoChorus", 2.0, 0.4f },
    };
    for (const auto& c : cases)
    {
        editor.handleControlEvent ("ZW62", c.controlId, c.widgetValue);
        EXPECT_NEAR (fresh.parameter (c.controlId).getValue(), c.normalised, 1.0e-6f) << c.controlId;
    }

    // The volume's default controller (7) carries the change to the MIDI output.
    {
        const juce::SpinLock::ScopedLockType lock (fresh.processor->outgoingLock);
        fresh.processor->outgoingMidiBuffer.clear();
    }
    editor.handleControlEvent ("ZW62", "sld_Volume", 0.5);
    bool sent = false;
    for (const auto event : fresh.processor->outgoingMidiBuffer)
    {
        const auto message = event.getMessage();
        if (message.isControllerOfType (7))
        {
            sent = true;
            EXPECT_EQ (message.getControllerValue(), 63);
        }
    }
    EXPECT_TRUE (sent);

    // An ID that is no host parameter changes no parameter.
    juce::Array<float> values;
    for (auto* parameter : fresh.processor->getParameters())
        values.add (parameter->getValue());
    editor.handleControlEvent ("ZW62", "btn_RotaryVersion1", 1.0);
    editor.handleControlEvent ("ZW62", "cmb_FileMenu", 3.0);
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ (fresh.processor->getParameters()[i]->getValue(), values[i]) << i;
}

TEST (EditorMouse, TheBubbleShowsTheValueAboveThePressedKnob)
{
    ASSERT_TRUE (XScreen::get().isAvailable());
    FreshProcessor fresh;
    auto& editor = fresh.openEditor();
    EditorOnScreen screen (editor);
    auto* bubble = editor.getValueBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_FALSE (bubble->isVisible());

    // The press of the display's pointer: once the editor has the pointer over the
    // widget, and then until it has taken the press.
    const auto press = [&] (juce::Component& c)
    {
        XScreen::get().moveTo (screen.centreOf (c));
        EXPECT_TRUE (MessagePump::until ([&] { return c.isMouseOver (true); }));
        XScreen::get().button (1, true);
        EXPECT_TRUE (MessagePump::until ([&] { return editor.getLastClickedBounds() == c.getBoundsInParent(); }));
    };
    const auto release = [&]
    {
        XScreen::get().button (1, false);
        EXPECT_TRUE (MessagePump::until ([] { return ! juce::Desktop::getInstance().getMainMouseSource().isDragging(); }));
    };

    // A drawbar has no bubble: the press that would show one has been taken, and none shows.
    auto& drawbar = widget (editor, "sld_db_up_a3");
    press (drawbar);
    EXPECT_FALSE (bubble->isVisible());
    release();

    // The volume knob shows its percentage above itself while held.
    auto& volume = widget (editor, "sld_Volume");
    press (volume);
    const auto pressed = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (MessagePump::until ([&] { return bubble->isVisible(); }));
    const auto knob = volume.getBoundsInParent();
    EXPECT_LT (bubble->getY(), knob.getY());
    EXPECT_LE (bubble->getBottom(), knob.getCentreY());
    EXPECT_NEAR (bubble->getBounds().getCentreX(), knob.getCentreX(), 4);
    // The picture is kept once it shows the bubble: the display paints it a moment after
    // the editor shows it.
    const auto bubbleArea = bubble->getScreenBounds() - editor.getScreenPosition();
    MessagePump::until ([&] { return ! bubble->isVisible() || showsBubble (screen.picture ("value-bubble-volume.png"), bubbleArea); });
    release();

    // It goes a second after the last change.
    EXPECT_TRUE (MessagePump::until ([&] { return ! bubble->isVisible(); }));
    EXPECT_GE (juce::Time::getMillisecondCounter() - pressed, 900u);
}

TEST (EditorMouse, APressOnAControlPutsTheRemoteInputWindowAway)
{
    ASSERT_TRUE (XScreen::get().isAvailable());
    FreshProcessor fresh;
    auto& editor = fresh.openEditor();
    EditorOnScreen screen (editor);

    // The remote-input window, open over the effects page.
    editor.handleControlEvent ("ZW6", "cmb_EditMenu", 2.0);
    editor.showRemoteInputWindow();
    auto* window = editor.getRemoteInputWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (MessagePump::until ([&] { return window->isShowing() && ! juce::Desktop::getInstance().getAnimator().isAnimating (window); }));

    // A press on the window itself, beside its controls (no host parameter), leaves it.
    EXPECT_TRUE (screen.click (window->localPointToGlobal (juce::Point<int> (20, 120))));
    EXPECT_TRUE (window->isVisible());

    auto* surface = editor.getSurface();
    auto* treble = surface->findComponent ("sld_Treble", surface->getPanel ("panel_edit_effects"));
    ASSERT_NE (treble, nullptr);
    EXPECT_TRUE (screen.click (screen.centreOf (*treble)));
    EXPECT_FALSE (window->isVisible());
}

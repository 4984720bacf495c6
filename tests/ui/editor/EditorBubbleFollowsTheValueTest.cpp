// The value bubble speaks of the value the control has just been given. A change reaches
// the signal chain only with the next block, and with no audio device running, or a host
// that has stopped processing, no block comes at all: nothing here processes one.

#include "tests/ui/editor/EditorOnScreen.h"

#include <gtest/gtest.h>

using namespace EditorTesting;

namespace
{
/** The equaliser's middle frequency for a knob value, in its own single precision. */
juce::String middleFrequencyText (double knob)
{
    const float x = (float) knob;
    return juce::String ((int) (7600.0f * x * x * x + 400.0f)) + " Hz";
}

void showPanel (EditorOnScreen& e, const juce::String& panelId)
{
    auto& tabs = e.surface().getTabs();
    for (int i = 0; i < tabs.getNumTabs(); ++i)
        if (tabs.getTabContentComponent (i) == e.surface().getPanel (panelId))
            tabs.setCurrentTabIndex (i);
    MessagePump::drain (2);
}
} // namespace

TEST (EditorBubble, AMovedControlShowsItsNewValueBeforeAnyBlockIsProcessed)
{
    EditorOnScreen e;
    e.processor->prepareToPlay (44100.0, 256);
    MessagePump::drain (2);
    auto* bubble = e.editor->getValueBubble();
    ASSERT_NE (bubble, nullptr);

    struct Case { const char* controlId; double value; const char* text; };
    const Case cases[] {
        { "sld_MidFreq", 1.0, "8000 Hz" },
        { "sld_MidFreq", 0.5, "1350 Hz" },
        { "sld_MidFreq", 0.0, "400 Hz" },
        { "sld_MidFreq", 0.75, "3606 Hz" },
        { "sld_MidFreq", 0.2, "460 Hz" },
        { "sld_DelayTime", 0.2, "100.8 ms" },
        { "sld_RotaryHornFast", 1.0, "7.59 Hz (455.4 RPM)" },
        { "sld_RotaryBassDn", 1.0, "17.50 sec" },
        { "sld_Volume", 0.25, "25%" },
    };
    for (const auto& c : cases)
    {
        e.event (c.controlId, c.value);
        EXPECT_TRUE (bubble->isVisible()) << c.controlId;
        EXPECT_EQ (e.editor->getValueBubbleText(), juce::String (c.text)) << c.controlId << " moved to " << c.value;
    }
}

TEST (EditorBubble, TheMiddleFrequencyFollowsADragOfItsKnob)
{
    EditorOnScreen e;
    e.processor->prepareToPlay (44100.0, 256);
    showPanel (e, "panel_edit_effects");
    auto* knob = dynamic_cast<juce::Slider*> (e.surface().findPanelChild ("sld_MidFreq"));
    ASSERT_NE (knob, nullptr);
    ASSERT_TRUE (knob->isShowing());

    // From the bottom of its range, dragged upwards through the window's peer.
    e.event ("sld_MidFreq", 0.0);
    knob->setValue (0.0, juce::dontSendNotification);
    MessagePump::drain (2);

    const auto start = e.centreOf (*knob);
    e.press (start);
    EXPECT_EQ (e.editor->getValueBubbleText(), "400 Hz") << "pressed without moving";

    juce::String lastText;
    for (int step = 1; step <= 6; ++step)
    {
        e.send (start.translated (0.0f, -8.0f * (float) step), juce::ModifierKeys::leftButtonModifier);
        MessagePump::drain (2);
        const auto text = e.editor->getValueBubbleText();
        EXPECT_EQ (text, middleFrequencyText (knob->getValue())) << "step " << step;
        EXPECT_NE (text, lastText) << "step " << step << ": every move shows its own frequency";
        lastText = text;
    }
    e.release (start.translated (0.0f, -48.0f));
    EXPECT_GT (knob->getValue(), 0.1);
}

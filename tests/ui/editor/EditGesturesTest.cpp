// The host's change gestures around the user's edits: what a host hears (its listener
// on the processor is told after every parameter listener, as the plug-in wrappers are)
// for the edits that are not pointer gestures, and the rules of holds, wheel bursts and
// threads. The pointer gestures in a real host are checked by the host program.

#include "EditorOnScreen.h"

#include "ui/ProgramsPage.h"
#include "ui/editor/EditGestures.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoLongPressSlider.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

using namespace EditorTesting;

namespace
{
/** Begins, ends and values as the host hears them, with every fault of their order. */
struct HostEar : juce::AudioProcessorListener
{
    explicit HostEar (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostEar() override { processor.removeListener (this); }

    struct Counts
    {
        int begins = 0, ends = 0, values = 0;
        bool open = false;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        auto& c = counts[index];
        ++c.values;
        if (! c.open)
            faults.add ("value of " + idOf (index) + " outside a gesture");
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        auto& c = counts[index];
        ++c.begins;
        if (c.open)
            faults.add ("second begin of " + idOf (index));
        c.open = true;
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        auto& c = counts[index];
        ++c.ends;
        if (! c.open)
            faults.add ("end of " + idOf (index) + " without a begin");
        c.open = false;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    static juce::String idOf (int index) { return controlInfoTable[(size_t) index].id; }

    Counts of (const char* id) { return counts[findControlIndex (id)]; }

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

    void reset()
    {
        for (auto& [index, c] : counts)
            c = { 0, 0, 0, c.open };
        faults.clear();
    }

    juce::AudioProcessor& processor;
    std::map<int, Counts> counts;
    juce::StringArray faults;
};

QvoLongPressSlider* sliderOn (EditorOnScreen& s, const char* panelId, const char* id)
{
    auto* panel = s.surface().getPanel (panelId);
    return panel != nullptr ? dynamic_cast<QvoLongPressSlider*> (s.surface().findComponent (id, panel, 0)) : nullptr;
}
} // namespace

TEST (EditGestures, EditsThatAreNoPointerGesturesAreBracketed)
{
    EditorOnScreen s;
    HostEar ear (*s.processor);

    struct Case
    {
        const char* what;
        std::function<void()> prepare;   // as the host would: no gesture
        std::function<void()> edit;
        std::vector<const char*> changes;
        int atLeast;                     // parameters changed
    };

    const Case cases[] {
        { "value entry", [&] { s.setParameter ("sld_Volume", 0.7f); },
          [&] {
              auto* volume = sliderOn (s, "panel_main", "sld_Volume");
              ASSERT_NE (volume, nullptr);
              s.editor->showValueEntry (*volume);
              ASSERT_TRUE (s.answerPrompt ("0.25"));
          },
          { "sld_Volume" }, 1 },
        { "preset key", [&] { s.setParameter ("cmb_UpperPreset", 0.0f); },
          [&] { s.event ("btn_DbPresetUpper3", 1); }, { "cmb_UpperPreset" }, 1 },
        { "octave key", [&] { s.setParameter ("cmb_LowerOctave", 0.5f); },
          [&] { s.event ("btn_OctLowerHi", 1); }, { "cmb_LowerOctave" }, 1 },
        { "choice box", [&] { s.setParameter ("cmb_Generator", 0.0f); },
          [&] { s.event ("cmb_Generator", 5); }, { "cmb_Generator" }, 1 },
        // The brake moves the rotary switch with it: both are the user's edit.
        { "rotary brake", [&] { s.setParameter ("btn_RotaryBrake", 0.0f); s.setParameter ("sld_RotarySwitch", 1.0f); },
          [&] { s.event ("btn_RotaryBrake", 1); }, { "btn_RotaryBrake", "sld_RotarySwitch" }, 2 },
        { "randomize", [] {}, [&] { s.event ("btn_Randomize", 0); }, {}, 20 },
        { "defaults from the program menu", [] {}, [&] { s.editor->getProgramsPage().handleMenu (ProgramMenuItem::initializeProgram); }, {}, 10 },
        { "program chosen", [] {}, [&] { s.event ("cmb_SelectProgram", 3); }, {}, 10 },
        { "rotary sub-preset", [&] {
              auto* effects = s.surface().getPanel ("panel_edit_effects");
              auto* box = effects != nullptr ? dynamic_cast<QvoCustomComboBox*> (s.surface().findComponent ("cmb_SubPreset_Rotary", effects, 0)) : nullptr;
              ASSERT_NE (box, nullptr);
              box->clear();
              box->addItem ("Reset", 1);
              box->setSelectedId (1);
              for (const auto& row : controlInfoTable)
                  if (juce::String (row.id).startsWith ("sld_Rotary") && juce::String (row.id) != "sld_RotarySwitch")
                      s.setParameter (row.id, row.defaultValue < 0.5f ? 0.9f : 0.1f);
          },
          [&] { s.event ("cmb_SubPreset_Rotary", 1); }, {}, 2 },
    };

    for (const auto& c : cases)
    {
        c.prepare();
        MessagePump::drain (3);
        ear.reset();

        c.edit();
        MessagePump::drain (3);

        EXPECT_TRUE (ear.faults.isEmpty()) << c.what << ": " << ear.faults.joinIntoString ("; ");
        EXPECT_FALSE (ear.anyOpen()) << c.what;

        int changed = 0;
        for (const auto& [index, counts] : ear.counts)
        {
            if (counts.values == 0)
                continue;
            ++changed;
            EXPECT_EQ (counts.begins, 1) << c.what << ": " << HostEar::idOf (index);
            EXPECT_EQ (counts.ends, 1) << c.what << ": " << HostEar::idOf (index);
        }
        EXPECT_GE (changed, c.atLeast) << c.what;
        for (const auto* id : c.changes)
            EXPECT_GE (ear.of (id).values, 1) << c.what << ": " << id;
    }
}

TEST (EditGestures, AutomationAndOtherThreadsAreNoGestures)
{
    freshSettings();
    PluginProjectAudioProcessor processor;
    EditGestures gestures (processor);
    HostEar ear (processor);
    auto& volume = *processor.getParameters()[findControlIndex ("sld_Volume")];

    // The host's automation, outside any edit.
    volume.setValueNotifyingHost (0.3f);
    EXPECT_EQ (ear.total (&HostEar::Counts::begins), 0);

    // A controller on the audio thread while the user edits something else.
    {
        const auto edit = gestures.edit();
        std::thread audio ([&volume] { volume.setValueNotifyingHost (0.4f); });
        audio.join();
    }
    EXPECT_EQ (ear.total (&HostEar::Counts::begins), 0);

    // The same change on the message thread, inside an edit: one gesture around both values.
    ear.reset();
    {
        const auto edit = gestures.edit();
        volume.setValueNotifyingHost (0.6f);
        volume.setValueNotifyingHost (0.7f);
        EXPECT_TRUE (ear.of ("sld_Volume").open);
    }
    EXPECT_EQ (ear.of ("sld_Volume").begins, 1);
    EXPECT_EQ (ear.of ("sld_Volume").ends, 1);
    EXPECT_EQ (ear.of ("sld_Volume").values, 2);
    EXPECT_TRUE (ear.faults.isEmpty()) << ear.faults.joinIntoString ("; ");
}

TEST (EditGestures, HoldsAndWheelBurstsKeepTheirGestureOpenUntilLetGo)
{
    freshSettings();
    PluginProjectAudioProcessor processor;
    auto gestures = std::make_unique<EditGestures> (processor);
    HostEar ear (processor);
    auto& volume = *processor.getParameters()[findControlIndex ("sld_Volume")];
    auto& bass = *processor.getParameters()[findControlIndex ("sld_Bass")];
    int knob = 0, otherKnob = 0;
    float v = 0.1f;
    const auto step = [&] (juce::AudioProcessorParameter& p)
    {
        const auto edit = gestures->edit();
        p.setValueNotifyingHost (v += 0.01f);
    };

    // A drag: every step inside one gesture, ended at the release.
    gestures->widgetHeld (&knob);
    step (volume);
    step (volume);
    EXPECT_TRUE (ear.of ("sld_Volume").open);
    gestures->widgetReleased (&knob);
    EXPECT_EQ (ear.of ("sld_Volume").begins, 1);
    EXPECT_EQ (ear.of ("sld_Volume").ends, 1);

    // A wheel burst: the knob's own hold around each step stays inside it; taking
    // another knob ends it.
    ear.reset();
    for (int i = 0; i < 3; ++i)
    {
        gestures->wheelMoved (&knob);
        gestures->widgetHeld (&knob);
        step (volume);
        gestures->widgetReleased (&knob);
    }
    EXPECT_TRUE (ear.of ("sld_Volume").open);
    gestures->widgetHeld (&otherKnob);
    EXPECT_EQ (ear.of ("sld_Volume").ends, 1);
    step (bass);
    gestures->widgetReleased (&otherKnob);
    EXPECT_EQ (ear.of ("sld_Volume").begins, 1);
    EXPECT_EQ (ear.of ("sld_Bass").ends, 1);

    // Left alone, a burst ends by itself.
    ear.reset();
    gestures->wheelMoved (&knob);
    step (volume);
    EXPECT_TRUE (ear.of ("sld_Volume").open);
    EXPECT_TRUE (MessagePump::until ([&] { return ! ear.anyOpen(); }));
    EXPECT_EQ (ear.of ("sld_Volume").ends, 1);

    // Finishing (the editor closes) ends a drag in the middle, and what the dying widgets
    // still report is ignored.
    ear.reset();
    gestures->widgetHeld (&knob);
    step (volume);
    gestures->finishAll();
    EXPECT_EQ (ear.of ("sld_Volume").ends, 1);
    gestures->widgetReleased (&knob);
    step (volume);
    gestures.reset();
    EXPECT_EQ (ear.total (&HostEar::Counts::begins), 1);
    EXPECT_EQ (ear.total (&HostEar::Counts::ends), 1);
    EXPECT_FALSE (ear.anyOpen());
}

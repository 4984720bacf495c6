/*
 * Checks how OrganSignalChain maps controls to settings, bounds and taps its output, defers
 * switches through OutputFader, changes between the current and legacy engines, and handles
 * drawbar presets, rotor speed, octave, split, swell curves and out-of-range values. makeChain
 * puts every control at its table default. set routes a control id through findControlIndex to
 * setParameter. renderPeak drives the chain one sample at a time with silent input. Switches that
 * wait for the fader only take effect after rendering, so many tests first render 44100 / 5
 * samples (200 ms) to let the fade-out, the switch and the fade-in pass. The fader tests drive
 * OutputFader alone with a constant pair and watch its gain and onSwitch.
 */
#include "core/ControlRowData.h"
#include "engine/chain/OrganSignalChain.h"
#include "core/ControlTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace
{
/** A chain with every control at its table default, as the processor leaves it. */
std::unique_ptr<OrganSignalChain> makeChain (float rate = 44100.0f)
{
    auto chain = std::make_unique<OrganSignalChain> (rate);
    for (int i = 0; i < numControls; ++i)
    {
        const auto& row = controlInfoTable[(size_t) i];
        // A range of 0 to 10 with default 5 gives 0.5. The later tests rely on these defaults, for
        // example the limiter and ring modulator starting off and the rotary on.
        chain->setParameter (i, (row.defaultValue - row.minValue) / (row.maxValue - row.minValue));
    }
    return chain;
}

void set (OrganSignalChain& chain, const char* id, float normalised)
{
    chain.setParameter (findControlIndex (id), normalised);
}

// Turns a value in the control's own units, such as amp 2 or preset 9, into the 0 to 1 value
// setParameter expects.
float normalisedOf (const char* id, float value)
{
    return controlValueToNormalised (id, value);
}

/** Renders n samples and returns the peak of the left channel. */
float renderPeak (OrganSignalChain& chain, int n)
{
    // The input pair is zero for every sample, so the peak comes from the organ alone. Zero
    // samples, or silence, return 0.
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        float l = 0.0f, r = 0.0f;
        chain.renderSample (l, r);
        peak = std::max (peak, std::abs (l));
    }
    return peak;
}
} // namespace

TEST (SignalChain, EveryRowButTheBrakeReachesADistinctSetting)
{
    // insert returns false in .second when the (target, number) pair was already seen. Two rows
    // reaching one setting would then fail the test, since one would overwrite the other.
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < numControls; ++i)
    {
        const auto& entry = controlRows[(size_t) i];
        if (controlInfoTable[(size_t) i].id == "btn_RotaryBrake")
        {
            EXPECT_EQ (entry.target, ChainControl::none);
            continue;
        }
        EXPECT_NE (entry.target, ChainControl::none) << controlInfoTable[(size_t) i].id;
        EXPECT_TRUE (seen.insert ({ (int) entry.target, entry.number }).second) << controlInfoTable[(size_t) i].id;
    }
}

TEST (SignalChain, SoftClipBoundsTheOutput)
{
    // Feed the input pair straight into the chain: with every effect neutral the clip
    // decides the output level.
    auto chain = makeChain();
    // Full volume and no reverb. The input of ±10 is ten times the bound, so only the clip can
    // keep the output within [−1, 1].
    set (*chain, "sld_Volume", 1.0f);
    set (*chain, "sld_Reverb", 0.0f);
    for (int i = 0; i < 5000; ++i)
    {
        float l = 10.0f, r = -10.0f;
        chain->renderSample (l, r);
        // ASSERT stops the test at the first sample out of bounds instead of reporting thousands
        // of them.
        ASSERT_LE (std::abs (l), 1.0f);
        ASSERT_LE (std::abs (r), 1.0f);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
    }
}

TEST (SignalChain, DryTapIsTheOrganBeforeTheEffects)
{
    auto chain = makeChain();
    chain->engine.noteOn (1, 60);
    float dryPeak = 0.0f;
    bool differs = false;
    for (int i = 0; i < 20000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        chain->renderSample (l, r);
        // dryOrgan is read after each renderSample and holds that sample's organ signal before the
        // effects.
        dryPeak = std::max (dryPeak, std::abs (chain->dryOrgan));
        // 1e-4 is the smallest gap counted as the effects changing the main output.
        differs = differs || std::abs (l - chain->dryOrgan) > 1.0e-4f;
    }
    EXPECT_GT (dryPeak, 0.001f) << "a held key sounds on the dry tap";
    EXPECT_TRUE (differs) << "the main output passes the effects";

    // The remote input is mixed after the dry tap: it never shows there.
    auto quiet = makeChain();
    // No keys are held and 0.5 is fed in on both sides for 100 samples, yet the dry tap stays
    // below 1e-3.
    for (int i = 0; i < 100; ++i)
    {
        float l = 0.5f, r = 0.5f;
        quiet->renderSample (l, r);
        EXPECT_LT (std::abs (quiet->dryOrgan), 1.0e-3f);
    }
}

TEST (SignalChain, MonoFromTheOverdriveUntilAStereoBlock)
{
    auto chain = makeChain();
    set (*chain, "sld_Reverb", 0.0f);
    set (*chain, "sld_DelayLevel", 0.0f);
    set (*chain, "btn_RotaryOnOff", 0.0f);
    // The rotary switch waits for the fader, so 8820 samples are rendered before the key.
    // Otherwise the rotary could still be running while l and r are compared.
    renderPeak (*chain, 44100 / 5);   // let the switch happen behind the fader

    chain->engine.noteOn (1, 64);
    for (int i = 0; i < 4000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        chain->renderSample (l, r);
        // ASSERT_FLOAT_EQ allows only a few units in the last place. With reverb, delay and rotary
        // out, left and right must match for all 4000 samples.
        ASSERT_FLOAT_EQ (l, r) << "sample " << i;
    }
}

TEST (SignalChain, FaderTimelineForOneSwitch)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        OutputFader fader (rate);
        int ran = 0;
        // onSwitch is where the fader hands over a switch once the output is silent. Here it only
        // counts calls.
        fader.onSwitch = [&ran] (const DeferredSwitch&) { ++ran; };
        // 50 ms of samples: 2205 at 44100 Hz, 2400 at 48000 Hz.
        const int n = (int) (0.05f * rate);
        fader.queueDeferredAction ({ DeferredSwitch::limiter, 1.0f, 1.0f });

        int i = 0;
        // For the first n − 1 samples after queuing, the gain stays at exactly 1.
        for (; i < n - 1; ++i)
        {
            float l = 1.0f, r = 1.0f;
            fader.process (l, r);
            ASSERT_EQ (l, 1.0f) << "untouched at sample " << i << " of " << rate;
        }
        EXPECT_EQ (ran, 0);

        int silentAt = -1;
        for (; i < 3 * n + 10; ++i)
        {
            float l = 1.0f, r = 1.0f;
            fader.process (l, r);
            if (ran == 1 && silentAt < 0)
            {
                silentAt = i;
                EXPECT_EQ (l, 0.0f) << "the switch runs at silence";
            }
        }
        ASSERT_GE (silentAt, 0);
        // The switch must run about n samples after the untouched stretch ends, that is near
        // sample 2n − 1, within 2 samples. At 44100 Hz that is 2204 + 2205 = 4409. The loop runs
        // to 3n + 10 so the fade back in can also finish.
        EXPECT_NEAR (silentAt - (n - 1), n, 2) << "the fade-out takes 50 ms";
        EXPECT_GE (fader.getGain(), 1.0f) << "back at full gain 50 ms later";
    }
}

TEST (SignalChain, ABurstOfSwitchesRunsOnceInArrivalOrder)
{
    OutputFader fader (44100.0f);
    std::vector<DeferredSwitch::Kind> order;
    fader.onSwitch = [&order] (const DeferredSwitch& s) { order.push_back (s.kind); };

    fader.queueDeferredAction ({ DeferredSwitch::rotary, 0.0f, 0.0f });
    int dips = 0;
    bool wasFull = true;
    for (int i = 0; i < 20000; ++i)
    {
        // The second switch arrives while the fade for the first is under way. It must join that
        // fade instead of starting another.
        if (i == 441)   // 10 ms later
            fader.queueDeferredAction ({ DeferredSwitch::ringModulator, 1.0f, 1.0f });
        float l = 1.0f, r = 1.0f;
        fader.process (l, r);
        // A dip counts each fall from full gain below 1, so two separate fades would give 2.
        if (wasFull && l < 1.0f)
            ++dips;
        wasFull = l >= 1.0f;
    }
    EXPECT_EQ (dips, 1) << "one fade for both switches";
    ASSERT_EQ (order.size(), 2u);
    EXPECT_EQ (order[0], DeferredSwitch::rotary);
    EXPECT_EQ (order[1], DeferredSwitch::ringModulator);
}

TEST (SignalChain, NoWaitingSwitchNoFade)
{
    OutputFader fader (44100.0f);
    for (int i = 0; i < 10000; ++i)
    {
        float l = 1.0f, r = 1.0f;
        fader.process (l, r);
        // With nothing queued, process never touches the pair.
        ASSERT_EQ (l, 1.0f);
    }
}

TEST (SignalChain, OrganVersionSwitchReleasesNotesAndTakesEffectAtSilence)
{
    auto chain = makeChain();
    chain->engine.noteOn (1, 60);
    set (*chain, "btn_OrganVersion1", 1.0f);
    // The engine change is deferred, so the flag only flips once rendering has carried the fader
    // to silence.
    EXPECT_FALSE (chain->useLegacyEngine) << "not before the fade";
    renderPeak (*chain, 44100 / 5);
    EXPECT_TRUE (chain->useLegacyEngine);
    // The note held on the current engine was released when the engines changed.
    set (*chain, "btn_OrganVersion1", 0.0f);
    renderPeak (*chain, 44100 / 5);
    EXPECT_FALSE (chain->useLegacyEngine);
    // 20000 samples after changing back and forth, the key struck before the first change sounds
    // on neither engine.
    EXPECT_LT (renderPeak (*chain, 20000) , 0.02f) << "nothing is left sounding";
}

TEST (SignalChain, TheLegacyEngineOpensTheFaderOnlyWithItsTables)
{
    auto chain = makeChain();
    renderPeak (*chain, 44100 / 5);   // the switches of the first push are done
    auto& legacy = chain->legacyEngine;

    // A loaded machine: the engine's own thread cannot finish the tables yet.
    std::unique_lock<std::mutex> tablesHeldBack (legacy.tableBuildLock);
    set (*chain, "btn_OrganVersion1", 1.0f);
    renderPeak (*chain, 44100 / 5);
    EXPECT_TRUE (chain->useLegacyEngine) << "the switch ran at silence";
    EXPECT_EQ (chain->outputFader.getGain(), 0.0f) << "and the fader waits closed for the tables";

    // A key struck while the fader waits is held by the legacy engine.
    legacy.handleMidiMessage (0x90, 60, 100);
    renderPeak (*chain, 44100 / 2);
    // Half a second later the fader is still closed, because the tables are still held back.
    EXPECT_EQ (chain->outputFader.getGain(), 0.0f);

    // The lock must be released before prepareLegacyEngine, which waits for the tables. Those
    // tables cannot be built while this thread holds the lock, so the call would otherwise never
    // return.
    tablesHeldBack.unlock();
    chain->prepareLegacyEngine();   // returns once the engine's own thread has built them
    ASSERT_TRUE (legacy.tablesBuilt.load());
    EXPECT_GT (renderPeak (*chain, 44100 / 10), 0.02f) << "the held key sounds as the fader opens";
    EXPECT_GE (chain->outputFader.getGain(), 1.0f);
}

TEST (SignalChain, ChoosingTheCurrentEngineAgainOpensAFaderThatWaitsForLegacyTables)
{
    auto chain = makeChain();
    renderPeak (*chain, 44100 / 5);
    auto& legacy = chain->legacyEngine;

    std::unique_lock<std::mutex> tablesHeldBack (legacy.tableBuildLock);
    set (*chain, "btn_OrganVersion1", 1.0f);
    renderPeak (*chain, 44100 / 5);
    // The legacy switch has run and the fader waits closed for tables that cannot arrive yet.
    ASSERT_EQ (chain->outputFader.getGain(), 0.0f);

    // Back to the current engine before the tables came: it plays behind an open fader.
    set (*chain, "btn_OrganVersion1", 0.0f);
    renderPeak (*chain, 44100 / 5);
    EXPECT_FALSE (chain->useLegacyEngine);
    // Choosing the current engine again must not keep waiting for the legacy tables. The fader
    // opens and a new key is heard.
    EXPECT_GE (chain->outputFader.getGain(), 1.0f);
    chain->engine.noteOn (1, 60);
    EXPECT_GT (renderPeak (*chain, 44100 / 10), 0.02f);
    tablesHeldBack.unlock();
}

TEST (SignalChain, ResendingTheSameEngineKeepsHeldNotes)
{
    auto chain = makeChain();
    renderPeak (*chain, 44100 / 5);   // the switches of the first push are done
    chain->engine.noteOn (1, 60);
    const float before = renderPeak (*chain, 4000);
    // What a program change or a parameter push resends, unchanged.
    for (const char* id : { "btn_OrganVersion1", "btn_Split", "cmb_SplitNote", "cmb_UpperOctave", "cmb_LowerOctave" })
    {
        const auto& row = controlInfoTable[(size_t) findControlIndex (id)];
        // Each control is resent at its own default, the same normalisation as makeChain, so
        // nothing actually changes.
        set (*chain, id, (row.defaultValue - row.minValue) / (row.maxValue - row.minValue));
    }
    renderPeak (*chain, 44100 / 5);
    // The chord may fade with the fader but must come back above half its earlier peak, showing
    // the notes were kept.
    EXPECT_GT (renderPeak (*chain, 4000), before * 0.5f) << "the chord sounds on after the fade";

    // A real change of the routing lets the notes go.
    set (*chain, "cmb_UpperOctave", 1.0f);
    renderPeak (*chain, 44100);
    EXPECT_LT (renderPeak (*chain, 4000), before * 0.1f);
}

TEST (SignalChain, AmpSelectionChoosesTheLegacyRotary)
{
    auto chain = makeChain();
    const std::pair<int, int> cases[] = { { 1, 1 }, { 2, 7 }, { 3, 6 } };
    // Amp 1, 2 and 3 turn on the legacy rotary with models 1, 7 and 6. Each choice waits for the
    // fader, so 200 ms are rendered before checking.
    for (auto& [amp, model] : cases)
    {
        set (*chain, "sld_AmpSelection", normalisedOf ("sld_AmpSelection", (float) amp));
        renderPeak (*chain, 44100 / 5);
        EXPECT_TRUE (chain->useLegacyRotary.load()) << amp;
        EXPECT_EQ ((int) chain->legacyEngine.rotaryModel, model) << amp;
    }
    set (*chain, "sld_AmpSelection", 0.0f);
    renderPeak (*chain, 44100 / 5);
    EXPECT_FALSE (chain->useLegacyRotary.load());
    // Amp 0 turns the legacy rotary off but leaves the model at 6, the value set by amp 3 last.
    EXPECT_EQ ((int) chain->legacyEngine.rotaryModel, 6) << "left as it was";
}

TEST (SignalChain, PresetKeysAndPercussion)
{
    auto chain = makeChain();
    set (*chain, "cmb_UpperPreset", normalisedOf ("cmb_UpperPreset", 9));
    // Selecting preset 9 copies stored set 9 of the first bank into the drawbars in force.
    EXPECT_EQ (chain->upperPreset, 9);
    for (int d = 0; d < 9; ++d)
        EXPECT_FLOAT_EQ (chain->upperDrawbars[(size_t) d], chain->getDrawbarPreset (0, 9, d));

    // Key 0 silences the upper manual and the percussion of the legacy engine.
    set (*chain, "cmb_UpperPreset", 0.0f);
    for (int d = 0; d < 9; ++d)
        EXPECT_EQ (chain->upperDrawbars[(size_t) d], 0.0f);
    // Parameter 40 of the legacy engine must read 0 after key 0.
    EXPECT_EQ (chain->legacyEngine.getParameter (40), 0.0f);

    // A drawbar of the A set moves only the stored set while key 11 is in force.
    set (*chain, "cmb_UpperPreset", 1.0f);
    // Normalised 1.0 is key 11, the last key (see the clamp to 11 below). Here the A-set drawbar 3
    // writes only stored slot 10, index 2, and the drawbars in force keep their value until preset
    // 10 is chosen.
    set (*chain, "sld_db_up_a3", 0.3f);
    EXPECT_FLOAT_EQ (chain->getDrawbarPreset (0, 10, 2), 0.3f);
    EXPECT_NE (chain->upperDrawbars[2], 0.3f);
    set (*chain, "cmb_UpperPreset", normalisedOf ("cmb_UpperPreset", 10));
    EXPECT_FLOAT_EQ (chain->upperDrawbars[2], 0.3f);

    // Storing a preset copies the B set, not the drawbars in force.
    set (*chain, "sld_db_up_b1", 0.87f);
    int stored = 0;
    chain->onDrawbarPresetStored = [&stored] { ++stored; };
    // Stores into slot 3 of the first bank from the B set (0.87 on drawbar 1), calling
    // onDrawbarPresetStored once. Choosing preset 3 then loads 0.87 into drawbar index 0.
    chain->storeDrawbarPreset (false, 3);
    EXPECT_EQ (stored, 1);
    EXPECT_FLOAT_EQ (chain->getDrawbarPreset (0, 3, 0), 0.87f);
    set (*chain, "cmb_UpperPreset", normalisedOf ("cmb_UpperPreset", 3));
    EXPECT_FLOAT_EQ (chain->upperDrawbars[0], 0.87f);
}

TEST (SignalChain, RotarySpeedThresholds)
{
    auto chain = makeChain();
    // The pairs pin which side each edge falls on. Below 0.25 gives speed 1, 0.25 through 0.75
    // inclusive gives speed 0 with the rotor stopped, and above 0.75 gives speed 2.
    const std::pair<float, int> cases[] = { { 0.0f, 1 }, { 0.2499f, 1 }, { 0.25f, 0 }, { 0.5f, 0 }, { 0.75f, 0 }, { 0.7501f, 2 }, { 1.0f, 2 } };
    for (auto& [x, speed] : cases)
    {
        set (*chain, "sld_RotarySwitch", x);
        EXPECT_EQ (chain->rotarySpeed, speed) << x;
        EXPECT_EQ (chain->rotaryRunning, speed != 0 ? 1 : 0) << x;
    }
}

TEST (SignalChain, OctaveAndSplit)
{
    auto chain = makeChain();
    const std::pair<float, int> cases[] = { { 0.0f, -12 }, { 0.5f, 0 }, { 1.0f, 12 } };
    for (auto& [x, semitones] : cases)
    {
        // Normalised 0, 0.5 and 1 give −12, 0 and +12 semitones on both manuals. The upper
        // transpose must also reach the legacy engine.
        set (*chain, "cmb_UpperOctave", x);
        set (*chain, "cmb_LowerOctave", x);
        EXPECT_EQ (chain->upperTranspose, semitones);
        EXPECT_EQ (chain->lowerTranspose, semitones);
        EXPECT_EQ ((int) chain->legacyEngine.upperTranspose, semitones);
    }

    set (*chain, "btn_Split", 1.0f);
    EXPECT_TRUE (chain->splitOn);
    EXPECT_EQ ((int) chain->legacyEngine.splitOn, 1);
    // Normalised 0.5 sets split note 66, in the chain and in the legacy engine alike.
    set (*chain, "cmb_SplitNote", 0.5f);
    EXPECT_EQ (chain->splitNote, 66);
    EXPECT_EQ ((int) chain->legacyEngine.splitNote, 66);
}

TEST (SignalChain, SwellCurves)
{
    // Built without the defaults, since only the swell curve mapping is used.
    OrganSignalChain chain (44100.0f);
    struct Case { int curve; float x, y; };
    // Curves 0 and 7 lie outside 1 to 6 and must return the input unchanged: 0.3 gives 0.3.
    const Case cases[] = { { 1, 0.25f, 0.25f }, { 2, 0.5f, 0.25f }, { 3, 0.25f, 0.5f }, { 4, 0.25f, 0.75f },
                           { 5, 0.5f, 0.75f }, { 6, 0.25f, 0.5f }, { 0, 0.3f, 0.3f }, { 7, 0.3f, 0.3f } };
    for (auto& c : cases)
    {
        chain.setSwellCurve (c.curve);
        EXPECT_FLOAT_EQ (chain.applySwellCurve (c.x), c.y) << "curve " << c.curve;
    }
}

TEST (SignalChain, OutsideValuesAreCheckedBeforeTheyReachTheBlocks)
{
    auto chain = makeChain();
    // In float, 13/22 times 22 lands just below 13. Rounding instead of truncating gives 13, not
    // 12.
    set (*chain, "cmb_Generator", 13.0f / 22.0f);   // generator 13 of 23 can be chosen
    EXPECT_EQ (chain->engine.getGeneratorModel(), 13) << "13/22 as a float sits just below 13: it rounds";
    chain->setParameter (findControlIndex ("sld_Volume"), std::nanf (""));
    // 7.0 lies far outside 0 to 1 and must clamp to key 11.
    chain->setParameter (findControlIndex ("cmb_UpperPreset"), 7.0f);
    EXPECT_EQ (chain->upperPreset, 11) << "clamped to the last key";
    // Indices −1 and numControls fall outside the table and must be ignored without effect.
    chain->setParameter (-1, 0.5f);
    chain->setParameter (numControls, 0.5f);
    chain->setParameter (findControlIndex ("cmb_LimiterRatio"), 1.0f);
    // Ratio choice 4 (normalised 1.0) means 12:1, so the threshold reads 1/12.
    EXPECT_NEAR (chain->limiter.getThreshold(), 1.0f / 12.0f, 1.0e-6f) << "4 means 12:1";

    chain->setDrawbarPreset (0, 4, 0, std::nanf (""));
    chain->setDrawbarPreset (0, 4, 1, 3.0f);
    // A NaN drawbar value is stored as 0 and 3.0 as 1.
    EXPECT_EQ (chain->getDrawbarPreset (0, 4, 0), 0.0f);
    EXPECT_EQ (chain->getDrawbarPreset (0, 4, 1), 1.0f);

    chain->engine.noteOn (1, 60);
    for (int i = 0; i < 2000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        chain->renderSample (l, r);
        // The NaN sent to the volume above must never reach the output.
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
    }
}

TEST (SignalChain, TheLastValueOfASwitchAlwaysWins)
{
    // A controller sweep sends far more changes than any queue would hold; however
    // many arrive, each switch ends as its last value says.
    struct Case { const char* id; int changes; float last; };
    const Case cases[] = { { "btn_RotaryOnOff", 200, 0.0f }, { "btn_RotaryOnOff", 201, 1.0f },
                           { "btn_LimiterOnOff", 150, 1.0f }, { "btn_RingModOnOff", 99, 0.0f } };
    for (const auto& c : cases)
    {
        auto chain = makeChain();
        renderPeak (*chain, 44100 / 5);   // the switches of the first push are done
        // Ring modulator and limiter start off, the rotary on: sweep from the other side.
        float value = 0.0f;
        for (int i = 0; i < c.changes; ++i)
        {
            // The values alternate, and the last iteration (i = changes − 1) always sets c.last.
            // With 200 changes and last 0, i = 199 gives 0 and i = 0 gives 1. So the sweep starts
            // from the side opposite its end, and an even or odd count both end correctly.
            value = (c.changes - 1 - i) % 2 == 0 ? c.last : 1.0f - c.last;
            set (*chain, c.id, value);
        }
        ASSERT_EQ (value, c.last);
        // However many values arrive, the queue keeps one entry per switch, each new value
        // replacing the one waiting.
        EXPECT_EQ (chain->outputFader.getNumWaiting(), 1) << "one waiting value per switch";
        // 250 ms covers the fade-out, the switch and the fade back in, so nothing waits
        // afterwards.
        renderPeak (*chain, 44100 / 4);

        const bool on = c.last > 0.0f;
        if (std::string (c.id) == "btn_RotaryOnOff")
            EXPECT_EQ (chain->rotaryOn, on) << c.changes;
        else if (std::string (c.id) == "btn_LimiterOnOff")
            EXPECT_EQ (chain->limiterOn, on) << c.changes;
        else
            EXPECT_EQ (chain->ringModOn, on) << c.changes;
        EXPECT_EQ (chain->outputFader.getNumWaiting(), 0);
    }
}

TEST (SignalChain, SwitchesRunInTheOrderTheyLastArrived)
{
    OutputFader fader (44100.0f);
    std::vector<std::pair<DeferredSwitch::Kind, float>> ran;
    fader.onSwitch = [&ran] (const DeferredSwitch& s) { ran.emplace_back (s.kind, s.x); };

    fader.queueDeferredAction ({ DeferredSwitch::rotary, 1.0f, 1.0f });
    fader.queueDeferredAction ({ DeferredSwitch::limiter, 1.0f, 1.0f });
    // A switch queued again replaces its earlier entry and moves behind the limiter. Two callbacks
    // result: limiter first, then rotary with the later value 0.
    fader.queueDeferredAction ({ DeferredSwitch::rotary, 0.0f, 0.0f });   // again, later
    for (int i = 0; i < 20000; ++i)
    {
        float l = 1.0f, r = 1.0f;
        fader.process (l, r);
    }
    ASSERT_EQ (ran.size(), 2u);
    EXPECT_EQ (ran[0].first, DeferredSwitch::limiter);
    EXPECT_EQ (ran[1].first, DeferredSwitch::rotary);
    EXPECT_EQ (ran[1].second, 0.0f);
}

TEST (SignalChain, AGeneratorChangeReachesTheSoundFromTheEnginesOwnThread)
{
    // The chain only asks for the wheel tables (it may be on the audio thread); the
    // engine's thread builds them and the render takes them at a sample.
    auto changed = makeChain();
    auto unchanged = makeChain();
    for (auto* chain : { changed.get(), unchanged.get() })
    {
        chain->engine.noteOn (1, 60);
        // Both chains play key 60 for 4000 samples, so they sound the same until the new tables
        // arrive.
        renderPeak (*chain, 4000);
    }

    set (*changed, "cmb_GeneratorShape", 1.0f);
    set (*changed, "btn_ComplexWheels", 0.0f);
    set (*changed, "cmb_Generator", 5.0f / 22.0f);
    EXPECT_EQ (changed->engine.getGeneratorModel(), 5);
    // Normalised 5/22 picks generator 5, and shape 1.0 reads back as shape 6.
    EXPECT_EQ (changed->engine.getGeneratorShape(), 6);

    bool differs = false;
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    // The tables come from another thread at an unknown sample. The test polls 64 samples at a
    // time for up to 20 s, sleeping 1 ms between rounds, until the dry taps of the two chains
    // differ.
    while (! differs && std::chrono::steady_clock::now() < giveUpAt)
    {
        for (int i = 0; i < 64; ++i)
        {
            float l1 = 0.0f, r1 = 0.0f, l2 = 0.0f, r2 = 0.0f;
            changed->renderSample (l1, r1);
            unchanged->renderSample (l2, r2);
            differs = differs || changed->dryOrgan != unchanged->dryOrgan;
        }
        if (! differs)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    EXPECT_TRUE (differs) << "the new generator is heard";
}

// The whole signal chain rendering on one thread, with notes played there as MIDI
// would, while a second thread changes what a host or an editor changes: the switches
// that wait behind the output fader, the keyboard routing (split, split note, octaves,
// whose release belongs to the audio thread), the generator and everyday controls.
// The changes travel by the parameter road, as in the processor: the chain itself
// belongs to the audio thread.

#include "core/ControlRowData.h"
#include "engine/chain/OrganSignalChain.h"
#include "engine/chain/ParameterRoad.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
ParameterRoad road;

void set (OrganSignalChain&, const char* id, float normalised)
{
    road.mark (findControlRow (id), normalised);
}
} // namespace

TEST (SignalChainThreads, SwitchesAndRoutingFromASecondThreadWhileRendering)
{
    OrganSignalChain chain (44100.0f);
    for (int i = 0; i < numControlRows; ++i)
    {
        const auto& row = controlRows[(std::size_t) i];
        chain.setParameter (i, (row.defaultValue - row.minValue) / (row.maxValue - row.minValue));
    }

    std::atomic<bool> done { false };
    std::atomic<int> badSamples { 0 };
    std::atomic<long> rendered { 0 };

    std::thread audio ([&]
    {
        int note = 0;
        while (! done.load())
        {
            // Notes reach the engine on the audio thread, after the changes that came
            // before them and any release asked for.
            road.applyMarked (chain);
            chain.applyPendingNotesOff();
            chain.engine.noteOn (1 + note % 3, 36 + (note * 5) % 61);
            if (note > 8)
                chain.engine.noteOff (1 + (note - 8) % 3, 36 + ((note - 8) * 5) % 61, 64);
            ++note;

            for (int i = 0; i < 64; ++i)
            {
                float l = 0.0f, r = 0.0f;
                chain.renderSample (l, r);
                if (! std::isfinite (l) || ! std::isfinite (r) || std::abs (l) > 1.0f || std::abs (r) > 1.0f)
                    badSamples.fetch_add (1);
            }
            rendered.fetch_add (64);
        }
    });

    for (int round = 0; round < 400; ++round)
    {
        const float on = (float) (round % 2);
        set (chain, "btn_RotaryOnOff", on);
        set (chain, "btn_LimiterOnOff", 1.0f - on);
        set (chain, "btn_RingModOnOff", on);
        set (chain, "sld_AmpSelection", (float) (round % 4) / 3.0f);
        if (round % 50 == 0)
            set (chain, "btn_OrganVersion1", (float) ((round / 50) % 2));

        set (chain, "btn_Split", (float) ((round / 3) % 2));
        set (chain, "cmb_SplitNote", (float) (round % 37) / 36.0f);
        set (chain, "cmb_UpperOctave", (float) (round % 3) / 2.0f);
        set (chain, "cmb_LowerOctave", (float) ((round + 1) % 3) / 2.0f);

        set (chain, "cmb_Generator", (float) (round % 23) / 22.0f);
        set (chain, "sld_VibratoChorus", (float) (round % 6) / 5.0f);
        set (chain, "sld_Volume", 0.5f + 0.1f * on);
        set (chain, "sld_db_up_b3", 0.25f * (float) (round % 5));
        if (round % 10 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // Let the fader run what is waiting before stopping.
    const long target = rendered.load() + 44100 / 2;
    const bool ran = waitFor ([&] { return rendered.load() >= target; });
    done.store (true);
    audio.join();
    ASSERT_TRUE (ran) << "half a second of samples after the last change, in a minute";

    EXPECT_EQ (badSamples.load(), 0);
    EXPECT_EQ (chain.outputFader.getNumWaiting(), 0) << "every switch was carried out";
    // The last values stand.
    EXPECT_TRUE (chain.rotaryOn);
    EXPECT_FALSE (chain.limiterOn);
    EXPECT_TRUE (chain.ringModOn);
}

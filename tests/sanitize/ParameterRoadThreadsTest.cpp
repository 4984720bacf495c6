// Parameter changes from several threads at once (a host's automation, an editor, a
// program that sets every row) while the audio thread renders: every change only marks
// its row on the parameter road, and the audio thread applies the marked rows before
// each span it renders, as the processor does. Under ThreadSanitizer the chain is then
// touched by one thread only; the last value of every row is the one in force.

#include "core/ControlRowData.h"
#include "engine/chain/OrganSignalChain.h"
#include "engine/chain/ParameterRoad.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
float normalisedDefault (int row)
{
    const auto& r = controlRows[(std::size_t) row];
    return (r.defaultValue - r.minValue) / (r.maxValue - r.minValue);
}

void mark (ParameterRoad& road, const char* id, float normalised)
{
    road.mark (findControlRow (id), normalised);
}
} // namespace

TEST (ParameterRoadThreads, ChangesFromThreeThreadsReachTheChainOnlyOnTheAudioThread)
{
    OrganSignalChain chain (44100.0f);
    ParameterRoad road;
    for (int i = 0; i < numControlRows; ++i)
        road.mark (i, normalisedDefault (i));
    road.applyMarked (chain);

    std::atomic<bool> done { false };
    std::atomic<int> badSamples { 0 };
    std::atomic<long> rendered { 0 };

    std::thread audio ([&]
    {
        float left[64], right[64], dry[64];
        int note = 0;
        while (! done.load())
        {
            // A span starts: what the other threads changed comes into force.
            road.applyMarked (chain);
            chain.applyPendingNotesOff();
            chain.engine.noteOn (1 + note % 3, 36 + (note * 5) % 61);
            if (note > 8)
                chain.engine.noteOff (1 + (note - 8) % 3, 36 + ((note - 8) * 5) % 61, 64);
            ++note;

            road.applyMarked (chain);
            for (int i = 0; i < 64; ++i)
                left[i] = right[i] = 0.0f;
            chain.renderBlock (left, right, dry, 64);
            for (int i = 0; i < 64; ++i)
                if (! std::isfinite (left[i]) || ! std::isfinite (right[i]) || std::abs (left[i]) > 1.0f || std::abs (right[i]) > 1.0f)
                    badSamples.fetch_add (1);
            rendered.fetch_add (64);
        }
    });

    // A host automating switches and the keyboard routing.
    std::thread host ([&]
    {
        for (int round = 0; round < 300; ++round)
        {
            const float on = (float) (round % 2);
            mark (road, "btn_RotaryOnOff", on);
            mark (road, "btn_LimiterOnOff", 1.0f - on);
            mark (road, "btn_RingModOnOff", on);
            mark (road, "sld_AmpSelection", (float) (round % 4) / 3.0f);
            if (round % 50 == 0)
                mark (road, "btn_OrganVersion1", (float) ((round / 50) % 2));
            mark (road, "btn_Split", (float) ((round / 3) % 2));
            mark (road, "cmb_SplitNote", (float) (round % 37) / 36.0f);
            mark (road, "cmb_UpperOctave", (float) (round % 3) / 2.0f);
            mark (road, "cmb_LowerOctave", (float) ((round + 1) % 3) / 2.0f);
            mark (road, "sld_RotarySwitch", (float) (round % 3) / 2.0f);
            if (round % 10 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // An editor moving drawbars, presets, effects and the generator.
    std::thread editor ([&]
    {
        for (int round = 0; round < 300; ++round)
        {
            mark (road, "sld_db_up_b3", 0.25f * (float) (round % 5));
            mark (road, "sld_db_lo_b5", 0.125f * (float) (round % 9));
            mark (road, "cmb_UpperPreset", (float) (round % 12) / 11.0f);
            mark (road, "sld_Trim2", (float) (round % 7) / 6.0f);
            mark (road, "cmb_Generator", (float) (round % 23) / 22.0f);
            mark (road, "sld_VibratoChorus", (float) (round % 6) / 5.0f);
            mark (road, "sld_DigitalReverbPreDelay", (float) (round % 11) / 10.0f);
            mark (road, "sld_DigitalReverbRoomSize", (float) (round % 13) / 12.0f);
            mark (road, "sld_DelayTime", (float) (round % 8) / 7.0f);
            mark (road, "sld_RotaryHornFast", (float) (round % 5) / 4.0f);
            if (round % 10 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // Programs: every row at once, again and again.
    std::thread programs ([&]
    {
        for (int round = 0; round < 20; ++round)
        {
            for (int i = 0; i < numControlRows; ++i)
                road.mark (i, round % 2 == 0 ? normalisedDefault (i) : 0.5f);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    host.join();
    editor.join();
    programs.join();

    // The last word: known values on every row the test reads back.
    mark (road, "btn_RotaryOnOff", 1.0f);
    mark (road, "btn_LimiterOnOff", 0.0f);
    mark (road, "btn_RingModOnOff", 1.0f);
    mark (road, "btn_Split", 1.0f);
    mark (road, "cmb_SplitNote", 0.5f);
    mark (road, "cmb_UpperOctave", 1.0f);
    mark (road, "cmb_UpperPreset", 1.0f);
    mark (road, "sld_db_up_b3", 0.75f);

    // Let the fader run what is waiting before stopping.
    const long target = rendered.load() + 44100;
    const bool ran = waitFor ([&] { return rendered.load() >= target; });
    done.store (true);
    audio.join();
    ASSERT_TRUE (ran) << "a second of samples after the last change, in a minute";

    EXPECT_EQ (badSamples.load(), 0);
    EXPECT_FALSE (road.anyMarked());
    EXPECT_EQ (chain.outputFader.getNumWaiting(), 0) << "every switch was carried out";
    EXPECT_TRUE (chain.rotaryOn);
    EXPECT_FALSE (chain.limiterOn);
    EXPECT_TRUE (chain.ringModOn);
    EXPECT_TRUE (chain.splitOn);
    EXPECT_EQ (chain.splitNote, 66);
    EXPECT_EQ (chain.upperTranspose, 12);
    EXPECT_EQ (chain.upperPreset, 11);
    EXPECT_FLOAT_EQ (chain.upperDrawbars[2], 0.75f);
}

TEST (ParameterRoad, ARowMarkedTwiceIsAppliedOnceWithItsLastValue)
{
    OrganSignalChain chain (44100.0f);
    ParameterRoad road;
    EXPECT_FALSE (road.anyMarked());

    mark (road, "cmb_UpperOctave", 0.0f);
    mark (road, "cmb_UpperOctave", 1.0f);
    mark (road, "sld_db_lo_b1", 0.5f);
    road.mark (-1, 1.0f);                  // no such row
    road.mark (numControlRows, 1.0f);      // no such row
    mark (road, "sld_Volume", std::nanf (""));   // dropped
    EXPECT_TRUE (road.anyMarked());

    EXPECT_EQ (road.applyMarked (chain), 2);
    EXPECT_EQ (chain.upperTranspose, 12);
    EXPECT_TRUE (chain.notesOffRequested.load()) << "a real change of the routing releases the notes";
    EXPECT_FLOAT_EQ (chain.lowerDrawbars[0], 0.5f);
    EXPECT_FALSE (road.anyMarked());
    EXPECT_EQ (road.applyMarked (chain), 0) << "nothing twice";
}

// The scanner's type and depth, and the percussion and click switches, change while
// the audio thread renders. A parameter thread asks for each round of changes; the
// audio thread makes them between samples, as the signal chain does between spans.
// The taps must only ever be resized between samples and never beyond their capacity.

#include "engine/tonewheel/KeyClick.h"
#include "engine/tonewheel/OrganEngine.h"
#include "engine/tonewheel/Percussion.h"
#include "engine/tonewheel/VibratoScanner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    // Rounds of changes asked for on one thread and made on the audio thread.
    struct Rounds
    {
        void ask (int round) { wanted.store (round + 1, std::memory_order_release); }

        // Audio thread: makes every round asked for since the last call.
        template <typename Change>
        void apply (Change&& change)
        {
            for (const int w = wanted.load (std::memory_order_acquire); applied < w;)
                change (applied++);
        }

        std::atomic<int> wanted { 0 };
        int applied = 0;   // the audio thread's own
    };
}

TEST (VibratoScannerThreads, TypeAndDepthChangeWhileRendering)
{
    VibratoScanner scanner (48000.0f);
    std::atomic<bool> done { false };
    Rounds rounds;

    std::thread parameters ([&]
    {
        for (int i = 0; ! done.load() && i < 20000; ++i)
            rounds.ask (i);
    });

    // On a loaded machine the parameter thread may not have run yet when the first
    // 200000 samples are done: the audio side goes on, for a bounded while, until it has.
    bool allFinite = true;
    for (int i = 0; i < 200000 || (rounds.applied < 100 && i < 200000000); ++i)
    {
        rounds.apply ([&] (int r)
        {
            scanner.setType (r % 7);
            scanner.setDepth ((float) (r % 11) / 10.0f);
            scanner.setMix ((float) (r % 3) / 2.0f);
            scanner.setUpper (r % 2 == 0);
        });

        float scanned = 0.0f, direct = 0.0f;
        scanner.route (std::sin ((float) i * 0.05f), 0.25f, scanned, direct);
        const float y = scanner.scan (scanned) + direct;
        allFinite = allFinite && std::isfinite (y);

        for (int t = 0; t < VibratoScanner::numTaps; ++t)
            ASSERT_LE (scanner.getTapLength (t), scanner.getTapCapacity());
    }

    done.store (true);
    parameters.join();
    EXPECT_TRUE (allFinite);
    EXPECT_GT (rounds.applied, 0);

    // The last setting given is the one in force after the next sample.
    scanner.setType (5);
    scanner.setDepth (0.5f);
    scanner.scan (0.0f);
    EXPECT_EQ (scanner.getTapLength (7), (int) (48.0f * 1.099f));
}

TEST (PercussionThreads, SwitchesChangeWhileRendering)
{
    Percussion percussion (44100.0f);
    KeyClick click (44100.0f);
    std::atomic<bool> done { false };
    float wheels[92] = {};
    double chaos = 19.19191919191919;

    Rounds rounds;

    std::thread parameters ([&]
    {
        for (int i = 0; ! done.load() && i < 20000; ++i)
            rounds.ask (i);
    });

    bool allFinite = true;
    for (int i = 0; i < 200000; ++i)
    {
        rounds.apply ([&] (int r)
        {
            percussion.setOn (r % 3 != 0);
            percussion.setParadise (r % 5 == 0);
            percussion.setSoft (r % 2 == 0);
            percussion.setFastDecay ((float) (r % 10) / 10.0f);
            click.setLevel ((float) (r % 4) / 4.0f);
            click.setColour ((float) (r % 6) / 6.0f);
            click.updateGains (1.0f, 0.5f, 0.1f);
        });

        click.renderNoise (chaos, wheels);
        percussion.beginSample();
        const auto bursts = click.renderBursts (percussion.isOn(), percussion.getEnvelope(), true);
        const float y = percussion.process (bursts.percussionStart + std::sin ((float) i * 0.1f), (i / 3000) % 2 == 0);
        allFinite = allFinite && std::isfinite (y);
    }

    done.store (true);
    parameters.join();
    EXPECT_TRUE (allFinite);
}

TEST (VibratoScannerThreads, EngineSettersFromAParameterThread)
{
    OrganEngine engine (44100.0f);
    engine.setUpperDrawbar (4, 1.0f);
    engine.setLowerDrawbar (3, 1.0f);
    engine.setPedalDrawbar8 (1.0f);

    std::atomic<bool> done { false };
    std::atomic<int> badSamples { 0 };
    Rounds rounds;

    std::thread audio ([&]
    {
        for (int block = 0; block < 400; ++block)
        {
            rounds.apply ([&] (int round)
            {
                engine.setVibratoType (round % 6);
                engine.setVibratoDepth ((float) (round % 5) / 4.0f);
                engine.setVibratoMix ((float) (round % 3) / 2.0f);
                engine.setVibratoUpper (round % 4 != 0);
                engine.setVibratoLower (round % 5 != 0);
                engine.setPercussion (round % 7 != 0);
                engine.setPercussionSoft (round % 2 == 0);
                engine.setPercussionFast (round % 3 == 0);
                engine.setPercussionThird (round % 2 != 0);
                engine.setParadiseMod (round % 11 == 0);
                engine.setPercussionFastDecay ((float) (round % 4) / 3.0f);
                engine.setKeyClick ((float) (round % 4) / 3.0f);
                engine.setKeyClickColor ((float) (round % 6) / 5.0f);
                engine.setKeyClickBounce ((float) (round % 2));
                engine.setKeyClickLength ((float) (round % 3) / 2.0f);
            });

            engine.noteOn (1 + block % 3, 36 + (block * 5) % 61);
            if (block > 4)
                engine.noteOff (1 + (block - 4) % 3, 36 + ((block - 4) * 5) % 61, 100);

            for (int i = 0; i < 64; ++i)
                if (! std::isfinite (engine.renderSample()))
                    badSamples.fetch_add (1);
        }
        done.store (true);
    });

    for (int round = 0; ! done.load(); ++round)
    {
        rounds.ask (round);
        std::this_thread::yield();
    }

    audio.join();
    EXPECT_EQ (badSamples.load(), 0);
}

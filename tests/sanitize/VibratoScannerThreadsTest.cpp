// The scanner's type and depth, and the percussion and click switches, change while
// the audio thread renders. A parameter thread asks for each round of changes; the
// audio thread makes them between samples, as the signal chain does between spans.
// The taps must only ever be resized between samples and never beyond their capacity.

#include "engine/tonewheel/KeyClick.h"
#include "engine/tonewheel/OrganEngine.h"
#include "engine/tonewheel/Percussion.h"
#include "engine/tonewheel/VibratoScanner.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
    // Rounds of changes asked for on one thread and made on the audio thread, in order.
    // A call makes at most a few of them, the rest wait for the next: however far the
    // asking thread runs ahead (the sanitizer slows the audio side most), each block's
    // work stays bounded, as a real block's does.
    struct Rounds
    {
        static constexpr int mostPerCall = 4;

        void ask (int round) { wanted.store (round + 1, std::memory_order_release); }

        // Audio thread: makes the next rounds asked for, no more than mostPerCall.
        template <typename Change>
        void apply (Change&& change)
        {
            const int w = wanted.load (std::memory_order_acquire);
            for (int made = 0; applied < w && made < mostPerCall; ++made)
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
    // 200000 samples are done: the audio side goes on until it has made 100 rounds,
    // for a bounded while.
    bool allFinite = true;
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (120);
    for (int i = 0; i < 200000 || (rounds.applied < 100 && std::chrono::steady_clock::now() < giveUpAt); ++i)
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
    EXPECT_GE (rounds.applied, 100) << "rounds made while rendering, in two minutes";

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

    std::atomic<bool> asked { true };
    std::thread audio ([&]
    {
        // Blocks while the parameter thread asks: from its first round on.
        asked = waitFor ([&] { return rounds.wanted.load() > 0; });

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

    // Asked as fast as this thread runs: the audio thread makes them a few per block.
    for (int round = 0; ! done.load(); ++round)
    {
        rounds.ask (round);
        std::this_thread::yield();
    }

    audio.join();
    EXPECT_TRUE (asked.load()) << "the parameter thread's first round, in a minute";
    EXPECT_GT (rounds.applied, 0);
    EXPECT_EQ (badSamples.load(), 0);
}

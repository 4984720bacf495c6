// The legacy engine across the threads that really meet it: the audio thread renders,
// plays its keys and applies the parameter and controller changes itself (as the
// parameter road hands them to it), the message thread retunes, another thread asks for
// the first wheel tables, and the editor reads the rotor positions and the tuning.

#include "engine/legacy/LegacyOrganEngine.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

TEST (LegacyThreads, RetuneAndTableRequestWhileRendering)
{
    // Tables wait for the first request, as when the engine is not yet chosen.
    auto engine = std::make_unique<LegacyOrganEngine> (44100.0f, 440.0f, false);
    const float tunings[] = { 441.0f, 436.5f, 443.0f, 440.0f };

    std::atomic<bool> running { true };
    std::atomic<int> retunings { 0 }, struckFor { -1 };
    std::atomic<long> samples { 0 }, nonFinite { 0 }, keysLeftDown { 0 }, keysNotStruck { 0 };
    std::atomic<long> badReadings { 0 }, readings { 0 };

    std::thread audio ([&]
    {
        int seen = -1;
        for (int i = 0; running.load(); ++i)
        {
            // Keys are struck only once a retuning has returned; by its next sample the
            // engine must have let every one of them up again.
            const int done = retunings.load (std::memory_order_acquire);
            if (done != seen)
            {
                engine->renderSample();
                if (seen >= 0 && engine->heldKeyCount != 0)
                    keysLeftDown.fetch_add (1);

                seen = done;
                engine->handleMidiMessage (0x90, 60, 100);
                engine->handleMidiMessage (0x91, 48, 100);
                engine->handleMidiMessage (0x92, 36, 100);
                if (engine->heldKeyCount != 3)
                    keysNotStruck.fetch_add (1);
                struckFor.store (done);
            }

            if (i % 64 == 0)
            {
                const int n = i / 64;
                engine->setParameter (9 + (n % 9), (float) (n % 8) / 8.0f);
                engine->setParameter (71, (float) (n % 3));
                engine->setParameter (65, (n % 5) == 0 ? 0.0f : 0.2f);
                engine->setParameter (55, (n % 2) == 0 ? 0.0f : 1.0f);
                engine->setParameter (40, (float) (n % 2));
                engine->handleMidiMessage (0xB0, 73, (std::uint8_t) (n % 128));
                engine->rotaryModel = (n / 16) % 3 == 0 ? 1 : ((n / 16) % 3 == 1 ? 7 : 6);
            }

            const float y = engine->renderSample();
            float l = y * 0.85f, r = l;
            engine->processRotary (l, r);

            if (! std::isfinite (y) || ! std::isfinite (l) || ! std::isfinite (r))
                nonFinite.fetch_add (1);
            samples.fetch_add (1);
        }
    });

    std::thread display ([&]
    {
        while (running.load())
        {
            float horn = -1.0f, drum = -1.0f;
            engine->getRotorPositions (horn, drum);
            const float tuning = engine->getParameter (72);
            if (! (horn >= 0.0f && horn <= 1.0f && drum >= 0.0f && drum <= 1.0f) || tuning < 436.0f || tuning > 443.5f)
                badReadings.fetch_add (1);
            readings.fetch_add (1);
            std::this_thread::yield();
        }
    });

    // Whatever ends the test, the threads stop first.
    const AtScopeEnd stopThreads { [&]
    {
        running.store (false);
        if (audio.joinable())
            audio.join();
        if (display.joinable())
            display.join();
    } };

    ASSERT_TRUE (waitFor ([&] { return struckFor.load() == 0; })) << "the first keys struck, in a minute";

    // Asked for from another thread (as the processor does when the engine is chosen)
    // while the message thread retunes: whichever builds last, the tables are built
    // for the new tuning.
    std::thread requester ([&] { engine->requestWheelTables(); });
    engine->retune (tunings[0]);
    requester.join();

    EXPECT_TRUE (engine->hasWheelTables());
    ASSERT_TRUE (waitFor ([&] { return engine->tablesBuilt.load(); })) << "the tables built, in a minute";
    EXPECT_NEAR (engine->getWheelTables().noteFrequency[69], tunings[0], 1.0e-3f);
    retunings.store (1, std::memory_order_release);

    for (int t = 1; t < 4; ++t)
    {
        // The keys of the previous round are down and have sounded for a while.
        ASSERT_TRUE (waitFor ([&] { return struckFor.load() == t; })) << "the keys struck after retuning " << t << ", in a minute";
        const long from = samples.load();
        ASSERT_TRUE (waitFor ([&] { return samples.load() >= from + 2000; })) << "2000 samples of them, in a minute";

        engine->retune (tunings[t]);

        EXPECT_TRUE (engine->wheelTablesReady.load());
        EXPECT_NEAR (engine->getWheelTables().noteFrequency[69], tunings[t], 1.0e-3f);
        retunings.store (t + 1, std::memory_order_release);
    }

    ASSERT_TRUE (waitFor ([&] { return struckFor.load() == 4; })) << "the keys struck after the last retuning, in a minute";
    const long from = samples.load();
    ASSERT_TRUE (waitFor ([&] { return samples.load() >= from + 2000 && readings.load() >= 100; }))
        << "2000 samples of them and 100 readings of the rotors, in a minute";

    running.store (false);
    audio.join();
    display.join();

    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_EQ (keysNotStruck.load(), 0);
    EXPECT_EQ (keysLeftDown.load(), 0); // every retuning lets all keys up
    EXPECT_EQ (badReadings.load(), 0);
    EXPECT_FLOAT_EQ (engine->getParameter (72), 440.0f);
}

// The legacy engine retuned on one thread while another renders and a third changes
// parameters, as the message thread, the audio thread and a host thread do.

#include "engine/legacy/LegacyOrganEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

TEST (LegacyThreads, RetuneWhileRendering)
{
    auto engine = std::make_unique<LegacyOrganEngine> (44100.0f, 440.0f);
    engine->handleMidiMessage (0x90, 60, 100);
    engine->handleMidiMessage (0x91, 48, 100);
    engine->handleMidiMessage (0x92, 36, 100);

    std::atomic<bool> running { true };
    std::atomic<long> samples { 0 }, nonFinite { 0 };

    std::thread audio ([&]
    {
        while (running.load())
        {
            float y = engine->renderSample();
            float l = y * 0.85f, r = l;
            engine->processRotary (l, r);

            if (! std::isfinite (y) || ! std::isfinite (l) || ! std::isfinite (r))
                nonFinite.fetch_add (1);
            samples.fetch_add (1);
        }
    });

    std::thread parameters ([&]
    {
        for (int i = 0; running.load(); ++i)
        {
            engine->setParameter (9 + (i % 9), (float) (i % 8) / 8.0f);
            engine->setParameter (71, (float) (i % 3));
            engine->setParameter (65, (i % 5) == 0 ? 0.0f : 0.2f);
            engine->setParameter (55, (i % 2) == 0 ? 0.0f : 1.0f);
            engine->setParameter (40, (float) (i % 2));
            engine->handleMidiMessage (0xB0, 73, (std::uint8_t) (i % 128));
            std::this_thread::yield();
        }
    });

    for (float tuning : { 441.0f, 436.5f, 440.0f })
    {
        while (samples.load() < 2000)
            std::this_thread::yield();
        samples.store (0);

        engine->retune (tuning);

        EXPECT_TRUE (engine->wheelTablesReady.load());
        EXPECT_NEAR (engine->getWheelTables().noteFrequency[69], tuning, 1.0e-3f);
    }

    while (samples.load() < 2000)
        std::this_thread::yield();

    running.store (false);
    audio.join();
    parameters.join();

    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_EQ (engine->heldKeyCount, 0); // every retuning lets all keys up
}

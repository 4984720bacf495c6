// The tonewheel engine rendering on one thread, with its settings changed there, while
// another retunes it and changes its generator and the engine's own thread rebuilds what
// the audio thread asked for: the render must never read a table being rebuilt or freed.

#include "engine/tonewheel/OrganEngine.h"
#include "engine/tonewheel/WheelTableExchange.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <memory>
#include <thread>

TEST (OrganEngineThreads, RetuneAndModelChangesWhileRendering)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        OrganEngine engine (rate);
        engine.setLeakage (0.5f);
        engine.setPedalDrawbar16 (1.0f);

        std::atomic<bool> done { false };
        std::atomic<int> badSamples { 0 };
        std::atomic<long> rendered { 0 };

        std::thread audio ([&]
        {
            int note = 0;
            while (! done.load())
            {
                // Keys and settings come on the audio thread, as MIDI and the parameter
                // road bring them; among them the click colour that the next build's hum
                // table reads, and requests for the engine's own rebuild thread.
                engine.noteOn (1 + note % 3, 36 + (note * 7) % 61);
                if (note > 6)
                    engine.noteOff (1 + (note - 6) % 3, 36 + ((note - 6) * 7) % 61, 90);

                engine.setResistorWires (note % 3);
                engine.setFoldback16 (note % 4 != 0);
                engine.setUpperDrawbar (note % 9, (float) (note % 5) / 4.0f);
                engine.setPedalsToLower (note % 3);
                engine.setBassDecay ((float) (note % 3) / 2.0f);
                engine.setDrawbarTrim (note % 9, 1.2f);
                engine.setSwell ((float) (note % 10) / 10.0f);
                engine.setCrosstalk (0.5f);
                engine.setKeyClickColor ((float) (note % 7) / 6.0f);
                if (note % 16 == 0)
                {
                    engine.requestGeneratorModel ((note / 16) % 23);
                    engine.requestGeneratorShape ((note / 16) % 7);
                    engine.requestComplexWheels ((note / 16) % 2 == 0);
                }
                ++note;

                for (int i = 0; i < 64; ++i)
                {
                    const float y = engine.renderSample();
                    if (! std::isfinite (y) || std::abs (y) > 10.0f)
                        badSamples.fetch_add (1);
                }
                rendered.fetch_add (64);
            }
        });

        // The message thread retunes across and beyond the usual range and builds every
        // generator choice, while the rebuild thread serves the audio thread's requests.
        for (int round = 0; round < 40; ++round)
        {
            engine.setTuning (430.0f + (float) (round % 21));
            engine.setGeneratorModel (round % 23);
            engine.setGeneratorShape (round % 7);
            engine.setComplexWheels (round % 2 == 0);
            (void) engine.getTuning();
            (void) engine.getGeneratorModel();
        }

        // Let the audio thread pick up the last set before stopping.
        const long target = rendered.load() + 4096;
        EXPECT_TRUE (waitFor ([&] { return rendered.load() >= target; })) << "the audio thread's next 4096 samples, in a minute";

        done.store (true);
        audio.join();
        engine.finishRequestedRebuild();

        EXPECT_EQ (badSamples.load(), 0) << rate;
        EXPECT_GT (rendered.load(), 0) << rate;
        EXPECT_FLOAT_EQ (engine.getNoteFrequency (69), 430.0f + (float) (39 % 21)) << rate;
    }
}

TEST (OrganEngineThreads, ExchangeHandsOverOnlyWholeSets)
{
    // A builder fills each set with one marker value; the reader must only ever see sets
    // whose every entry carries the same marker.
    WheelTableExchange exchange;
    {
        auto& first = exchange.beginBuild();
        auto tables = std::make_shared<WheelTableSet::Tables>();
        tables->wheel[1].assign (4096, 0.0f);
        first.tables = tables;
        first.wheelLength[1] = 4096;
        exchange.publishInitial();
    }

    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 };
    std::atomic<int> taken { 0 };

    std::thread reader ([&]
    {
        while (! done.load())
        {
            if (exchange.takeFresh() != nullptr)
                taken.fetch_add (1);

            const auto& live = exchange.live();
            const auto& table = live.wheelTable[1];
            const float marker = table[0];
            for (int i = 0; i < live.wheelLength[1]; i += 97)
                if (table[(std::size_t) i] != marker)
                {
                    torn.fetch_add (1);
                    break;
                }
        }
    });

    for (int n = 1; n <= 2000; ++n)
    {
        auto& set = exchange.beginBuild();
        const int len = 1024 + (n % 7) * 512;
        auto tables = std::make_shared<WheelTableSet::Tables>();
        tables->wheel[1].assign ((std::size_t) len, (float) n);
        set.tables = tables;
        set.wheelLength[1] = len;
        set.restart = WheelTableSet::Restart::none;
        exchange.publish();
    }

    // On a loaded machine the reader may not have run yet: it has a bounded while to
    // take a set before it is stopped.
    const bool tookOne = waitFor ([&] { return taken.load() > 0; });

    done.store (true);
    reader.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_TRUE (tookOne) << "the reader's first set, in a minute";
}

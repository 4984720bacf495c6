// The effect blocks rendering on one thread while another changes their settings. The
// blocks whose setters belong to the rendering thread are changed there, between
// samples, as the signal chain does it; the other thread only asks for the next round
// of changes and reads what the display refresh reads. Under ThreadSanitizer these
// tests show that every hand-over is a clean one (no data race), and under
// AddressSanitizer that no length change sends a read or a write outside a buffer.

#include "engine/effects/DigitalReverb.h"
#include "engine/effects/Equalizer.h"
#include "engine/effects/Limiter.h"
#include "engine/effects/Overdrive.h"
#include "engine/effects/RingModulator.h"
#include "engine/effects/RotarySpeaker.h"
#include "engine/effects/ShelvingEq.h"
#include "engine/effects/SpringReverb.h"
#include "engine/effects/StereoDelay.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace
{
    struct Effects
    {
        explicit Effects (float sr)
            : preamp (sr), ring (sr), overdrive (sr), delay (sr), spring (sr), rotary (sr),
              limiter (sr), reverb (sr), equalizer (sr) {}

        void render (float& l, float& r) noexcept
        {
            const float o = preamp.process (l);
            l = r = o;
            ring.process (l, r);
            l = r = overdrive.process ((l + r) * 0.5f);
            delay.process (l, r);
            spring.process (l, r);
            rotary.process (l, r);
            limiter.process (l, r);
            reverb.process (l, r);
            equalizer.process (l, r);
        }

        ShelvingEq preamp;
        RingModulator ring;
        Overdrive overdrive;
        StereoDelay delay;
        SpringReverb spring;
        RotarySpeaker rotary;
        Limiter limiter;
        DigitalReverb reverb;
        Equalizer equalizer;
    };

    // Renders until told to stop; counts the samples and any non-finite output. Before
    // each sample it makes the rounds of changes asked for since the last one.
    struct RenderThread
    {
        explicit RenderThread (Effects& e, std::function<void (int)> changes = {})
            : effects (e), applyRound (std::move (changes)), thread ([this] { run(); }) {}

        ~RenderThread()
        {
            stop.store (true);
            thread.join();
        }

        void run()
        {
            int i = 0;
            while (! stop.load (std::memory_order_relaxed))
            {
                for (const int wanted = roundsWanted.load (std::memory_order_acquire); roundsApplied < wanted;)
                {
                    applyRound (roundsApplied++);
                    roundsDone.store (roundsApplied, std::memory_order_release);
                }

                float l = 0.3f * std::sin (0.05f * (float) (i++ % 12566)), r = l;
                effects.render (l, r);

                if (! std::isfinite (l) || ! std::isfinite (r))
                    nonFinite.fetch_add (1);

                rendered.fetch_add (1, std::memory_order_relaxed);
            }
        }

        // False when a minute passed first.
        bool waitForSamples (long count) const
        {
            const long target = rendered.load() + count;
            return waitFor ([&] { return rendered.load() >= target; });
        }

        bool waitForRounds (int count) const
        {
            return waitFor ([&] { return roundsDone.load (std::memory_order_acquire) >= count; });
        }

        Effects& effects;
        std::function<void (int)> applyRound;
        std::atomic<int> roundsWanted { 0 };
        std::atomic<int> roundsDone { 0 };
        int roundsApplied = 0;   // the rendering thread's own
        std::atomic<bool> stop { false };
        std::atomic<long> rendered { 0 };
        std::atomic<int> nonFinite { 0 };
        std::thread thread;
    };
}

TEST (EffectsThreads, RoomSizePreDelayAndRotorSpeedChangedWhileRendering)
{
    Effects effects (44100.0f);
    effects.reverb.setLevel (1.0f);
    effects.delay.setLevel (0.5f);
    effects.spring.setLevel (0.5f);
    effects.rotary.setMotorNoiseLevel (0.04f);
    effects.rotary.setWindNoiseLevel (0.05f);

    {
        // Rounds 0 .. 599 sweep the lengths and the rotor; round 600 asks for the
        // longest lengths and fast, which must stand once it has been made.
        RenderThread renderer (effects, [&effects] (int i)
        {
            if (i == 600)
            {
                effects.reverb.setRoomSize (1.0f);
                effects.reverb.setPreDelay (1.0f);
                effects.rotary.setSpeed (2);
                return;
            }

            const float x = (float) (i % 11) / 10.0f;
            effects.reverb.setRoomSize (x);
            effects.reverb.setPreDelay (1.0f - x);
            effects.rotary.setSpeed (i % 3);
            effects.rotary.setStopPosition (x);
            effects.rotary.setFrontStop (i % 5 != 0);
        });

        for (int i = 0; i <= 600; ++i)
        {
            renderer.roundsWanted.store (i + 1, std::memory_order_release);

            if (i % 4 == 0)
                ASSERT_TRUE (renderer.waitForSamples (16)) << "16 samples after round " << i << ", in a minute";
        }

        ASSERT_TRUE (renderer.waitForRounds (601)) << "the last round made, in a minute";
        ASSERT_TRUE (renderer.waitForSamples (64)) << "64 samples after it, in a minute";

        EXPECT_EQ (renderer.nonFinite.load(), 0);
    }

    EXPECT_EQ (effects.reverb.getPreDelayLength(), effects.reverb.getMaxPreDelayLength());
    EXPECT_EQ (effects.reverb.getLoopAllpassLength (1, 1), effects.reverb.getLoopAllpassMaximum (1, 1));
    EXPECT_EQ (effects.rotary.getSpeedMode(), 2);
}

TEST (EffectsThreads, EverySetterWhileRendering)
{
    Effects effects (48000.0f);

    {
        // Every setter on the rendering thread, a round at a time.
        RenderThread renderer (effects, [&effects] (int i)
        {
            const float x = (float) (i % 7) / 6.0f;
            effects.preamp.setGain (i % 2 ? 1.0f : 0.4f);
            effects.preamp.setBass (x);
            effects.preamp.setTreble (1.0f - x);
            effects.ring.setRate (3.9f * x + 0.1f);
            effects.ring.setDepth (2.0f * x);
            effects.overdrive.setDrive (i % 9 == 0 ? 0.0f : x);
            effects.overdrive.setFeedback (x);
            effects.delay.setTime (x);
            effects.delay.setFeedback (0.5f * x);
            effects.delay.setStereoWidth (x);
            effects.spring.setTimbre (x);
            effects.spring.setDecay (x);
            effects.spring.setDamp (x);
            effects.rotary.setHornSlowSpeed (0.77f * (0.2f * x + 0.9f));
            effects.rotary.setHornRampUp (4.5f * x * x * x + 0.5f);
            effects.rotary.setBalance (x);
            effects.rotary.setMicAngle (x);
            effects.rotary.setMicDistance (x);
            effects.rotary.setHornEq (x);
            effects.rotary.setMemphis (i % 2 == 0);
            effects.limiter.setAttack (249.0f * x + 1.0f);
            effects.limiter.setRelease (995.0f * x + 5.0f);
            effects.limiter.setThreshold (Limiter::thresholdForRatio (i % 5));
            effects.reverb.setDamping (x);
            effects.reverb.setDiffusion (x);
            effects.reverb.setHighPassCoefficient (x * x);
            effects.reverb.setLowPassCoefficient (x);
            effects.equalizer.setMiddleFrequency (x);
            effects.equalizer.setVolume (x);
        });

        for (int i = 0; i < 400; ++i)
        {
            renderer.roundsWanted.store (i + 1, std::memory_order_release);

            // What the display refresh reads, from this side.
            EXPECT_GE (effects.rotary.getHornPhase(), 0.0f);
            EXPECT_LE (effects.rotary.getDrumPhase(), 1.0f);
            (void) effects.limiter.getReduction();
            (void) effects.equalizer.getMiddleFrequency();

            if (i % 4 == 0)
                ASSERT_TRUE (renderer.waitForSamples (16)) << "16 samples after round " << i << ", in a minute";
        }

        ASSERT_TRUE (renderer.waitForRounds (400)) << "the last round made, in a minute";
        EXPECT_EQ (renderer.nonFinite.load(), 0);
    }

    // The last round (399, x = 0) stands.
    EXPECT_EQ (effects.limiter.getAttackMs(), 1.0f);
    EXPECT_EQ (effects.delay.getStereoWidth(), 0.001f);
}

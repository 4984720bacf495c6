// With every key at rest the render passes the keys over. An engine told each sample that
// its keys changed state visits them every sample instead; both must give the same
// samples to the bit, through presses, releases, rests, and settings changed at rest that
// the held keys' weights must follow once keys are down again.

#include "OrganEngineTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (OrganEngineRestingKeys, PassingRestingKeysOverKeepsEverySample)
{
    for (const bool reference : { false, true })
    {
        SCOPED_TRACE (reference ? "plain render" : "optimised render");
        OrganEngine resting (48000.0f), visiting (48000.0f);
        for (auto* engine : { &resting, &visiting })
        {
            engine->setReferenceRender (reference);
            for (int d = 0; d < 9; ++d)
            {
                engine->setUpperDrawbar (d, d % 2 == 0 ? 1.0f : 0.3f);
                engine->setLowerDrawbar (d, d < 5 ? 0.7f : 0.0f);
            }
            engine->setPedalDrawbar16 (0.8f);
            engine->setPercussion (true);
            engine->setLeakage (0.4f);
            engine->setCrosstalk (1.0f);
        }

        // What each engine is asked at a sample: the same for both.
        auto events = [] (OrganEngine& e, int i)
        {
            switch (i)
            {
                case 500:   e.noteOn (1, 60); e.noteOn (1, 67); e.noteOn (2, 48); e.noteOn (3, 36); break;
                case 6000:  e.noteOff (1, 60, 64); e.noteOff (1, 67, 64); e.noteOff (2, 48, 64); e.noteOff (3, 36, 64); break;
                case 14000: e.setUpperDrawbar (0, 0.0f); e.setPercussionThird (true); e.setPedalDrawbar8 (0.5f); break;
                case 16000: e.noteOn (1, 72); e.noteOn (1, 76); e.noteOn (2, 55); e.noteOn (3, 43); break;
                case 22000: e.noteOff (1, 72, 10); e.noteOff (2, 55, 120); break;
                case 23000: e.noteOff (1, 76, 64); e.noteOff (3, 43, 64); break;
                default:    break;
            }
        };

        int differing = 0, first = -1;
        double loudest = 0.0;
        for (int i = 0; i < 32000; ++i)
        {
            events (resting, i);
            events (visiting, i);
            visiting.setReferenceRender (reference);   // its keys are taken again, each sample

            const float a = resting.renderSample();
            const float b = visiting.renderSample();
            loudest = std::max (loudest, (double) std::abs (b));
            if (std::memcmp (&a, &b, sizeof (a)) != 0 && differing++ == 0)
                first = i;
        }
        ASSERT_GT (loudest, 0.01) << "the passage sounds";
        EXPECT_EQ (differing, 0) << "first at sample " << first;
    }
}

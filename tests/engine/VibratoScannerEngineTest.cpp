// The vibrato and chorus scanner heard through the whole tonewheel engine.

#include "OrganEngineTestHelpers.h"
#include "RenderedSignal.h"

#include <gtest/gtest.h>

using namespace organtest;

namespace
{
constexpr float rate = 44100.0f;
constexpr int d8 = 2;

/** One A4 on the 8' of a manual, vibrato routed as given; no percussion. */
std::vector<float> heldA4 (int manual, int type, bool upperRouted, bool lowerRouted, float depthKnob = 0.5f)
{
    OrganEngine engine (rate);
    allDrawbarsIn (engine);
    engine.setPercussion (false);
    (manual == 1 ? engine.setUpperDrawbar (d8, 1.0f) : engine.setLowerDrawbar (d8, 1.0f));
    engine.setVibratoType (type);
    engine.setVibratoDepth (depthKnob);
    engine.setVibratoUpper (upperRouted);
    engine.setVibratoLower (lowerRouted);
    engine.noteOn (manual, 69);
    render (engine, (int) (0.2f * rate));
    return render (engine, 2 * (int) rate);
}

/** Level of the first vibrato sidebands of a tone, relative to the tone. */
double sidebandRatio (const std::vector<float>& audio, double hz)
{
    const double carrier = magnitudeAt (audio, hz, rate);
    return (magnitudeAt (audio, hz - 6.87, rate) + magnitudeAt (audio, hz + 6.87, rate)) / carrier;
}
} // namespace

TEST (VibratoScannerEngine, EverySettingActsOnEachManualItIsRoutedTo)
{
    const double a4 = expectedWheelFrequency (46, rate, 440.0);

    for (const int manual : { 1, 2 })
    {
        const auto dry = heldA4 (manual, 0, false, false);
        EXPECT_LT (sidebandRatio (dry, a4), 0.01) << "manual " << manual;

        for (int type = 0; type < 6; ++type)
        {
            const auto wet = heldA4 (manual, type, manual == 1, manual == 2);
            EXPECT_GT (sidebandRatio (wet, a4), 0.05) << "manual " << manual << " type " << type;
            // The modulation is the 6.87 Hz sweep: nothing comparable half way between.
            EXPECT_GT (magnitudeAt (wet, a4 + 6.87, rate), magnitudeAt (wet, a4 + 3.4, rate) * 3.0)
                << "manual " << manual << " type " << type;

            // Routed to the other manual only: the manual played is untouched.
            const auto other = heldA4 (manual, type, manual == 2, manual == 1);
            EXPECT_EQ (rendered::maxDifference (other, dry, 0, dry.size()), 0.0f)
                << "manual " << manual << " type " << type;
        }
    }
}

TEST (VibratoScannerEngine, DeeperSettingsModulateMore)
{
    const double a4 = expectedWheelFrequency (46, rate, 440.0);
    const double v1 = sidebandRatio (heldA4 (1, 0, true, false), a4);
    const double v2 = sidebandRatio (heldA4 (1, 2, true, false), a4);
    const double v3 = sidebandRatio (heldA4 (1, 4, true, false), a4);
    EXPECT_GT (v2, v1 * 1.2);
    EXPECT_GT (v3, v2 * 1.2);

    // The depth knob scales the taps of every setting.
    EXPECT_GT (sidebandRatio (heldA4 (1, 4, true, false, 1.0f), a4), v3 * 1.2);
    EXPECT_LT (sidebandRatio (heldA4 (1, 4, true, false, 0.0f), a4), v3 / 1.2);
}

TEST (VibratoScannerEngine, ChorusKeepsAnUnmodulatedShare)
{
    // The chorus adds the steady longest tap to the swept signal: its sidebands are
    // weaker than the vibrato's of the same depth.
    const double a4 = expectedWheelFrequency (46, rate, 440.0);
    for (const int depth : { 0, 2, 4 })
        EXPECT_LT (sidebandRatio (heldA4 (1, depth + 1, true, false), a4),
                   sidebandRatio (heldA4 (1, depth, true, false), a4))
            << "type " << depth + 1;
}

TEST (VibratoScannerEngine, ARepeatedTypeOrDepthLeavesTheSoundUntouched)
{
    // Every program change and parameter push sends the vibrato type and depth again.
    // Resending the values in force must not restart the taps (a click); a real change
    // still does.
    auto play = [] (bool resend, int newType)
    {
        OrganEngine engine (rate);
        engine.setUpperDrawbar (d8, 1.0f);
        engine.setVibratoType (3);
        engine.setVibratoDepth (0.7f);
        engine.setVibratoUpper (true);
        engine.noteOn (1, 69);
        render (engine, 4000);

        std::vector<float> out;
        for (int block = 0; block < 40; ++block)
        {
            if (resend)
            {
                engine.setVibratoType (block == 20 ? newType : engine.getScanner().getType());
                engine.setVibratoDepth (0.7f);
            }
            const auto part = render (engine, 256);
            out.insert (out.end(), part.begin(), part.end());
        }
        return out;
    };

    const auto quiet = play (false, 3);
    const auto resent = play (true, 3);
    ASSERT_GT (rms (quiet), 0.01);
    for (std::size_t i = 0; i < quiet.size(); ++i)
        ASSERT_EQ (quiet[i], resent[i]) << "sample " << i;

    const auto changed = play (true, 1);
    double difference = 0.0;
    for (std::size_t i = 20 * 256; i < quiet.size(); ++i)
        difference = std::max (difference, (double) std::abs (quiet[i] - changed[i]));
    EXPECT_GT (difference, 1.0e-3) << "a new type still takes effect";
}

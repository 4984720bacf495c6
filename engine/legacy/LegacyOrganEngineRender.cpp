// Per-sample rendering of the legacy engine: keys and contacts, pedals, clicks,
// percussion, the vibrato scanner's input and output, the wow and the volume pedal.

#include "engine/legacy/LegacyOrganEngine.h"
#include "engine/legacy/LegacyWheelData.h"
#include "engine/tonewheel/ToneWheelTables.h"

#include <algorithm>

namespace
{
    // These are indices into the drawbar arrays: the 4th, 5th and 9th drawbars.
    constexpr int drawbar4 = 3, drawbar223 = 4, drawbar1 = 8;
}

float LegacyOrganEngine::renderSample()
{
    takeNotesOffRequest();

    // Announce the sample before looking at the flag; a rebuild waits for the
    // announcement to be withdrawn, so the tables are never read while rewritten.
    rendering.store (true);

    // No tables means silence. The flag is cleared before returning, so that a rebuild waiting on
    // it can go on.
    if (! wheelTablesReady.load())
    {
        rendering.store (false);
        return 0.0f;
    }

    const float y = renderTables();
    rendering.store (false);
    return y;
}

// There is one noise generator and one filter for all clicks, and every call advances both. How
// many calls a sample makes therefore shapes the click stream itself.
float LegacyOrganEngine::keyClickNoise (float amount) noexcept
{
    const float n = clickNoise.step (0.1f);
    return clickFilter.lowpass (n * amount);
}

float LegacyOrganEngine::pedalTone (int p) const noexcept
{
    // Each pedal has eight wheel contacts. The 8' voice mixes contacts 2..7 and the 16' voice
    // mixes 0..3. rebuildPedalWeights repeats these gains, so the two must change together.
    const auto& W = ToneWheelTables::pedalWheelMap[(size_t) p];
    const auto T = [this] (int w) { return wheels.wheel (w); };

    return (0.55f * T (W[4]) + 0.65f * T (W[3]) + 0.65f * T (W[2]) + 0.3f * T (W[5]) + 0.06f * T (W[6]) + 0.04f * T (W[7]))
               * pedal8Level
           + (0.7f * T (W[1]) + T (W[0]) + 0.6f * T (W[2]) + 0.3f * T (W[3])) * pedal16Level;
}

float LegacyOrganEngine::renderTables() noexcept
{
    // The filter is set up again only when the cutoff or resonance changed. The applied values
    // start at -1, so the first sample sets it up.
    if (clickCutoff != appliedClickCutoff || clickResonance != appliedClickResonance)
    {
        appliedClickCutoff = clickCutoff;
        appliedClickResonance = clickResonance;
        clickFilter.setup (appliedClickCutoff, appliedClickResonance);
    }

    const float level = clickLevel;

    // 1. Tick.
    if (++tickCounter > tickLength)
        tickCounter = 0;

    // 2. Pedal clicks, lasting until the next tick boundary.
    float pedal = 0.0f;
    // A pedal click lasts until the tick counter next reads 1, just after it wraps. While both are
    // set, the release click replaces the attack click, and the string bass suppresses release
    // clicks.
    const bool bassDecay = stringBassOn;

    if (pedalAttack)
    {
        pedal = keyClickNoise (level) * pedalLevel;
        if (tickCounter == 1)
            pedalAttack = false;
    }

    if (pedalRelease && ! bassDecay)
    {
        pedal = keyClickNoise (level) * pedalLevel * 0.75f;
        if (tickCounter == 1)
            pedalRelease = false;
    }

    // 3.-4. Wheels and leakage.
    wheels.advanceWheels();
    // A wrap of the leakage loop is kept for choosing the next wow rate in step 12.
    const bool leakageWrapped = wheels.advanceLeakage();
    const float leakage = wheels.leakageSample();

    // 5. Keys.
    float upperD[legacyNumDrawbars], lowerD[legacyNumDrawbars];
    // The drawbar levels are copied so that the same values are used for the sum and for the
    // folded-weight comparison.
    for (int d = 0; d < legacyNumDrawbars; ++d)
    {
        upperD[d] = upperLevels[d];
        lowerD[d] = lowerLevels[d];
    }

    const bool percOn = percussionOn >= 1;
    // The harmonic selects percussion source 0 (4') or 1 (2-2/3').
    const int harmonic = std::clamp ((int) percussionHarmonic, 0, 1);
    const float upperLoadNow = upperLoad, lowerLoadNow = lowerLoad;
    const float base = (float) contactBase;
    // With contactBase 0, inverseBase is 0, so every ramped contact and ramped click gives 0.
    const float inverseBase = contactBase > 0 ? 1.0f / base : 0.0f;

    float upperSum = 0.0f, lowerSum = 0.0f, percussionSum = 0.0f;
    std::uint64_t steadyNow[2] {};

    for (int k = legacyNumKeys - 1; k >= 0; --k)
    {
        for (int manual = 0; manual < 2; ++manual)
        {
            const bool upper = manual == 0;
            LegacyKeyContacts& key = upper ? upperContacts[k] : lowerContacts[k];
            const bool down = (upper ? upperKeyDown[k] : lowerKeyDown[k]) != 0;

            enum class Phase { none, release, attack, steady };
            Phase phase = Phase::none;

            // A released key counts down to 0. A held key counts up to 2 * contactBase + spread
            // (base 10 and spread 12 give 32) and is then steady. A key that is up with a counter
            // of 0 is skipped.
            if (! down && key.counter > 0)
            {
                --key.counter;
                phase = Phase::release;
            }
            else if (down && key.counter < 2 * contactBase + key.spread)
            {
                ++key.counter;
                phase = Phase::attack;
            }
            else if (down)
            {
                phase = Phase::steady;
            }

            if (phase == Phase::none)
                continue;

            if (phase == Phase::steady)
            {
                // Steady keys are only marked here and summed later through the folded weights;
                // the mask needs legacyNumKeys to be at most 64.
                steadyNow[manual] |= std::uint64_t (1) << k;
                continue;
            }

            const float* D = upper ? upperD : lowerD;
            const float* L = keyLevels[k];
            // The same key and pedal wiring as the current engine, with its low-octave foldback.
            const auto& m = ToneWheelTables::keyWheelMap[(size_t) k];
            const bool withPercussion = upper;
            const bool oneFootToPercussion = withPercussion && percOn;
            const float leak = (upper ? upperLoadNow : lowerLoadNow) * leakage * keyLeakGain[k];
            const float load = upper ? upperLoadNow : lowerLoadNow;

            float value = 0.0f;
            float source[2] = { 0.0f, 0.0f };

            // Sends a contact's value to its place: the percussion sources for 4' and
            // 2-2/3' on the upper manual, the sum (times its drawbar) otherwise.
            const auto place = [&] (int d, float contact)
            {
                if (withPercussion && d == drawbar4)
                    source[0] = contact;
                else if (withPercussion && d == drawbar223)
                    source[1] = contact;
                else if (! (d == drawbar1 && oneFootToPercussion))
                    value += contact * D[d];
            };

            // A key in motion starts with the leakage and a click scaled by its clickFactor.
            if (phase == Phase::attack)
            {
                value = leak + load * keyClickNoise (level) * key.clickFactor;

                for (int d = 0; d < legacyNumDrawbars; ++d)
                {
                    if (d == drawbar1 && oneFootToPercussion)
                    {
                        // The 1' contact feeds only a click into the percussion while it
                        // is on, settling whether or not the contact has closed.
                        float g = key.contactRamp[d];
                        // While the percussion is on, the 1' ramp climbs regardless of its contact
                        // time. Its click into the selected source fades as (base - g) / base.
                        if (g < base)
                            key.contactRamp[d] = g + 1.0f;
                        else
                            g = base;

                        source[harmonic] += (base - g) * inverseBase * keyClickNoise (level * 0.5f);
                        continue;
                    }

                    // A contact sounds only once the counter has passed its contact time.
                    if (key.contactTime[d] >= key.counter)
                        continue; // not closed yet

                    // The ramp climbs by 1 each sample up to base. The tone uses the value before
                    // the step and the click uses the value after it: with base 10 and a ramp at
                    // 4, the sample is 0.4 of the wheel plus 0.5 of the click.
                    float g = key.contactRamp[d];
                    if (g < base)
                        key.contactRamp[d] = g + 1.0f;
                    else
                        g = base;

                    // The click of each contact is scaled by the gain of the wheel it closes on.
                    const float e = keyClickNoise (keyClickGain[m[(size_t) d]] * level);
                    const float contact = g * inverseBase * L[d] * wheels.wheel (m[(size_t) d])
                                          + (base - key.contactRamp[d]) * inverseBase * e;
                    place (d, contact);
                }

                // The two percussion sources join the manual's sum here, each times its drawbar.
                if (withPercussion)
                    value += source[0] * D[drawbar4] + source[1] * D[drawbar223];
            }
            else // release
            {
                value = leak + load * keyClickNoise (level) * key.clickFactor;

                for (int d = 0; d < legacyNumDrawbars; ++d)
                {
                    if (d == drawbar1 && oneFootToPercussion)
                    {
                        // The 1' ramp is reset so that the next attack starts its percussion click
                        // from full.
                        key.contactRamp[d] = 0.0f;
                        continue;
                    }

                    float contact;
                    // Once the counter drops below its contact time, the contact has opened and
                    // its ramp falls by 1 per sample to 0.
                    if (key.counter < key.contactTime[d])
                    {
                        // The contact has opened: fade out with a softer click.
                        float g = key.contactRamp[d];
                        if (g > 0.0f)
                            key.contactRamp[d] = g - 1.0f;
                        else
                            g = 0.0f;

                        contact = g * inverseBase * L[d] * wheels.wheel (m[(size_t) d])
                                  + keyClickNoise (level * 0.1f) * inverseBase * key.contactRamp[d];
                    }
                    else
                    {
                        // A contact that has not opened yet still carries the full tone.
                        contact = L[d] * wheels.wheel (m[(size_t) d]);
                    }

                    place (d, contact);
                }

                if (withPercussion)
                    value += source[0] * D[drawbar4] + source[1] * D[drawbar223];
            }

            if (upper)
            {
                upperSum += value;
                // percussionSource holds the sources of the last upper key processed;
                // percussionSum accumulates the selected source over all upper keys.
                percussionSource[0] = source[0];
                percussionSource[1] = source[1];
                percussionSum += percussionSource[harmonic];
            }
            else
            {
                lowerSum += value;
            }
        }
    }

    // The wheels' samples, read once for everything summed through weights per wheel.
    float wheelNow[legacyNumWheels];
    bool wheelsRead = false;
    // The wheels are read at most once per sample, and only when some weights are needed. The four
    // partial sums require legacyNumWheels to be a multiple of 4, which the static_assert below
    // enforces.
    auto weighted = [&] (const float* weight)
    {
        if (! wheelsRead)
        {
            for (int w = 0; w < legacyNumWheels; ++w)
                wheelNow[w] = wheels.wheel (w);
            wheelsRead = true;
        }
        float sum[4] {};
        for (int w = 0; w + 4 <= legacyNumWheels; w += 4)
            for (int j = 0; j < 4; ++j)
                sum[j] += wheelNow[w + j] * weight[w + j];
        return (sum[0] + sum[1]) + (sum[2] + sum[3]);
    };
    static_assert (legacyNumWheels % 4 == 0);

    // The steady keys, through their weights per wheel.
    if (steadyNow[0] != 0 || steadyNow[1] != 0)
    {
        // The weights are rebuilt only when the set of steady keys, the percussion switch, the
        // harmonic or a drawbar differs from the snapshot.
        if (steadyNow[0] != foldedKeys.keys[0] || steadyNow[1] != foldedKeys.keys[1] || (int) percOn != foldedKeys.percussionOn
            || harmonic != foldedKeys.harmonic || ! std::equal (upperD, upperD + legacyNumDrawbars, foldedKeys.drawbars[0])
            || ! std::equal (lowerD, lowerD + legacyNumDrawbars, foldedKeys.drawbars[1]))
            rebuildSteadyWeights (steadyNow, upperD, lowerD, percOn, harmonic);

        if (steadyNow[0] != 0)
        {
            upperSum += weighted (foldedKeys.weight[0]) + upperLoadNow * leakage * foldedKeys.leakGain[0];
            percussionSum += weighted (foldedKeys.percussionWeight);
        }
        if (steadyNow[1] != 0)
            lowerSum += weighted (foldedKeys.weight[1]) + lowerLoadNow * leakage * foldedKeys.leakGain[1];
    }

    // 6. Pedal board. Pedals held at full level sound the same sum every sample: they
    // too are summed through weights per wheel.
    bool anyPedalDown = false;
    std::uint32_t fullPedals = 0;
    // A pedal rises by 0.01 per sample (about 100 samples) and falls by 0.005 (about 200). At full
    // level it goes into the folded sum. Walking downward leaves lastPedalKey at the lowest held
    // pedal.
    for (int p = numPedalKeys - 1; p >= 0; --p)
    {
        float& envelope = pedalEnvelope[p];

        if (pedalKeyDown[p] != 0)
        {
            anyPedalDown = true;
            if (envelope < 1.0f)
            {
                envelope += pedalAttackStep;
                pedal += pedalTone (p) * envelope;
            }
            else
            {
                fullPedals |= std::uint32_t (1) << p;
            }

            if (bassDecay)
            {
                stringBassEnvelope = 1.0f;
                lastPedalKey = p;
            }
        }
        else if (envelope > 0.0f)
        {
            envelope -= pedalReleaseStep;
            pedal += pedalTone (p) * envelope;
        }
        else
        {
            envelope = 0.0f;
        }
    }

    if (fullPedals != 0)
    {
        const float p8 = pedal8Level, p16 = pedal16Level;
        // The folded weights include each pedal's envelope at rebuild time. That envelope stays
        // fixed while the pedal is full.
        if (fullPedals != foldedPedals.pedals || p8 != foldedPedals.level8 || p16 != foldedPedals.level16)
            rebuildPedalWeights (fullPedals, p8, p16);
        pedal += weighted (foldedPedals.weight);
    }

    // 7. String bass decay: a released pedal rings on, squared, in place of the rest.
    if (bassDecay && ! anyPedalDown)
    {
        // With no pedal down, the last pedal's tone decays by stringBassStep per sample and,
        // squared, replaces the whole pedal sum, clicks included.
        if (stringBassEnvelope > 0.0f)
        {
            stringBassEnvelope -= stringBassStep;
            pedal = pedalTone (lastPedalKey) * stringBassEnvelope * stringBassEnvelope;
        }
        else
        {
            stringBassEnvelope = 0.0f;
        }
    }

    // 8. Manual outputs.
    const float upperOut = upperSum * percussionGain * upperDrop;
    const float lowerOut = lowerSum * lowerDrop;

    // 9. Single-trigger percussion: recharged only while every upper key is up.
    float percussionOut = 0.0f;
    // The percussion decays while any upper key is down and recharges only once all upper keys are
    // up. Its output scales with the envelope squared: an envelope of 0.5 with a multiplier of 3.8
    // gives 0.95 times the filtered source.
    if (percOn)
    {
        const float y = percussionFilter.lowpass (percussionSum);
        float envelope = percussionEnvelope;

        if (upperAnyKeyDown == 0)
        {
            if (envelope < 1.0f)
                envelope += percussionRechargeStep;
        }
        else if (envelope > 0.0f)
        {
            envelope -= percussionDecayStep;
        }

        percussionEnvelope = envelope;
        percussionOut = y * envelope * envelope * percussionMultiplier;
    }

    // 10. Vibrato switches, each fading over about 16 ms.
    const float vU = upperVibratoSmoother.step (upperVibratoOn ? 1.0f : 0.0f);
    const float vL = lowerVibratoSmoother.step (lowerVibratoOn ? 1.0f : 0.0f);

    // 11. Scanner.
    const float scannerIn = scannerInputFilter.lowpass ((lowerOut + pedal) * vL + vU * upperOut);
    const float scannerOut = scanner.step (scannerIn, vibratoType);

    // 12. Wow: a new random rate once per leakage loop.
    if (leakageWrapped)
        wowRate = audioRandom.drawUniform (0.0f, 1.0f) * 2.75f;
    const float t = wowLfo.tick (wowRate);

    // 13. Mix; the percussion does not pass the scanner.
    const float d = ((pedal + lowerOut) * (1.0f - vL) + (1.0f - vU) * upperOut + scannerOut + percussionOut) * loadFactor;

    // 14.-16. Wow delay, volume pedal and the swell's tone.
    const float w = wowDelay.step (d, t * 0.025f + 0.375f);
    const float g = volumeSmoother.step (volumePedalGain);
    const float y = w * g;

    // The swell's tone is taken out in proportion to how far the pedal is closed: g = 1 leaves y
    // unchanged, and g = 0.6 subtracts 0.4 of the resonator's output.
    return y - (1.0f - g) * swellTone.step (y);
}

void LegacyOrganEngine::rebuildSteadyWeights (const std::uint64_t keys[2], const float* upperD, const float* lowerD,
                                              bool percOn, int harmonic) noexcept
{
    // The weights are built from zero for the given keys and drawbars. The snapshot fields kept
    // here are what renderTables compares against.
    foldedKeys = {};
    for (int manual = 0; manual < 2; ++manual)
    {
        const bool upper = manual == 0;
        const float* D = upper ? upperD : lowerD;
        foldedKeys.keys[manual] = keys[manual];
        std::copy (D, D + legacyNumDrawbars, foldedKeys.drawbars[manual]);

        for (int k = legacyNumKeys - 1; k >= 0; --k)
        {
            if (((keys[manual] >> k) & 1u) == 0)
                continue;

            const float* L = keyLevels[k];
            const auto& m = ToneWheelTables::keyWheelMap[(size_t) k];
            for (int d = 0; d < legacyNumDrawbars; ++d)
                if (! (upper && percOn && d == drawbar1))
                    foldedKeys.weight[manual][(size_t) m[(size_t) d]] += L[d] * D[d];

            foldedKeys.leakGain[manual] += keyLeakGain[k];

            if (upper)
            {
                // The percussion weight uses the key level without its drawbar, matching
                // percussionSource, which holds the contact before the drawbar is applied.
                const int source = harmonic == 0 ? drawbar4 : drawbar223;
                foldedKeys.percussionWeight[(size_t) m[(size_t) source]] += L[source];
            }
        }
    }
    foldedKeys.percussionOn = percOn ? 1 : 0;
    foldedKeys.harmonic = harmonic;
}

void LegacyOrganEngine::rebuildPedalWeights (std::uint32_t pedals, float level8, float level16) noexcept
{
    foldedPedals = {};
    foldedPedals.pedals = pedals;
    foldedPedals.level8 = level8;
    foldedPedals.level16 = level16;

    // The contacts of pedalTone, each times the pedal's level (constant while it is full).
    for (int p = 0; p < numPedalKeys; ++p)
    {
        if (((pedals >> p) & 1u) == 0)
            continue;

        const auto& W = ToneWheelTables::pedalWheelMap[(size_t) p];
        // Each pedal's gains repeat those of pedalTone, scaled by the pedal's current envelope.
        const float e = pedalEnvelope[p];
        auto add = [this, &W] (size_t contact, float gain) { foldedPedals.weight[(size_t) W[contact]] += gain; };
        add (4, 0.55f * level8 * e);
        add (3, 0.65f * level8 * e);
        add (2, 0.65f * level8 * e);
        add (5, 0.3f * level8 * e);
        add (6, 0.06f * level8 * e);
        add (7, 0.04f * level8 * e);
        add (1, 0.7f * level16 * e);
        add (0, level16 * e);
        add (2, 0.6f * level16 * e);
        add (3, 0.3f * level16 * e);
    }
}

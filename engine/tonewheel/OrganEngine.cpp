/*
 * Sets up and configures the tonewheel engine. The builder builds wheel tables under builderLock
 * and hands them over as a WheelTableSet through exchange. The audio side adopts a set with
 * takeWheelTables, which carries each wheel's read position over. Mix, wire, foldback, pedal and
 * decay setters only store a requested value and raise a bit through requestChange;
 * applyPendingChanges turns those bits into gains in a fixed order. The request methods store the
 * generator choice in atomics and leave the locked rebuild to rebuildThread; rebuildRequested
 * reads those atomics.
 */
#include "engine/tonewheel/OrganEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
    bool isUsable (float x) noexcept { return std::isfinite (x); }
    float clampUnit (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }
    float clampCoefficient (float x) noexcept { return std::clamp (x, 0.0001f, 0.9999f); }
}

std::unique_ptr<OrganEngine> OrganEngine::create (float sampleRate, float tuning)
{
    return std::make_unique<OrganEngine> (sampleRate, tuning);
}

// The three rates are per-sample steps that cover a full unit in 0.95 ms, 3 ms and 10 ms, so
// contactRate is about 0.0239 at 44100 Hz. bounceWindow is 50 ms, 2205 samples at 44100 Hz.
OrganEngine::OrganEngine (float rate, float a4Hz)
    : sampleRate (rate),
      inverseSampleRate (1.0f / rate),
      builder (rate),
      keyClick (rate),
      percussionVoice (rate),
      scanner (rate),
      contactRate (1.0f / (rate * 0.00095f)),
      pedalAttackRate (1.0f / (rate * 0.003f)),
      pedalReleaseRate (1.0f / (rate * 0.01f)),
      bounceWindow ((int) (rate * 0.05f))
{
    // The ! (a4Hz > 0) form also catches NaN. Any rejected tuning falls back to 440 Hz.
    if (! (a4Hz > 0.0f) || WheelTableBuilder::longestTableFor (rate, a4Hz) > WheelTableBuilder::maxTableLength)
        a4Hz = 440.0f;

    tuning.store (a4Hz, std::memory_order_relaxed);
    builder.buildWheelFrequencies (a4Hz);
    // The hum table's noise uses the click colour's coefficient, read before any table is built.
    humNoiseCoefficient.store (keyClick.getNoiseCoefficient(), std::memory_order_relaxed);

    std::copy (generatorModelTable.begin(), generatorModelTable.end(), models.begin());
    keyMap = ToneWheelTables::keyWheelMap;

    for (int d = 0; d < numDrawbars; ++d)
    {
        trim[(std::size_t) d] = ToneWheelTables::drawbarBaseTrims[(std::size_t) d];
        upperDrawbar[(std::size_t) d] = 0.0f;
        lowerDrawbar[(std::size_t) d] = 0.0f;
    }

    // Each contact closes at its own point of the key's travel; the 1' contact first.
    for (auto* manual : { &upper, &lower })
        for (auto& key : manual->contactThreshold)
            for (int d = 0; d < numDrawbars; ++d)
                key[(std::size_t) d] = d < numDrawbars - 1 ? (float) randomInt() / 32768.0f * 0.79999995f + 0.1f
                                                           : 0.1f;

    modulationFilter.create (0.4f, sampleRate);
    outputDelay.resize ((int) (sampleRate * 0.0007f));
    // Both coefficients scale by 44100 / sampleRate and are clamped to 0.0001..0.9999.
    outputFilters.setup (0, clampCoefficient (0.006f * 44100.0f / sampleRate), 0.3f);
    outputFilters.setup (1, clampCoefficient (0.55f * 44100.0f / sampleRate), 0.3f);

    {
        // The first set is built and published as the initial one, then taken at once, so the
        // wheel runs point into a set before anything else happens.
        const std::lock_guard<std::mutex> lock (builderLock);
        builder.buildWheelTables();
        builder.buildHumTable (humNoiseCoefficient.load (std::memory_order_relaxed));
        auto& set = exchange.beginBuild();
        builder.fillSet (set, models[0], 0, true);
        set.restart = WheelTableSet::Restart::all;
        exchange.publishInitial();
        takeWheelTables (exchange.live());
    }

    // These calls queue changes, and applyDefaults publishes another set; no rendering runs yet,
    // so both are taken just below.
    setResistorWires (1);
    applyDefaults();

    // Nothing renders yet: take the defaults now rather than at the first sample.
    if (auto* fresh = exchange.takeFresh())
        takeWheelTables (*fresh);
    applyPendingChanges();
}

OrganEngine::~OrganEngine() = default;

//==============================================================================
const char* OrganEngine::getModelName (int model) const noexcept
{
    // An out-of-range model yields the text "ERROR!" rather than indexing past the table.
    if (model < 0 || model >= generatorModelCount)
        return "ERROR!";
    return models[(std::size_t) model].name;
}

float OrganEngine::getNoteFrequency (int note) const
{
    if (note < 0 || note > 127)
        return 0.0f;
    // setTuning rewrites the builder's figures, so each of these reads takes builderLock and can
    // wait on a running rebuild.
    const std::lock_guard<std::mutex> lock (builderLock);
    return builder.getNoteFrequency (note);
}

int OrganEngine::getWheelLength (int wheel) const
{
    if (wheel < 1 || wheel > 91)
        return 0;
    const std::lock_guard<std::mutex> lock (builderLock);
    return builder.getWheelLength (wheel);
}

float OrganEngine::getWheelFrequency (int wheel) const
{
    if (wheel < 1 || wheel > 91)
        return 0.0f;
    const std::lock_guard<std::mutex> lock (builderLock);
    return builder.getWheelFrequency (wheel);
}

//==============================================================================
void OrganEngine::rebuildWheelTables (WheelTableSet::Restart restart)
{
    // Called with builderLock held.
    auto& set = exchange.beginBuild();
    // The set takes the model, shape and complex-wheel choice from the atomics, whichever thread
    // stored them.
    builder.fillSet (set,
                     models[(std::size_t) modelIndex.load (std::memory_order_relaxed)],
                     shapeIndex.load (std::memory_order_relaxed),
                     complexWheels.load (std::memory_order_relaxed));
    set.restart = restart;
    exchange.publish();
}

void OrganEngine::setTuning (float a4Hz)
{
    // A tuning whose lowest wheel would not fit the largest table is refused.
    if (! isUsable (a4Hz) || a4Hz <= 0.0f
        || WheelTableBuilder::longestTableFor (sampleRate, a4Hz) > WheelTableBuilder::maxTableLength)
        return;

    // Restart::all, unlike the generator setters, also sends wheels 1..43 back to 0.
    const std::lock_guard<std::mutex> lock (builderLock);
    tuning.store (a4Hz, std::memory_order_relaxed);
    builder.buildWheelFrequencies (a4Hz);
    builder.buildWheelTables();
    builder.buildHumTable (humNoiseCoefficient.load (std::memory_order_relaxed));
    rebuildWheelTables (WheelTableSet::Restart::all);
}

void OrganEngine::setGeneratorModel (int model)
{
    if (model < 0 || model >= generatorModelCount)
        return;

    const std::lock_guard<std::mutex> lock (builderLock);
    modelIndex.store (model, std::memory_order_relaxed);
    // upperWheels moves only wheels 44..91 to their restart positions in takeWheelTables; wheels
    // 1..43 play on from where they stood.
    rebuildWheelTables (WheelTableSet::Restart::upperWheels);
}

void OrganEngine::setGeneratorShape (int shape)
{
    const std::lock_guard<std::mutex> lock (builderLock);
    shapeIndex.store (shape, std::memory_order_relaxed);
    rebuildWheelTables (WheelTableSet::Restart::upperWheels);
}

void OrganEngine::setComplexWheels (bool on)
{
    const std::lock_guard<std::mutex> lock (builderLock);
    complexWheels.store (on, std::memory_order_relaxed);
    rebuildWheelTables (WheelTableSet::Restart::upperWheels);
}

void OrganEngine::requestGeneratorModel (int model) noexcept
{
    // exchange stores the new value and returns the old one in one step, so an unchanged choice
    // wakes no rebuild; an out-of-range model is dropped before it is stored.
    if (model < 0 || model >= generatorModelCount || modelIndex.exchange (model, std::memory_order_relaxed) == model)
        return;
    rebuildThread.request();
}

void OrganEngine::requestGeneratorShape (int shape) noexcept
{
    if (shapeIndex.exchange (shape, std::memory_order_relaxed) == shape)
        return;
    rebuildThread.request();
}

void OrganEngine::requestComplexWheels (bool on) noexcept
{
    if (complexWheels.exchange (on, std::memory_order_relaxed) == on)
        return;
    rebuildThread.request();
}

void OrganEngine::rebuildRequested()
{
    // Rebuilds from whatever the atomics hold now, so several requests made before this runs end
    // in one set.
    const std::lock_guard<std::mutex> lock (builderLock);
    rebuildWheelTables (WheelTableSet::Restart::upperWheels);
}

void OrganEngine::finishRequestedRebuild()
{
    rebuildThread.runPendingNow();
}

void OrganEngine::takeWheelTables (const WheelTableSet& set) noexcept
{
    for (int w = 1; w <= 91; ++w)
    {
        const auto slot = (std::size_t) w;
        // wheelStep counts samples played since the last set. The loop folds them in and wraps by
        // the old length, and a length of 0 stops it: pos 1000 with step 300 and length 1200 ends
        // at 100.
        auto& pos = wheelPosition[slot];

        // Where the wheel stands in the tables it played until now.
        for (pos += wheelStep; pos >= liveWheelLength[slot] && liveWheelLength[slot] > 0;)
            pos -= liveWheelLength[slot];

        // Under any restart, wheels 44..91 jump to the set's restart position; wheels below 44 go
        // to 0 only under Restart::all.
        if (w >= 44 && set.restart != WheelTableSet::Restart::none)
            pos = set.restartPosition[slot];
        else if (set.restart == WheelTableSet::Restart::all)
            pos = 0;

        // A position that does not fit the new length starts over at 0.
        if (pos >= set.wheelLength[slot] || pos < 0)
            pos = 0;
    }

    liveWheelLength = set.wheelLength;
    // Each run pointer is then set one float past the wheel's current sample in the new tables.
    wheelStep = 0;
    for (std::size_t w = 1; w <= 91; ++w)
        wheelRun[w] = set.wheelTable[w].data() + wheelPosition[w] + 1;

    // The hum keeps its place across sets unless every wheel restarts or the new hum is too short
    // for it.
    if (set.restart == WheelTableSet::Restart::all || humPosition >= set.humLength)
        humPosition = 0;
    humSamples = set.humTable().data();
    humLength = set.humLength;
}

//==============================================================================
void OrganEngine::setUpperDrawbar (int drawbar, float value) noexcept
{
    if (drawbar < 0 || drawbar >= numDrawbars || ! isUsable (value))
        return;
    // The value reaches the gains only when applyPendingChanges runs updateMix.
    upperDrawbar[(std::size_t) drawbar] = clampUnit (value);
    requestChange (mixChanged);
}

void OrganEngine::setLowerDrawbar (int drawbar, float value) noexcept
{
    if (drawbar < 0 || drawbar >= numDrawbars || ! isUsable (value))
        return;
    lowerDrawbar[(std::size_t) drawbar] = clampUnit (value);
    requestChange (mixChanged);
}

void OrganEngine::setPedalDrawbar16 (float value) noexcept
{
    if (! isUsable (value))
        return;
    pedal16Drawbar = clampUnit (value);
    requestChange (mixChanged);
}

void OrganEngine::setPedalDrawbar8 (float value) noexcept
{
    if (! isUsable (value))
        return;
    pedal8Drawbar = clampUnit (value);
    requestChange (mixChanged);
}

void OrganEngine::setDrawbarTrim (int drawbar, float value) noexcept
{
    if (drawbar < 0 || drawbar >= numDrawbars || ! isUsable (value))
        return;
    // Negative trims count as 0; a value of 1 restores the base trim.
    trim[(std::size_t) drawbar] = std::max (0.0f, value) * ToneWheelTables::drawbarBaseTrims[(std::size_t) drawbar];
    requestChange (mixChanged);
}

void OrganEngine::setSwell (float value) noexcept
{
    // Maps 0..1 to 0.03..0.90.
    if (isUsable (value))
        swell = clampUnit (value) * 0.87f + 0.03f;
}

void OrganEngine::setLeakage (float value) noexcept
{
    if (isUsable (value))
        leakage = clampUnit (value) * 0.004f;
}

void OrganEngine::setCrosstalk (float value) noexcept
{
    if (! isUsable (value))
        return;
    const float x = clampUnit (value);
    // Quadratic: x = 0.5 gives 0.25 * 0.0075 + 0.0005 = 0.002375, the value applyDefaults stores.
    crosstalk = x * x * 0.0075f + 0.0005f;
}

void OrganEngine::setCrosstalkShape (float value) noexcept
{
    if (! isUsable (value))
        return;
    const float x = clampUnit (value);
    // x = 0.5 gives shapeA 0.08 and shapeB 0.0425, the defaults; the two move in opposite
    // directions.
    shapeA = x * 0.14f + 0.01f;
    shapeB = (1.0f - x) * 0.075f + 0.005f;
}

void OrganEngine::setPedalsToLower (int mode) noexcept
{
    // A mode outside 0..2 is clamped, not refused.
    requestedPedalsToLower = std::clamp (mode, 0, 2);
    requestChange (pedalsToLowerChanged);
}

void OrganEngine::setBassDecay (float value) noexcept
{
    if (! isUsable (value))
        return;
    requestedBassDecay = clampUnit (value);
    requestChange (bassDecayChanged);
}

void OrganEngine::setResistorWires (int table) noexcept
{
    // An out-of-range table is refused and no change is queued.
    if (table < 0 || table >= ToneWheelTables::numResistorTables)
        return;
    requestedResistorWires = table;
    requestChange (resistorWiresChanged);
}

void OrganEngine::setFoldback16 (bool on) noexcept
{
    requestedFoldback16 = on;
    requestChange (foldbackChanged);
}

//==============================================================================
void OrganEngine::applyPendingChanges() noexcept
{
    // Taking and clearing the bits together means a change queued after this line waits for the
    // next call.
    const auto changes = std::exchange (pendingChanges, 0u);

    // The order is fixed: wires, foldback, bass decay, pedals to lower, then the mix.
    if (changes & resistorWiresChanged)
        applyResistorWires (requestedResistorWires);

    if (changes & foldbackChanged)
        applyFoldback16 (requestedFoldback16);

    if (changes & bassDecayChanged)
    {
        // A decay shorter than the plain pedal release would step the key's position
        // far below zero in one sample (and to infinity for the tiniest values), so the
        // decay time never falls below that release.
        const float x = requestedBassDecay;
        // x = 0.5 gives a 1 s decay, 1 / 44100 per sample at 44100 Hz; x = 0 gives rate 0 and
        // clears any decaying key.
        bassDecayRate = x > 0.0f ? 1.0f / (std::max (2.0f * x, minimumBassDecaySeconds) * sampleRate) : 0.0f;
        if (bassDecayRate <= 0.0f)
            decayKey = noDecayKey;
    }

    if (changes & pedalsToLowerChanged)
        applyPedalsToLower (requestedPedalsToLower);

    if (changes & mixChanged)
        updateMix();
}

void OrganEngine::applyResistorWires (int table) noexcept
{
    const auto& wires = ToneWheelTables::resistorWireTables[(std::size_t) table];

    for (int k = 0; k < numKeys; ++k)
        for (int d = 0; d < numDrawbars; ++d)
        {
            const int v = wires[(std::size_t) k][(std::size_t) d];
            // Uses 15 / v: a wire value of 15 gives gain 1 and 30 gives 0.5, while 0 or less
            // leaves the contact silent.
            contactGain[(std::size_t) k][(std::size_t) d] = v > 0 ? 15.0f / (float) v : 0.0f;
        }
    steadyWeightsStale = true;
}

void OrganEngine::applyFoldback16 (bool on) noexcept
{
    for (int k = 0; k < 12; ++k)
        keyMap[(std::size_t) k][0] = on ? ToneWheelTables::folded16Wheel (k) : ToneWheelTables::unfolded16Wheel (k);
    steadyWeightsStale = true;
}

void OrganEngine::updateMix() noexcept
{
    const float p16 = pedal16Drawbar;
    const float p8 = pedal8Drawbar;
    // The pedal levels are quadratic: both pedal drawbars at 1 give 0.65 and 0.6, and a level sum
    // of (0.65 + 0.6) * 0.2 = 0.25 for the click.
    pedal16Level = p16 * p16 * 0.65f;
    pedal8Level = p8 * p8 * 0.6f;
    pedalLevelSum = (pedal8Level + pedal16Level) * 0.2f;
    pedalWeightsStale = true;

    const bool percussion = percussionVoice.isOn();
    float upperSum = 0.0f, lowerSum = 0.0f;

    for (auto* manual : { &upper, &lower })
    {
        const auto& values = manual == &upper ? upperDrawbar : lowerDrawbar;
        float sum = 0.0f;
        // travelSpeed starts at 210 and loses the travel weight of each sounding drawbar.
        float speed = 210.0f;

        for (int d = 0; d < numDrawbars; ++d)
        {
            const auto i = (std::size_t) d;
            float x = values[i];

            // The upper 1' contacts feed the percussion while it is on.
            if (manual == &upper && d == numDrawbars - 1 && percussion)
                x = 0.0f;

            // level is the squared drawbar and gain adds the trim. The upper defaults 1, 1, 1 sum
            // to 3, which is capped at 1, so comp becomes 0.75.
            manual->level[i] = x * x;
            manual->gain[i] = x * x * trim[i];
            sum += manual->level[i];

            if (manual->level[i] > 0.0f)
                speed -= ToneWheelTables::travelWeights[i];
        }

        sum = std::min (1.0f, sum);
        manual->travelSpeed = speed;
        // comp runs from 1 with every drawbar in down to 0.75 once the squared levels reach 1.
        manual->comp = 1.0f - sum * 0.25f;

        (manual == &upper ? upperSum : lowerSum) = sum;
    }
    steadyWeightsStale = true;   // the drawbar gains are part of the held keys' weights

    // The click gains follow the manual sums after the cap of 1.
    keyClick.updateGains (upperSum, lowerSum, pedalLevelSum);
}

//==============================================================================
void OrganEngine::applyDefaults()
{
    {
        // Resets the generator choice and publishes a set that restarts the upper wheels; the
        // constructor takes that set before rendering starts.
        const std::lock_guard<std::mutex> lock (builderLock);
        modelIndex.store (0, std::memory_order_relaxed);
        shapeIndex.store (0, std::memory_order_relaxed);
        complexWheels.store (true, std::memory_order_relaxed);
        rebuildWheelTables (WheelTableSet::Restart::upperWheels);
    }

    leakage = 0.0f;
    crosstalk = 0.002375f;
    shapeA = 0.08f;
    shapeB = 0.0425f;

    applyTransientDefaults();

    // These setters only queue bits; none of them takes effect until applyPendingChanges.
    setBassDecay (0.0f);
    setPedalsToLower (0);
    setFoldback16 (true);

    constexpr float upperDefaults[numDrawbars] = { 1, 1, 1, 0, 0, 0, 0, 0, 0 };
    constexpr float lowerDefaults[numDrawbars] = { 1, 0, 1, 0, 0, 0, 0, 0, 0 };

    for (int d = 0; d < numDrawbars; ++d)
    {
        // The upper manual starts with drawbars 0..2 out, and the lower with drawbars 0 and 2.
        setUpperDrawbar (d, upperDefaults[d]);
        setLowerDrawbar (d, lowerDefaults[d]);
    }

    setPedalDrawbar16 (0.0f);
    setPedalDrawbar8 (0.0f);

    applyTransientSwitchDefaults();
}

/*
 * Sets up and configures the legacy organ engine. The constructor copies the preset strings and
 * controller map, runs initialise() to set up every DSP block and reset keys and stages, then
 * applies each parameter default and recomputes the rotor ramps. setParameter stores a value in
 * params and dispatches by index to helpers that derive the gains, levels and steps used while
 * rendering. Wheel tables are built under tableBuildLock, either at once or on request, and
 * buildWheelTables clears wheelTablesReady and waits for the rendering flag to drop before
 * rebuilding. Retuning asks the audio thread to release held keys through notesOffRequested.
 */
#include "engine/legacy/LegacyOrganEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace
{
    /** Footage factors of the drawbar levels, 16' to 1'. */
    const float footageFactors[legacyNumDrawbars] = { 1.0f, 1.0f, 1.05f, 0.91f, 0.92f, 0.92f, 0.92f, 0.92f, 0.9f };

    /** int (v), truncating toward zero, for values that may lie far outside any useful
        range (the conversion of an out-of-range float is undefined). */
    int truncate (float v) noexcept
    {
        // Values beyond ±1e6 saturate there, so truncate (3e9f) gives 1000000, and truncate
        // (-2.7f) gives -2.
        return (int) std::clamp (v, -1.0e6f, 1.0e6f);
    }
}

LegacyOrganEngine::LegacyOrganEngine (float rate, float a4Frequency, bool buildTables)
    : sampleRate (rate),
      wheels (rate)
{
    tablesWanted = buildTables;
    tuning = a4Frequency;
    // setParameter ignores every call until initialise() sets this at its end, which is why the
    // defaults loop comes after initialise().
    initialised = false;

    std::memcpy (upperPresetStrings, legacyUpperPresetStrings, sizeof (upperPresetStrings));
    std::memcpy (lowerPresetStrings, legacyLowerPresetStrings, sizeof (lowerPresetStrings));

    for (int i = 0; i < legacyNumControllerRows; ++i)
        ccMap[i] = { 0, legacyDefaultControllers[i].controller, 0, 127, 0 };

    // Five milliseconds of samples, 240 at 48000 Hz.
    tickLength = (int) (sampleRate * 0.005f);
    tickCounter = 0;

    initialise();

    // Each default goes through setParameter so its derived values (levels, ramps, gains) are
    // computed as well as stored.
    for (int i = 0; i < legacyNumControllerRows; ++i)
        setParameter (i, legacyParameterDefaults[i]);

    // Overrides whatever the defaults loop left in rotaryOn; only model 7 makes
    // publishRotorPositions read the separate rotary.
    rotaryOn = true;
    rotaryModel = 1;

    // The ramps computed during initialise saw none of the rotor parameters; now that
    // they hold their defaults, both rotors get the ramps they are meant to spin up on.
    updateRotorRamps();
}

LegacyOrganEngine::~LegacyOrganEngine() = default;

void LegacyOrganEngine::initialise()
{
    // 1. Blocks for the sample rate.
    cabinet.setup (sampleRate);
    wowDelay.resize (std::max (1, (int) (sampleRate * 0.003f)), 0);
    clickNoise.create();
    clickFilter.setup (0.25f, 0.6f);
    clickCutoff = 0.25f;
    clickResonance = 0.6f;
    // The filters' set-up values are also recorded as the applied ones.
    appliedClickCutoff = 0.25f;
    appliedClickResonance = 0.6f;
    percussionFilter.setup (0.66f, 0.66f);
    upperVibratoSmoother.create (10.0f, sampleRate);
    lowerVibratoSmoother.create (10.0f, sampleRate);
    scannerInputFilter.setup (0.75f, 0.1f);
    wowRate = 2.75f;
    wowLfo.create (sampleRate);
    volumeSmoother.create (10.0f, sampleRate);
    swellTone.create (0.05f, 0.88f);
    hornRotor.create (sampleRate);
    drumRotor.create (sampleRate);
    rotaryCrossover.create (800.0f, sampleRate);
    lowToneFilter.setup (0.013f, 0.5f);
    overdriveFilter.setup (0.147f, 0.86f);
    overdriveEnvelope.create (sampleRate, overdriveEdgeMs, overdriveEdgeMs, 0.0f);
    // Records the edge value the overdrive envelope was created with; setParameter only changes
    // overdriveEdgeMs.
    appliedOverdriveEdgeMs = overdriveEdgeMs;
    overdrivePrevious = 0.0f;
    outputVolumeSmoother.create (10.0f, sampleRate);

    // 2. Pitch bend, percussion, post-stage settings.
    pitchBendRaw = 0;
    pitchBend = 0.0f;
    percussionOn = 0;
    percussionHarmonic = 0;
    percussionGain = 1.0f;
    percussionSource[0] = percussionSource[1] = 0.0f;
    overdriveOn = true;
    rotaryOn = true;
    outputVolume = 1.0f;
    overdriveThreshold = 0.0f;
    overdriveDrive = 0.0f;
    micDistance = 0.0f;
    hornBalance = 0.0f;
    drumBalance = 0.0f;
    midGain = 0.0f;
    sideGain = 0.0f;
    ambienceSend = 0.0f;

    // 3. Rotors at rest.
    hornSpeed = drumSpeed = 0.0f;
    stopFlag = 0;
    // setParameter is still disabled here, so any clamps inside updateRotorRamps do not take
    // effect during initialise().
    updateRotorRamps();
    selectRotorTargets();

    // 4.-5. Keys.
    allNotesOff();

    for (int k = 0; k < legacyNumKeys; ++k)
    {
        upperContacts[k] = {};
        lowerContacts[k] = {};
        // Each key contact of each manual gets its own click factor in 0..1 from audioRandom.
        upperContacts[k].clickFactor = audioRandom.drawUniform (0.0f, 1.0f);
        lowerContacts[k].clickFactor = audioRandom.drawUniform (0.0f, 1.0f);
    }

    std::fill (std::begin (pedalEnvelope), std::end (pedalEnvelope), 0.0f);
    stringBassEnvelope = 0.0f;

    // 6. Scanner and ambience.
    setupScanner();
    setupReverb();

    // 7. Contacts and percussion timing.
    contactBase = (int) (sampleRate * 0.0014f);
    // Recharge over 80 ms: at 48000 Hz the step is 1 / 3840 ≈ 0.00026 per sample.
    percussionRechargeStep = 1.0f / (sampleRate * 0.08f);
    percussionEnvelope = 1.0f;

    // 8. The separate rotary model.
    legacyRotary = std::make_unique<LegacyRotary> (sampleRate);

    // 9.-10.
    allNotesOff();
    buildVolumeCurve();

    // 11. Key levels and wheel tables.
    std::memcpy (keyLevels, keyLevelTable, sizeof (keyLevels));
    // Built here only when the constructor asked for them; otherwise ensureWheelTables or
    // requestWheelTables builds them later.
    if (tablesWanted.load())
    {
        buildWheelTables();
        tablesBuilt = true;
    }

    // 12.
    upperPresetKey = 11;
    lowerPresetKey = 11;
    initialised = true;
}

void LegacyOrganEngine::setupScanner()
{
    scanner.setup (sampleRate);
}

void LegacyOrganEngine::setupReverb()
{
    ambience.setup (sampleRate);
}

void LegacyOrganEngine::buildVolumeCurve()
{
    const float lnThreeQuarters = std::log (0.75f);

    // Maps value i to a gain: i = 0 gives 1 - ln 0.05 × ln 0.75 ≈ 0.138 and i = 127 about 1.014,
    // capped to 1; the curve rises with i.
    for (int i = 0; i < 128; ++i)
        volumeCurve[i] = std::min (1.0f, std::max (0.1f, 1.0f - std::log ((float) i / 127.0f + 0.05f) * lnThreeQuarters));
}

//==============================================================================
void LegacyOrganEngine::ensureWheelTables()
{
    // Checked without the lock first, and again under it, since another thread may have finished
    // the build while this one waited.
    if (tablesBuilt.load())
        return;

    // A build under way on another thread holds the lock: waiting for it means the
    // tables are complete when this returns.
    const std::lock_guard<std::mutex> guard (tableBuildLock);
    tablesWanted = true;
    if (! tablesBuilt.load())
    {
        buildWheelTables();
        tablesBuilt = true;
    }
}

void LegacyOrganEngine::requestWheelTables() noexcept
{
    // Returns at once: it sets tablesWanted and passes the request to tableThread instead of
    // building on the caller's thread.
    if (tablesBuilt.load (std::memory_order_relaxed))
        return;
    tablesWanted = true;
    tableThread.request();
}

void LegacyOrganEngine::buildWheelTables()
{
    // Keep the audio thread out of the tables while they are rewritten: once it has
    // seen the flag cleared it renders silence, and the rebuild starts only after any
    // sample already under way has finished.
    wheelTablesReady.store (false);

    while (rendering.load())
        std::this_thread::yield();

    // Reads the current tuning here, so a value stored before this point is the one the tables
    // get.
    wheels.build (tuning.load(), tableRandom);

    wheelTablesReady.store (true);
}

void LegacyOrganEngine::retune (float a4Frequency)
{
    // Only a real change rebuilds (a stored tuning that is not a number always does).
    if (! std::isfinite (a4Frequency) || a4Frequency <= 0.0f || tuning.load() == a4Frequency)
        return;

    tuning = a4Frequency;
    // The keys belong to the audio thread: it lets them up before its next sample or
    // MIDI message, so no later sample sounds a key held before the retuning.
    notesOffRequested.store (true, std::memory_order_release);
    // The same lock as ensureWheelTables, so two builds never overlap; when no tables were wanted
    // yet, only the stored tuning changes and a later build uses it.
    const std::lock_guard<std::mutex> guard (tableBuildLock);
    if (tablesWanted.load())
    {
        buildWheelTables();
        tablesBuilt = true;
    }
}

//==============================================================================
float LegacyOrganEngine::getParameter (int index) const
{
    if (index < 0 || index >= legacyNumParameters)
        return 0.0f;

    // The tuning lives in the atomic tuning rather than params, so that index is read from there.
    return index == legacyTuningIndex ? tuning.load() : params[index];
}

void LegacyOrganEngine::setParameter (int index, float v)
{
    // Calls before initialise() has finished, indexes out of range and NaN or infinite values
    // leave everything unchanged.
    if (! initialised || index < 0 || index >= legacyNumParameters || ! std::isfinite (v))
        return;

    if (index == legacyTuningIndex)
    {
        // Only stored: unlike retune(), this triggers no table rebuild and no key release.
        tuning = v;
        return;
    }

    params[index] = v;

    // Any index up to lastDrawbar recomputes every drawbar level from params; those indexes then
    // reach the default case below.
    if (index <= LegacyParam::lastDrawbar)
        recomputeDrawbarLevels();

    switch (index)
    {
        case LegacyParam::upperSet:            applyPresetKey (true, v); break;
        case LegacyParam::lowerSet:            applyPresetKey (false, v); break;
        case LegacyParam::percussionSwitch:    applyPercussionSwitch (v); break;
        case LegacyParam::percussionVolume:    applyPercussionVolume(); break;
        case LegacyParam::percussionDecay:     setPercussionDecay (v); break;
        case LegacyParam::percussionHarmonic:  percussionHarmonic = std::clamp (truncate (v), 0, 1); break;
        case LegacyParam::vibratoUpper:        upperVibratoOn = v > 0.5f; break;
        case LegacyParam::vibratoLower:        lowerVibratoOn = v > 0.5f; break;
        case LegacyParam::vibratoType:         applyVibratoType (v); break;
        case LegacyParam::keyClickLevel:       clickLevel = v * 0.45f; break;
        // Whole milliseconds to samples: v = 3 at 48000 Hz gives 144.
        case LegacyParam::keyClickDelay:       keyContactSpread = truncate (sampleRate * 0.001f * (float) truncate (v)); break;
        // The clamp keeps any finite v inside the 128 entries; v = 0.5 gives index 63.
        case LegacyParam::volumePedal:         volumePedalGain = volumeCurve[std::clamp (truncate (v * 127.0f), 0, 127)]; break;
        case LegacyParam::tubeOverdrive:       overdriveOn = v > 0.0f; break;
        case LegacyParam::overdriveDrive:
            // v = 0.5 gives threshold 0.55 and drive 3.
            overdriveThreshold = (1.0f - v) + 0.05f;
            overdriveDrive = v * 6.0f;
            break;
        // v from 0 to 1 maps to 1.2 down to 0.2.
        case LegacyParam::overdriveEdge:       overdriveEdgeMs = 1.0f - v + 0.2f; break;
        case LegacyParam::rotarySwitch:        rotaryOn = v > 0.5f; break;
        case LegacyParam::rotorSpeed:          applyRotorSpeed (v); break;
        case LegacyParam::hornSlow: case LegacyParam::hornFast: case LegacyParam::hornAccel:
        case LegacyParam::drumSlow: case LegacyParam::drumFast: case LegacyParam::drumAccel:
            selectRotorTargets();
            break;
        case LegacyParam::micDistance:
        case LegacyParam::micBalance:
        case LegacyParam::micSpread:           applyMicrophone (index, v); break;
        case LegacyParam::ambience:
            ambienceSend = v * 0.11f;
            // A send of exactly 0 also empties the room's lines, so it starts silent when raised
            // again.
            if (v == 0.0f)
                ambience.clear();
            break;
        // Squared: v = 0.5 gives 0.25 × 0.8 = 0.2.
        case LegacyParam::volume:              outputVolume = v * v * 0.8f; break;
        case LegacyParam::stringBassDecay:
            if (v <= 0.0f)
            {
                stringBassOn = false;
            }
            else
            {
                // Never shorter than 10 ms: a tiny value would step the envelope far
                // below zero (or to infinity) and square it into the output.
                stringBassStep = 1.0f / (2.0f * sampleRate * std::max (v, minimumStringBassDecay));
                stringBassOn = true;
            }
            break;
        case LegacyParam::keyClickType:        applyClickType (v); break;
        default: break; // drawbars (handled above) and the values that are only stored
    }
}

void LegacyOrganEngine::recomputeDrawbarLevels()
{
    const auto applySet = [this] (float* levels, int key, int setA, int setB)
    {
        // Only keys 10 (set A) and 11 (set B) take levels from the drawbar parameters; preset keys
        // 0 to 9 keep what applyPresetKey wrote.
        if (key != 10 && key != 11)
            return;

        const int first = key == 10 ? setA : setB;
        for (int d = 0; d < legacyNumDrawbars; ++d)
        {
            const float p = params[first + d];
            // Squared and weighted by footage: a drawbar at 0.5 on 8' gives 0.25 × 1.05 = 0.2625.
            levels[d] = p * p * footageFactors[d];
        }
    };

    applySet (upperLevels, upperPresetKey, LegacyParam::upperA, LegacyParam::upperB);

    const float p16 = params[LegacyParam::pedal16], p8 = params[LegacyParam::pedal8];
    pedal16Level = p16 * p16;
    pedal8Level = p8 * p8;

    applySet (lowerLevels, lowerPresetKey, LegacyParam::lowerA, LegacyParam::lowerB);

    pedalLevel = (pedal8Level + pedal16Level) * 0.5f;
    // The loads depend on the new levels, so this comes last.
    recomputeUpperLoad();
}

void LegacyOrganEngine::recomputeUpperLoad()
{
    float upper = 0.0f;
    for (int d = 0; d < 8; ++d)
        upper += upperLevels[d];
    // The 1' drawbar counts toward the upper load only while percussion is off.
    if (percussionOn <= 0)
        upper += upperLevels[8];

    float lower = 0.0f;
    for (int d = 0; d < legacyNumDrawbars; ++d)
        lower += lowerLevels[d];

    upperLoad = 0.1f * upper;
    lowerLoad = 0.1f * lower;
    // With every upper drawbar full and percussion off the levels sum to 8.54, giving load 0.854
    // and drop 0.7865.
    upperDrop = 1.0f - 0.25f * upperLoad;
    lowerDrop = 1.0f - 0.25f * lowerLoad;
}

void LegacyOrganEngine::applyPresetKey (bool upper, float v)
{
    // v from 0 to 1 maps by truncation to keys 0..11 (v = 0.95 gives 10, v = 1 gives 11); the
    // clamp to -1..2 allows -11..22, and keys outside 0..11 change no levels here.
    const int key = truncate (std::clamp (v, -1.0f, 2.0f) * 11.0f);
    auto& presetKey = upper ? upperPresetKey : lowerPresetKey;
    auto* levels = upper ? upperLevels : lowerLevels;
    const auto& strings = upper ? upperPresetStrings : lowerPresetStrings;
    const int setA = upper ? LegacyParam::upperA : LegacyParam::lowerA;
    const int setB = upper ? LegacyParam::upperB : LegacyParam::lowerB;

    presetKey = key;

    if (key == 0)
    {
        for (int d = 0; d < legacyNumDrawbars; ++d)
            levels[d] = 0.0f;
    }
    else if (key >= 1 && key <= 9)
    {
        for (int d = 0; d < legacyNumDrawbars; ++d)
        {
            // Each preset digit d becomes (d × 0.125)², so '4' gives 0.25 and '8' gives 1.
            const float x = (float) (strings[key][d] - '0') * 0.125f;
            levels[d] = x * x;
        }
    }
    else if (key == 10)
    {
        // Re-applying each stored A value reruns the drawbar recompute now that the new key is in
        // place.
        for (int i = setA; i < setA + legacyNumDrawbars; ++i)
            setParameter (i, params[i]);
    }

    // Likewise for key 11 and the B set.
    if (presetKey == 11)
        for (int i = setB; i < setB + legacyNumDrawbars; ++i)
            setParameter (i, params[i]);

    // Percussion is re-evaluated on every upper preset change, since applyPercussionSwitch allows
    // it only from key 11 up.
    if (upper)
        setParameter (LegacyParam::percussionSwitch, params[LegacyParam::percussionSwitch]);
}

void LegacyOrganEngine::applyPercussionSwitch (float v)
{
    // Percussion is allowed only while the upper manual is on preset key 11 or above; otherwise it
    // is forced off.
    if (upperPresetKey >= 11)
    {
        percussionOn = truncate (v);

        // Switching on restarts the envelope at full; switching off clears the filter state.
        if (percussionOn > 0)
            percussionEnvelope = 1.0f;
        else
            percussionFilter.clear();
    }
    else
    {
        percussionOn = 0;
        percussionFilter.clear();
    }

    applyPercussionVolume();
    // The upper load depends on percussionOn through the 1' drawbar.
    recomputeUpperLoad();
}

void LegacyOrganEngine::applyPercussionVolume()
{
    // Only percussionOn == 1 picks a volume; any other value keeps gain 1 and leaves the
    // multiplier as it was.
    if (percussionOn == 1)
    {
        if (params[LegacyParam::percussionVolume] >= 0.5f)
        {
            percussionMultiplier = 2.0f;
            percussionGain = 1.0f;
        }
        else
        {
            percussionMultiplier = 3.8f;
            percussionGain = 0.76f;
        }
    }
    else
    {
        percussionGain = 1.0f;
    }
}

void LegacyOrganEngine::setPercussionDecay (float v)
{
    // Threshold 0.5 selects 0.2 s or 0.7 s; at 48000 Hz the steps are 1 / 9600 and 1 / 33600.
    percussionDecayStep = v >= 0.5f ? 1.0f / (sampleRate * 0.2f) : 1.0f / (sampleRate * 0.7f);
}

void LegacyOrganEngine::applyVibratoType (float v)
{
    if (v > 0.99f)
    {
        vibratoType = 5;
        return;
    }

    // Five open bands of 0..1: v = 0.5 lies in 0.4..0.6 and gives type 2, while a value on an edge
    // (0.2, 0.4, ...) or at or below 0 leaves the type unchanged.
    for (int i = 1; i <= 5; ++i)
    {
        if ((float) (i - 1) / 5.0f < v && v < (float) i / 5.0f)
        {
            vibratoType = i - 1;
            return;
        }
    }
}

void LegacyOrganEngine::applyClickType (float v)
{
    const int type = truncate (v);

    // Type 1 sets the lower cutoff; 0 and 2 share the other settings; any other type leaves both
    // as they are.
    if (type == 1)
    {
        clickCutoff = 0.08f;
        clickResonance = 0.7f;
    }
    else if (type == 0 || type == 2)
    {
        clickCutoff = 0.25f;
        clickResonance = 0.6f;
    }
}

void LegacyOrganEngine::applyRotorSpeed (float v)
{
    stopFlag = 0;
    speedValue = v;

    // stopFlag marks the middle band, v × 128 strictly between 32 and 97; v = 0.5 gives 64.
    const float x = v * 128.0f;
    if (x > 32.0f && x < 97.0f)
        stopFlag = 1;

    selectRotorTargets();
    updateRotorRamps();

    // select below 32 gives 1, above 95 gives 2, the rest 0; v = 0.2 gives select 25 and so 1.
    const int select = truncate (v * 127.0f);
    if (legacyRotary != nullptr)
        legacyRotary->speedSelect = select < 32 ? 1 : (select > 95 ? 2 : 0);
}

void LegacyOrganEngine::selectRotorTargets()
{
    const float x = speedValue * 128.0f;

    // Below 33 the slow speeds, above 96 the fast ones; in between the targets keep their last
    // values.
    if (x < 33.0f)
    {
        hornTarget = params[LegacyParam::hornSlow];
        drumTarget = params[LegacyParam::drumSlow];
    }
    else if (x > 96.0f)
    {
        hornTarget = params[LegacyParam::hornFast];
        drumTarget = params[LegacyParam::drumFast];
    }
}

void LegacyOrganEngine::updateRotorRamps()
{
    using namespace LegacyParam;

    // Each clamp goes through setParameter, which for these indexes calls only selectRotorTargets,
    // so nothing recurses back here; hornSlow is also kept at or below hornFast.
    if (params[hornSlow] < 0.001f)
        setParameter (hornSlow, 0.001f);
    if (params[hornFast] < 0.002f)
        setParameter (hornFast, 0.002f);
    if (params[hornSlow] > params[hornFast])
        setParameter (hornSlow, params[hornFast]);
    if (params[hornAccel] < 0.01f)
        setParameter (hornAccel, 0.01f);

    // The rate is truncated to whole hertz; at 48000 Hz an accel of 0.5 gives a ramp of 240001
    // samples.
    const float rate = (float) (int) sampleRate;

    hornRampLength = rate * params[hornAccel] * 10.0f + 1.0f;
    // Speed change per sample across the ramp; the +1 keeps the length above zero when accel is 0.
    hornStep = (params[hornFast] - params[hornSlow]) / hornRampLength;

    drumRampLength = rate * params[drumAccel] * 10.0f + 1.0f;
    drumStep = (params[drumFast] - params[drumSlow]) / drumRampLength;
}

void LegacyOrganEngine::applyMicrophone (int index, float v)
{
    if (index == LegacyParam::micDistance)
    {
        micDistance = v;
        // Uses legacyRotary without a check: it exists once initialise() has run, and setParameter
        // refuses every call before that.
        legacyRotary->hornLevel = (1.0f - v) * 0.4f + 0.2f;
        legacyRotary->reflectionLevel = (1.0f - v) * 0.2f + 0.1f;
        // truncate (-3v) is 0 below v = 1/3, giving exponent 1; v = 0.5 gives 2 and v = 1 gives 4.
        legacyRotary->micExponent = (float) (1 - truncate (-3.0f * v));
    }
    else if (index == LegacyParam::micBalance)
    {
        // v = 0.5 gives both balances 1; lower v fades the horn, higher v fades the drum.
        hornBalance = std::min (2.0f * v, 1.0f);
        drumBalance = std::min (2.0f - 2.0f * v, 1.0f);
        legacyRotary->hornGain = hornBalance * 1.1f;
        legacyRotary->drumGain = drumBalance * 0.7f;
    }
    else
    {
        const float s = 1.5f * v;
        // For s up to 1 the mid gain stays 0.5; spread 1 gives s = 1.5, mid 1 / 2.5 = 0.4 and side
        // 0.6.
        midGain = 1.0f / std::max (2.0f, s + 1.0f);
        sideGain = s * midGain;
    }
}

void LegacyOrganEngine::publishRotorPositions() noexcept
{
    float horn, drum;
    // Model 7 reads the separate rotary's phases, other models the engine's own; the drum is
    // mirrored as 1 - phase either way.
    if (rotaryModel == 7 && legacyRotary != nullptr)
    {
        horn = legacyRotary->getHornPhase();
        drum = 1.0f - legacyRotary->getDrumPhase();
    }
    else
    {
        horn = hornRotorPhase;
        drum = 1.0f - drumRotorPhase;
    }
    // Relaxed stores read one by one in getRotorPositions, so a reader may pair a horn and a drum
    // value from different calls.
    displayHorn.store (horn, std::memory_order_relaxed);
    displayDrum.store (drum, std::memory_order_relaxed);
}

void LegacyOrganEngine::getRotorPositions (float& horn, float& drum) const
{
    horn = displayHorn.load (std::memory_order_relaxed);
    drum = displayDrum.load (std::memory_order_relaxed);
}

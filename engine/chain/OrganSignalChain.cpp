/*
 * Owns two organ engines, a legacy one and a current one, plus the effects after them, and turns
 * each stereo input sample into output. The path is: inputs bounded, the chosen engine's organ
 * added, then ring modulator, overdrive on the mono sum, stereo delay, spring reverb, rotary
 * speaker, limiter, digital reverb, equalizer, output fader and a soft clip. renderSample does
 * this one sample at a time; render gives the same samples stage by stage over a block, and falls
 * back to renderSample while a deferred switch or the legacy rotary could act inside the block.
 * setParameter maps a control row's 0..1 value onto the stages and mirrors many values as
 * controllers to the legacy engine. The on/off switches are queued on the output fader, which
 * calls runSwitch back, and a note release asked for by setParameter is only flagged and carried
 * out at the start of the next sample or block.
 */
#include "engine/chain/OrganSignalChain.h"
#include "engine/dsp/WideClones.h"
#include "engine/chain/DrawbarPresetData.h"
#include "core/ControlRowData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
// Non-finite input gives 0, not the nearest end: +infinity becomes 0 rather than 1, and a NaN,
// which std::clamp would pass through, becomes 0 as well.
float clamp01 (float x) noexcept
{
    return std::isfinite (x) ? std::clamp (x, 0.0f, 1.0f) : 0.0f;
}

// Bounds come first and the value last, the reverse of std::clamp's argument order.
template <typename T>
T limit (T lowest, T highest, T value) noexcept
{
    return std::clamp (value, lowest, highest);
}

bool isIndex (int value, int count) noexcept
{
    return value >= 0 && value < count;
}

/** Blocks shorter than this go through the effects sample by sample. */
constexpr int fewSamplesBelow = 4;

/** Nearest whole number, halves to even. */
int roundToInt (float value) noexcept
{
    // std::lrint rounds in the current floating-point rounding mode, which by default is
    // round-to-nearest-even: 2.5 gives 2 and 3.5 gives 4.
    return (int) std::lrint (value);
}
} // namespace

OrganSignalChain::OrganSignalChain (float rate)
    : legacyEngine (rate, 440.0f, false),   // its tables wait until it is first chosen
      engine (rate, 440.0f),
      preampTone (rate),
      ringModulator (rate),
      overdrive (rate),
      stereoDelay (rate),
      springReverb (rate),
      rotarySpeaker (rate),
      limiter (rate),
      digitalReverb (rate),
      equalizer (rate),
      outputFader (rate),
      sampleRate (rate)
{
    // Preset slots 1..9 take the factory registrations, slot s from factory row s-1. Every other
    // slot starts at all zeros, including slot 0 and slots 10 and 11, which setParameter's A and B
    // drawbar rows write.
    for (int m = 0; m < numManuals; ++m)
        for (int s = 0; s < numSlots; ++s)
            for (int d = 0; d < numDrawbars; ++d)
                drawbarPresets[(size_t) m][(size_t) s][(size_t) d] = (s >= 1 && s <= 9) ? factoryDrawbarPresets[m][s - 1][d] : 0.0f;

    // These legacy-engine parameters are set once here; setParameter never sends any of them.
    legacyEngine.setParameter (50, 0.0f);
    legacyEngine.setParameter (52, 1.0f);
    legacyEngine.setParameter (53, 0.0f);
    legacyEngine.setParameter (67, 1.0f);
    legacyEngine.setParameter (68, 1.3f);
    // Eight milliseconds in samples: rate * 0.001 is samples per millisecond, so 48000 Hz gives
    // 384.
    legacyEngine.keyContactSpread = (int) (rate * 0.001f * 8.0f);

    // The stored drawbar copies start at 0 and are not sent to either engine here.
    for (int d = 0; d < numDrawbars; ++d)
    {
        upperDrawbars[(size_t) d] = 0.0f;
        lowerDrawbars[(size_t) d] = 0.0f;
    }
    // The remembered percussion tab starts at that row's default, so choosing upper preset key 11
    // before any percussion change applies the default tab.
    percussionTab = (int) controlRows[(size_t) findControlRow ("btn_TabPercussion")].defaultValue;

    // Switches queued with queueDeferredAction come back through here when the fader acts on them.
    outputFader.onSwitch = [this] (const DeferredSwitch& s) { runSwitch (s); };
}

OrganSignalChain::~OrganSignalChain() = default;

//==============================================================================
namespace
{
/** What enters the effects: finite and bounded, as their filters, delay lines and
    reverb memories would otherwise keep an infinity or a NaN for good. */
inline float boundedInput (float x) noexcept
{
    return std::isfinite (x) ? limit (-OrganSignalChain::maxStageInput, OrganSignalChain::maxStageInput, x) : 0.0f;
}

/** The soft clip of the chain's output: nothing leaves -1..1, and a NaN leaves as
    silence. */
inline float softClip (float s) noexcept
{
    // s == s is false only for a NaN, which std::clamp would pass through. The cubic 1.5u - 0.5u³
    // reaches 1 with zero slope at u = 1: s = 1 gives u = 0.5 and an output of 0.6875, and any s
    // of 2 or more gives 1 (negative values mirror this).
    const float u = s == s ? limit (-1.0f, 1.0f, 0.5f * s) : 0.0f;
    return 1.5f * u - 0.5f * u * u * u;
}

// Four samples side by side for the block's glue loops. Each lane does the arithmetic
// of the one-sample functions above, in the same order (a compare and a choice take
// the place of each branch), so every sample comes out as renderSample makes it.
using Float4 = float __attribute__ ((vector_size (16)));
using Int4 = int __attribute__ ((vector_size (16)));

Float4 load4 (const float* p) noexcept
{
    // memcpy rather than a pointer cast: the buffers need no 16-byte alignment, and no aliasing
    // rule is broken.
    Float4 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

void store4 (float* p, Float4 v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

Float4 splat (float x) noexcept { return Float4 { x, x, x, x }; }

/** std::clamp (x, lowest, highest) lane by lane: a NaN passes as it does there. */
Float4 limit4 (float lowest, float highest, Float4 x) noexcept
{
   #if defined (__SSE2__)
    // maxps and minps give their second operand where either is NaN, as clamp's
    // comparisons do with the NaN in that place.
    return (Float4) _mm_min_ps (_mm_set1_ps (highest), _mm_max_ps (_mm_set1_ps (lowest), (__m128) x));
   #else
    return x < splat (lowest) ? splat (lowest) : (splat (highest) < x ? splat (highest) : x);
   #endif
}

Float4 boundedInput4 (Float4 x) noexcept
{
    // The magnitude by clearing the sign bits (a cast between vectors keeps the bits).
    const Float4 magnitude = (Float4) ((Int4) x & Int4 { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff });
    // A vector compare gives -1 in a lane where it holds and 0 elsewhere. Infinity exceeds the
    // largest float and a NaN compares false, so both lanes become 0, as boundedInput makes them.
    const Int4 finite = magnitude <= splat (std::numeric_limits<float>::max());
    return finite ? limit4 (-OrganSignalChain::maxStageInput, OrganSignalChain::maxStageInput, x) : splat (0.0f);
}

Float4 softClip4 (Float4 s) noexcept
{
    const Float4 u = s == s ? limit4 (-1.0f, 1.0f, splat (0.5f) * s) : splat (0.0f);
    return splat (1.5f) * u - splat (0.5f) * u * u * u;
}

/** left and right bounded as they enter, then the organ added. */
void addDryToBoundedInputs (float* left, float* right, const float* dry, int n) noexcept
{
    int i = 0;
    // Four samples at a time, then the remaining zero to three through the scalar functions, which
    // do the same arithmetic.
    for (; i + 4 <= n; i += 4)
    {
        const Float4 d = load4 (dry + i);
        store4 (left + i, boundedInput4 (load4 (left + i)) + d);
        store4 (right + i, boundedInput4 (load4 (right + i)) + d);
    }
    for (; i < n; ++i)
    {
        left[i] = boundedInput (left[i]) + dry[i];
        right[i] = boundedInput (right[i]) + dry[i];
    }
}

/** What addDryToBoundedInputs gives for inputs of 0: the organ plus 0 (a bounded 0
    plus the organ, which turns an organ sample of -0 into 0 as that sum does). */
void dryOverSilence (float* left, float* right, const float* dry, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const Float4 d = load4 (dry + i) + splat (0.0f);
        store4 (left + i, d);
        store4 (right + i, d);
    }
    for (; i < n; ++i)
        left[i] = right[i] = dry[i] + 0.0f;
}

/** Both channels clipped, four samples at a time; the few left over (or a short block)
    share the lanes of one vector across the channels. */
void softClip (float* left, float* right, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        store4 (left + i, softClip4 (load4 (left + i)));
        store4 (right + i, softClip4 (load4 (right + i)));
    }
    // With 1 to 3 samples left, a pair step packs two samples of each channel into one vector. A
    // last single sample packs left and right with two unused lanes of 0. For n = 7 that is one
    // full step, one pair step and one single step.
    for (; i + 2 <= n; i += 2)
    {
        const Float4 v = softClip4 (Float4 { left[i], left[i + 1], right[i], right[i + 1] });
        left[i] = v[0];
        left[i + 1] = v[1];
        right[i] = v[2];
        right[i + 1] = v[3];
    }
    if (i < n)
    {
        const Float4 v = softClip4 (Float4 { left[i], right[i], 0.0f, 0.0f });
        left[i] = v[0];
        right[i] = v[1];
    }
}
} // namespace

// Reads and writes one stereo sample in place. The output stays within -1..1, and dryOrgan keeps
// the organ alone for render's dry buffer.
void OrganSignalChain::renderSample (float& left, float& right) noexcept
{
    // A release flagged by setParameter takes effect before this sample's organ is rendered.
    applyPendingNotesOff();
    openFaderOnceLegacyTablesAreIn();

    left = boundedInput (left);
    right = boundedInput (right);

    // The legacy engine's output is scaled by 0.85 and skips the preamp tone. The current engine's
    // output is bounded before the preamp tone, so the tone's filter never receives a non-finite
    // value.
    float o;
    if (useLegacyEngine)
        o = boundedInput (legacyEngine.renderSample() * 0.85f);
    else
        o = preampTone.process (boundedInput (engine.renderSample()));

    dryOrgan = o;
    left += o;
    right += o;

    using S = StageActivity;
    auto& activity = stageActivity;
    // The ring modulator counts as running only while it is switched on with a rate above 0.001;
    // otherwise the signal passes untouched.
    const bool ringModRuns = ringModOn && ringModulator.getRate() > 0.001f;
    activity.count (S::ringModulator, ringModRuns, 1);
    if (ringModRuns)
        ringModulator.process (left, right);

    // Overdrive takes the mean of both channels and gives one result to both, so any stereo
    // difference in the input ends here.
    left = right = overdrive.process ((left + right) * 0.5f);

    stereoDelay.process (left, right);
    springReverb.process (left, right);

    const bool rotaryRuns = rotaryOn;
    activity.count (S::rotarySpeaker, rotaryRuns, 1);
    if (rotaryRuns)
    {
        // The legacy rotary lives inside the legacy engine and shares its state, which is why
        // render goes sample by sample while it is chosen.
        if (useLegacyRotary.load (std::memory_order_relaxed))
            legacyEngine.processRotary (left, right);
        else
            rotarySpeaker.process (left, right);
    }

    const bool limiterRuns = limiterOn;
    activity.count (S::limiter, limiterRuns, 1);
    if (limiterRuns)
        limiter.process (left, right);

    digitalReverb.process (left, right);
    equalizer.process (left, right);
    outputFader.process (left, right);
    // These stages run on every sample, so each one counts as active.
    for (auto stage : { S::overdrive, S::stereoDelay, S::springReverb, S::digitalReverb, S::equalizer })
        activity.count (stage, true, 1);

    left = softClip (left);
    right = softClip (right);
}

// Fills left and right with n output samples and dry with the organ alone. With silentInput the
// incoming contents of left and right are ignored and taken as 0.
ZW6_WIDE_CLONES void OrganSignalChain::render (float* left, float* right, float* dry, int n, bool silentInput) noexcept
{
    // Stage by stage, each over the whole block, gives the same samples as renderSample
    // one after another as long as no stage changes an earlier one within the block. Only
    // a switch behind the output fader does (engine, rotary, limiter, ring modulator), and
    // the legacy engine's rotary shares its state with the legacy engine: while either
    // can happen, the block goes sample by sample.
    openFaderOnceLegacyTablesAreIn();
    // The fast path needs switchesStayIdleFor (n): any switch the fader ran inside the block would
    // change ringModOn, rotaryOn, limiterOn or the engine for the samples after it.
    if (useLegacyRotary.load (std::memory_order_relaxed) || ! outputFader.switchesStayIdleFor (n))
    {
        for (int i = 0; i < n; ++i)
        {
            // The input is zeroed sample by sample here, matching what dryOverSilence gives on the
            // fast path.
            if (silentInput)
                left[i] = right[i] = 0.0f;
            renderSample (left[i], right[i]);
            dry[i] = dryOrgan;
        }
        return;
    }

    // Checked once per block: a request made while the block renders waits for the next one.
    applyPendingNotesOff();

    if (useLegacyEngine)
    {
        for (int i = 0; i < n; ++i)
            dry[i] = boundedInput (legacyEngine.renderSample() * 0.85f);
    }
    else
    {
        // The preamp tone over the whole block after the engine: no later sample of the
        // engine depends on it (a few samples go one by one, as below).
        for (int i = 0; i < n; ++i)
            dry[i] = boundedInput (engine.renderSample());
        if (n < fewSamplesBelow)
            for (int i = 0; i < n; ++i)
                dry[i] = preampTone.process (dry[i]);
        else
            preampTone.processBlock (dry, n);
    }
    // dryOrgan ends as the block's last organ sample, as it would after n calls of renderSample.
    dryOrgan = dry[n - 1];

    if (silentInput)
        dryOverSilence (left, right, dry, n);
    else
        addDryToBoundedInputs (left, right, dry, n);

    using S = StageActivity;
    auto& activity = stageActivity;
    // The rate test is made for every sample, as renderSample makes it, so the count and the
    // samples match the one-by-one path. When the modulator is off, the whole block counts as idle
    // at once.
    if (ringModOn)
    {
        for (int i = 0; i < n; ++i)
        {
            const bool runs = ringModulator.getRate() > 0.001f;
            activity.count (S::ringModulator, runs, 1);
            if (runs)
                ringModulator.process (left[i], right[i]);
        }
    }
    else
    {
        activity.count (S::ringModulator, false, n);
    }

    // A block of a few samples goes through the stages' per-sample paths, which touch
    // only what a sample needs: setting up a block (its state taken into locals and put
    // back, its passes) costs more than those samples. Both give the same samples.
    const bool fewSamples = n < fewSamplesBelow;
    if (fewSamples)
        for (int i = 0; i < n; ++i)
            left[i] = right[i] = overdrive.process ((left[i] + right[i]) * 0.5f);
    else
        overdrive.processBlock (left, right, n);
    // Runs a stage's per-sample process over the whole block; it is used for a few samples and
    // always for the limiter.
    auto eachSample = [left, right, n] (auto& stage)
    {
        for (int i = 0; i < n; ++i)
            stage.process (left[i], right[i]);
    };

    if (fewSamples)
        eachSample (stereoDelay);
    else
        stereoDelay.processBlock (left, right, n);
    // The spring reverb takes the block path even for a few samples. Its activity count comes from
    // whether it rested, whereas renderSample counts it as running on every sample; the samples do
    // not depend on this.
    springReverb.processBlock (left, right, n);
    // A resting spring reverb only carries its last group on (see SpringReverb).
    activity.count (S::springReverb, ! springReverb.restedInLastBlock(), n);

    const bool rotaryRuns = rotaryOn;
    activity.count (S::rotarySpeaker, rotaryRuns, n);
    if (rotaryRuns && fewSamples)
        eachSample (rotarySpeaker);
    else if (rotaryRuns)
        rotarySpeaker.processBlock (left, right, n);

    const bool limiterRuns = limiterOn;
    activity.count (S::limiter, limiterRuns, n);
    // The limiter always goes through its per-sample process here.
    if (limiterRuns)
        eachSample (limiter);

    if (fewSamples)
    {
        eachSample (digitalReverb);
        eachSample (equalizer);
    }
    else
    {
        digitalReverb.processBlock (left, right, n);
        equalizer.processBlock (left, right, n);
    }
    for (auto stage : { S::overdrive, S::stereoDelay, S::digitalReverb, S::equalizer })
        activity.count (stage, true, n);
    // Only the order of counting differs from renderSample; no sample depends on it.
    outputFader.processBlock (left, right, n);

    softClip (left, right, n);
}

//==============================================================================
float OrganSignalChain::applySwellCurve (float x) const noexcept
{
    // Curve 1, and any other value, is linear; curves 2..6 reshape x, and curves 4..6 also reverse
    // its direction. For x = 0.25: curve 2 gives 0.0625, 3 gives 0.5, 4 gives 0.75, 5 gives 0.9375
    // and 6 gives 0.5.
    switch (swellCurve.load (std::memory_order_relaxed))
    {
        case 2:  return x * x;
        case 3:  return std::sqrt (x);
        case 4:  return 1.0f - x;
        case 5:  return 1.0f - x * x;
        case 6:  return 1.0f - std::sqrt (x);
        default: return x;
    }
}

void OrganSignalChain::setSwellCurve (int curve) noexcept
{
    // Any number outside 2..6 falls back to the linear curve 1.
    swellCurve = (curve >= 2 && curve <= 6) ? curve : 1;
}

void OrganSignalChain::setTuning (float a4Frequency)
{
    // A non-finite or non-positive frequency leaves both engines tuned as they were.
    if (! std::isfinite (a4Frequency) || a4Frequency <= 0.0f)
        return;

    engine.setTuning (a4Frequency);

    // The legacy engine is retuned only when its own parameter 72 differs from the request, so
    // resending the same tuning leaves it alone.
    const float legacyTuning = legacyEngine.getParameter (72);
    if (legacyTuning != a4Frequency || ! std::isfinite (legacyTuning))
        legacyEngine.retune (a4Frequency);
}

void OrganSignalChain::releaseAllEngineNotes() noexcept
{
    // Sends a note-off for every note 36..96 on manuals 1..3, 183 calls in all; notes outside that
    // range are not released here.
    for (int manual = 1; manual <= 3; ++manual)
        for (int note = 36; note <= 96; ++note)
            engine.noteOff (manual, note, 0);
}

void OrganSignalChain::allNotesOff() noexcept
{
    legacyEngine.allNotesOff();
    releaseAllEngineNotes();
}

void OrganSignalChain::requestAllNotesOff() noexcept
{
    // Only sets a flag, so setParameter can call it freely; the release happens in
    // applyPendingNotesOff, called from renderSample and render.
    notesOffRequested.store (true, std::memory_order_release);
}

void OrganSignalChain::applyPendingNotesOff() noexcept
{
    // The relaxed load keeps the common case, no request, free of a read-modify-write. The
    // exchange then clears the flag and lets exactly one caller release, and its acquire pairs
    // with the release store in requestAllNotesOff.
    if (notesOffRequested.load (std::memory_order_relaxed) && notesOffRequested.exchange (false, std::memory_order_acquire))
        allNotesOff();
}

void OrganSignalChain::setSustain (int manual, bool on) noexcept
{
    if (useLegacyEngine)
    {
        // The legacy engine takes the sustain pedal as MIDI controller 64 on the manual's channel:
        // manual 1 gives status 0xB0 and manual 2 gives 0xB1. The mask keeps the channel within
        // 0..15.
        legacyEngine.handleMidiMessage ((std::uint8_t) (0xB0 | ((manual - 1) & 0x0f)), 64, on ? 127 : 0);
        return;
    }
    engine.setSustain (manual, on);
}

void OrganSignalChain::sendLegacyController (int controller, int value) noexcept
{
    // Always on the first MIDI channel; the controller number is masked to 7 bits and the value is
    // clamped to 0..127.
    legacyEngine.handleMidiMessage (0xB0, (std::uint8_t) (controller & 0x7f), (std::uint8_t) limit (0, 127, value));
}

void OrganSignalChain::setUpperDrawbar (int drawbar, float value) noexcept
{
    if (! isIndex (drawbar, numDrawbars))
        return;
    value = clamp01 (value);
    upperDrawbars[(size_t) drawbar] = value;
    engine.setUpperDrawbar (drawbar, value);
    // The legacy engine gets controller 12 + drawbar with the value truncated: 1.0 gives 127 and
    // 0.5 gives 63.
    sendLegacyController (12 + drawbar, (int) (value * 127.0f));
}

void OrganSignalChain::setLowerDrawbar (int drawbar, float value) noexcept
{
    if (! isIndex (drawbar, numDrawbars))
        return;
    value = clamp01 (value);
    lowerDrawbars[(size_t) drawbar] = value;
    engine.setLowerDrawbar (drawbar, value);
    // Lower drawbars go to controller 21 + drawbar, with the same truncation.
    sendLegacyController (21 + drawbar, (int) (value * 127.0f));
}

void OrganSignalChain::setDrawbarTrim (int drawbar, float value) noexcept
{
    if (! isIndex (drawbar, numDrawbars))
        return;
    // The trim passed to the engine runs from 0.5 to 1.5; a control value of 0.5 gives 1.0.
    engine.setDrawbarTrim (drawbar, clamp01 (value) + 0.5f);
    // After the trim changes, every stored drawbar of both manuals is sent again to both engines.
    for (int i = 0; i < numDrawbars; ++i)
    {
        setUpperDrawbar (i, upperDrawbars[(size_t) i]);
        setLowerDrawbar (i, lowerDrawbars[(size_t) i]);
    }
}

float OrganSignalChain::getDrawbarPreset (int manual, int slot, int drawbar) const noexcept
{
    // An index out of range reads as 0 rather than failing.
    if (! isIndex (manual, numManuals) || ! isIndex (slot, numSlots)
        || ! isIndex (drawbar, numDrawbars))
        return 0.0f;
    return drawbarPresets[(size_t) manual][(size_t) slot][(size_t) drawbar];
}

void OrganSignalChain::setDrawbarPreset (int manual, int slot, int drawbar, float value) noexcept
{
    // Out-of-range indices are ignored. The value is stored clamped to 0..1 and reaches an engine
    // only when a preset key loads that slot.
    if (! isIndex (manual, numManuals) || ! isIndex (slot, numSlots)
        || ! isIndex (drawbar, numDrawbars))
        return;
    drawbarPresets[(size_t) manual][(size_t) slot][(size_t) drawbar] = clamp01 (value);
}

void OrganSignalChain::storeDrawbarPreset (bool lowerManual, int slot)
{
    // Only the nine preset keys can be stored; slots 0, 10 and 11 cannot be written this way.
    if (slot < 1 || slot > 9)
        return;

    const int manual = lowerManual ? 1 : 0;
    for (int d = 0; d < numDrawbars; ++d)
        drawbarPresets[(size_t) manual][(size_t) slot][(size_t) d] = drawbarPresets[(size_t) manual][11][(size_t) d].load();

    // The callback runs on the calling thread once the copy is complete.
    if (onDrawbarPresetStored)
        onDrawbarPresetStored();
}

float OrganSignalChain::getHornPosition() const noexcept
{
    // Reads the rotor of whichever rotary is active, so the value follows the amp selection.
    if (useLegacyRotary.load (std::memory_order_relaxed))
    {
        float horn = 0.0f, drum = 0.0f;
        legacyEngine.getRotorPositions (horn, drum);
        return horn;
    }
    return rotarySpeaker.getHornPhase();
}

float OrganSignalChain::getDrumPosition() const noexcept
{
    if (useLegacyRotary.load (std::memory_order_relaxed))
    {
        float horn = 0.0f, drum = 0.0f;
        legacyEngine.getRotorPositions (horn, drum);
        return drum;
    }
    return rotarySpeaker.getDrumPhase();
}

//==============================================================================
void OrganSignalChain::runSwitch (const DeferredSwitch& s) noexcept
{
    // A switch carries its normalised value in x and its scaled value in v; any x above 0 means
    // on.
    const bool on = s.x > 0.0f;
    switch (s.kind)
    {
        case DeferredSwitch::ringModulator: ringModOn = on; break;
        case DeferredSwitch::rotary:        rotaryOn = on; break;
        case DeferredSwitch::limiter:       limiterOn = on; break;
        case DeferredSwitch::organVersion:
            // Every program and every parameter push sends this switch; only a real
            // change of engine lets the held notes go, so a registration change does
            // not silence the chord under the player's hands.
            if (useLegacyEngine != on)
            {
                allNotesOff();
                useLegacyEngine = on;
            }
            // The legacy engine's tables are built by its own thread when it is chosen;
            // this thread never waits for them. Until they are in place the switch is
            // not complete: the fader stays closed, and keys struck meanwhile sound as
            // it opens.
            awaitingLegacyTables = on && ! legacyEngine.wheelTablesInPlace();
            outputFader.holdClosed (awaitingLegacyTables);
            break;
        case DeferredSwitch::ampSelection:
        {
            useLegacyRotary = on;
            if (on)
            {
                // The scaled value picks the legacy rotary model: v = 2.4 rounds to 2 and gives
                // model 7. A value rounding to anything other than 1..3 sets only the flag and
                // leaves the legacy engine's model and rotary flag as they were, as does switching
                // off.
                const int n = roundToInt (s.v);
                const int model = n == 1 ? 1 : n == 2 ? 7 : n == 3 ? 6 : 0;
                if (model != 0)
                {
                    legacyEngine.rotaryModel = model;
                    legacyEngine.rotaryOn = true;
                }
            }
            break;
        }
    }
}

void OrganSignalChain::setParameter (int index, float value) noexcept
{
    // Out-of-range indices and non-finite values are ignored entirely.
    if (! isIndex (index, numControlRows) || ! std::isfinite (value))
        return;

    const float x = limit (0.0f, 1.0f, value);
    const auto& row = controlRows[(size_t) index];
    // v maps x onto the row's range, and n rounds it half to even: a row of 0..5 at x = 0.5 gives
    // v = 2.5 and n = 2. Any x above 0 counts as on.
    const float v = row.minValue + (row.maxValue - row.minValue) * x;
    const int n = roundToInt (v);
    const bool on = x > 0.0f;

    using C = ChainControl;
    if (row.target == C::percussion)
        percussionTab = (int) x;

    switch (row.target)
    {
        case C::none: break;

        case C::upperPreset:
        {
            // Keys 0..10 turn percussion off in both engines, and key 11 reapplies the remembered
            // tab. upperPreset is set first because the nested setParameter call switches
            // percussion only while upperPreset is 11.
            const int key = limit (0, 11, n);
            upperPreset = key;
            if (key <= 10)
            {
                engine.setPercussion (false);
                legacyEngine.setParameter (40, 0.0f);
            }
            else
            {
                const int percussionRow = findControlRow ("btn_TabPercussion");
                setParameter (percussionRow, (float) percussionTab);
                legacyEngine.setParameter (40, legacyEngine.getParameter (40));
            }
            // Whatever key is chosen, the manual's drawbars are loaded from that key's slot,
            // including the live edits in slots 10 and 11.
            for (int d = 0; d < numDrawbars; ++d)
                setUpperDrawbar (d, drawbarPresets[0][(size_t) key][(size_t) d]);
            break;
        }
        case C::lowerPreset:
        {
            const int key = limit (0, 11, n);
            lowerPreset = key;
            for (int d = 0; d < numDrawbars; ++d)
                setLowerDrawbar (d, drawbarPresets[1][(size_t) key][(size_t) d]);
            break;
        }
        case C::upperDrawbarA:
        case C::upperDrawbarB:
        case C::lowerDrawbarA:
        case C::lowerDrawbarB:
        {
            const bool upper = row.target == C::upperDrawbarA || row.target == C::upperDrawbarB;
            // A rows edit slot 10 and B rows edit slot 11. The edit is always stored but is heard
            // only while that manual's preset key is the same slot. An ID without trailing digits
            // gives number -1 and is dropped.
            const int slot = (row.target == C::upperDrawbarA || row.target == C::lowerDrawbarA) ? 10 : 11;
            const int d = row.number;
            if (! isIndex (d, numDrawbars))
                break;
            drawbarPresets[upper ? 0 : 1][(size_t) slot][(size_t) d] = x;
            if (upper && upperPreset == slot)
                setUpperDrawbar (d, x);
            else if (! upper && lowerPreset == slot)
                setLowerDrawbar (d, x);
            break;
        }
        case C::pedalDrawbar16: engine.setPedalDrawbar16 (x); sendLegacyController (33, (int) (127.0f * x)); break;
        case C::pedalDrawbar8:  engine.setPedalDrawbar8 (x);  sendLegacyController (35, (int) (127.0f * x)); break;
        case C::drawbarTrim:    setDrawbarTrim (row.number, x); break;

        case C::volume:          equalizer.setVolume (x); break;
        case C::bass:            equalizer.setBass (x); break;
        case C::middle:          equalizer.setMiddle (x); break;
        case C::middleFrequency: equalizer.setMiddleFrequency (x); break;
        case C::treble:          equalizer.setTreble (x); break;
        case C::tabVolume:       preampTone.setGain (on ? 1.0f : 0.4f); break;
        case C::preampBass:      preampTone.setBass (x); break;
        case C::preampTreble:    preampTone.setTreble (x); break;

        case C::keyClick:           engine.setKeyClick (x); sendLegacyController (75, (int) (127.0f * x)); break;
        case C::vibratoUpper:       engine.setVibratoUpper (on); sendLegacyController (31, on ? 127 : 0); break;
        case C::vibratoLower:       engine.setVibratoLower (on); sendLegacyController (30, on ? 127 : 0); break;
        case C::vibratoChorus:      engine.setVibratoType (limit (0, 5, n)); sendLegacyController (73, (int) (127.0f * x)); break;
        case C::percussion:
            // Percussion sounds only with upper key 11; otherwise only percussionTab changes, and
            // it is applied when key 11 is chosen.
            if (upperPreset == 11)
            {
                engine.setPercussion (on);
                sendLegacyController (66, on ? 127 : 0);
            }
            break;
        case C::percussionVolume:   engine.setPercussionSoft (on);  sendLegacyController (70, on ? 127 : 0); break;
        case C::percussionDecay:    engine.setPercussionFast (on);  sendLegacyController (71, on ? 127 : 0); break;
        case C::percussionHarmonic: engine.setPercussionThird (on); sendLegacyController (72, on ? 127 : 0); break;
        case C::swell:
        {
            const float s = applySwellCurve (x);
            engine.setSwell (s);
            sendLegacyController (11, (int) (127.0f * applySwellCurve (x)));
            break;
        }
        // The wheel tables are rebuilt on the engine's own thread: this is the audio
        // thread.
        case C::generator:
            // An out-of-range model is ignored rather than clamped, unlike the shape and wire
            // values below.
            if (n >= 0 && n < engine.getModelCount())
                engine.requestGeneratorModel (n);
            break;
        case C::generatorShape: engine.requestGeneratorShape (limit (0, 6, n)); break;
        case C::resistorWires:  engine.setResistorWires (limit (0, 2, n)); break;
        case C::leakage:        engine.setLeakage (x); break;
        case C::crosstalk:      engine.setCrosstalk (x); break;
        case C::crosstalkShape: engine.setCrosstalkShape (x); break;
        case C::complexWheels:  engine.requestComplexWheels (on); break;
        case C::foldback16:     engine.setFoldback16 (on); break;
        case C::pedalsToLower:  engine.setPedalsToLower (limit (0, 2, n)); break;
        case C::bassDecay:      engine.setBassDecay (x); legacyEngine.setParameter (69, x); break;
        case C::percLevel:      engine.setPercussionLevel (x); break;
        case C::percDropOut:    engine.setPercussionDropOut (x); break;
        case C::percSoftLevel:  engine.setPercussionSoftLevel (x); break;
        case C::percNormLevel:  engine.setPercussionNormLevel (x); break;
        case C::percFastDecay:  engine.setPercussionFastDecay (x); break;
        case C::percSlowDecay:  engine.setPercussionSlowDecay (x); break;
        case C::paradiseMod:    engine.setParadiseMod (on); break;
        case C::vibratoDepth:   engine.setVibratoDepth (x); break;
        case C::vibratoMix:     engine.setVibratoMix (x); break;
        case C::keyClickLength: engine.setKeyClickLength (x); break;
        case C::keyClickColor:  engine.setKeyClickColor (x); break;
        case C::keyClickRelease: engine.setKeyClickRelease (x); break;
        case C::keyClickBounce: engine.setKeyClickBounce (x); break;

        // A change of the keyboard routing lets every note go, so that no note-off can
        // miss the key its note-on reached. Programs and parameter pushes resend these
        // values all the time: an unchanged routing keeps the notes under the hands.
        // The release is asked for here and carried out before the next note or sample.
        case C::split:
            if (splitOn != on)
                requestAllNotesOff();
            splitOn = on;
            legacyEngine.splitOn = on ? 1 : 0;
            break;
        case C::splitNote:
        {
            // The split note is clamped to 48..84.
            const int note = limit (48, 84, n);
            if (splitNote != note)
                requestAllNotesOff();
            splitNote = note;
            legacyEngine.splitNote = note;
            break;
        }
        case C::upperOctave:
        {
            // n is clamped to -1..1, so the transpose is -12, 0 or 12.
            const int transpose = 12 * limit (-1, 1, n);
            if (upperTranspose != transpose)
                requestAllNotesOff();
            upperTranspose = transpose;
            legacyEngine.upperTranspose = transpose;
            break;
        }
        case C::lowerOctave:
        {
            const int transpose = 12 * limit (-1, 1, n);
            if (lowerTranspose != transpose)
                requestAllNotesOff();
            lowerTranspose = transpose;
            legacyEngine.lowerTranspose = transpose;
            break;
        }

        case C::drive:           overdrive.setDrive (x); break;
        // Square law: x = 0.5 sets the level to 0.25.
        case C::reverbLevel:     digitalReverb.setLevel (x * x); break;
        case C::ringModRate:     ringModulator.setRate (scaledValue (row.unit, x)); break;
        case C::ringModDepth:    ringModulator.setDepth (2.0f * x); break;
        case C::delayLevel:      stereoDelay.setLevel (x * x); break;
        case C::delayTime:       stereoDelay.setTime (x); break;
        case C::delayFeedback:   stereoDelay.setFeedback (x); break;
        // A width of exactly 0 is replaced by 0.001.
        case C::delayStereo:     stereoDelay.setStereoWidth (x <= 0.0f ? 0.001f : x); break;
        case C::springLevel:     springReverb.setLevel (x); break;
        case C::springTimbre:    springReverb.setTimbre (x); break;
        case C::springDecay:     springReverb.setDecay (x); break;
        case C::springDamp:      springReverb.setDamp (x); break;

        case C::rotarySwitch:
        {
            // Below 0.25 is speed 1, above 0.75 is speed 2, and the middle band is speed 0, which
            // also marks the rotor as not running.
            const int speed = x < 0.25f ? 1 : x > 0.75f ? 2 : 0;
            rotarySpeaker.setSpeed (speed);
            rotarySpeed = speed;
            rotaryRunning = speed != 0 ? 1 : 0;
            sendLegacyController (1, (int) (127.0f * x));
            break;
        }
        case C::hornSlow:       rotarySpeaker.setHornSlowSpeed (rotorSpeed (row.unit, x)); break;
        case C::hornFast:       rotarySpeaker.setHornFastSpeed (rotorSpeed (row.unit, x)); break;
        case C::bassSlow:       rotarySpeaker.setDrumSlowSpeed (rotorSpeed (row.unit, x)); break;
        case C::bassFast:       rotarySpeaker.setDrumFastSpeed (rotorSpeed (row.unit, x)); break;
        case C::hornUp:
        case C::hornDown:
        case C::bassUp:
        case C::bassDown:
        {
            const float r = rotorRamp (row.unit, x);
            if (row.target == C::hornUp)        rotarySpeaker.setHornRampUp (r);
            else if (row.target == C::hornDown) rotarySpeaker.setHornRampDown (r);
            else if (row.target == C::bassUp)   rotarySpeaker.setDrumRampUp (r);
            else                                rotarySpeaker.setDrumRampDown (r);
            break;
        }
        case C::rotaryBalance:  rotarySpeaker.setBalance (x); legacyEngine.setParameter (63, x); break;
        case C::rotaryAmbience: rotarySpeaker.setAmbience (0.03f * x); legacyEngine.setParameter (65, x); break;
        case C::rotaryCabinet:  rotarySpeaker.setCabinet (0.15f * x); break;
        case C::micAngle:       rotarySpeaker.setMicAngle (x); legacyEngine.setParameter (64, x); break;
        case C::micDistance:    rotarySpeaker.setMicDistance (x); legacyEngine.setParameter (62, x); break;
        case C::hornEq:         rotarySpeaker.setHornEq (x); break;
        // Several rotary settings are offset ranges: middle reflections 0.75..1.75, doppler
        // 0.382..0.782 and bass port 0.25..1.25.
        case C::midReflect:     rotarySpeaker.setMiddleReflections (x + 0.75f); break;
        case C::doppler:        rotarySpeaker.setDoppler (0.4f * x + 0.382f); break;
        case C::dryLeak:        rotarySpeaker.setDryLeak (0.35f * x); break;
        case C::bassPort:       rotarySpeaker.setBassPort (x + 0.25f); break;
        // The one control also sets the overdrive's feedback, at the full x.
        case C::tubeFeedback:   rotarySpeaker.setTubeFeedback (0.6f * x); overdrive.setFeedback (x); break;
        case C::stopPosition:   rotarySpeaker.setStopPosition (x); break;
        case C::rotaryNoises:
            rotarySpeaker.setMotorNoiseLevel (0.04f * x);
            rotarySpeaker.setWindNoiseLevel (0.05f * x);
            break;
        case C::memphis:        rotarySpeaker.setMemphis (on); break;
        case C::frontStop:      rotarySpeaker.setFrontStop (on); break;

        case C::limiterInput:   limiter.setInputGain (2.0f * x); break;
        case C::limiterOutput:  limiter.setOutputGain (4.0f * x); break;
        case C::limiterAttack:  limiter.setAttack (scaledValue (row.unit, x)); break;
        case C::limiterRelease: limiter.setRelease (scaledValue (row.unit, x)); break;
        case C::limiterRatio:
        {
            // The list has four entries while the range runs to 4: 4 is "12:1" as well.
            static constexpr float thresholds[] = { 0.5f, 0.25f, 0.125f, 1.0f / 12.0f, 1.0f / 12.0f };
            limiter.setThreshold (thresholds[limit (0, 4, n)]);
            break;
        }

        // Decay spans 0.3..0.92.
        case C::reverbDecay:     digitalReverb.setDecay (0.62f * x + 0.3f); break;
        case C::reverbDamp:      digitalReverb.setDamping (x); break;
        case C::reverbDiffusion: digitalReverb.setDiffusion (x); break;
        case C::reverbPreDelay:  digitalReverb.setPreDelay (x); break;
        case C::reverbRoomSize:  digitalReverb.setRoomSize (x); break;
        case C::reverbHighShelf: digitalReverb.setHighPassCoefficient (x * x); break;
        case C::reverbLowShelf:  digitalReverb.setLowPassCoefficient (x); break;

        // The three on/off switches are not applied here; the fader runs them through runSwitch
        // when it reaches them in its queue.
        case C::ringModOnOff: outputFader.queueDeferredAction ({ DeferredSwitch::ringModulator, x, v }); break;
        case C::rotaryOnOff:  outputFader.queueDeferredAction ({ DeferredSwitch::rotary, x, v }); break;
        case C::limiterOnOff: outputFader.queueDeferredAction ({ DeferredSwitch::limiter, x, v }); break;
        case C::organVersion:
            // The legacy engine's tables are built by its own thread as soon as it is
            // chosen, whether or not a message loop runs.
            if (x > 0.0f)
                legacyEngine.requestWheelTables();
            outputFader.queueDeferredAction ({ DeferredSwitch::organVersion, x, v });
            break;
        // The scaled value v goes along because runSwitch reads the legacy rotary model from it.
        case C::ampSelection: outputFader.queueDeferredAction ({ DeferredSwitch::ampSelection, x, v }); break;
    }
}

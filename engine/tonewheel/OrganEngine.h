#pragma once

#include "engine/dsp/ModulatedDelayLine.h"
#include "engine/dsp/OnePoleLowpass.h"
#include "engine/dsp/RandomInt15.h"
#include "engine/dsp/ResonantLowpass.h"
#include "engine/tonewheel/GeneratorModel.h"
#include "engine/tonewheel/KeyClick.h"
#include "engine/tonewheel/Percussion.h"
#include "engine/tonewheel/ToneWheelTables.h"
#include "engine/tonewheel/TwinLowpass.h"
#include "engine/tonewheel/VibratoScanner.h"
#include "engine/tonewheel/WheelRebuildThread.h"
#include "engine/tonewheel/WheelTableBuilder.h"
#include "engine/tonewheel/WheelTableExchange.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

/** The tonewheel organ engine: 91 wheels, an upper and a lower manual of 61 keys with
    nine drawbar contacts each, 25 pedal keys, and the mix that turns them into one mono
    sample per call.

    Threads: everything runs on the thread that renders (or before rendering starts),
    except the wheel tables. setTuning, setGeneratorModel, setGeneratorShape and
    setComplexWheels build a complete new set on the calling thread, the request
    functions have the engine's own rebuild thread build it, and either way it is handed
    over whole and taken at a sample boundary.
*/
class OrganEngine
{
public:
    static constexpr int numKeys = ToneWheelTables::numKeys;
    static constexpr int numDrawbars = ToneWheelTables::numDrawbars;
    static constexpr int numPedalKeys = ToneWheelTables::numPedalKeys;
    static constexpr int numWheelSlots = 92;
    static constexpr int lowestNote = 36;
    static constexpr int noDecayKey = 25;

    enum Manual { manualUpper = 1, manualLower = 2, manualPedal = 3 };

    OrganEngine (float sampleRate, float tuning = 440.0f);
    ~OrganEngine();

    OrganEngine (const OrganEngine&) = delete;
    OrganEngine& operator= (const OrganEngine&) = delete;

    static std::unique_ptr<OrganEngine> create (float sampleRate, float tuning = 440.0f);
    /** Releases an engine made by create; the tables go with it. */
    static void destroy (std::unique_ptr<OrganEngine>& engine) noexcept { engine.reset(); }

    //==============================================================================
    // Audio thread

    /** One mono sample. */
    float renderSample() noexcept;

    /** Key down on manual 1 (upper), 2 (lower) or 3 (pedal); notes 36..96. */
    void noteOn (int manual, int note) noexcept;

    /** Key up; the velocity 0..127 sets the strength of the release click. */
    void noteOff (int manual, int note, int velocity) noexcept;

    /** Holds released keys of a manual until the sustain ends. */
    void setSustain (int manual, bool on) noexcept;

    //==============================================================================
    // Settings: kept at once, carried into the mix at the next sample.

    void setUpperDrawbar (int drawbar, float value) noexcept;
    void setLowerDrawbar (int drawbar, float value) noexcept;
    void setPedalDrawbar16 (float value) noexcept;
    void setPedalDrawbar8 (float value) noexcept;
    /** trim = value x base trim of the footage; the signal chain passes knob + 0.5. */
    void setDrawbarTrim (int drawbar, float value) noexcept;

    void setSwell (float value) noexcept;
    void setLeakage (float value) noexcept;
    void setCrosstalk (float value) noexcept;
    void setCrosstalkShape (float value) noexcept;

    /** 0 "OFF", 1 "Overlay", 2 "Split". */
    void setPedalsToLower (int mode) noexcept;
    void setBassDecay (float value) noexcept;

    /** 0 "Console: NEW", 1 "Console: OLD", 2 "Spinet". */
    void setResistorWires (int table) noexcept;
    void setFoldback16 (bool on) noexcept;

    // Percussion of the upper manual.
    /** On: a fresh envelope, the upper 1' drawbar silent, and a click when upper keys
        are held. Off: the 1' drawbar gets back the last value given. */
    void setPercussion (bool on) noexcept;
    void setPercussionSoft (bool soft) noexcept;
    void setPercussionFast (bool fast) noexcept;
    /** The third harmonic (2 2/3' bus) instead of the second (4' bus). */
    void setPercussionThird (bool third) noexcept;
    void setPercussionLevel (float value) noexcept;
    void setPercussionDropOut (float value) noexcept;
    void setPercussionSoftLevel (float value) noexcept;
    void setPercussionNormLevel (float value) noexcept;
    void setPercussionFastDecay (float value) noexcept;
    void setPercussionSlowDecay (float value) noexcept;
    /** Holds the percussion at full level while keys are held. */
    void setParadiseMod (bool on) noexcept;

    // Key click of all manuals.
    void setKeyClick (float value) noexcept;
    void setKeyClickLength (float value) noexcept;
    void setKeyClickColor (float value) noexcept;
    void setKeyClickRelease (float value) noexcept;
    void setKeyClickBounce (float value) noexcept;

    // Vibrato and chorus scanner.
    /** 0 V1, 1 C1, 2 V2, 3 C2, 4 V3, 5 C3. */
    void setVibratoType (int type) noexcept;
    void setVibratoDepth (float value) noexcept;
    void setVibratoMix (float value) noexcept;
    void setVibratoUpper (bool on) noexcept;
    void setVibratoLower (bool on) noexcept;

    //==============================================================================
    // Not the audio thread: rebuild the wheel tables here and hand them over

    void setTuning (float a4Hz);
    void setGeneratorModel (int model);
    void setGeneratorShape (int shape);
    void setComplexWheels (bool on);

    //==============================================================================
    // The choice is kept at once and the tables are rebuilt on the engine's own
    // rebuild thread, then handed over like any other build. An unchanged choice
    // rebuilds nothing. Neither locks nor waits.

    void requestGeneratorModel (int model) noexcept;
    void requestGeneratorShape (int shape) noexcept;
    void requestComplexWheels (bool on) noexcept;

    /** Runs a requested rebuild now on the calling thread, when one is still waiting
        (never the audio thread); for callers that need the new tables at once. */
    void finishRequestedRebuild();

    /** Renders every key through its own contacts each sample, without summing the
        keys held fully down per wheel, and the wheels one by one with their sums in
        wheel order: the plain render that the optimised one is held against. Audio
        thread (or before rendering). */
    void setReferenceRender (bool on) noexcept { referenceRender = on; keyStatesChanged = true; }

    /** Whether this processor has the eight-lane instructions that the wide paths of the
        render use (checked once; the build itself assumes no more than SSE2). */
    static bool processorRunsWideLanes() noexcept;
    /** Off: the render keeps to its four-lane paths even where the processor has eight
        lanes. Both give the same samples to the bit; for the tests that hold them to it. */
    void setWideLanes (bool on) noexcept { wideLanes = on && processorRunsWideLanes(); steadyWeightsStale = true; }
    bool usesWideLanes() const noexcept { return wideLanes; }

    /** The engine's own defaults; called at the end of construction. */
    void applyDefaults();

    //==============================================================================
    int getModelCount() const noexcept { return generatorModelCount; }
    /** The model's display name, or "ERROR!" outside 0..22. */
    const char* getModelName (int model) const noexcept;
    static const char* getVersionText() noexcept { return "ZW6-II v.2.2 - 23-OCT-2023"; }

    float getSampleRate() const noexcept { return sampleRate; }
    float getTuning() const noexcept { return tuning.load (std::memory_order_relaxed); }
    int getGeneratorModel() const noexcept { return modelIndex.load (std::memory_order_relaxed); }
    int getGeneratorShape() const noexcept { return shapeIndex.load (std::memory_order_relaxed); }

    /** Equal-tempered frequency of a MIDI note at the current tuning (0 outside 0..127). */
    float getNoteFrequency (int note) const;
    /** Samples in a wheel's table at the current tuning (0 outside 1..91). */
    int getWheelLength (int wheel) const;
    /** The frequency a wheel's table plays at the current tuning (0 outside 1..91). */
    float getWheelFrequency (int wheel) const;

    //==============================================================================
    // State of the audio thread, for its own callers (tests, meters)

    int getVoiceCount() const noexcept { return voiceCount; }
    float getMasterGain() const noexcept { return masterGain; }
    float getKeyCrosstalkGain() const noexcept { return keyCrosstalkGain; }
    float getSwellGain() const noexcept { return swellGain; }
    bool isKeyActive (int manual, int key) const noexcept;
    float getKeyPosition (int manual, int key) const noexcept;
    float getContactLevel (int manual, int key, int drawbar) const noexcept;
    float getContactThreshold (int manual, int key, int drawbar) const noexcept;
    float getContactGain (int key, int drawbar) const noexcept;
    int getKeyWheel (int key, int drawbar) const noexcept;
    float getTravelSpeed (int manual) const noexcept;
    float getManualComp (int manual) const noexcept;
    int getPedalManual() const noexcept { return pedalManual; }
    int getDecayKey() const noexcept { return decayKey; }
    bool areKeysHeld() const noexcept { return keysHeld != 0; }
    float getWheelOut (int wheel) const noexcept;
    /** Where in its table the sample wheel 1..91 gave last lies (-1 for other numbers). */
    int getWheelPosition (int wheel) const noexcept;
    const Percussion& getPercussion() const noexcept { return percussionVoice; }
    const KeyClick& getKeyClick() const noexcept { return keyClick; }
    const VibratoScanner& getScanner() const noexcept { return scanner; }

private:
    //==============================================================================
    /** The keys of one manual and the nine drawbars over them. */
    struct ManualKeys
    {
        std::array<std::uint8_t, numKeys> down {};
        std::array<float, numKeys> keyPosition {};
        std::array<float, numKeys> attackRate {};
        std::array<float, numKeys> releaseRate {};
        std::array<std::int64_t, numKeys> downTime {};
        std::array<float, numKeys> releaseClick {};
        std::array<std::array<float, numDrawbars>, numKeys> contactThreshold {};
        std::array<std::array<float, numDrawbars>, numKeys> contactLevel {};
        float travelSpeed = 210.0f;

        std::array<float, numDrawbars> level {};  // drawbar value squared
        std::array<float, numDrawbars> gain {};   // level x trim
        std::array<float, numDrawbars> bus {};    // this sample's contacts per footage
        float comp = 1.0f;
    };

    /** Settings kept by the setters and not yet carried into the mix. */
    enum PendingChange : std::uint32_t
    {
        mixChanged = 1u << 0,
        resistorWiresChanged = 1u << 1,
        foldbackChanged = 1u << 2,
        pedalsToLowerChanged = 1u << 3,
        bassDecayChanged = 1u << 4,
    };

    void requestChange (std::uint32_t change) noexcept { pendingChanges |= change; }
    void applyPendingChanges() noexcept;
    void takeWheelTables (const WheelTableSet& set) noexcept;
    void rebuildWheelTables (WheelTableSet::Restart restart);

    void updateMix() noexcept;
    void updateVoiceGain() noexcept;
    void applyResistorWires (int table) noexcept;
    void applyFoldback16 (bool on) noexcept;
    void applyPedalsToLower (int mode) noexcept;
    void releasePedalKey (int key) noexcept;

    void renderWheels() noexcept;
    void renderWheelsOneByOne() noexcept;
    /** What the keys add up in one sample; kept in locals while the keys are visited. */
    struct KeySums
    {
        std::array<float, numDrawbars> upperBus {};
        std::array<float, numDrawbars> lowerBus {};
        float percussion = 0.0f;
        float crosstalk = 0.0f;
    };

    void renderKeys() noexcept;
    void rebuildSteadyWeights (std::uint64_t upperKeys, std::uint64_t lowerKeys, int harmonic) noexcept;
    void renderUpperKey (int k, KeySums& sums) noexcept;
    void renderLowerKey (int k, KeySums& sums) noexcept;
    void renderPedals() noexcept;
    /** The keys of one pedal group that need a visit, each with its group's sound,
        added to sum. */
    float renderPedalKeys (std::uint32_t keys, const float* sounds, float sum) noexcept;

    int randomInt() noexcept { return random.next(); }

    //==============================================================================
    // Percussion, key click and vibrato scanner: called where the render needs them.

    /** Advances the click noise; sets clickNoise and returns the raw click signal E. */
    float renderClickNoise() noexcept;
    /** Click bursts from E: may set percussionInput, upperBurst, lowerBurst, pedalSum. */
    void renderBursts (float e) noexcept;
    /** The percussion voice from percussionInput; 0 while the percussion is off. */
    float renderPercussion() noexcept;
    /** Splits the upper and lower mix into the scanner input and the direct part. */
    void routeVibrato (float upper, float lower, float& scannerInput, float& direct) noexcept;
    /** One sample through the vibrato scanner. */
    float scanVibrato (float x) noexcept;
    /** Note-on of manual 1 or 2: the length of that manual's next click burst. */
    void prepareClickBurst (int manual) noexcept;
    /** A key released within bounceWindow of its note-on restarts its manual's burst. */
    void restartClickBurst (int manual) noexcept;
    /** Pedal note-on: the pedal click burst. */
    void startPedalClick() noexcept;
    /** Pedal note-off of an active key: the pedal release click burst. */
    void startPedalReleaseClick() noexcept;
    /** Defaults of percussion levels and times, vibrato depth and mix, click shape. */
    void applyTransientDefaults() noexcept;
    /** Defaults of the click level, the percussion tabs and the vibrato switches. */
    void applyTransientSwitchDefaults() noexcept;

    //==============================================================================
    const float sampleRate;
    const float inverseSampleRate;

    // Generator: built off the audio thread, handed over whole. What a build reads is
    // atomic, since the builders are not the thread that renders.
    mutable std::mutex builderLock; // builders only; the audio thread never takes it
    WheelTableBuilder builder;
    WheelTableExchange exchange;
    std::atomic<float> tuning { 440.0f };
    /** The key click's noise coefficient, which shapes the hum table of the next build. */
    std::atomic<float> humNoiseCoefficient { 0.0f };
    std::atomic<int> modelIndex { 0 };
    std::atomic<int> shapeIndex { 0 };
    std::atomic<bool> complexWheels { true };
    std::array<GeneratorModel, generatorModelCount> models;
    /** Rebuilds for requests from any thread; made after the generator, gone before it. */
    WheelRebuildThread rebuildThread { [this] { rebuildRequested(); } };
    void rebuildRequested();

    // Wheels (audio thread).
    /** Position of the sample each wheel last gave when its run started; the wheel has
        given wheelStep samples of its run since. */
    std::array<int, numWheelSlots> wheelPosition {};
    std::array<const float*, numWheelSlots> wheelRun {};
    int wheelStep = 0;
    /** The runs turned step by step (runOn rows of numWheelSlots samples), so that four
        neighbouring wheels at one step are one load; filled when the runs start again. */
    alignas (16) std::array<float, (std::size_t) (WheelTableSet::runOn * numWheelSlots)> wheelStage {};
    /** Wheels 1..12 have no partners: their sum in wheel order at each step of the
        staged runs, worked out at staging for eight or four steps at once. */
    alignas (16) std::array<float, (std::size_t) WheelTableSet::runOn> lowWheelSum {};
    bool wheelStageFresh = false;
    void stageWheelRuns() noexcept;
    /** The step into the wheels' runs for this sample; new runs after runOn steps. */
    int nextWheelStep() noexcept;
    void restartWheelRuns() noexcept;
    /** Lengths of the tables in play (those the runs read). */
    std::array<int, numWheelSlots> liveWheelLength {};
    std::array<float, numWheelSlots> wheelOut {};
    int humPosition = 0;
    /** The hum table of the live set and its length, taken with the set. */
    const float* humSamples = nullptr;
    int humLength = 0;
    float randomHold = 0.0f;
    std::int64_t sampleClock = 0; // never wraps: key press times and bounce

    // Settings as the setters left them.
    std::uint32_t pendingChanges = 0;
    std::array<float, numDrawbars> upperDrawbar {};
    std::array<float, numDrawbars> lowerDrawbar {};
    std::array<float, numDrawbars> trim {};
    float pedal16Drawbar = 0.0f, pedal8Drawbar = 0.0f;
    float swell = 1.0f;
    float leakage = 0.0f;
    float crosstalk = 0.002375f;
    float shapeA = 0.08f, shapeB = 0.0425f;
    int requestedPedalsToLower = 0;
    float requestedBassDecay = 0.0f;
    int requestedResistorWires = 1;
    bool requestedFoldback16 = true;

    // The transient voices and the scanner.
    KeyClick keyClick;
    Percussion percussionVoice;
    VibratoScanner scanner;

    // Keys (audio thread).
    ManualKeys upper, lower;
    /** Bit k set while key k of either manual is down or not yet back at rest: the
        render visits only these keys. */
    std::uint64_t movingKeys = 0;

    /** Keys held fully down add the same contacts every sample, so they are summed per
        wheel: each weight collects the contact gains (times the drawbar gains for the
        manual mixes) of every such key that reads the wheel. Rebuilt on the audio thread
        whenever the set of those keys, a drawbar gain, the percussion harmonic, the
        wiring or a key's state changes. */
    std::array<float, numWheelSlots> steadyUpperWeight {}, steadyLowerWeight {};
    std::array<float, numWheelSlots> steadyPercussionWeight {}, steadyCrosstalkWeight {};
    std::uint64_t steadyUpperKeys = 0, steadyLowerKeys = 0;
    int steadyHarmonic = -1;
    /** Which weight sets hold anything but zeros. */
    /** The slots of each weight set that can be non-zero, in whole groups of four
        [begin, end); an empty span for a set of zeros. */
    struct WeightSpan { int begin = 0, end = 0; bool used() const noexcept { return end > begin; } };
    struct { WeightSpan upper, lower, percussion, crosstalk; } steadyWeightsUsed;
    /** The same four sets side by side per group of four wheels (upper, lower,
        percussion, crosstalk), for the eight-lane path that reads each group of wheels
        once for all of them; and the groups where any set can be non-zero [begin, end). */
    struct alignas (32) WeightQuad { std::array<float, 16> weight {}; };
    std::array<WeightQuad, numWheelSlots / 4> steadyWeightQuads {};
    int steadyQuadBegin = 0, steadyQuadEnd = 0;
    bool wideLanes = processorRunsWideLanes();
    /** Whether the held keys' sums take the one eight-lane pass: where the sets reach
        few of the same wheels, a pass per set over its own span costs less. */
    bool steadySumsWide = false;
    /** Per manual, the keys held fully down and those at rest: neither needs a visit of
        its own. Recomputed only after a key changed state (keyStatesChanged): a note,
        the sustain, or a travelling key that arrived. */
    std::uint64_t upperHeldKeys = 0, lowerHeldKeys = 0, upperRestingKeys = 0, lowerRestingKeys = 0;
    bool keyStatesChanged = true;
    /** Whether this sample visited any key of its own (else the manual buses are zero). */
    bool keysInTravel = true;
    /** Pedal keys down or still sounding, lowest first: the only ones the render visits. */
    std::uint32_t soundingPedals = 0;
    /** Pedal keys down and fully pressed: each adds its group's sound as it stands. Set
        by the render when a key arrives, cleared wherever a key is let go. */
    std::uint32_t heldPedals = 0;
    /** Pedal keys held fully down add the same sound every sample: from two such keys on
        (one is cheaper through its own group), their contacts are summed per wheel, like
        the manuals' held keys, and their groups are not rendered. The sum then differs
        from the key-by-key one by rounding only. Rebuilt when those keys or a pedal
        drawbar change. */
    std::array<float, numWheelSlots> steadyPedalWeight {};
    WeightSpan steadyPedalSpan;
    std::uint32_t steadyPedalKeys = 0;
    bool pedalWeightsStale = true;
    static constexpr int fewestFoldedPedals = 2;
    void rebuildPedalWeights() noexcept;
    bool steadyWeightsStale = true;
    bool referenceRender = false;
    float steadyUpperMix = 0.0f, steadyLowerMix = 0.0f;
    static_assert (numKeys <= 64, "one bit per key");
    std::array<std::uint8_t, numKeys> pedalDown {};
    std::array<float, numKeys> pedalPosition {};
    std::array<std::array<std::uint8_t, numKeys>, 4> keyActive {};
    std::array<std::array<std::uint8_t, numKeys>, 4> keyReleased {};
    std::array<std::uint8_t, 4> sustain {};
    std::array<std::array<float, numDrawbars>, numKeys> contactGain {};
    std::array<ToneWheelTables::KeyRow, numKeys> keyMap {};
    float contactRate;
    float pedalAttackRate, pedalReleaseRate;
    float bassDecayRate = 0.0f;
    /** The shortest bass decay: the plain pedal release time. */
    static constexpr float minimumBassDecaySeconds = 0.01f;
    int decayKey = noDecayKey;
    int pedalsToLowerMode = 0;
    int pedalManual = manualPedal;
    int keysHeld = 0;
    int bounceWindow;
    int voiceCount = 0;
    float masterGain = 0.9f;
    float keyCrosstalkGain = 1.0f;
    float pedal16Level = 0.0f, pedal8Level = 0.0f, pedalLevelSum = 0.0f;

    // Per-sample mix (audio thread).
    float crosstalkBus = 0.0f;
    float keyCrosstalkSum = 0.0f;
    float wheelCrosstalkGain = 0.0f;
    float swellGain = 0.0f;
    float s6 = 0.0f;
    OnePoleLowpass modulationFilter;
    ModulatedDelayLine outputDelay;
    /** The output's two lowpasses (0: the low band, 1: the top), fed the same sample. */
    TwinLowpass outputFilters;

    // Shared with the percussion, click and scanner voices (audio thread).
    double chaos = 19.19191919191919;
    float clickNoise = 0.0f;
    float percussionInput = 0.0f;
    float upperBurst = 0.0f, lowerBurst = 0.0f, pedalSum = 0.0f;

    RandomInt15 random { 0x2545f491u }; // audio thread (and construction)
};

// The per-sample hooks of the transient voices and the scanner, inline.
#include "engine/tonewheel/OrganEngineVoices.h"

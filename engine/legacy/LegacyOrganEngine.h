#pragma once

#include "engine/dsp/OnePoleLowpass.h"
#include "engine/dsp/ModulatedDelayLine.h"
#include "engine/dsp/ResonantLowpass.h"
#include "engine/dsp/Resonator.h"
#include "engine/dsp/TriangleLfo.h"
#include "engine/dsp/EnvelopeFollower.h"
#include "engine/dsp/WhiteNoise.h"
#include "engine/legacy/LegacyAmbience.h"
#include "engine/legacy/LegacyCabinetRotary.h"
#include "engine/legacy/LegacyKeyLevelTable.h"
#include "engine/legacy/LegacyParameterTable.h"
#include "engine/legacy/LegacyRandom.h"
#include "engine/legacy/LegacyRotary.h"
#include "engine/legacy/LegacyScanner.h"
#include "engine/legacy/LegacyWheelTables.h"
#include "engine/tonewheel/WheelRebuildThread.h"

#include <atomic>
#include <mutex>
#include <cstdint>
#include <memory>

/** One row of the legacy engine's controller map. */
struct LegacyCcRow
{
    std::int32_t channel = 0;     // 1..16, or 0 for any channel
    std::int32_t controller = 0;  // 0 = unassigned
    std::int32_t minimum = 0;     // accepted data range
    std::int32_t maximum = 127;
    std::int32_t invert = 0;      // above 0: 127 - value
};

/** Contact state of one key of a manual. */
struct LegacyKeyContacts
{
    std::int32_t counter = 0;
    std::int32_t spread = 0;
    std::int32_t contactTime[legacyNumDrawbars] {};
    float contactRamp[legacyNumDrawbars] {};
    float clickFactor = 0.0f;
};

/** The older tonewheel organ, switched in by "Use ZW6 v.1.4 organ engine".

    It has a vocabulary of its own: 72 parameters addressed by index (plus the tuning as
    index 72), each reachable by a MIDI controller through a map of 72 rows, three
    manuals on MIDI channels 1 (upper), 2 (lower) and 3 (pedal), and nine stored drawbar
    registrations per manual. It renders one mono organ sample per `renderSample` from
    91 precomputed tonewheel tables, and runs its own overdrive, rotary speaker and
    ambience on a stereo pair in `processRotary`.

    Threads: everything here belongs to the thread that renders (the audio thread, or the
    thread that renders while no audio thread does, and the constructor), except:
    - the wheel tables: buildWheelTables, ensureWheelTables and retune run on the message
      thread or the engine's own table thread, and the audio thread renders silence while
      they rewrite the tables (wheelTablesReady and rendering hand them over);
    - requestWheelTables, hasWheelTables, wheelTablesInPlace and tablesBuilt may be used
      from any thread;
    - retune and getParameter (legacyTuningIndex) read and write the tuning from any thread,
      and retune lets all keys up by a request the audio thread carries out before its
      next sample or MIDI message;
    - getRotorPositions reads, from any thread, the rotor positions that processRotary
      publishes at every sample. */
class LegacyOrganEngine
{
public:
    static constexpr int upperChannelDefault = 1, lowerChannelDefault = 2, pedalChannelDefault = 3;
    static constexpr int numPedalKeys = 25;

    /** With buildTables false the wheel tables (several megabytes) wait for the first
        ensureWheelTables, and the engine renders silence until then. */
    LegacyOrganEngine (float sampleRate, float tuning, bool buildTables = true);
    ~LegacyOrganEngine();

    LegacyOrganEngine (const LegacyOrganEngine&) = delete;
    LegacyOrganEngine& operator= (const LegacyOrganEngine&) = delete;

    /** Sizes everything that depends on the sample rate and builds the tables. */
    void initialise();

    /** Sets parameter 0..72 (72: the tuning the next table build uses, without a
        rebuild); other indices and non-finite values are ignored. */
    void setParameter (int index, float value);

    /** The last value given for index 0..72, 0 for any other index. The tuning (72) may
        be read on any thread. */
    float getParameter (int index) const;

    /** One three-byte MIDI message: notes, controllers (through the map), pitch bend. */
    void handleMidiMessage (const std::uint8_t* message);
    void handleMidiMessage (std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

    void noteOn (std::uint8_t note, std::uint8_t velocity, std::uint8_t channel);
    void noteOff (std::uint8_t note, std::uint8_t channel);
    void allNotesOff();

    /** Lets up the keys of channel c that were released while its sustain was held. */
    void releaseSustained (int channel);

    /** Rebuilds the wheel tables for the tuning (the frequency of A4). Safe to call on
        another thread while the audio thread renders: rendering outputs silence until
        the new tables are complete. */
    void buildWheelTables();

    /** Builds the wheel tables unless they were built already, and returns once they
        are (waiting for a build under way on another thread). Not on the audio thread;
        safe while it renders (see buildWheelTables). */
    void ensureWheelTables();
    /** Asks the engine's own thread to build tables that were never built. Any thread,
        the audio thread included: it neither locks, allocates nor waits. */
    void requestWheelTables() noexcept;
    bool hasWheelTables() const noexcept { return tablesWanted.load(); }
    /** True while complete tables are in place for rendering: built, and not being
        rebuilt for a new tuning. Any thread. */
    bool wheelTablesInPlace() const noexcept { return tablesBuilt.load() && wheelTablesReady.load(); }

    /** A new tuning, when it differs from the one in force: the tuning stored, all notes
        off (asked of the audio thread, which lets the keys up before its next sample or
        MIDI message), the wheel tables rebuilt (see buildWheelTables for the threads). */
    void retune (float a4Frequency);

    /** Advances the engine by one sample and returns the mono organ sample. */
    float renderSample();

    /** Overdrive, rotary speaker and ambience on the stereo pair, in place. */
    void processRotary (float& left, float& right);

    /** Horn and drum rotor positions 0..1 for the display (model 7: those of the
        `LegacyRotary` block; the drum as 1 minus its phase), as the last processRotary
        left them. Any thread. */
    void getRotorPositions (float& horn, float& drum) const;

    void setPercussionDecay (float v);
    void updateRotorRamps();
    void selectRotorTargets();
    void setupScanner();
    void setupReverb();

    //==============================================================================
    // Controller map and configuration.
    LegacyCcRow ccMap[legacyNumControllerRows];
    const int upperChannel = upperChannelDefault, lowerChannel = lowerChannelDefault, pedalChannel = pedalChannelDefault;

    // Written by the owner.
    std::int32_t splitOn { 0 }, splitNote { 60 }, upperTranspose { 0 }, lowerTranspose { 0 };
    std::int32_t rotaryModel { 1 };
    bool rotaryOn { true };
    std::int32_t keyContactSpread { 0 };

    // Preset keys never enabled by this engine; kept for the stored state's sake.
    std::uint8_t upperPresetKeyHeld = 0, lowerPresetKeyHeld = 0;

    // Drawbar registrations.
    char upperPresetStrings[legacyNumPresetEntries][legacyPresetStringLength] {};
    char lowerPresetStrings[legacyNumPresetEntries][legacyPresetStringLength] {};
    std::int32_t upperPresetKey { 11 }, lowerPresetKey { 11 };

    const float sampleRate;

    // Levels in force.
    float upperLevels[legacyNumDrawbars] {}, lowerLevels[legacyNumDrawbars] {};
    float pedal16Level {}, pedal8Level {}, upperLoad {}, lowerLoad {}, pedalLevel {}, upperDrop { 1.0f }, lowerDrop { 1.0f };

    // Percussion.
    std::int32_t percussionOn { 0 }, percussionHarmonic { 0 };
    float percussionMultiplier { 3.8f }, percussionGain { 1.0f }, percussionDecayStep {}, percussionRechargeStep {};
    float percussionEnvelope { 1.0f };

    // Rotor speed.
    float speedValue {};
    std::int32_t stopFlag { 0 };
    float hornTarget {}, drumTarget {}, hornRampLength { 1.0f }, hornStep {}, drumRampLength { 1.0f }, drumStep {};

    // Click.
    float clickLevel {}, clickCutoff { 0.25f }, clickResonance { 0.6f };
    std::int32_t contactBase = 0;

    // Volume pedal.
    float volumeCurve[128] {};
    float volumePedalGain { 1.0f };

    // Output and post stage.
    float outputVolume { 1.0f };
    float overdriveThreshold { 1.05f }, overdriveDrive {}, overdriveEdgeMs { 1.2f };
    float micDistance {}, hornBalance { 1.0f }, drumBalance { 1.0f }, midGain { 0.5f }, sideGain {};
    float ambienceSend {};
    bool overdriveOn { true };

    // Vibrato and string bass.
    bool upperVibratoOn { false }, lowerVibratoOn { false };
    std::int32_t vibratoType { 0 };
    bool stringBassOn { false };
    float stringBassStep {};
    /** The smallest decay value in effect: 2 x 0.005 s, a 10 ms decay. */
    static constexpr float minimumStringBassDecay = 0.005f;

    /** Set while the wheel tables are complete; cleared for a rebuild. */
    std::atomic<bool> wheelTablesReady { false };
    /** True once the tables were built or asked for; a retuning before that only stores
        the tuning. */
    std::atomic<bool> tablesWanted { true };
    /** True once the tables have been built (for any tuning); changed under tableBuildLock. */
    std::atomic<bool> tablesBuilt { false };
    std::mutex tableBuildLock;
    /** The frequency of A4 that table builds use (parameter 72): written by retune on
        the message thread, read by builds on the table thread. */
    std::atomic<float> tuning { 440.0f };
    /** Set by retune: the audio thread lets all keys up before its next sample or MIDI
        message, so that only it writes the key state. */
    std::atomic<bool> notesOffRequested { false };
    bool initialised = false;

    // Key state (index k = MIDI note - 36).
    std::uint8_t upperKeyDown[legacyNumKeys] {}, lowerKeyDown[legacyNumKeys] {}, pedalKeyDown[legacyNumKeys] {};
    std::int32_t heldKeyCount { 0 };
    float loadFactor { 1.0f };
    std::int32_t upperAnyKeyDown { 0 };
    bool pedalAttack { false }, pedalRelease { false };
    LegacyKeyContacts upperContacts[legacyNumKeys], lowerContacts[legacyNumKeys];
    bool sustainUpper { false }, sustainLower { false }, sustainPedal { false };
    std::uint8_t releasedMarks[16][128] {};

    // Pitch bend: stored, with no effect on the sound.
    std::int32_t pitchBendRaw { 0 };
    float pitchBend { 0.0f };

    /** Parameters 0..71; the tuning (72) is kept apart, for the table builds. */
    float params[legacyTuningIndex] {};

    //==============================================================================
    // What the rendering reads; exposed for the display and for checks.
    const LegacyWheelTables& getWheelTables() const noexcept { return wheels; }
    const LegacyScanner& getScanner() const noexcept { return scanner; }
    const LegacyAmbience& getAmbience() const noexcept { return ambience; }
    const LegacyCabinetRotary& getCabinetRotary() const noexcept { return cabinet; }
    LegacyRotary* getLegacyRotary() const noexcept { return legacyRotary.get(); }
    float getHornSpeed() const noexcept { return hornSpeed; }
    float getDrumSpeed() const noexcept { return drumSpeed; }
    float getPedalEnvelope (int p) const noexcept { return pedalEnvelope[p]; }
    float getStringBassEnvelope() const noexcept { return stringBassEnvelope; }
    int getTickLength() const noexcept { return tickLength; }
    float getWowRate() const noexcept { return wowRate; }
    float getKeyLevel (int k, int d) const noexcept { return keyLevels[k][d]; }

private:
    void recomputeDrawbarLevels();
    void recomputeUpperLoad();
    void applyPresetKey (bool upper, float v);
    void applyPercussionSwitch (float v);
    void applyPercussionVolume();
    void applyVibratoType (float v);
    void applyClickType (float v);
    void applyRotorSpeed (float v);
    void applyMicrophone (int index, float v);
    void buildVolumeCurve();
    void handleController (int channel, int controller, int value);
    int splitChannel (int channel, int note) const;
    void letUpKey (int channel, int k);
    /** Carries out a release that retune asked for; the entries of the audio thread call it. */
    void takeNotesOffRequest() noexcept;
    void publishRotorPositions() noexcept;

    /** One sample of the engine's single click stream: filtered noise at this amount. */
    float keyClickNoise (float amount) noexcept;
    float pedalTone (int p) const noexcept;
    float renderTables() noexcept;
    void updateRotorSpeeds() noexcept;

    LegacyWheelTables wheels;
    LegacyRandom audioRandom, tableRandom;
    std::atomic<bool> rendering { false };

    float keyLevels[legacyNumKeys][legacyNumDrawbars] {};

    /** Keys held steady (fully closed contacts) sound the same sum of wheels every
        sample, so they are folded into weights per wheel, rebuilt when the set of such
        keys, a drawbar, the percussion switch or its harmonic changes. */
    struct SteadyKeys
    {
        std::uint64_t keys[2] {};
        float drawbars[2][legacyNumDrawbars] {};
        int percussionOn = -1, harmonic = -1;
        float weight[2][legacyNumWheels] {};
        float percussionWeight[legacyNumWheels] {};
        float leakGain[2] {};
    };
    SteadyKeys foldedKeys;

    /** The same for pedals held at full level. */
    struct FullPedals
    {
        std::uint32_t pedals = 0;
        float level8 = -1.0f, level16 = -1.0f;
        float weight[legacyNumWheels] {};
    };
    FullPedals foldedPedals;
    void rebuildPedalWeights (std::uint32_t pedals, float level8, float level16) noexcept;
    void rebuildSteadyWeights (const std::uint64_t keys[2], const float* upperD, const float* lowerD, bool percOn, int harmonic) noexcept;

    // Pedal.
    float pedalEnvelope[numPedalKeys] {};
    const float pedalAttackStep = 0.01f, pedalReleaseStep = 0.005f;
    float stringBassEnvelope = 0.0f;
    int lastPedalKey = 0;

    // Clicks and percussion.
    WhiteNoise clickNoise;
    ResonantLowpass clickFilter;
    float appliedClickCutoff = -1.0f, appliedClickResonance = -1.0f;
    float percussionSource[2] {};
    ResonantLowpass percussionFilter;

    // Mix and output.
    OnePoleLowpass upperVibratoSmoother, lowerVibratoSmoother;
    ResonantLowpass scannerInputFilter;
    LegacyScanner scanner;
    float wowRate = 2.75f;
    TriangleLfo wowLfo;
    ModulatedDelayLine wowDelay;
    OnePoleLowpass volumeSmoother;
    Resonator swellTone;
    int tickCounter = 0, tickLength = 0;

    // Rotary stage.
    float hornSpeed = 0.0f, drumSpeed = 0.0f;
    TriangleLfo hornRotor, drumRotor;
    float hornRotorPhase {}, drumRotorPhase {};
    /** The positions getRotorPositions gives, published by processRotary. */
    std::atomic<float> displayHorn { 0.0f }, displayDrum { 1.0f };
    OnePoleLowpass rotaryCrossover;
    ResonantLowpass lowToneFilter;
    LegacyCabinetRotary cabinet;
    std::unique_ptr<LegacyRotary> legacyRotary;

    ResonantLowpass overdriveFilter;
    EnvelopeFollower overdriveEnvelope;
    float appliedOverdriveEdgeMs = -1.0f;
    float overdrivePrevious = 0.0f;

    LegacyAmbience ambience;
    OnePoleLowpass outputVolumeSmoother;

    /** Builds tables asked for by requestWheelTables. Declared last, so that it stops
        (finishing a build under way) before anything it builds goes. */
    WheelRebuildThread tableThread { [this] { ensureWheelTables(); } };
};

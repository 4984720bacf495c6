#pragma once

#include "engine/chain/OutputFader.h"
#include "engine/chain/StageActivity.h"
#include "engine/effects/DigitalReverb.h"
#include "engine/effects/Equalizer.h"
#include "engine/effects/Limiter.h"
#include "engine/effects/Overdrive.h"
#include "engine/effects/RingModulator.h"
#include "engine/effects/RotarySpeaker.h"
#include "engine/effects/ShelvingEq.h"
#include "engine/effects/SpringReverb.h"
#include "engine/effects/StereoDelay.h"
#include "engine/legacy/LegacyOrganEngine.h"
#include "engine/tonewheel/OrganEngine.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>

/** The whole sound engine as the rest of the system sees it: both organ engines and
    every effect, rendered one stereo sample per call at the engine rate, driven by
    normalised control values (one per control-table row).

    Everything here runs on the thread that renders (parameter changes reach it by the
    processor's parameter road), except what says otherwise below: the tuning and swell
    curve, a requested release, the preset table and the editor's readings.
*/
class OrganSignalChain
{
public:
    explicit OrganSignalChain (float sampleRate);
    ~OrganSignalChain();

    OrganSignalChain (const OrganSignalChain&) = delete;
    OrganSignalChain& operator= (const OrganSignalChain&) = delete;

    /** One stereo sample: on entry the pair to mix into the organ, on return the output.
        Afterwards dryOrgan holds the organ sample before any effect. */
    void renderSample (float& left, float& right) noexcept;

    /** n stereo samples, each as renderSample: left and right hold the pairs to mix in
        and receive the output; dry receives each sample's dryOrgan. */
    void renderBlock (float* left, float* right, float* dry, int n) noexcept { render (left, right, dry, n, false); }

    /** renderBlock with silence to mix in: left and right need hold nothing on entry
        (the host's output buffers as they come), and receive the same output as
        renderBlock gives for zeros there. */
    void renderBlockOverSilence (float* left, float* right, float* dry, int n) noexcept { render (left, right, dry, n, true); }

    /** One control-table row set to a normalised value 0..1 (clamped; non-finite values
        are dropped). The switches that would click are carried out behind the output
        fader. */
    void setParameter (int index, float value) noexcept;

    /** The message thread: the wheel tables are rebuilt and handed over by the engines. */
    void setTuning (float a4Frequency);
    /** Any thread: the curve in force for the next swell value. */
    void setSwellCurve (int curve) noexcept;
    /** Applies the swell curve in force to a normalised pedal position. */
    float applySwellCurve (float x) const noexcept;

    /** Builds the legacy engine's wheel tables when they were never built, and returns
        once they are: called, off the audio thread, where the legacy engine must sound
        from the first block (choosing it asks the engine's own thread for them; until
        they are built it is silent). */
    void prepareLegacyEngine() { legacyEngine.ensureWheelTables(); }

    /** Releases every note of both engines at once. Audio thread (or the thread that
        renders while no audio thread does). */
    void allNotesOff() noexcept;
    /** Asks the audio thread to release every note before its next note or sample; any
        thread. */
    void requestAllNotesOff() noexcept;
    /** Carries out a requested release; the audio thread calls it before it plays a
        note, and renderSample does at every sample. */
    void applyPendingNotesOff() noexcept;
    void setSustain (int manual, bool on) noexcept;
    void setUpperDrawbar (int drawbar, float value) noexcept;
    void setLowerDrawbar (int drawbar, float value) noexcept;
    void setDrawbarTrim (int drawbar, float value) noexcept;

    /** Copies the manual's "B" set into preset slot 1..9, then calls onDrawbarPresetStored. */
    void storeDrawbarPreset (bool lowerManual, int slot);

    /** Reads and writes of the preset table, from any thread; values are clamped to 0..1,
        non-finite to 0. */
    float getDrawbarPreset (int manual, int slot, int drawbar) const noexcept;
    void setDrawbarPreset (int manual, int slot, int drawbar, float value) noexcept;

    // What the editor reads without a lock.
    float getHornPosition() const noexcept;
    float getDrumPosition() const noexcept;
    float getLimiterLevel() const noexcept { return limiter.getLevel(); }
    float getMiddleFrequency() const noexcept { return equalizer.getMiddleFrequency(); }
    int getModelCount() const noexcept { return engine.getModelCount(); }
    const char* getModelName (int model) const noexcept { return engine.getModelName (model); }

    //==============================================================================
    LegacyOrganEngine legacyEngine;
    OrganEngine engine;
    ShelvingEq preampTone;
    RingModulator ringModulator;
    Overdrive overdrive;
    StereoDelay stereoDelay;
    SpringReverb springReverb;
    RotarySpeaker rotarySpeaker;
    int rotarySpeed = 0, rotaryRunning = 0;
    Limiter limiter;
    DigitalReverb digitalReverb;
    Equalizer equalizer;
    OutputFader outputFader;

    static constexpr int numManuals = 2, numSlots = 12, numDrawbars = 9;
    std::array<std::array<std::array<std::atomic<float>, numDrawbars>, numSlots>, numManuals> drawbarPresets;

    /** Called on the message thread after storeDrawbarPreset. */
    std::function<void()> onDrawbarPresetStored;

    float dryOrgan = 0.0f;
    /** Which effect stages ran, sample by sample (audio thread). */
    StageActivity stageActivity;
    /** The largest magnitude that enters the effects, from the engines or from outside. */
    static constexpr float maxStageInput = 64.0f;
    /** The percussion tab's last setting (0 or 1), applied again when the upper manual
        returns from a preset key to its own drawbars. */
    int percussionTab = 0;

    bool useLegacyEngine = false;
    /** Also read by the display, to know whose rotors it shows. */
    std::atomic<bool> useLegacyRotary { false };
    bool ringModOn = false, rotaryOn = true, limiterOn = false;
    std::array<float, numDrawbars> upperDrawbars {}, lowerDrawbars {};
    int upperPreset = 11, lowerPreset = 11;
    int upperTranspose = 0, lowerTranspose = 0;
    bool splitOn = false;
    int splitNote = 60;
    std::atomic<int> swellCurve { 1 };
    std::atomic<bool> notesOffRequested { false };

private:
    /** Set while the legacy engine is in use without its tables: the output fader stays
        closed until they are in place (see runSwitch). */
    bool awaitingLegacyTables = false;
    void openFaderOnceLegacyTablesAreIn() noexcept
    {
        if (awaitingLegacyTables && legacyEngine.wheelTablesInPlace())
        {
            awaitingLegacyTables = false;
            outputFader.holdClosed (false);
        }
    }

    void render (float* left, float* right, float* dry, int n, bool silentInput) noexcept;
    void sendLegacyController (int controller, int value) noexcept;
    void releaseAllEngineNotes() noexcept;
    void runSwitch (const DeferredSwitch& action) noexcept;

    const float sampleRate;

};

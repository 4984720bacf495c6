#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cstdint>

/** Where the organ's received MIDI goes: notes to the three manuals (with split and
    octave), channel pressure and the sustain pedal to the rotary switch or the sustain,
    controllers to the MIDI map, program changes and machine control to their hand-overs.

    It decides only; everything it does happens through a Target, so it can be driven
    without a processor. It keeps the sustain pedal's state and its two latches for as
    long as it lives (changing the pedal function does not reset them).

    Thread: the audio thread (or the offline render thread). Nothing here allocates,
    locks or waits; the Target's methods must keep that promise too. */
class MidiRouting
{
public:
    /** Manual numbers. */
    static constexpr int upperManual = 1, lowerManual = 2, pedalManual = 3;

    /** What the sustain pedal (controller 64) does; the numbers are the stored setting
        "SustainPedalFunction". Any other number does nothing. */
    enum class SustainPedalFunction
    {
        off = 1,
        rotarySlowFastLatched = 2,    ///< each press toggles slow/fast
        rotarySlowFastMomentary = 3,  ///< fast while held
        upperSustain = 4,
        lowerSustain = 5,
        upperAndLowerSustain = 6,
        rotaryStopFastLatched = 7,    ///< each press toggles stop/fast
        rotaryStopFastMomentary = 8   ///< fast while held, stop when released
    };

    /** Values of the rotary speed switch (the host parameter's 0..1). */
    static constexpr float rotarySlow = 0.0f, rotaryStop = 0.5f, rotaryFast = 1.0f;

    /** The settings that steer routing, read once per event. Channels are 1..16. */
    struct Settings
    {
        int upperChannel = 1, lowerChannel = 2, pedalChannel = 3;
        bool receiveProgramChanges = true, receiveControllers = true;
        bool useAftertouch = false, drawbarPresetOctave = false, machineControl = true;
        int sustainPedalFunction = (int) SustainPedalFunction::off;
    };

    /** The current engine's keyboard settings, read when a note arrives. */
    struct KeyboardLayout
    {
        bool useLegacyEngine = false;
        bool splitOn = false;
        int splitNote = 0;
        int upperTranspose = 0, lowerTranspose = 0;
    };

    /** What routing acts on. */
    class Target
    {
    public:
        virtual ~Target() = default;
        /** Called before each note: lets pending routing changes take effect and
            returns the keyboard settings the note is played with. */
        virtual KeyboardLayout prepareNote() = 0;
        virtual void engineNoteOn (int manual, int key) = 0;
        virtual void engineNoteOff (int manual, int key, int releaseVelocity) = 0;
        /** A 3-byte channel message for the legacy engine. */
        virtual void legacyEngineMessage (std::uint8_t status, std::uint8_t note, std::uint8_t velocity) = 0;
        /** Selects drawbar preset 0..11 of the upper (true) or lower manual. */
        virtual void selectDrawbarPreset (bool upper, int preset) = 0;
        /** A note-on arrived for the manual (upper or lower): its activity light. */
        virtual void markActivity (int manual) = 0;
        /** A note as received, for the on-screen keyboard and the chord detector. */
        virtual void showNote (bool noteOn, int manual, int note) = 0;
        virtual void setRotarySwitch (float value) = 0;
        virtual void setSustain (int manual, bool down) = 0;
        /** Controller 123 with value 0: silence every manual. */
        virtual void allNotesOff() = 0;
        /** A controller for the MIDI map (only while receiving controllers). */
        virtual void mapController (const juce::MidiMessage& message) = 0;
        /** A program change on the upper channel, to be selected off this thread. */
        virtual void requestProgram (int programNumber) = 0;
        /** The command byte of a machine control message, to be run off this thread. */
        virtual void machineControl (int command) = 0;
        /** True when log lines are wanted (saves formatting them otherwise). */
        virtual bool isLogging() const = 0;
        virtual void log (const char* line) = 0;
    };

    /** Routes one event. */
    void route (const juce::MidiMessageMetadata& metadata, const Settings& settings, Target& target);

    /** The manual a note channel plays (upper, lower, pedal in that order when a channel
        is assigned twice), 0 for none. */
    static int manualForChannel (const Settings& settings, int channel) noexcept;

    /** The manual and key of the current engine that a received note plays: split and
        octave settings move upper and lower notes; pedal notes stay as they are. */
    struct EngineKey { int manual; int key; };
    static EngineKey engineKeyFor (const KeyboardLayout& layout, int manual, int note) noexcept;

    /** The sustain pedal moved (controller 64, down = value 64 or more). A repeat of
        the current state does nothing. */
    void handleSustainPedal (bool down, SustainPedalFunction function, Target& target);

    bool isSustainPedalDown() const noexcept { return sustainPedalDown; }

private:
    void handleNote (const juce::MidiMessage& message, int manual, const Settings& settings, Target& target);
    void handleController (const juce::MidiMessage& message, const Settings& settings, Target& target);

    bool sustainPedalDown = false;
    bool rotaryFastLatch = false, rotaryStopFastLatch = false;
};

// Received MIDI to the manuals, the pedals, the MIDI map and the hand-overs.

#include "processor/MidiRouting.h"

#include <cstdio>

// A channel matching none of the three gives 0, which route takes as a note to drop.
int MidiRouting::manualForChannel (const Settings& settings, int channel) noexcept
{
    return channel == settings.upperChannel ? upperManual
         : channel == settings.lowerChannel ? lowerManual
         : channel == settings.pedalChannel ? pedalManual : 0;
}

// Only an upper note below splitNote moves to the lower manual and takes the lower transpose: with
// split on at 60 and lowerTranspose 12, upper note 48 gives lower key 60, while upper note 60
// stays upper with upperTranspose.
MidiRouting::EngineKey MidiRouting::engineKeyFor (const KeyboardLayout& layout, int manual, int note) noexcept
{
    if (manual == upperManual)
    {
        if (layout.splitOn && note < layout.splitNote)
            return { lowerManual, note + layout.lowerTranspose };
        return { upperManual, note + layout.upperTranspose };
    }
    if (manual == lowerManual)
        return { lowerManual, note + layout.lowerTranspose };
    return { manual, note };
}

void MidiRouting::route (const juce::MidiMessageMetadata& metadata, const Settings& settings, Target& target)
{
    // System Exclusive is handled and returned from before the channel checks, so it never reaches
    // the engines, whether machine control is on or off.
    if (metadata.numBytes > 0 && metadata.data[0] == 0xf0)
    {
        // Machine control: F0 7F <device> 06 <command> ... F7. Read from the raw
        // bytes: a message object of a long System Exclusive would allocate.
        const auto* data = metadata.data;
        // At least six bytes are needed: the five read here and the closing F7.
        if (settings.machineControl && metadata.numBytes > 5 && data[1] == 0x7f && data[3] == 0x06)
            target.machineControl (data[4]);
        return;
    }

    // Only channel messages reach the engines, and only whole ones: a host's buffer keeps
    // a message cut short as it came, with no key or value to read.
    if (metadata.numBytes <= 0 || metadata.data[0] < 0x80 || metadata.data[0] >= 0xf0
        || metadata.numBytes < juce::MidiMessage::getMessageLengthFromFirstByte (metadata.data[0]))
        return;

    // The message object is built only after the length check, so every byte it reads was
    // received.
    const auto message = metadata.getMessage();
    const int channel = message.getChannel();

    // A note-on with velocity 0 passes here and is then treated as a note-off, since isNoteOn is
    // false for it.
    if (message.isNoteOnOrOff())
    {
        const int manual = manualForChannel (settings, channel);
        if (manual != 0)
            handleNote (message, manual, settings, target);
    }
    else if (message.isChannelPressure())
    {
        if (settings.useAftertouch)
            target.setRotarySwitch (message.getChannelPressureValue() >= 64 ? rotaryFast : rotarySlow);
    }
    else if (message.isController())
    {
        handleController (message, settings, target);
    }
    else if (message.isProgramChange())
    {
        // Program changes on any other channel are dropped without a log line.
        if (channel == settings.upperChannel && settings.receiveProgramChanges)
        {
            char line[48];
            // A fixed stack buffer keeps the audio thread free of allocation, and any number from
            // 0 to 127 fits.
            std::snprintf (line, sizeof (line), "Received MIDI PC# %d", message.getProgramChangeNumber());
            target.log (line);
            target.requestProgram (message.getProgramChangeNumber());
        }
    }
}

void MidiRouting::handleNote (const juce::MidiMessage& message, int manual, const Settings& settings, Target& target)
{
    // Called first so that pending routing changes take effect before this note's layout is read.
    const auto layout = target.prepareNote();
    const int note = message.getNoteNumber();
    const bool noteOn = message.isNoteOn();
    // Release velocity: the third byte of a note-off, 0 for a note-on with velocity 0.
    const int releaseVelocity = noteOn || message.getRawData()[0] >= 0x90 ? 0 : message.getRawData()[2];

    if (! layout.useLegacyEngine)
    {
        const auto played = engineKeyFor (layout, manual, note);
        if (noteOn)
            target.engineNoteOn (played.manual, played.key);
        else
            target.engineNoteOff (played.manual, played.key, releaseVelocity);
    }
    else if (noteOn)
    {
        // The legacy engine gets the manual as its channel (upper 0x90, lower 0x91, pedal 0x92)
        // and a fixed velocity of 80, with no split or transpose.
        target.legacyEngineMessage ((std::uint8_t) (0x90 + manual - 1), (std::uint8_t) note, 80);
    }
    else
    {
        // Note-offs carry the release velocity, which is 0 for a note-on with velocity 0.
        target.legacyEngineMessage ((std::uint8_t) (0x80 + manual - 1), (std::uint8_t) note, (std::uint8_t) releaseVelocity);
    }

    if (noteOn)
    {
        // The lowest octave of 24..35 also selects a drawbar preset; the note still plays.
        if (settings.drawbarPresetOctave && note >= 24 && note <= 35)
        {
            // The channel, not the manual, picks the preset: note 24 selects preset 0 and note 35
            // selects preset 11. The pedal channel selects none, and when the upper channel equals
            // the lower, the upper one wins.
            const int channel = message.getChannel();
            if (channel == settings.upperChannel)
                target.selectDrawbarPreset (true, note - 24);
            else if (channel == settings.lowerChannel)
                target.selectDrawbarPreset (false, note - 24);
        }

        // Pedal notes light no activity.
        if (manual == upperManual || manual == lowerManual)
            target.markActivity (manual);
    }

    // The display gets the note as received, before split or transpose, for note-ons and note-offs
    // alike.
    target.showNote (noteOn, manual, note);
}

void MidiRouting::handleSustainPedal (bool down, SustainPedalFunction function, Target& target)
{
    // Only a change of state counts: values 100 then 127 are one press, so a latch toggles once
    // per press.
    if (down == sustainPedalDown)
        return;
    sustainPedalDown = down;

    switch (function)
    {
        case SustainPedalFunction::rotarySlowFastLatched:
            // The latch flips on the press only; the release sends its current value again.
            if (down)
                rotaryFastLatch = ! rotaryFastLatch;
            target.setRotarySwitch (rotaryFastLatch ? rotaryFast : rotarySlow);
            break;
        case SustainPedalFunction::rotarySlowFastMomentary:
            target.setRotarySwitch (down ? rotaryFast : rotarySlow);
            break;
        case SustainPedalFunction::upperSustain:
            target.setSustain (upperManual, down);
            break;
        case SustainPedalFunction::lowerSustain:
            target.setSustain (lowerManual, down);
            break;
        case SustainPedalFunction::upperAndLowerSustain:
            target.setSustain (upperManual, down);
            target.setSustain (lowerManual, down);
            break;
        case SustainPedalFunction::rotaryStopFastLatched:
            if (down)
                rotaryStopFastLatch = ! rotaryStopFastLatch;
            target.setRotarySwitch (rotaryStopFastLatch ? rotaryFast : rotaryStop);
            break;
        case SustainPedalFunction::rotaryStopFastMomentary:
            target.setRotarySwitch (down ? rotaryFast : rotaryStop);
            break;
        // The pedal's state was still recorded above, so after a switch to another function the
        // next real press is seen as a change.
        case SustainPedalFunction::off:
        default:
            break;
    }
}

void MidiRouting::handleController (const juce::MidiMessage& message, const Settings& settings, Target& target)
{
    const int controller = message.getControllerNumber();
    const int value = message.getControllerValue();

    if (target.isLogging())
    {
        char line[64];
        std::snprintf (line, sizeof (line), "Received MIDI CC# %d Value = %d", controller, value);
        target.log (line);
    }

    // The sustain pedal is handled whatever receiveControllers says, and it never reaches the MIDI
    // map.
    if (controller == 64)
    {
        handleSustainPedal (value >= 64, (SustainPedalFunction) settings.sustainPedalFunction, target);
        return;
    }

    // Controller 123 with any other value goes on to the map like an ordinary controller, when
    // controllers are received.
    if (controller == 123 && value == 0)
    {
        target.allNotesOff();
        return;
    }

    if (settings.receiveControllers)
        target.mapController (message);
}

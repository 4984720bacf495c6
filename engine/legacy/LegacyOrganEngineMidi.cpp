// MIDI entry of the legacy engine: notes, sustain, all notes off and the controller map.

#include "engine/legacy/LegacyOrganEngine.h"

#include <algorithm>

// A null pointer is ignored; otherwise the first three bytes are read, so the buffer must hold at
// least three.
void LegacyOrganEngine::handleMidiMessage (const std::uint8_t* message)
{
    if (message != nullptr)
        handleMidiMessage (message[0], message[1], message[2]);
}

void LegacyOrganEngine::handleMidiMessage (std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    // A release asked for by retune is carried out first, so that this message changes key state
    // that is already cleared rather than being wiped out after it.
    takeNotesOffRequest();

    // The channel is 1-based: status 0x91 gives channel 2. Notes and velocities are masked to 7
    // bits, but controllers and pitch bend get the raw data bytes.
    const int channel = (status & 0x0F) + 1;
    const auto note = (std::uint8_t) (data1 & 0x7F);
    const auto velocity = (std::uint8_t) (data2 & 0x7F);

    switch (status & 0xF0)
    {
        case 0x80:
            // Note-offs pass through the split too, so that a key released on the upper channel
            // reaches the manual its note-on went to.
            noteOff (note, (std::uint8_t) splitChannel (channel, note));
            break;

        case 0x90:
        {
            const auto c = (std::uint8_t) splitChannel (channel, note);
            // A note-on with velocity 0 is treated as a note-off, as MIDI allows.
            if (velocity > 0)
                noteOn (note, velocity, c);
            else
                noteOff (note, c);
            break;
        }

        case 0xB0:
            handleController (channel, data1, data2);
            break;

        case 0xE0:
            // The bend is centred on data2 = 64, data1 = 0, which gives 0. Full up (127, 127)
            // gives 63 * 128 + 127 = 8191, so pitchBend is about +0.5, and the range is -0.5 to
            // just under 0.5.
            pitchBendRaw = ((int) data2 - 64) * 128 + (int) data1;
            pitchBend = (float) pitchBendRaw * (1.0f / 16384.0f);
            break;

        default:
            break;
    }
}

// Only notes on the upper channel are split, and only while splitOn is set. With splitNote 60,
// note 59 on channel 1 goes to the lower channel and note 60 stays upper.
int LegacyOrganEngine::splitChannel (int channel, int note) const
{
    if (splitOn != 0 && channel == upperChannel)
        return note < splitNote ? lowerChannel : upperChannel;

    return channel;
}

void LegacyOrganEngine::handleController (int channel, int controller, int value)
{
    // Controllers 0 and 121 never reach the map.
    if (controller == 0 || controller == 121)
        return;

    // All sound off (120) and all notes off (123) act only with value 0, and neither of them
    // reaches the map.
    if (controller == 120 || controller == 123)
    {
        if (value == 0)
            allNotesOff();
        return;
    }

    if (controller == 64)
    {
        // Values 64..127 press the sustain and 0..63 release it. releaseSustained returns at once
        // while the pedal is held. Controller 64 then falls through to the map as well.
        const bool on = value > 63;

        if (channel == upperChannel)
            sustainUpper = on;
        else if (channel == lowerChannel)
            sustainLower = on;
        else if (channel == pedalChannel)
            sustainPedal = on;

        releaseSustained (channel);
    }

    // Every matching row applies, and the row index is the parameter index. A row with channel 0
    // matches any channel.
    for (int r = 0; r < legacyNumControllerRows; ++r)
    {
        const LegacyCcRow& row = ccMap[r];

        if (row.controller != controller || (row.channel != 0 && row.channel != channel))
            continue;

        // A row is scaled when its range is narrower than 0..127. With range 20..100 and value 60,
        // the result is 40 * 127 / 80 = 63.5, truncated to 63.
        const bool scaled = row.minimum > 0 || row.maximum < 127;

        // A row whose range is empty ends the visit of the map for this message.
        if (scaled && row.maximum < row.minimum)
            break;

        if (value < row.minimum || value > row.maximum)
            continue;

        int w = value;

        if (scaled)
        {
            // A single accepted value has no range to spread over 0..127: it reads as 0.
            w = row.maximum > row.minimum
                    ? (std::uint8_t) (int) ((float) (value - row.minimum) * (127.0f / (float) (row.maximum - row.minimum)))
                    : 0;
        }

        // Inversion happens after scaling, so it flips the scaled value.
        if (row.invert > 0)
            w = 127 - w;

        // For the registration rows only the two extremes act: 0 sets 0.92 and 127 sets 1.0, and
        // any value in between is ignored.
        if (r == LegacyParam::upperSet || r == LegacyParam::lowerSet)
        {
            if (w == 0)
                setParameter (r, 0.92f);
            else if (w == 127)
                setParameter (r, 1.0f);
        }
        else if (r == LegacyParam::vibratoType)
        {
            // Six bands of the controller select the six types directly; the parameter
            // then gets a value that keeps that type.
            static const int bandTops[6] = { 20, 41, 62, 83, 107, 127 };
            static const float keepValues[6] = { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f };

            // The type is the first band whose top is not below w. For example, w = 50 passes 20
            // and 41 and stops at 62, giving type 2 and parameter 0.4.
            int type = 0;
            while (type < 5 && w > bandTops[type])
                ++type;

            vibratoType = type;
            setParameter (r, keepValues[type]);
        }
        else
        {
            // Every other row maps 0..127 onto 0..1.
            setParameter (r, (float) w / 127.0f);
        }
    }
}

//==============================================================================
void LegacyOrganEngine::noteOn (std::uint8_t note, std::uint8_t velocity, std::uint8_t channel)
{
    takeNotesOffRequest();

    // The transposition's low byte is read as a signed 8-bit value: -12 is stored as 0xF4 and adds
    // -12. The note then wraps as an unsigned byte.
    std::uint8_t n = note;
    if (channel == upperChannel)
        n = (std::uint8_t) (n + (std::int8_t) (upperTranspose & 0xFF));
    else if (channel == lowerChannel)
        n = (std::uint8_t) (n + (std::int8_t) (lowerTranspose & 0xFF));

    // Only keys 0..60 (notes 36..96 after transposing) exist. The pedal board uses just 0..24 of
    // them.
    const int k = (int) n - 36;
    if (k < 0 || k > 60)
        return;

    // The pending release marks at this key are cleared on all three manuals, so a new strike
    // cancels a sustained release that is still waiting.
    releasedMarks[upperChannel - 1][k] = 0;
    releasedMarks[lowerChannel - 1][k] = 0;
    releasedMarks[pedalChannel - 1][k] = 0;

    // A key held by its sustain is not struck again.
    if ((channel == upperChannel && upperKeyDown[k] != 0 && sustainUpper)
        || (channel == lowerChannel && lowerKeyDown[k] != 0 && sustainLower)
        || (channel == pedalChannel && pedalKeyDown[k] != 0 && sustainPedal))
        return;

    // A harder strike narrows the spread of contact times. With keyContactSpread 100, velocity 127
    // gives (1 - 0.889) * 100 = 11, plus 1, so 12; velocity 1 gives 100. Each contact closes at
    // contactBase plus a random share of that spread, and the counter restarts at contactBase.
    const auto strike = [this, velocity] (LegacyKeyContacts& key)
    {
        key.spread = (int) ((1.0f - (float) velocity * 0.007f) * (float) keyContactSpread) + 1;

        for (auto& time : key.contactTime)
            time = (int) ((float) contactBase + audioRandom.drawUniform (0.0f, 1.0f) * (float) key.spread);

        key.counter = contactBase;
    };

    if (channel == upperChannel)
    {
        upperKeyDown[k] = 1;
        upperAnyKeyDown = 1;
        strike (upperContacts[k]);
    }
    else if (channel == lowerChannel)
    {
        lowerKeyDown[k] = 1;
        strike (lowerContacts[k]);
    }
    else if (channel == pedalChannel && k < numPedalKeys)
    {
        pedalKeyDown[k] = 1;
        pedalAttack = true;
    }

    // Each held key lowers the output by 1/122: ten held keys give a loadFactor of about 0.918.
    heldKeyCount = std::min (heldKeyCount + 1, legacyNumKeys);
    loadFactor = 1.0f - (float) heldKeyCount / 122.0f;
}

void LegacyOrganEngine::noteOff (std::uint8_t note, std::uint8_t channel)
{
    takeNotesOffRequest();

    std::uint8_t n = note;
    if (channel == upperChannel)
        n = (std::uint8_t) (n + (std::int8_t) (upperTranspose & 0xFF));
    else if (channel == lowerChannel)
        n = (std::uint8_t) (n + (std::int8_t) (lowerTranspose & 0xFF));

    // Notes beyond the keyboard fold into it by octaves, so that a note-off always finds
    // the key its note-on may have reached after a transposition change.
    int k = (int) n - 36;
    // Up to four octave steps fold a note into range: n = 30 gives k = -6, which becomes 6.
    for (int i = 0; i < 4 && k < 0; ++i)
        k += 12;
    for (int i = 0; i < 4 && k > 60; ++i)
        k -= 12;

    if (k < 0 || k > 60)
        return;

    // The marks are set on all three manuals so that a later release of the sustain pedal can find
    // the key.
    releasedMarks[upperChannel - 1][k] = 1;
    releasedMarks[lowerChannel - 1][k] = 1;
    releasedMarks[pedalChannel - 1][k] = 1;

    // Without sustain the key is let up at once; with sustain it waits for releaseSustained.
    if ((channel == upperChannel && ! sustainUpper)
        || (channel == lowerChannel && ! sustainLower)
        || (channel == pedalChannel && ! sustainPedal))
        letUpKey (channel, k);
}

void LegacyOrganEngine::letUpKey (int channel, int k)
{
    if (channel == upperChannel)
    {
        upperKeyDown[k] = 0;

        // The whole upper manual is rescanned because upperAnyKeyDown decides whether the
        // percussion decays or recharges.
        int anyDown = 0;
        for (int i = 0; i < legacyNumKeys && anyDown == 0; ++i)
            anyDown = upperKeyDown[i] != 0 ? 1 : 0;
        upperAnyKeyDown = anyDown;
    }
    else if (channel == lowerChannel)
    {
        lowerKeyDown[k] = 0;
    }
    else if (channel == pedalChannel)
    {
        if (k < numPedalKeys)
        {
            pedalKeyDown[k] = 0;
            pedalRelease = true;
        }
    }
    else
    {
        return;
    }

    // The count never goes below 0, and loadFactor is recomputed from it.
    heldKeyCount = std::max (heldKeyCount - 1, 0);
    loadFactor = 1.0f - (float) heldKeyCount / 122.0f;
}

void LegacyOrganEngine::releaseSustained (int channel)
{
    takeNotesOffRequest();

    if (channel < 1 || channel > 16)
        return;

    const bool held = (channel == upperChannel && sustainUpper)
                      || (channel == lowerChannel && sustainLower)
                      || (channel == pedalChannel && sustainPedal);

    // Nothing happens while this channel's sustain is held, or for a channel that is none of the
    // three manuals.
    if (held || (channel != upperChannel && channel != lowerChannel && channel != pedalChannel))
        return;

    // A mark stays set after its key is let up; only noteOn clears it.
    for (int k = 60; k >= 0; --k)
        if (releasedMarks[channel - 1][k] != 0)
            letUpKey (channel, k);
}

void LegacyOrganEngine::takeNotesOffRequest() noexcept
{
    // The relaxed load keeps the usual case, with no request, cheap. The exchange clears the flag,
    // so only one caller carries out the release, and its acquire pairs with the store that set
    // the flag.
    if (notesOffRequested.load (std::memory_order_relaxed) && notesOffRequested.exchange (false, std::memory_order_acquire))
        allNotesOff();
}

void LegacyOrganEngine::allNotesOff()
{
    // The sustains are cleared first; otherwise releaseSustained and noteOff would leave the held
    // keys down.
    sustainUpper = false;
    sustainLower = false;
    sustainPedal = false;

    for (int c = 16; c >= 1; --c)
        releaseSustained (c);

    // Every note on each manual gets a note-off. With the sustains off, each one lets its key up,
    // and the folding reaches all 61 keys. Every channel's marks are then set as well.
    for (int note = 0; note < 128; ++note)
    {
        noteOff ((std::uint8_t) note, (std::uint8_t) upperChannel);
        noteOff ((std::uint8_t) note, (std::uint8_t) lowerChannel);
        noteOff ((std::uint8_t) note, (std::uint8_t) pedalChannel);

        for (auto& row : releasedMarks)
            row[note] = 1;
    }

    // The counters are reset outright because the repeated note-offs decrement the count once per
    // call. The percussion is recharged in full.
    pedalAttack = false;
    pedalRelease = false;
    heldKeyCount = 0;
    upperAnyKeyDown = 0;
    percussionEnvelope = 1.0f;
    loadFactor = 1.0f;
}

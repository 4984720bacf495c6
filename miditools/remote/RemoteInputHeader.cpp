/*
 * Reads the fixed head of a remote-input message and decides whether the whole message may be
 * used. `isAcceptable` reads the head through `read` and checks that the section lengths add up to
 * the bytes received. It then walks the MIDI section event by event and hands each event's bytes
 * to `isCompleteMidiMessage`. `samplesPerChannel` gives the audio length that the check bounds.
 */
#include "miditools/remote/RemoteInputHeader.h"

#include <cstring>

RemoteInputHeader RemoteInputHeader::read (const void* data, size_t numBytes) noexcept
{
    // The zero-filled buffer leaves missing fields at 0 for a short input. Copying at most `size`
    // bytes never reads past either buffer.
    juce::uint8 head[size] = {};
    std::memcpy (head, data, std::min (numBytes, size));

    RemoteInputHeader h;
    // The fields sit at byte offsets 0, 4, 8, 12 and 16, each little-endian whatever the host's
    // byte order.
    h.magic       = juce::ByteOrder::littleEndianInt (head);
    h.reset       = juce::ByteOrder::littleEndianInt (head + 4);
    h.numChannels = juce::ByteOrder::littleEndianInt (head + 8);
    h.audioBytes  = juce::ByteOrder::littleEndianInt (head + 12);
    h.midiBytes   = juce::ByteOrder::littleEndianInt (head + 16);
    return h;
}

uint32_t RemoteInputHeader::samplesPerChannel() const noexcept
{
    // Each sample is a 4-byte float, so 2 channels and 1024 audio bytes give 1024 / 8 = 128
    // samples per channel.
    return numChannels > 0 ? audioBytes / (numChannels * 4) : 0;
}

bool RemoteInputHeader::isCompleteMidiMessage (const juce::uint8* bytes, size_t numBytes) noexcept
{
    // A first byte below 0x80 is a data byte, and 0xF7 only ends a system-exclusive message, so
    // neither can start a message.
    if (numBytes == 0 || bytes[0] < 0x80 || bytes[0] == 0xf7)
        return false;

    // Undefined system statuses, and the system reset (whose byte a stored event uses
    // for meta events), are no event the organ could take.
    switch (bytes[0])
    {
        case 0xf4: case 0xf5: case 0xf9: case 0xfd: case 0xff:
            return false;
        default:
            break;
    }

    if (bytes[0] == 0xf0)
    {
        // For example, F0 43 10 F7 passes, but F0 43 10 without the closing F7 fails, as does any
        // byte of 0x80 or more between the ends.
        if (numBytes < 2 || bytes[numBytes - 1] != 0xf7)
            return false;

        for (size_t i = 1; i + 1 < numBytes; ++i)
            if (bytes[i] >= 0x80)
                return false;

        return true;
    }

    // Other statuses need exactly their defined length: 0x90 needs 3 bytes, 0xC0 needs 2 and 0xF8
    // needs 1.
    if (numBytes != (size_t) juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0]))
        return false;

    for (size_t i = 1; i < numBytes; ++i)
        if (bytes[i] >= 0x80)
            return false;

    return true;
}

bool RemoteInputHeader::isAcceptable (const void* data, size_t numBytes,
                                      uint32_t maxSamplesPerChannel, uint32_t maxMidiBytes) noexcept
{
    if (data == nullptr || numBytes < size)
        return false;

    const auto h = read (data, numBytes);

    if (h.magic != expectedMagic)
        return false;

    // Sections must account for exactly the bytes that arrived (64-bit sum: no wrap).
    if ((uint64_t) size + h.audioBytes + h.midiBytes != (uint64_t) numBytes)
        return false;

    if (h.audioBytes > 0)
    {
        if (h.numChannels < 1 || h.numChannels > (uint32_t) maxChannels)
            return false;

        if (h.audioBytes % (h.numChannels * 4) != 0 || h.samplesPerChannel() > maxSamplesPerChannel)
            return false;
    }
    else if (h.numChannels > (uint32_t) maxChannels)
    {
        return false;
    }

    if (h.midiBytes > maxMidiBytes)
        return false;

    // Every event whole and valid, and nothing left over.
    const auto* midi = static_cast<const juce::uint8*> (data) + size + h.audioBytes;
    size_t offset = 0;

    while (offset < h.midiBytes)
    {
        // Each event starts with 6 bytes: a 32-bit position and a 16-bit length. A three-byte
        // note-on therefore takes 9 bytes, and the next event starts 9 bytes later.
        if (offset + 6 > h.midiBytes)
            return false;

        const auto position = (int32_t) juce::ByteOrder::littleEndianInt (midi + offset);
        const auto length = (size_t) juce::ByteOrder::littleEndianShort (midi + offset + 4);

        if (position < 0 || length == 0 || offset + 6 + length > h.midiBytes
            || ! isCompleteMidiMessage (midi + offset + 6, length))
            return false;

        offset += 6 + length;
    }

    return true;
}

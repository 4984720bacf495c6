#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>

/** The 20-byte head of a remote-input message, read from its little-endian bytes, and
    the checks that a message must pass before anything of it is used.

    Layout: magic, reset flag, channel count, audio section bytes, MIDI section bytes
    (five 32-bit integers), then the audio section (one run of 32-bit float samples
    per channel) and the MIDI section (per event: 32-bit sample position, 16-bit byte
    count, the bytes). */
struct RemoteInputHeader
{
    /** The product code "ZW62" as a multi-character constant. */
    static constexpr uint32_t expectedMagic = 0x5A573632;
    static constexpr size_t size = 20;
    static constexpr int maxChannels = 2;

    uint32_t magic = 0;
    uint32_t reset = 0;
    uint32_t numChannels = 0;
    uint32_t audioBytes = 0;
    uint32_t midiBytes = 0;

    /** Reads the head; a message shorter than the head reads as if padded with zeros. */
    static RemoteInputHeader read (const void* data, size_t numBytes) noexcept;

    /** Samples per channel of the audio section (0 without audio). */
    uint32_t samplesPerChannel() const noexcept;

    /** True when the message is whole and well formed: the right magic; sections that
        add up to exactly the message's length; 1 or 2 channels of whole floats
        (channels may be 0 only without audio); at most `maxSamplesPerChannel` samples
        and `maxMidiBytes` of MIDI; every MIDI event complete and valid. */
    static bool isAcceptable (const void* data, size_t numBytes,
                              uint32_t maxSamplesPerChannel, uint32_t maxMidiBytes) noexcept;

    /** Calls `handle (samplePosition, bytes, numBytes)` for each event of a checked
        MIDI section. */
    template <typename Handler>
    static void forEachMidiEvent (const juce::uint8* section, size_t numBytes, Handler&& handle) noexcept
    {
        size_t offset = 0;

        while (offset + 6 <= numBytes)
        {
            const auto position = (int32_t) juce::ByteOrder::littleEndianInt (section + offset);
            const auto length = (size_t) juce::ByteOrder::littleEndianShort (section + offset + 4);

            if (length == 0 || offset + 6 + length > numBytes)
                return;

            handle ((int) position, section + offset + 6, (int) length);
            offset += 6 + length;
        }
    }

    /** True when the bytes are one complete MIDI message. */
    static bool isCompleteMidiMessage (const juce::uint8* bytes, size_t numBytes) noexcept;
};

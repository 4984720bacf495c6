#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

/** Standard MIDI Files written byte by byte, for the readers' tests and the load figures
    of the benchmarks: the framework's writer cannot make every shape a file may have. */
namespace MidiFileBytes
{
using Bytes = std::vector<juce::uint8>;

inline void putVariableLength (Bytes& out, std::uint32_t value)
{
    juce::uint8 groups[5];
    int n = 0;
    do
    {
        groups[n++] = (juce::uint8) (value & 0x7f);
        value >>= 7;
    } while (value != 0 && n < 5);

    while (n > 0)
    {
        --n;
        out.push_back ((juce::uint8) (groups[n] | (n > 0 ? 0x80 : 0)));
    }
}

inline void putBigEndian (Bytes& out, std::uint32_t value, int numBytes)
{
    for (int i = numBytes - 1; i >= 0; --i)
        out.push_back ((juce::uint8) (value >> (8 * i)));
}

/** A header chunk of length 6, then each track body in an "MTrk" chunk of its length. */
inline Bytes file (int fileType, int division, const std::vector<Bytes>& trackBodies)
{
    Bytes out { 'M', 'T', 'h', 'd' };
    putBigEndian (out, 6, 4);
    putBigEndian (out, (std::uint32_t) fileType, 2);
    putBigEndian (out, (std::uint32_t) trackBodies.size(), 2);
    putBigEndian (out, (std::uint32_t) division, 2);

    for (const auto& body : trackBodies)
    {
        out.insert (out.end(), { 'M', 'T', 'r', 'k' });
        putBigEndian (out, (std::uint32_t) body.size(), 4);
        out.insert (out.end(), body.begin(), body.end());
    }

    return out;
}

inline void endOfTrack (Bytes& body)
{
    body.insert (body.end(), { 0x00, 0xff, 0x2f, 0x00 });
}

/** One track of `count` note-ons of one key, one tick apart, no note-off: every one after
    the first meets its key still down. Running status: three bytes an event. */
inline Bytes repeatedNoteOns (int count)
{
    Bytes body;
    body.reserve ((size_t) count * 3 + 8);
    body.insert (body.end(), { 0x00, 0x90, 60, 100 });
    for (int i = 1; i < count; ++i)
        body.insert (body.end(), { 0x01, 60, 100 });
    endOfTrack (body);
    return file (0, 480, { body });
}

/** One track of `count` controller changes, one tick apart, three bytes an event. */
inline Bytes controllers (int count)
{
    Bytes body;
    body.reserve ((size_t) count * 3 + 8);
    body.insert (body.end(), { 0x00, 0xb0, 7, 0 });
    for (int i = 1; i < count; ++i)
        body.insert (body.end(), { 0x01, 7, (juce::uint8) (i & 0x7f) });
    endOfTrack (body);
    return file (0, 480, { body });
}

/** Every key of every channel held down at tick 0, then `count` controller changes, then
    every key let go: each note's end lies the whole file away. */
inline Bytes heldKeysAcross (int count)
{
    Bytes body;
    for (int channel = 0; channel < 16; ++channel)
        for (int key = 0; key < 128; ++key)
            body.insert (body.end(), { 0x00, (juce::uint8) (0x90 | channel), (juce::uint8) key, 90 });
    for (int i = 0; i < count; ++i)
        body.insert (body.end(), { 0x00, 0xb0, 1, (juce::uint8) (i & 0x7f) });
    for (int channel = 0; channel < 16; ++channel)
        for (int key = 0; key < 128; ++key)
            body.insert (body.end(), { 0x01, (juce::uint8) (0x80 | channel), (juce::uint8) key, 0 });
    endOfTrack (body);
    return file (0, 480, { body });
}

/** Ticks that each hold a note-on, a controller and a note-off, so that the order within
    a tick has to be sorted out: `count` ticks, one apart. */
inline Bytes crowdedTicks (int count)
{
    Bytes body;
    for (int i = 0; i < count; ++i)
    {
        const auto key = (juce::uint8) (40 + i % 40);
        body.insert (body.end(), { 0x01, 0x90, key, 90, 0x00, 0xb0, 64, (juce::uint8) (i & 0x7f),
                                   0x00, 0x80, (juce::uint8) (40 + (i + 39) % 40), 0 });
    }
    endOfTrack (body);
    return file (0, 480, { body });
}

/** `count` tracks of one short note each. */
inline Bytes manyTracks (int count)
{
    std::vector<Bytes> bodies;
    for (int k = 0; k < count; ++k)
    {
        Bytes body { 0x00, 0x90, (juce::uint8) (36 + k % 61), 90, 0x01, 0x80, (juce::uint8) (36 + k % 61), 0 };
        endOfTrack (body);
        bodies.push_back (std::move (body));
    }
    return file (1, 480, bodies);
}
} // namespace MidiFileBytes

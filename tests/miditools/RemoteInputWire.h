#pragma once

// A remote-input sender for tests: the wire format the receiver reads (the framing head,
// the 20-byte message head, one run of floats per channel, then the MIDI events).

#include "support/WaitFor.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <functional>
#include <vector>

namespace RemoteInputWire
{
    using Bytes = std::vector<juce::uint8>;

    inline void put32 (Bytes& b, juce::uint32 v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back ((juce::uint8) (v >> (8 * i)));
    }

    inline void put16 (Bytes& b, juce::uint16 v)
    {
        b.push_back ((juce::uint8) v);
        b.push_back ((juce::uint8) (v >> 8));
    }

    /** A remote-input message as a sender writes it: the 20-byte head, one run of
        floats per channel, then MIDI events (position, byte count, bytes). */
    struct WireMessage
    {
        juce::uint32 magic = 0x5A573632;
        juce::uint32 reset = 0;
        juce::uint32 numChannels = 2;
        std::vector<std::vector<float>> audio;
        std::vector<std::pair<int, Bytes>> midi;

        Bytes encode() const
        {
            Bytes audioBytes, midiBytes;

            for (const auto& run : audio)
                for (float f : run)
                {
                    juce::uint32 bits;
                    std::memcpy (&bits, &f, 4);
                    put32 (audioBytes, bits);
                }

            for (const auto& [position, bytes] : midi)
            {
                put32 (midiBytes, (juce::uint32) position);
                put16 (midiBytes, (juce::uint16) bytes.size());
                midiBytes.insert (midiBytes.end(), bytes.begin(), bytes.end());
            }

            Bytes b;
            put32 (b, magic);
            put32 (b, reset);
            put32 (b, numChannels);
            put32 (b, (juce::uint32) audioBytes.size());
            put32 (b, (juce::uint32) midiBytes.size());
            b.insert (b.end(), audioBytes.begin(), audioBytes.end());
            b.insert (b.end(), midiBytes.begin(), midiBytes.end());
            return b;
        }
    };

    inline Bytes frame (const Bytes& payload, juce::uint32 framingMagic = 0x0051766F)
    {
        Bytes b;
        put32 (b, framingMagic);
        put32 (b, (juce::uint32) payload.size());
        b.insert (b.end(), payload.begin(), payload.end());
        return b;
    }

    inline std::vector<float> ramp (int n, float start)
    {
        std::vector<float> v ((size_t) n);
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = start + (float) i;
        return v;
    }

    /** Polls a condition until it holds, or a bound far beyond any normal delay has
        passed; the network thread works meanwhile. */
    inline bool eventually (const std::function<bool()>& condition, int boundMs = 20000)
    {
        return waitFor (condition, std::chrono::milliseconds (boundMs), std::chrono::milliseconds (5));
    }

    struct Sender
    {
        explicit Sender (int port) { connected = socket.connect ("127.0.0.1", port, 2000); }

        bool send (const Bytes& bytes)
        {
            return socket.write (bytes.data(), (int) bytes.size()) == (int) bytes.size();
        }

        /** True when the receiver has closed this socket. */
        bool isClosedByPeer()
        {
            return eventually ([this]
            {
                if (socket.waitUntilReady (true, 0) != 1)
                    return false;

                char c;
                return socket.read (&c, 1, false) <= 0;
            });
        }

        juce::StreamingSocket socket;
        bool connected = false;
    };

} // namespace RemoteInputWire

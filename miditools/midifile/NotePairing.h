#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

/** Finds, in one pass over a sequence, what ends each note: the next note-off of its
    channel and key, or the next note-on of them (before which the framework's pairing of
    a sequence adds a note-off). The same pairs as the framework's matched-pairs update,
    which searches ahead from every note-on and inserts into the middle of the sequence:
    its cost grows with the square of a sequence's length.

    The events are given in their order, each with an index of the caller's choosing. */
class NotePairing
{
public:
    enum class Role { other, noteOn, noteOff };

    /** A note-on with a velocity above 0, a note-off (or a note-on of velocity 0), or
        anything else. */
    static Role roleOf (const juce::uint8* data, size_t size) noexcept
    {
        if (size < 3)
            return Role::other;

        switch (data[0] & 0xf0)
        {
            case 0x80: return Role::noteOff;
            case 0x90: return data[2] != 0 ? Role::noteOn : Role::noteOff;
            default:   return Role::other;
        }
    }

    static constexpr size_t none = ~(size_t) 0;

    /** What one event ends: the note-on it closes (a note-off), or the note-on before which
        it makes the pairing add a note-off (a note-on); and in a malformed sequence whose
        key byte is above 127, the note-on that added note-off also closes. */
    struct Ended
    {
        size_t byEvent = none;
        size_t byAddedNoteOff = none;
    };

    NotePairing() noexcept { open.fill (none); }

    /** The next event of the sequence, `index` naming it: indexes must grow with the
        order. */
    Ended take (size_t index, const juce::uint8* data, size_t size) noexcept
    {
        const auto role = roleOf (data, size);

        if (role == Role::other)
            return {};

        const auto channel = (size_t) (data[0] & 0x0f);
        auto& slot = open[(channel << 8) | data[1]];
        Ended ended;
        ended.byEvent = slot;
        slot = role == Role::noteOn ? index : none;

        // The added note-off is made for the key's low seven bits. For a key byte above
        // 127 that is another key, and a note-on of that one opened after the note-on
        // being closed would have met the added note-off first.
        if (role == Role::noteOn && ended.byEvent != none && data[1] > 127)
        {
            auto& other = open[(channel << 8) | (data[1] & 0x7f)];
            if (other != none && other > ended.byEvent)
            {
                ended.byAddedNoteOff = other;
                other = none;
            }
        }

        return ended;
    }

    /** The note-off the pairing adds before a note-on that ends another: key byte cut to
        seven bits, velocity 0. */
    static std::array<juce::uint8, 3> addedNoteOff (const juce::uint8* noteOn) noexcept
    {
        return { (juce::uint8) (0x80 | (noteOn[0] & 0x0f)), (juce::uint8) (noteOn[1] & 0x7f), 0 };
    }

private:
    // The note-on still open on each channel and key (a file's key byte may be above 127).
    std::array<size_t, 16 * 256> open;
};

#pragma once

#include <array>

/** The fixed wiring of the tonewheel generator: which wheel each key contact and pedal
    contact reads, the resistor wires that set each contact's gain, the drawbar trims,
    and the wheel-to-wheel crosstalk and leakage paths.

    Wheel numbers run 1..91; 0 means no wheel (the silent slot).
*/
namespace ToneWheelTables
{
    inline constexpr int numWheels = 91;
    inline constexpr int numKeys = 61;
    inline constexpr int numDrawbars = 9;
    inline constexpr int numPedalKeys = 25;
    inline constexpr int numResistorTables = 3;

    using KeyRow = std::array<int, numDrawbars>;

    /** Key k (MIDI note 36 + k) at each drawbar, in the order 16', 5 1/3', 8', 4',
        2 2/3', 2', 1 3/5', 1 1/3', 1'. The 16' of the lowest octave folds back onto the
        8' wheels; everything above wheel 91 folds down by octaves into wheels 80..91.
    */
    extern const std::array<KeyRow, numKeys> keyWheelMap;

    /** The 16' wheel of keys 0..11 without the low-octave foldback. */
    constexpr int unfolded16Wheel (int key) noexcept { return key + 1; }
    /** The 16' wheel of keys 0..11 with the low-octave foldback (the 8' wheel). */
    constexpr int folded16Wheel (int key) noexcept { return key + 13; }

    /** The eight wheels read by pedal key k (MIDI note 36 + k). */
    inline constexpr std::array<std::array<int, 8>, numPedalKeys> pedalWheelMap = []
    {
        std::array<std::array<int, 8>, numPedalKeys> map {};
        for (int k = 0; k < numPedalKeys; ++k)
            map[(std::size_t) k] = { k + 1, k < 12 ? k + 13 : k + 20, k + 13, k + 25,
                                     k + 32, k + 37, k + 41, k + 44 };
        return map;
    }();

    /** Trim of each drawbar footage at a trim knob in its centre. */
    extern const std::array<float, numDrawbars> drawbarBaseTrims;

    /** Resistor wire values: 0 "Console: NEW", 1 "Console: OLD", 2 "Spinet". A contact's
        gain is 15 / value; 0 means no wire.
    */
    extern const std::array<std::array<KeyRow, numKeys>, numResistorTables> resistorWireTables;

    /** For each wheel 13..91 (index w - 13), the eight wheels it picks up by crosstalk. */
    extern const std::array<std::array<int, 8>, 79> crosstalkPartners;

    /** For each wheel 13..91 (index w - 13), the wheel whose leakage it carries and the
        weight of that leakage.
    */
    extern const std::array<int, 79> leakageSource;
    extern const std::array<float, 79> leakageGain;

    /** Contact crosstalk of the upper keys 0..35: four (partner key, wheel) pairs each;
        a pair (0, 0) contributes nothing.
    */
    struct ContactPair { int partnerKey; int wheel; };
    extern const std::array<std::array<ContactPair, 4>, 36> keyContactCrosstalk;

    /** Drawbar weights subtracted from the key travel speed of 210 per second. */
    extern const std::array<float, numDrawbars> travelWeights;
}

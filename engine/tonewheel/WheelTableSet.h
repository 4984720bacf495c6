#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

/** One complete set of the tables the render reads from the generator: the playable
    table and length of every wheel and the hum table. A set is built on the thread
    that changes the generator and handed to the audio thread whole (see
    WheelTableExchange); the audio thread only ever reads it.
*/
struct WheelTableSet
{
    /** How the audio thread restarts the wheels when it takes this set. */
    enum class Restart
    {
        none,       // lengths unchanged: every wheel keeps its position
        upperWheels, // a new level, shape or wheel-type set: wheels 44..91 restart at their phase
        all         // a new tuning: every wheel and the hum restart
    };

    static constexpr int numSlots = 92;

    WheelTableSet() = default;
    // wheelTable refers to its own set.
    WheelTableSet (const WheelTableSet&) = delete;
    WheelTableSet& operator= (const WheelTableSet&) = delete;

    std::array<int, numSlots> wheelLength {};
    /** Where wheels 44..91 restart: a third of the table for 44..48 (whose wiring is
        reversed), half of it for 49..91. 0 for the others.
    */
    std::array<int, numSlots> restartPosition {};
    /** Each wheel's table: its wheelLength samples, then its first runOn samples again,
        so that runOn samples can be read on from any position without turning back. */
    static constexpr int runOn = 64;

    /** The samples of the tables. Never changed once made: the sets of every engine in
        the process that hold the same tables share them (see WheelTableBuilder). */
    struct Tables
    {
        std::array<std::vector<float>, numSlots> wheel;
        std::vector<float> hum;
    };
    std::shared_ptr<const Tables> tables = std::make_shared<const Tables>();

    /** set.wheelTable[w]: the table of wheel w. */
    struct WheelTables
    {
        const WheelTableSet& set;
        const std::vector<float>& operator[] (std::size_t w) const noexcept { return set.tables->wheel[w]; }
    };
    WheelTables wheelTable { *this };

    const std::vector<float>& humTable() const noexcept { return tables->hum; }
    int humLength = 0;

    Restart restart = Restart::all;
};

#pragma once

#include <array>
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

    std::array<int, numSlots> wheelLength {};
    /** Where wheels 44..91 restart: a third of the table for 44..48 (whose wiring is
        reversed), half of it for 49..91. 0 for the others.
    */
    std::array<int, numSlots> restartPosition {};
    /** Each wheel's table: its wheelLength samples, then its first runOn samples again,
        so that runOn samples can be read on from any position without turning back. */
    static constexpr int runOn = 64;
    std::array<std::vector<float>, numSlots> wheelTable;

    std::vector<float> humTable;
    int humLength = 0;

    Restart restart = Restart::all;
};

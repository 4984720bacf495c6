#pragma once

#include <array>

/** One generator model: a display name and the level of every wheel. level[0]
    belongs to the silent wheel slot 0 and is 0.
*/
struct GeneratorModel
{
    char name[128];
    float level[92];
};

static_assert (sizeof (GeneratorModel) == 496, "the model rows keep their stored layout");

inline constexpr int generatorModelCount = 23;

/** The 23 models, in the order of the "cmb_Generator" choice. */
extern const std::array<GeneratorModel, generatorModelCount> generatorModelTable;

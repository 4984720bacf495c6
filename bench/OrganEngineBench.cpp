// Render cost of the tonewheel engine, in samples per second on one core: with every
// key of both manuals and the pedals held and every drawbar out (the worst case), and
// with nothing held.

#include "engine/tonewheel/OrganEngine.h"

#include <benchmark/benchmark.h>

namespace
{
void holdEverything (OrganEngine& engine)
{
    for (int d = 0; d < OrganEngine::numDrawbars; ++d)
    {
        engine.setUpperDrawbar (d, 1.0f);
        engine.setLowerDrawbar (d, 1.0f);
    }
    engine.setPedalDrawbar16 (1.0f);
    engine.setPedalDrawbar8 (1.0f);
    engine.setLeakage (0.5f);

    for (int note = 36; note <= 96; ++note)
    {
        engine.noteOn (1, note);
        engine.noteOn (2, note);
    }
    for (int note = 36; note < 36 + OrganEngine::numPedalKeys; ++note)
        engine.noteOn (3, note);
}

void renderLoop (benchmark::State& state, OrganEngine& engine)
{
    for (int i = 0; i < 4096; ++i) // keys fully down before timing
        engine.renderSample();

    float sink = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < 1024; ++i)
            sink += engine.renderSample();
        benchmark::DoNotOptimize (sink);
    }
    state.SetItemsProcessed (state.iterations() * 1024);
}

void BM_OrganEngineAllKeysHeld (benchmark::State& state)
{
    OrganEngine engine ((float) state.range (0));
    holdEverything (engine);
    renderLoop (state, engine);
}

void BM_OrganEngineNoKeys (benchmark::State& state)
{
    OrganEngine engine ((float) state.range (0));
    renderLoop (state, engine);
}
} // namespace

BENCHMARK (BM_OrganEngineAllKeysHeld)->Arg (44100)->Arg (48000);
BENCHMARK (BM_OrganEngineNoKeys)->Arg (44100)->Arg (48000);

BENCHMARK_MAIN();

// Render cost of the tonewheel engine, in samples per second on one core: with every
// key of both manuals and the pedals held and every drawbar out (the worst case), and
// with nothing held.
//
// For instruction counts, a fixed render after the keys settled, alone under callgrind:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*renderCounted*' \
//       zw6_bench_engine --count every|chords SAMPLES
// The instructions collected over SAMPLES are the cost of one sample.

#include "engine/tonewheel/OrganEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
/** Every drawbar of both manuals and the pedals out, and some leakage. */
void pullEveryDrawbar (OrganEngine& engine)
{
    for (int d = 0; d < OrganEngine::numDrawbars; ++d)
    {
        engine.setUpperDrawbar (d, 1.0f);
        engine.setLowerDrawbar (d, 1.0f);
    }
    engine.setPedalDrawbar16 (1.0f);
    engine.setPedalDrawbar8 (1.0f);
    engine.setLeakage (0.5f);
}

void holdEverything (OrganEngine& engine)
{
    pullEveryDrawbar (engine);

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

/** Every drawbar out, a ten-note upper chord, six lower notes and one pedal. */
void holdChord (OrganEngine& engine)
{
    pullEveryDrawbar (engine);

    for (int note : { 55, 60, 62, 64, 67, 69, 72, 74, 76, 79 })
        engine.noteOn (1, note);
    for (int note : { 43, 48, 52, 55, 58, 60 })
        engine.noteOn (2, note);
    engine.noteOn (3, 36);
}

[[gnu::noinline]] float renderCounted (OrganEngine& engine, int samples)
{
    float sink = 0.0f;
    for (int i = 0; i < samples; ++i)
        sink += engine.renderSample();
    return sink;
}

int countRender (const char* workload, int samples)
{
    OrganEngine engine (44100.0f);
    if (std::strcmp (workload, "every") == 0)
        holdEverything (engine);
    else if (std::strcmp (workload, "chords") == 0)
        holdChord (engine);
    else
    {
        std::fprintf (stderr, "--count takes every or chords\n");
        return 1;
    }

    for (int i = 0; i < 4096; ++i) // keys fully down before counting
        engine.renderSample();
    std::printf ("%s: %d samples rendered (%g)\n", workload, samples, (double) renderCounted (engine, samples));
    return 0;
}
} // namespace

BENCHMARK (BM_OrganEngineAllKeysHeld)->Arg (44100)->Arg (48000);
BENCHMARK (BM_OrganEngineNoKeys)->Arg (44100)->Arg (48000);

int main (int argc, char** argv)
{
    if (argc == 4 && std::strcmp (argv[1], "--count") == 0)
        return countRender (argv[2], std::max (1, std::atoi (argv[3])));

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

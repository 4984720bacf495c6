// The instrument side by side with the open tonewheel organ that Debian packages as
// "setbfree": loaded as plug-ins through the framework's hosting, fed the same MIDI in
// the same process. Our LV2 plug-in meets the peer's LV2 plug-in in the same LV2 host (the
// framework's, on lilv), the fairest comparison; our VST3 bundle runs beside them, so
// that the two formats of ours are held to the same speed. Each plug-in is prepared once
// per block size; the process stays on one core and the plug-ins run in turns, round
// after round, so all meet the same machine. Timings on this kind of machine vary a lot
// from core to core and minute to minute, so the figures that matter are the ratios of
// the real-time factors within each round: their medians and spreads are reported.
//
//   zw6_bench_peer [--seconds S] [--rounds N] [--warmup S] [--against BUNDLE]
//                  [--startup-rounds N] [--startup-only 1]
//                  [--blocks 1,16,64,512,4096] [--workloads probe,every,chords,idle]
//                  [--instructions 0|1] [--instruction-seconds S]
//
// By default the chords changing every two seconds and all 147 keys held are played in
// blocks of 1, 16, 64, 512 and 4,096 samples. When valgrind is installed, the same cells
// are then counted in instructions in a child of this program under callgrind (one round
// of --instruction-seconds, 0.5 s by default), and the run ends with one table of the
// time ratios (median and spread) and the instruction ratios side by side.
//
// First the start in a new process is compared (bundle load, first and later instance,
// their heap, each in fresh processes of this program; see StartupTiming.h), then the
// rendering. The built LV2 bundle is linked into the run's temporary home (~/.lv2).
//
// Before the rounds each plug-in renders some seconds of silence (--warmup, 15 by
// default, in blocks of 512 whatever the block size measured), as an instance that has
// been open for a while. Each is prepared for blocks of up to the larger of the measured
// size and 512, as hosts announce a largest block and then send smaller ones.
//
// --against puts another build of our own VST3 bundle (a copy kept in a folder of its
// own, named ZW6-II.vst3) in the peer's place: the same in-turn rounds then measure a
// change to the instrument against the build before it.
//
//   zw6_bench_peer ... --formats lv2|vst3|both (both by default)
//
// leaves one of our formats out of the rounds.
//
// Run under callgrind (valgrind --tool=callgrind --collect-atstart=no), each measured run
// is collected and dumped on its own, labelled with plug-in, workload and block size, so
// that instruction counts, which do not depend on the core, stand beside the times
// (bench/run.sh does this).
//
// When the peer is not installed the comparison is skipped and the program says so.

#include "bench/BenchRunSupport.h"
#include "bench/BenchWorkloads.h"
#include "bench/StartupTiming.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sched.h>
#include <valgrind/callgrind.h>

using namespace BenchWorkloads;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr const char* peerUri = "http://gareus.org/oss/lv2/b_synth";
constexpr const char* ourUri = "https://zw6.invalid/plugins/zw6-ii";

/** One plug-in of the rounds: how a host finds it. */
struct Contender
{
    juce::String name;
    bool isLv2 = false;
    juce::String identifier;
};

/** The built LV2 bundle where the framework's LV2 host looks for a user's plug-ins
    (~/.lv2, in the run's temporary home), as it would be installed there; false when it
    could not be put there. */
bool installOurBundle()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".lv2");
    const juce::File bundle (ZW6_LV2_BUNDLE);
    return folder.createDirectory() && bundle.createSymbolicLink (folder.getChildFile (bundle.getFileName()), true);
}

using BenchRunSupport::threadCpuSeconds;

using BenchRunSupport::TemporaryHome;

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& identifier, int blockSize)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, identifier);
    if (found.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        std::printf ("  could not load %s: %s\n", identifier.toRawUTF8(), error.toRawUTF8());
    return instance;
}

/** Plays the workload's keys, lets them settle, then renders the given time and returns
    the real-time factor on this thread's CPU time. The plug-in was prepared once, when
    loaded; under callgrind the measured blocks are collected and dumped as `label`. */
double realTimeFactor (juce::AudioPluginInstance& plugin, Keys keys, int blockSize, double seconds, const juce::String& label)
{
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 2);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    // The workload's keys go down once, during the settling blocks, and stay held for the
    // measured run, as a player holds them.
    auto renderBlocks = [&] (int blocks, const juce::MidiBuffer* events)
    {
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            if (events != nullptr)
                midi.addEvents (*events, 0, -1, 0);
            buffer.clear();
            plugin.processBlock (buffer, midi);
        }
    };

    auto ons = noteOns (keys);
    const int settleBlocks = juce::jmax (8, (int) (0.5 * sampleRate / blockSize));
    renderBlocks (1, &ons);
    renderBlocks (settleBlocks - 1, nullptr);

    const int blocks = juce::jmax (1, (int) (seconds * sampleRate / blockSize));
    // The probe-like workload changes its chord every two seconds while measured.
    const int blocksPerChord = juce::jmax (1, (int) (probeChordSeconds * sampleRate / blockSize));
    std::vector<juce::MidiBuffer> chordChanges;
    if (keys == Keys::probe)
        for (int c = 1; c <= blocks / blocksPerChord + 1; ++c)
            chordChanges.push_back (probeChordChange (c));

    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;   // on: the run starts with collection off
    const double start = threadCpuSeconds();
    for (int b = 0; b < blocks; ++b)
    {
        const bool change = keys == Keys::probe && b > 0 && b % blocksPerChord == 0;
        renderBlocks (1, change ? &chordChanges[(size_t) (b / blocksPerChord - 1)] : nullptr);
    }
    const double cpu = threadCpuSeconds() - start;
    CALLGRIND_TOGGLE_COLLECT;   // off again
    CALLGRIND_DUMP_STATS_AT (label.toRawUTF8());
    if (keys != Keys::none && buffer.getMagnitude (0, blockSize) <= 0.0f)
        std::printf ("  (%s was silent at the end of the run)\n", plugin.getName().toRawUTF8());

    // Release the keys and let the tails fade, so the next run starts from silence.
    juce::MidiBuffer offs;
    for (int channel = 1; channel <= 3; ++channel)
        offs.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
    renderBlocks (1, &offs);
    renderBlocks (juce::jmax (2, (int) (0.2 * sampleRate / blockSize)), nullptr);

    return ((double) blocks * blockSize / sampleRate) / juce::jmax (1.0e-9, cpu);
}

/** Renders the given time of silence without MIDI, in blocks of blockSize. */
void warmUp (juce::AudioPluginInstance& plugin, int blockSize, double seconds)
{
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 2);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer none;
    for (int b = 0; b < (int) (seconds * sampleRate / blockSize); ++b)
    {
        buffer.clear();
        plugin.processBlock (buffer, none);
    }
}

/** Keeps the process on the core it runs on now, so that every run meets the same one. */
int pinToCurrentCore()
{
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return -1;
    cpu_set_t set;
    CPU_ZERO (&set);
    CPU_SET (cpu, &set);
    return sched_setaffinity (0, sizeof (set), &set) == 0 ? cpu : -1;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** The largest block a plug-in is prepared for, and the warm-up's block. */
constexpr int warmUpBlock = 512;

std::vector<int> parseBlocks (const juce::String& text)
{
    std::vector<int> blocks;
    for (const auto& token : juce::StringArray::fromTokens (text, ",", {}))
        if (const int b = token.trim().getIntValue(); b >= 1 && b <= 8192)
            blocks.push_back (b);
    return blocks;
}

std::vector<Keys> parseWorkloads (const juce::String& text)
{
    std::vector<Keys> keys;
    for (const auto& token : juce::StringArray::fromTokens (text, ",", {}))
    {
        const auto t = token.trim();
        if (t == "probe")       keys.push_back (Keys::probe);
        else if (t == "every")  keys.push_back (Keys::everyKey);
        else if (t == "chords") keys.push_back (Keys::chords);
        else if (t == "idle")   keys.push_back (Keys::none);
    }
    return keys;
}

/** The short name of a workload in the labels of the instruction counts. */
const char* workloadTag (Keys keys)
{
    switch (keys)
    {
        case Keys::probe:    return "probe";
        case Keys::everyKey: return "every";
        case Keys::chords:   return "chords";
        case Keys::none:     return "idle";
        case Keys::oneNote:  return "one";
    }
    return "";
}

/** One cell of the final table: a workload at a block size. */
struct Cell
{
    Keys keys;
    int block;
    std::vector<double> ratios;   // ours (the first contender) over the peer, per round
    double ourInstructions = 0, peerInstructions = 0;   // per second of audio
};

/** Runs this program under callgrind over the same cells, one round each, and reads the
    instructions per second of audio of our first format and of the peer from the dumps;
    false when valgrind is not there or the run failed. */
bool countInstructions (std::vector<Cell>& cells, const juce::String& formats, const juce::String& blocks,
                        const juce::String& workloads, double seconds, double warmup, const juce::String& ourName,
                        const juce::String& peerName)
{
    if (juce::File ("/usr/bin/valgrind").existsAsFile() == false)
    {
        std::printf ("\nvalgrind is not installed: instruction counts skipped (apt-get install valgrind)\n");
        return false;
    }

    const auto dumps = juce::File::createTempFile ("");
    if (! dumps.createDirectory())
        return false;
    const juce::ScopeGuard removeDumps { [&dumps] { dumps.deleteRecursively(); } };

    std::printf ("\nCounting instructions under callgrind (%.1f s per cell, one round; this takes some minutes)...\n", seconds);
    std::fflush (stdout);
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess child;
    const juce::StringArray arguments { "/usr/bin/valgrind", "--tool=callgrind", "--collect-atstart=no",
                                        "--callgrind-out-file=" + dumps.getChildFile ("run").getFullPathName(),
                                        self, "--seconds", juce::String (seconds), "--rounds", "1",
                                        "--warmup", juce::String (warmup), "--startup-rounds", "0", "--instructions", "0",
                                        "--formats", formats, "--blocks", blocks, "--workloads", workloads };
    if (! child.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;
    child.readAllProcessOutput();
    if (! child.waitForProcessToFinish (4 * 3600 * 1000) || child.getExitCode() != 0)
    {
        std::printf ("  the callgrind run failed\n");
        return false;
    }

    // Each measured run is dumped on its own, labelled "<plug-in>: <workload tag>, block <n>".
    int found = 0;
    for (const auto& file : dumps.findChildFiles (juce::File::findFiles, false, "run*"))
    {
        juce::String label;
        double total = -1;
        for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        {
            if (line.startsWith ("desc: Trigger: Client Request: "))
                label = line.fromFirstOccurrenceOf ("desc: Trigger: Client Request: ", false, false).trim();
            else if (line.startsWith ("totals:"))
                total = line.fromFirstOccurrenceOf ("totals:", false, false).trim().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
        }
        if (label.isEmpty() || total < 0)
            continue;
        const auto who = label.upToFirstOccurrenceOf (": ", false, false);
        const auto what = label.fromFirstOccurrenceOf (": ", false, false);
        for (auto& cell : cells)
        {
            if (what != juce::String (workloadTag (cell.keys)) + ", block " + juce::String (cell.block))
                continue;
            if (who == ourName)
                cell.ourInstructions = total / seconds, ++found;
            else if (who == peerName)
                cell.peerInstructions = total / seconds, ++found;
        }
    }
    return found > 0;
}
} // namespace

int main (int argc, char** argv)
{
    // A child of the start comparison: measures one start in this fresh process, in the
    // settings folder its parent prepared, with the path its parent set.
    if (argc >= 4 && juce::String (argv[1]) == "--startup-child")
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const juce::String format (argv[2]), identifier (argv[3]);
        return format == "lv2" ? StartupTiming::runChild<juce::LV2PluginFormat> (identifier, sampleRate, 512)
                               : StartupTiming::runChild<juce::VST3PluginFormat> (identifier, sampleRate, 512);
    }


    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    if (! installOurBundle())
    {
        std::printf ("the ZW6-II LV2 bundle could not be put into the run's home: %s\n", ZW6_LV2_BUNDLE);
        return 1;
    }

    const bool underCallgrind = RUNNING_ON_VALGRIND != 0;
    double seconds = underCallgrind ? 0.5 : 10.0;
    int rounds = underCallgrind ? 1 : 5;
    double warmup = 15.0;
    juce::String against;   // another build's VST3 bundle in the peer's place
    int startupRounds = underCallgrind ? 0 : 7;
    bool startupOnly = false;
    juce::String formats ("both");
    juce::String blockList ("1,16,64,512,4096"), workloadList ("probe,every");
    bool countInstructionsToo = ! underCallgrind;
    double instructionSeconds = 0.5;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]), value (argv[i + 1]);
        if (option == "--seconds")
            seconds = juce::jlimit (0.1, 3600.0, value.getDoubleValue());
        else if (option == "--rounds")
            rounds = juce::jlimit (1, 100, value.getIntValue());
        else if (option == "--warmup")
            warmup = juce::jlimit (0.0, 3600.0, value.getDoubleValue());
        else if (option == "--against")
            against = value;
        else if (option == "--startup-rounds")
            startupRounds = juce::jlimit (0, 100, value.getIntValue());
        else if (option == "--startup-only")
            startupOnly = value.getIntValue() != 0;
        else if (option == "--formats")
            formats = value;
        else if (option == "--blocks")
            blockList = value;
        else if (option == "--workloads")
            workloadList = value;
        else if (option == "--instructions")
            countInstructionsToo = value.getIntValue() != 0;
        else if (option == "--instruction-seconds")
            instructionSeconds = juce::jlimit (0.1, 60.0, value.getDoubleValue());
    }

    std::vector<Contender> contenders;
    if (formats != "vst3")
        contenders.push_back ({ "ZW6-II LV2", true, ourUri });
    if (formats != "lv2")
        contenders.push_back ({ "ZW6-II VST3", false, ZW6_VST3_BUNDLE });
    contenders.push_back (against.isEmpty() ? Contender { "setBfree", true, peerUri } : Contender { "other build", false, against });

    if (startupRounds > 0)
    {
        juce::LV2PluginFormat probe;
        juce::OwnedArray<juce::PluginDescription> found;
        if (against.isEmpty())
            probe.findAllTypesForFile (found, peerUri);
        if (against.isEmpty() && found.isEmpty())
        {
            std::printf ("setBfree LV2 (%s) is not installed: start comparison skipped (apt-get install setbfree)\n", peerUri);
        }
        else
        {
            const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
            juce::StringArray names;
            for (const auto& c : contenders)
                names.add (c.name);
            StartupTiming::compare (startupRounds, names, [&] (int who)
            {
                const auto& c = contenders[(size_t) who];
                return juce::StringArray { self, "--startup-child", c.isLv2 ? "lv2" : "vst3", c.identifier };
            });
        }
        if (startupOnly)
            return 0;
    }

    const auto blockSizes = parseBlocks (blockList);
    const auto workloads = parseWorkloads (workloadList);
    if (blockSizes.empty() || workloads.empty())
    {
        std::printf ("no block sizes or workloads to run (--blocks %s --workloads %s)\n", blockList.toRawUTF8(), workloadList.toRawUTF8());
        return 1;
    }

    const int core = pinToCurrentCore();
    juce::StringArray names;
    for (const auto& c : contenders)
        names.add (c.name);
    std::printf ("\nSide by side: %s (hosted as plug-ins, same MIDI, factory settings),\n"
                 "%d rounds of %.1f s each, in turns%s, each plug-in warmed up with %.0f s of silence:\n",
                 names.joinIntoString (", ").toRawUTF8(), rounds, seconds,
                 core >= 0 ? (", pinned to core " + juce::String (core)).toRawUTF8() : "", warmup);

    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    const auto count = contenders.size();
    const auto& peerName = contenders.back().name;
    std::vector<Cell> cells;

    for (int blockSize : blockSizes)
    {
        // Loaded and prepared once for this block size; never prepared again.
        const int largestBlock = juce::jmax (blockSize, warmUpBlock);
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
        for (const auto& c : contenders)
        {
            plugins.push_back (c.isLv2 ? load (lv2, c.identifier, largestBlock) : load (vst3, c.identifier, largestBlock));
            if (plugins.back() != nullptr)
                continue;
            if (&c == &contenders.back() && against.isEmpty())
            {
                std::printf ("  setBfree LV2 (%s) is not installed: comparison skipped (apt-get install setbfree)\n", peerUri);
                return 0;
            }
            std::printf ("  %s did not load: %s\n", c.name.toRawUTF8(), c.identifier.toRawUTF8());
            return 1;
        }
        for (auto& plugin : plugins)
            plugin->prepareToPlay (sampleRate, largestBlock);
        for (auto& plugin : plugins)
            warmUp (*plugin, largestBlock, warmup);

        for (auto keys : workloads)
        {
            const juce::String tag = juce::String (workloadTag (keys)) + ", block " + juce::String (blockSize);
            std::vector<std::vector<double>> factors (count);
            for (int round = 0; round < rounds; ++round)
            {
                // Each goes first in turn, so none always meets a warmer cache.
                for (size_t turn = 0; turn < count; ++turn)
                {
                    const auto who = (turn + (size_t) round) % count;
                    factors[who].push_back (realTimeFactor (*plugins[who], keys, blockSize, seconds, contenders[who].name + ": " + tag));
                }
            }

            // Each of ours against the peer, and our two formats against each other, round
            // by round.
            auto ratiosOf = [&] (size_t a, size_t b)
            {
                std::vector<double> ratios;
                for (int round = 0; round < rounds; ++round)
                    ratios.push_back (factors[a][(size_t) round] / factors[b][(size_t) round]);
                return ratios;
            };
            auto ratioText = [&] (size_t a, size_t b)
            {
                const auto ratios = ratiosOf (a, b);
                const auto [low, high] = std::minmax_element (ratios.begin(), ratios.end());
                return juce::String::formatted ("%.2f (rounds %.2f..%.2f)", median (ratios), *low, *high);
            };

            std::printf ("  %-40s block %4d:", keysName (keys), blockSize);
            for (size_t who = 0; who < count; ++who)
                std::printf ("  %s %7.1fx", contenders[who].name.toRawUTF8(), median (factors[who]));
            std::printf ("\n");
            for (size_t who = 0; who + 1 < count; ++who)
                std::printf ("      %s / %s %s\n", contenders[who].name.toRawUTF8(), peerName.toRawUTF8(), ratioText (who, count - 1).toRawUTF8());
            if (count == 3)
                std::printf ("      %s / %s %s\n", contenders[0].name.toRawUTF8(), contenders[1].name.toRawUTF8(), ratioText (0, 1).toRawUTF8());
            std::fflush (stdout);
            cells.push_back ({ keys, blockSize, ratiosOf (0, count - 1) });
        }

        for (auto& plugin : plugins)
            plugin->releaseResources();
    }

    if (underCallgrind)
        return 0;

    // The same cells in instructions, which do not move with the machine's load.
    const bool counted = countInstructionsToo
                      && countInstructions (cells, formats == "both" ? juce::String ("lv2") : formats, blockList, workloadList,
                                            instructionSeconds, warmup, contenders.front().name, peerName);

    std::printf ("\n%s against %s: real-time factor ratios (ours over the peer's, above 1 is faster), "
                 "median [min-max] of %d rounds%s\n\n",
                 contenders.front().name.toRawUTF8(), peerName.toRawUTF8(), rounds,
                 counted ? ", and the ratio of the peer's instructions per second of audio to ours" : "");
    std::printf ("| Workload | Block | Time ratio, median [min-max] | Instruction ratio |\n|---|---|---|---|\n");
    for (const auto& cell : cells)
    {
        const auto [low, high] = std::minmax_element (cell.ratios.begin(), cell.ratios.end());
        const auto instructions = cell.ourInstructions > 0 && cell.peerInstructions > 0
                                    ? juce::String::formatted ("%.2f", cell.peerInstructions / cell.ourInstructions)
                                    : juce::String ("-");
        std::printf ("| %s | %d | %.2f [%.2f-%.2f] | %s |\n", keysName (cell.keys), cell.block, median (cell.ratios), *low, *high,
                     instructions.toRawUTF8());
    }
    std::fflush (stdout);
    return 0;
}

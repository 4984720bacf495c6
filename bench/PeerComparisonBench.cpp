// The instrument side by side with the open tonewheel organ that Debian packages as
// "setbfree": loaded as plug-ins and fed the same MIDI in the same process. First in a
// plain LV2 host on lilv (bench/LilvHost.h), the way the organ's users meet both: our LV2
// plug-in and the peer's, each block's MIDI written into the plug-in's atom input and
// run() called, nothing else. Then, labelled apart, both again in the framework's LV2
// host, with our VST3 bundle beside them, so that the two formats of ours are held to the
// same speed (the framework's host visits every parameter of a plug-in around each call:
// at small blocks that weighs on a plug-in with many parameters). Each plug-in is prepared
// once per block size; the process stays on one core and the plug-ins run in turns, round
// after round, so all meet the same machine. Timings on this kind of machine vary a lot
// from core to core and minute to minute, so the figures that matter are the ratios of
// the real-time factors within each round: their medians and spreads are reported, with
// the machine's load beside them.
//
//   zw6_bench_peer [--seconds S] [--rounds N] [--warmup S] [--against BUNDLE]
//                  [--startup-rounds N] [--startup-only 1]
//                  [--blocks 1,16,64,512,4096] [--workloads probe,every,chords,idle]
//                  [--hosts lilv,framework] [--formats lv2|vst3|both]
//                  [--instructions 0|1] [--instruction-seconds S]
//
// By default the chords changing every two seconds and all 147 keys held are played in
// blocks of 1, 16, 64, 512 and 4,096 samples. When valgrind is installed, the same cells
// are then counted in instructions in a child of this program under callgrind (one round
// of --instruction-seconds, 0.5 s by default), and the run ends with one table of the
// time ratios (median and spread) and the instruction ratios side by side (lilv host),
// the start and memory figures beside the peer's, and the same ratios in the framework's
// host, with each plug-in's instructions per call.
//
// First the start in a new process is compared (bundle load, the first instance of a
// first-ever start and of a later one, ten instances' heap and resident memory, each in
// fresh processes of this program; see StartupTiming.h), in each host, then the rendering. The built LV2 bundle is linked into the run's temporary home
// (~/.lv2), where both hosts look for a user's plug-ins.
//
// Before the rounds each plug-in renders some seconds of silence (--warmup, 15 by
// default, in the largest blocks it is prepared for), as an instance that has been open
// for a while. Each is prepared for blocks of up to the larger of the measured
// size and 512, as hosts announce a largest block and then send smaller ones.
//
// --against puts another build of our own VST3 bundle (a copy kept in a folder of its
// own, named ZW6-II.vst3) in the peer's place, in the framework's host only: the same
// in-turn rounds then measure a change to the instrument against the build before it.
// --hosts leaves one of the hosts out, --formats one of our formats in the framework's
// host.
//
// Run under callgrind (valgrind --tool=callgrind --collect-atstart=no), each measured run
// is collected and dumped on its own, labelled with plug-in, workload and block size, so
// that instruction counts, which do not depend on the core, stand beside the times.
//
// When the peer is not installed the comparison is skipped and the program says so.

#include "bench/BenchRunSupport.h"
#include "bench/BenchWorkloads.h"
#include "bench/LilvHost.h"
#include "bench/StartupTiming.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sched.h>
#include <thread>
#include <valgrind/callgrind.h>

using namespace BenchWorkloads;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr const char* peerUri = "http://gareus.org/oss/lv2/b_synth";
constexpr const char* ourUri = "https://zw6.invalid/plugins/zw6-ii";

enum class Host { lilv, framework };

/** One plug-in of the rounds: how a host finds it, and which contender it is held
    against (none for a peer). */
struct Contender
{
    juce::String name;
    Host host;
    bool isLv2 = false;
    juce::String identifier;
    int peer = -1;
};

/** The built LV2 bundle where LV2 hosts look for a user's plug-ins (~/.lv2, in the run's
    temporary home), as it would be installed there; false when it could not be put there. */
bool installOurBundle()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".lv2");
    const juce::File bundle (ZW6_LV2_BUNDLE);
    return folder.createDirectory() && bundle.createSymbolicLink (folder.getChildFile (bundle.getFileName()), true);
}

using BenchRunSupport::threadCpuSeconds;

using BenchRunSupport::TemporaryHome;

/** A loaded and prepared plug-in as the rounds drive it, whatever hosts it. */
struct Player
{
    virtual ~Player() = default;
    /** One block of numSamples (at most the prepared length) with these events. */
    virtual void render (const juce::MidiBuffer& events, int numSamples) = 0;
    /** The largest magnitude of the first output in the last block of numSamples. */
    virtual float magnitude (int numSamples) const = 0;
};

/** Through the framework's hosting: the host's buffers cleared and filled each block. */
struct FrameworkPlayer final : Player
{
    FrameworkPlayer (std::unique_ptr<juce::AudioPluginInstance> p, int largestBlock)
        : plugin (std::move (p)),
          buffer (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels(), 2), largestBlock)
    {
        midi.ensureSize (4096);
        plugin->prepareToPlay (sampleRate, largestBlock);
    }

    ~FrameworkPlayer() override { plugin->releaseResources(); }

    void render (const juce::MidiBuffer& events, int numSamples) override
    {
        if (buffer.getNumSamples() != numSamples)
            buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
        midi.clear();
        if (! events.isEmpty())
            midi.addEvents (events, 0, -1, 0);
        buffer.clear();
        plugin->processBlock (buffer, midi);
    }

    float magnitude (int numSamples) const override { return buffer.getMagnitude (0, 0, juce::jmin (numSamples, buffer.getNumSamples())); }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** Through the plain lilv host: the events written into the atom input, run(). */
struct LilvPlayer final : Player
{
    LilvPlayer (const char* uri, int largestBlock) : instance (uri, sampleRate, largestBlock) {}

    void render (const juce::MidiBuffer& events, int numSamples) override { instance.run (events, numSamples); }
    float magnitude (int numSamples) const override { return instance.magnitude (numSamples); }

    LilvHost::Instance instance;
};

std::unique_ptr<Player> load (const Contender& c, juce::AudioPluginFormat& lv2, juce::AudioPluginFormat& vst3, int largestBlock)
{
    if (c.host == Host::lilv)
    {
        auto player = std::make_unique<LilvPlayer> (c.identifier.toRawUTF8(), largestBlock);
        return player->instance.isValid() ? std::move (player) : nullptr;
    }

    auto& format = c.isLv2 ? lv2 : vst3;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, c.identifier);
    if (found.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, largestBlock, error);
    if (instance == nullptr)
    {
        std::printf ("  could not load %s: %s\n", c.identifier.toRawUTF8(), error.toRawUTF8());
        return nullptr;
    }
    return std::make_unique<FrameworkPlayer> (std::move (instance), largestBlock);
}

/** Plays the workload's keys, lets them settle, then renders the given time and returns
    the real-time factor on this thread's CPU time. The plug-in was prepared once, when
    loaded; under callgrind the measured blocks are collected and dumped as `label`. */
double realTimeFactor (Player& plugin, const juce::String& name, Keys keys, int blockSize, double seconds, const juce::String& label)
{
    const juce::MidiBuffer none;

    // The workload's keys go down once, during the settling blocks, and stay held for the
    // measured run, as a player holds them.
    auto renderBlocks = [&] (int blocks, const juce::MidiBuffer& events)
    {
        for (int b = 0; b < blocks; ++b)
            plugin.render (b == 0 ? events : none, blockSize);
    };

    const auto ons = noteOns (keys);
    const int settleBlocks = juce::jmax (8, (int) (0.5 * sampleRate / blockSize));
    renderBlocks (1, ons);
    renderBlocks (settleBlocks - 1, none);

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
        plugin.render (change ? chordChanges[(size_t) (b / blocksPerChord - 1)] : none, blockSize);
    }
    const double cpu = threadCpuSeconds() - start;
    CALLGRIND_TOGGLE_COLLECT;   // off again
    CALLGRIND_DUMP_STATS_AT (label.toRawUTF8());
    if (keys != Keys::none && plugin.magnitude (blockSize) <= 0.0f)
        std::printf ("  (%s was silent at the end of the run)\n", name.toRawUTF8());

    // Release the keys and let the tails fade, so the next run starts from silence.
    juce::MidiBuffer offs;
    for (int channel = 1; channel <= 3; ++channel)
        offs.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
    renderBlocks (1, offs);
    renderBlocks (juce::jmax (2, (int) (0.2 * sampleRate / blockSize)), none);

    return ((double) blocks * blockSize / sampleRate) / juce::jmax (1.0e-9, cpu);
}

/** Renders the given time of silence without MIDI, in blocks of blockSize. */
void warmUp (Player& plugin, int blockSize, double seconds)
{
    const juce::MidiBuffer none;
    for (int b = 0; b < (int) (seconds * sampleRate / blockSize); ++b)
        plugin.render (none, blockSize);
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

/** The machine's load: the 1-minute average of runnable threads (/proc/loadavg). */
double loadAverage()
{
    double load = -1.0;
    if (auto* f = std::fopen ("/proc/loadavg", "r"))
    {
        if (std::fscanf (f, "%lf", &load) != 1)
            load = -1.0;
        std::fclose (f);
    }
    return load;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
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

/** One cell of the final tables: a workload at a block size. */
struct Cell
{
    Keys keys;
    int block;
    std::vector<std::vector<double>> factors;   // per contender, per round
    std::vector<double> instructions;           // per contender, per second of audio (0: not counted)
};

/** Runs this program under callgrind over the same cells and contenders, one round each,
    and reads each contender's instructions per second of audio from the dumps; false
    when valgrind is not there or the run failed. */
bool countInstructions (std::vector<Cell>& cells, const std::vector<Contender>& contenders, const juce::StringArray& passOn,
                        double seconds)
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
    juce::StringArray arguments { "/usr/bin/valgrind", "--tool=callgrind", "--collect-atstart=no",
                                  "--callgrind-out-file=" + dumps.getChildFile ("run").getFullPathName(),
                                  self, "--seconds", juce::String (seconds), "--rounds", "1",
                                  "--startup-rounds", "0", "--instructions", "0" };
    arguments.addArray (passOn);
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
            for (size_t c = 0; c < contenders.size(); ++c)
                if (who == contenders[c].name)
                    cell.instructions[c] = total / seconds, ++found;
        }
    }
    return found > 0;
}

/** "median [min-max]" of a contender's real-time factor over its peer's, round by round. */
juce::String ratioText (const Cell& cell, size_t who, size_t peer)
{
    std::vector<double> ratios;
    for (size_t round = 0; round < cell.factors[who].size() && round < cell.factors[peer].size(); ++round)
        ratios.push_back (cell.factors[who][round] / cell.factors[peer][round]);
    if (ratios.empty())
        return "-";
    const auto [low, high] = std::minmax_element (ratios.begin(), ratios.end());
    return juce::String::formatted ("%.2f [%.2f-%.2f]", median (ratios), *low, *high);
}

juce::String instructionRatioText (const Cell& cell, size_t who, size_t peer)
{
    return cell.instructions[who] > 0 && cell.instructions[peer] > 0
             ? juce::String::formatted ("%.2f", cell.instructions[peer] / cell.instructions[who])
             : juce::String ("-");
}

/** The start figures of one pair, as the final table shows them. */
void printStartTable (const StartupTiming::Comparison& start, const juce::String& ours, const juce::String& peer, int rounds)
{
    if (start.isEmpty())
        return;
    std::printf ("\n| Start in a new process (median [min-max] of %d) | %s | %s | ratio |\n|---|---|---|---|\n",
                 rounds, ours.toRawUTF8(), peer.toRawUTF8());
    auto row = [] (const char* what, const std::vector<std::vector<double>>& v, const char* unit, const char* format)
    {
        auto text = [&] (const std::vector<double>& w)
        {
            if (w.empty())
                return juce::String ("-");
            const auto [low, high] = std::minmax_element (w.begin(), w.end());
            return juce::String::formatted (format, median (w)) + " [" + juce::String::formatted (format, *low) + "-"
                 + juce::String::formatted (format, *high) + "] " + unit;
        };
        const double peerMedian = median (v.back());
        std::printf ("| %s | %s | %s | %.2f |\n", what, text (v.front()).toRawUTF8(), text (v.back()).toRawUTF8(),
                     peerMedian > 0.0 ? median (v.front()) / peerMedian : 0.0);
    };
    row ("Bundle load (the host's scan)", start.load, "ms", "%.0f");
    row ("First instance, first-ever start: no settings folder (create + prepare + first run)", start.firstEver, "ms", "%.0f");
    row ("First instance, settings folder in place", start.first, "ms", "%.0f");
    row ("Second instance", start.second, "ms", "%.0f");
    row ("Heap of a further instance (mean of instances 2-10)", start.furtherMemory, "MB", "%.1f");
    row ("Heap of the tenth instance", start.tenthMemory, "MB", "%.1f");
    row ("Resident memory of a further instance (mean of instances 2-10)", start.furtherResident, "MB", "%.1f");
    row ("Resident memory of the tenth instance", start.tenthResident, "MB", "%.1f");
    row ("Resident memory of the first instance (code and libraries included)", start.firstResident, "MB", "%.1f");
}
} // namespace

int main (int argc, char** argv)
{
    // A child of the start comparison: measures one start in this fresh process, in the
    // settings folder its parent prepared, with the path its parent set; with "first-ever"
    // after them, in a new home of its own with no settings folder (our bundle linked
    // into it as the parent's is).
    if (argc >= 4 && juce::String (argv[1]) == "--startup-child")
    {
        const juce::String format (argv[2]), identifier (argv[3]);
        std::unique_ptr<TemporaryHome> firstEverHome;
        if (argc >= 5 && juce::String (argv[4]) == "first-ever")
        {
            firstEverHome = std::make_unique<TemporaryHome>();
            if (firstEverHome->folder.isEmpty() || ! installOurBundle())
                return 1;
        }
        if (format == "lilv")
        {
            // A plain host: no framework, no message loop.
            return StartupTiming::measureChild ([&] { return LilvHost::World::get().find (identifier.toRawUTF8()) != nullptr; },
                                                [&]
                                                {
                                                    auto instance = std::make_unique<LilvHost::Instance> (identifier.toRawUTF8(), sampleRate, 512);
                                                    if (! instance->isValid())
                                                        return std::unique_ptr<LilvHost::Instance>();
                                                    instance->run (juce::MidiBuffer(), 512);
                                                    return instance;
                                                });
        }
        juce::ScopedJuceInitialiser_GUI juce;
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
    juce::String formats ("both"), hosts ("lilv,framework");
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
        else if (option == "--hosts")
            hosts = value;
        else if (option == "--blocks")
            blockList = value;
        else if (option == "--workloads")
            workloadList = value;
        else if (option == "--instructions")
            countInstructionsToo = value.getIntValue() != 0;
        else if (option == "--instruction-seconds")
            instructionSeconds = juce::jlimit (0.1, 60.0, value.getDoubleValue());
    }

    // Another build of ours takes the peer's place in the framework's host only.
    if (against.isNotEmpty())
        hosts = "framework";

    // The contenders by host, each host's peer last among its own.
    std::vector<Contender> contenders;
    std::vector<std::vector<int>> groups;   // the contenders of each host, in order
    if (hosts.contains ("lilv"))
    {
        const int peer = (int) contenders.size() + 1;
        contenders.push_back ({ "ZW6-II LV2 (lilv)", Host::lilv, true, ourUri, peer });
        contenders.push_back ({ "setBfree (lilv)", Host::lilv, true, peerUri, -1 });
        groups.push_back ({ peer - 1, peer });
    }
    if (hosts.contains ("framework"))
    {
        const int first = (int) contenders.size();
        const int peer = first + (formats == "both" ? 2 : 1);
        if (formats != "vst3")
            contenders.push_back ({ "ZW6-II LV2 (framework)", Host::framework, true, ourUri, peer });
        if (formats != "lv2")
            contenders.push_back ({ "ZW6-II VST3 (framework)", Host::framework, false, ZW6_VST3_BUNDLE, peer });
        contenders.push_back (against.isEmpty() ? Contender { "setBfree (framework)", Host::framework, true, peerUri, -1 }
                                                : Contender { "other build", Host::framework, false, against, -1 });
        std::vector<int> group;
        for (int c = first; c <= peer; ++c)
            group.push_back (c);
        groups.push_back (group);
    }
    if (contenders.empty())
    {
        std::printf ("no host to run in (--hosts %s)\n", hosts.toRawUTF8());
        return 1;
    }

    std::vector<StartupTiming::Comparison> starts (groups.size());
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
            for (size_t g = 0; g < groups.size(); ++g)
            {
                juce::StringArray names;
                for (int c : groups[g])
                    names.add (contenders[(size_t) c].name);
                starts[g] = StartupTiming::compare (startupRounds, names, [&] (int who, bool firstEver)
                {
                    const auto& c = contenders[(size_t) groups[g][(size_t) who]];
                    juce::StringArray arguments { self, "--startup-child", c.host == Host::lilv ? "lilv" : c.isLv2 ? "lv2" : "vst3",
                                                  c.identifier };
                    if (firstEver)
                        arguments.add ("first-ever");
                    return arguments;
                });
            }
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
    const double loadBefore = loadAverage();
    juce::StringArray names;
    for (const auto& c : contenders)
        names.add (c.name);
    std::printf ("\nSide by side: %s (hosted as plug-ins, same MIDI, factory settings),\n"
                 "%d rounds of %.1f s each, in turns%s, each plug-in warmed up with %.0f s of silence;\n"
                 "machine load (1-minute average) %.1f on %u cores at the start:\n",
                 names.joinIntoString (", ").toRawUTF8(), rounds, seconds,
                 core >= 0 ? (", pinned to core " + juce::String (core)).toRawUTF8() : "", warmup,
                 loadBefore, std::thread::hardware_concurrency());

    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    const auto count = contenders.size();
    std::vector<Cell> cells;

    for (int blockSize : blockSizes)
    {
        // Loaded and prepared once for this block size; never prepared again.
        const int largestBlock = juce::jmax (blockSize, warmUpBlock);
        std::vector<std::unique_ptr<Player>> plugins;
        for (const auto& c : contenders)
        {
            plugins.push_back (load (c, lv2, vst3, largestBlock));
            if (plugins.back() != nullptr)
                continue;
            if (c.peer < 0 && against.isEmpty())
            {
                std::printf ("  setBfree LV2 (%s) is not installed: comparison skipped (apt-get install setbfree)\n", peerUri);
                return 0;
            }
            std::printf ("  %s did not load: %s\n", c.name.toRawUTF8(), c.identifier.toRawUTF8());
            return 1;
        }
        for (auto& plugin : plugins)
            warmUp (*plugin, largestBlock, warmup);

        for (auto keys : workloads)
        {
            const juce::String tag = juce::String (workloadTag (keys)) + ", block " + juce::String (blockSize);
            Cell cell { keys, blockSize, std::vector<std::vector<double>> (count), std::vector<double> (count, 0.0) };
            for (int round = 0; round < rounds; ++round)
            {
                // Each goes first in turn, so none always meets a warmer cache.
                for (size_t turn = 0; turn < count; ++turn)
                {
                    const auto who = (turn + (size_t) round) % count;
                    cell.factors[who].push_back (realTimeFactor (*plugins[who], contenders[who].name, keys, blockSize, seconds,
                                                                 contenders[who].name + ": " + tag));
                }
            }

            std::printf ("  %-40s block %4d:", keysName (keys), blockSize);
            for (size_t who = 0; who < count; ++who)
                std::printf ("  %s %7.1fx", contenders[who].name.toRawUTF8(), median (cell.factors[who]));
            std::printf ("\n");
            for (size_t who = 0; who < count; ++who)
                if (contenders[who].peer >= 0)
                    std::printf ("      %s / %s %s\n", contenders[who].name.toRawUTF8(), contenders[(size_t) contenders[who].peer].name.toRawUTF8(),
                                 ratioText (cell, who, (size_t) contenders[who].peer).toRawUTF8());
            std::fflush (stdout);
            cells.push_back (std::move (cell));
        }
    }
    const double loadAfter = loadAverage();

    if (underCallgrind)
        return 0;

    // The same cells in instructions, which do not move with the machine's load.
    const bool counted = countInstructionsToo
                      && countInstructions (cells, contenders,
                                            { "--warmup", juce::String (warmup), "--hosts", hosts, "--formats", formats,
                                              "--blocks", blockList, "--workloads", workloadList },
                                            instructionSeconds);

    // The tables: our LV2 plug-in against the peer's in the first host (the plain one,
    // unless left out), then every pair of the run.
    const size_t ours = 0, peer = (size_t) contenders.front().peer;
    std::printf ("\n%s against %s: real-time factor ratios (ours over the peer's, above 1 is faster), "
                 "median [min-max] of %d rounds%s; machine load %.1f at the start, %.1f at the end (%u cores)\n\n",
                 contenders[ours].name.toRawUTF8(), contenders[peer].name.toRawUTF8(), rounds,
                 counted ? ", and the ratio of the peer's instructions per second of audio to ours" : "",
                 loadBefore, loadAfter, std::thread::hardware_concurrency());
    std::printf ("| Workload | Block | Time ratio, median [min-max] | Instruction ratio |\n|---|---|---|---|\n");
    for (const auto& cell : cells)
        std::printf ("| %s | %d | %s | %s |\n", keysName (cell.keys), cell.block, ratioText (cell, ours, peer).toRawUTF8(),
                     instructionRatioText (cell, ours, peer).toRawUTF8());

    if (startupRounds > 0)
        for (size_t g = 0; g < groups.size(); ++g)
            printStartTable (starts[g], contenders[(size_t) groups[g].front()].name, contenders[(size_t) groups[g].back()].name, startupRounds);

    // Every other pair, and what each plug-in costs per call (the whole block: its
    // samples and its host's work for it).
    if (count > 2)
    {
        std::printf ("\nEvery pair: time ratio median [min-max] / instruction ratio\n\n| Workload | Block |");
        for (size_t who = 0; who < count; ++who)
            if (contenders[who].peer >= 0)
                std::printf (" %s / %s |", contenders[who].name.toRawUTF8(), contenders[(size_t) contenders[who].peer].name.toRawUTF8());
        std::printf ("\n|---|---|");
        for (size_t who = 0; who < count; ++who)
            if (contenders[who].peer >= 0)
                std::printf ("---|");
        std::printf ("\n");
        for (const auto& cell : cells)
        {
            std::printf ("| %s | %d |", keysName (cell.keys), cell.block);
            for (size_t who = 0; who < count; ++who)
                if (contenders[who].peer >= 0)
                    std::printf (" %s / %s |", ratioText (cell, who, (size_t) contenders[who].peer).toRawUTF8(),
                                 instructionRatioText (cell, who, (size_t) contenders[who].peer).toRawUTF8());
            std::printf ("\n");
        }
    }
    if (counted)
    {
        std::printf ("\nInstructions per call (per block, its samples included)\n\n| Workload | Block |");
        for (const auto& c : contenders)
            std::printf (" %s |", c.name.toRawUTF8());
        std::printf ("\n|---|---|");
        for (size_t who = 0; who < count; ++who)
            std::printf ("---|");
        std::printf ("\n");
        for (const auto& cell : cells)
        {
            std::printf ("| %s | %d |", keysName (cell.keys), cell.block);
            for (size_t who = 0; who < count; ++who)
                std::printf (" %.0f |", cell.instructions[who] * cell.block / sampleRate);
            std::printf ("\n");
        }
    }
    std::fflush (stdout);
    return 0;
}

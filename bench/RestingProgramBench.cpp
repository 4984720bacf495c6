// What the standalone program costs while it rests, as a musician leaves it open: its
// window shown, nothing played. The whole process's CPU time per second of wall time and
// the wake-ups per second of each of its threads, without any sound device and under a
// JACK server (the dummy driver, under a private name), beside setBfree's JACK program
// on the same server when it is installed (Debian's package setbfree). Needs a display
// (bench/run.sh starts one under xvfb-run when there is none).
//
//   zw6_bench_resting [--seconds S] [--runs N] [--period FRAMES] [--against PROGRAM]
//
// --against measures another build of the standalone program (a copy kept in a folder of
// its own) the same way in the same run, beside this build's: a change against the build
// before it.
//
// Each run starts a fresh process with a home folder of its own, lets it settle, then
// counts what its threads did from /proc over S seconds (CPU time consumed, so other load
// on the machine changes the figures little). The programs take turns run by run, so a
// drift in what the machine does meanwhile falls on all of them alike. Goals: below 1 %
// of a core without a device, and below setBfree's own share under the same server, the
// median of the rounds' ratios (each round measures both one after the other).

#include "bench/BenchRunSupport.h"
#include "bench/ThreadActivity.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <cstdio>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Environment = std::map<std::string, std::string>;

/** Starts a program with these changes to the environment (an empty value removes);
    its output goes to the log. */
pid_t spawn (const std::vector<std::string>& args, const Environment& changes, const juce::File& log)
{
    const auto pid = fork();
    if (pid != 0)
        return pid;

    for (const auto& [name, value] : changes)
    {
        if (value.empty())
            unsetenv (name.c_str());
        else
            setenv (name.c_str(), value.c_str(), 1);
    }
    if (const auto out = ::open (log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600); out >= 0)
    {
        dup2 (out, 1);
        dup2 (out, 2);
    }
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);
    execvp (argv[0], argv.data());
    _exit (127);
}

void stop (pid_t pid)
{
    if (pid <= 0)
        return;
    kill (pid, SIGTERM);
    for (int i = 0; i < 200; ++i)
    {
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
}

bool alive (pid_t pid)
{
    int status = 0;
    return waitpid (pid, &status, WNOHANG) == 0;
}

/** The output of a command run to its end, or of what it wrote within `boundSeconds`:
    a JACK client (jack_lsp) now and then never returns while the server takes another
    client in, and is then stopped. */
juce::String runCommand (const std::vector<std::string>& args, const Environment& changes, double boundSeconds = 20.0)
{
    const auto log = juce::File::createTempFile (".out");
    const auto pid = spawn (args, changes, log);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (boundSeconds);
    int status = 0;
    while (waitpid (pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() >= end)
        {
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    const auto text = log.loadFileAsString();
    log.deleteFile();
    return text;
}

/** A JACK server with the dummy driver under a private name, up once its ports show. */
struct JackServer
{
    JackServer (int rate, int period)
        : name ("zw6bench-" + juce::String ((int) getpid())),
          log (juce::File::createTempFile (".jackd.log"))
    {
        pid = spawn ({ "jackd", "--no-realtime", "--timeout", "10000", "-n", name.toStdString(), "-d", "dummy",
                       "-r", std::to_string (rate), "-p", std::to_string (period) },
                     { { "JACK_NO_START_SERVER", "1" } }, log);
        for (int i = 0; i < 300 && alive (pid); ++i)
        {
            if (ports().contains ("system:playback_1"))
            {
                up = true;
                return;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
    }

    ~JackServer()
    {
        stop (pid);
        log.deleteFile();
    }

    Environment environment() const { return { { "JACK_DEFAULT_SERVER", name.toStdString() }, { "JACK_NO_START_SERVER", "1" } }; }
    juce::String ports() const { return runCommand ({ "jack_lsp" }, environment()); }

    juce::String name;
    juce::File log;
    pid_t pid = -1;
    bool up = false;
};

/** What one rest of a process cost. */
struct Rest
{
    double cpuPercent = 0.0, wakeUpsPerSecond = 0.0;
    std::map<juce::String, std::pair<double, double>> threads;   // name -> CPU %, wake-ups/s
    bool measured = false;
};

/** Counts what the process's threads did over `seconds`. */
Rest measure (pid_t pid, double seconds)
{
    Rest rest;
    const auto before = ThreadActivity::take (pid);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    std::this_thread::sleep_for (std::chrono::milliseconds ((int) (seconds * 1000.0)));
    const auto after = ThreadActivity::take (pid);
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - start) * 0.001;
    if (! alive (pid) || before.empty())
        return rest;

    for (const auto& [tid, c] : ThreadActivity::between (before, after))
    {
        rest.cpuPercent += 100.0 * c.cpuSeconds / wall;
        rest.wakeUpsPerSecond += (double) c.wakeUps / wall;
        auto& row = rest.threads[c.name];
        row.first += 100.0 * c.cpuSeconds / wall;
        row.second += (double) c.wakeUps / wall;
    }
    rest.measured = true;
    return rest;
}

/** Waits until the condition holds, at most `seconds`. */
template <typename Condition>
bool waitUntil (Condition&& condition, double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return condition();
}

struct Subject
{
    juce::String label;
    std::vector<std::string> command;
    Environment environment;
    std::function<bool()> ready;   // the process plays (or shows) and can be measured
};

/** One run of one subject in a fresh process: its rest, or nothing measured. */
Rest runOnce (const Subject& subject, int run, double seconds, double settleSeconds)
{
    const BenchRunSupport::TemporaryHome home;
    auto environment = subject.environment;
    environment["HOME"] = home.folder.toStdString();
    const auto log = juce::File::createTempFile (".log");
    const auto pid = spawn (subject.command, environment, log);

    const bool ready = waitUntil ([&] { return ! alive (pid) || ! subject.ready || subject.ready(); }, 60.0) && alive (pid);

    // The pointer in a corner, away from the window, as a musician's hand is off the
    // mouse: over the window, the framework's tooltip window looks for it eight times
    // a second.
    runCommand ({ "xdotool", "mousemove", "0", "0" }, {});
    if (ready)
        std::this_thread::sleep_for (std::chrono::milliseconds ((int) (settleSeconds * 1000.0)));
    const auto rest = ready ? measure (pid, seconds) : Rest {};
    stop (pid);

    if (! rest.measured)
        std::printf ("  %-34s run %d: did not come up (its output: %s)\n", subject.label.toRawUTF8(), run + 1,
                     log.loadFileAsString().trim().getLastCharacters (300).replaceCharacter ('\n', ' ').toRawUTF8());
    else
        std::printf ("  %-34s run %d: %6.2f %% of a core, %7.1f wake-ups/s\n", subject.label.toRawUTF8(), run + 1,
                     rest.cpuPercent, rest.wakeUpsPerSecond);
    std::fflush (stdout);
    log.deleteFile();
    return rest;
}

/** Runs every subject `runs` times, a fresh process each, taking the subjects in turn
    within each round: what else the machine does drifts over minutes, and subjects
    measured side by side see the same drift. Each subject's rests, in the subjects' order,
    with an unmeasured run as a rest not measured. */
std::vector<std::vector<Rest>> runSubjects (const std::vector<Subject>& subjects, int runs, double seconds, double settleSeconds)
{
    std::vector<std::vector<Rest>> rests (subjects.size());
    for (int run = 0; run < runs; ++run)
    {
        for (size_t i = 0; i < subjects.size(); ++i)
        {
            // A program that did not come up within the bound (seen once in many runs, with
            // no output to say why) gets one more start, so that the round keeps its pair.
            auto rest = runOnce (subjects[i], run, seconds, settleSeconds);
            if (! rest.measured)
                rest = runOnce (subjects[i], run, seconds, settleSeconds);
            rests[i].push_back (rest);
        }
    }
    return rests;
}

std::vector<Rest> measuredOnly (const std::vector<Rest>& rests)
{
    std::vector<Rest> kept;
    std::copy_if (rests.begin(), rests.end(), std::back_inserter (kept), [] (const Rest& r) { return r.measured; });
    return kept;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct Summary
{
    double cpu = 0.0, low = 0.0, high = 0.0, wakeUps = 0.0;
    bool any = false;
};

Summary summarise (const juce::String& label, const std::vector<Rest>& rests)
{
    Summary s;
    if (rests.empty())
        return s;
    std::vector<double> cpu, wake;
    for (const auto& r : rests)
    {
        cpu.push_back (r.cpuPercent);
        wake.push_back (r.wakeUpsPerSecond);
    }
    s.cpu = median (cpu);
    s.low = *std::min_element (cpu.begin(), cpu.end());
    s.high = *std::max_element (cpu.begin(), cpu.end());
    s.wakeUps = median (wake);
    s.any = true;

    // The threads of the run whose share was the median's, costliest first.
    const auto& typical = *std::min_element (rests.begin(), rests.end(), [&] (const Rest& a, const Rest& b)
    {
        return std::abs (a.cpuPercent - s.cpu) < std::abs (b.cpuPercent - s.cpu);
    });
    std::vector<std::pair<juce::String, std::pair<double, double>>> rows (typical.threads.begin(), typical.threads.end());
    std::sort (rows.begin(), rows.end(), [] (const auto& a, const auto& b) { return a.second.first > b.second.first; });
    std::printf ("  %-34s median %6.2f %% of a core (%.2f to %.2f), %7.1f wake-ups/s; by thread:\n",
                 label.toRawUTF8(), s.cpu, s.low, s.high, s.wakeUps);
    for (const auto& [name, figures] : rows)
        if (figures.first >= 0.005 || figures.second >= 0.5)
            std::printf ("      %-22s %6.2f %%  %7.1f wake-ups/s\n", name.toRawUTF8(), figures.first, figures.second);
    return s;
}

/** The organ's outputs and its MIDI input are on the server (it plays through it). Builds
    before the one JACK client had their MIDI input in a client of its own. */
bool organPlays (const JackServer& server)
{
    const auto ports = server.ports();
    return ports.contains ("ZW6-II:out_1") && (ports.contains ("ZW6-II:midi_in") || ports.contains ("ZW6-II MIDI:midi_in"));
}
}

int main (int argc, char** argv)
{
    double seconds = 10.0;
    int runs = 3, period = 256;
    juce::File against;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--seconds" && i + 1 < argc)
            seconds = juce::jmax (1.0, juce::String (argv[++i]).getDoubleValue());
        else if (arg == "--runs" && i + 1 < argc)
            runs = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "--period" && i + 1 < argc)
            period = juce::jmax (16, juce::String (argv[++i]).getIntValue());
        else if (arg == "--against" && i + 1 < argc)
            against = juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]));
    }
    if (against != juce::File() && ! against.existsAsFile())
    {
        std::printf ("Resting program: %s not found\n", against.getFullPathName().toRawUTF8());
        return 1;
    }

    const juce::File program (ZW6_STANDALONE_PROGRAM);
    if (! program.existsAsFile())
    {
        std::printf ("Resting program: %s not built\n", ZW6_STANDALONE_PROGRAM);
        return 1;
    }
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::printf ("Resting program: no display (run under xvfb-run)\n");
        return 1;
    }

    std::printf ("\nThe standalone program at rest (window open, nothing played): CPU of the whole process\n"
                 "per second of wall time and wake-ups per second, %d runs of %.0f s each, a fresh process each\n",
                 runs, seconds);

    // No device: neither ALSA (a configuration that defines none) nor JACK (no server).
    const auto alsaConfig = juce::File::createTempFile (".conf");
    alsaConfig.replaceWithText ("\n");
    const Environment noDevice { { "ALSA_CONFIG_PATH", alsaConfig.getFullPathName().toStdString() },
                                 { "JACK_NO_START_SERVER", "1" }, { "JACK_DEFAULT_SERVER", "zw6-bench-no-server" } };
    std::printf ("\nWithout any sound device:\n");
    std::vector<Subject> alone { { "ZW6-II, no device", { program.getFullPathName().toStdString() }, noDevice, {} } };
    if (against != juce::File())
        alone.push_back ({ "the other build, no device", { against.getFullPathName().toStdString() }, noDevice, {} });
    const auto aloneRests = runSubjects (alone, runs, seconds, 4.0);
    const auto organAlone = summarise (alone[0].label, measuredOnly (aloneRests[0]));
    if (organAlone.any)
        std::printf ("  goal: below 1 %% of a core: %s\n", organAlone.cpu < 1.0 ? "met" : "NOT MET");
    if (alone.size() > 1)
        summarise (alone[1].label, measuredOnly (aloneRests[1]));

    JackServer server (48000, period);
    if (! server.up)
    {
        std::printf ("\nUnder a JACK server: jackd did not start (%s)\n", server.log.loadFileAsString().trim().toRawUTF8());
        alsaConfig.deleteFile();
        return 0;
    }

    std::printf ("\nUnder a JACK server (dummy driver, 48 kHz, %d frames a period):\n", period);
    auto jackEnvironment = server.environment();
    jackEnvironment["ALSA_CONFIG_PATH"] = alsaConfig.getFullPathName().toStdString();
    const auto organPlaysHere = [&server] { return organPlays (server); };
    std::vector<Subject> underJack { { "ZW6-II under JACK", { program.getFullPathName().toStdString() }, jackEnvironment, organPlaysHere } };

    const bool peerInstalled = runCommand ({ "sh", "-c", "command -v setBfree" }, {}).trim().isNotEmpty();
    if (peerInstalled)
        underJack.push_back ({ "setBfree under JACK", { "setBfree" }, server.environment(),
                               [&server] { return server.ports().contains ("setBfree:"); } });
    if (against != juce::File())
        underJack.push_back ({ "the other build under JACK", { against.getFullPathName().toStdString() }, jackEnvironment, organPlaysHere });

    const auto jackRests = runSubjects (underJack, runs, seconds, 4.0);
    for (size_t i = 0; i < underJack.size(); ++i)
        summarise (underJack[i].label, measuredOnly (jackRests[i]));

    if (! peerInstalled)
    {
        std::printf ("  setBfree's JACK program is not installed (Debian's package setbfree): no comparison\n");
    }
    else
    {
        // Each build against setBfree round by round: the rounds' ratios are what the goal
        // is judged on, and a change is told by how it moves them.
        const auto& theirs = jackRests[1];
        const auto againstSetBfree = [&theirs] (const juce::String& label, const std::vector<Rest>& ours)
        {
            std::vector<double> cpuOurs, cpuTheirs, ratios;
            for (size_t r = 0; r < ours.size() && r < theirs.size(); ++r)
            {
                if (! ours[r].measured || ! theirs[r].measured)
                    continue;
                cpuOurs.push_back (ours[r].cpuPercent);
                cpuTheirs.push_back (theirs[r].cpuPercent);
                ratios.push_back (ours[r].cpuPercent / juce::jmax (1.0e-9, theirs[r].cpuPercent));
            }
            if (ratios.empty())
                return;
            std::printf ("  ratio %s / setBfree, round by round:", label.toRawUTF8());
            for (const auto r : ratios)
                std::printf (" %.2f", r);
            const auto ratio = median (ratios);
            std::printf ("\n  goal: below setBfree's share under the same server: %s %.2f %%, setBfree %.2f %% "
                         "(median ratio of the rounds %.2f): %s\n",
                         label.toRawUTF8(), median (cpuOurs), median (cpuTheirs), ratio, ratio < 1.0 ? "met" : "NOT MET");
        };
        againstSetBfree ("ZW6-II", jackRests[0]);
        if (underJack.size() > 2)
            againstSetBfree ("the other build", jackRests[2]);
    }

    alsaConfig.deleteFile();
    return 0;
}

// What the instrument costs while it waits: the editor's CPU time per second of wall time
// (resting, animated, hidden, closed), the wake-ups per second of every thread of the
// process at rest, and the standalone program's CPU with no audio device. Needs a display
// (bench/run.sh starts one under xvfb-run when there is none).
//
//   zw6_bench_surface [--seconds S] [--step N] [--no-standalone]
//
// With ZW6_DEBUG_PAINT set, every repainted area is listed with the widget under it.
//
// Figures are CPU time consumed by each thread (from /proc/self/task), so other load on
// the machine changes them little. A stand-in for an audio device renders blocks in real
// time on a thread of its own while the surface is measured; it is left out of the
// editor's figures and stopped before the wake-ups at rest are counted.

#include "bench/BenchRunSupport.h"
#include "bench/ThreadActivity.h"
#include "core/ControlTable.h"
#include "engine/chain/OrganSignalChain.h"
#include "processor/PluginProcessor.h"
#include "ui/PluginProjectAudioProcessorEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 256;

int currentThreadId() { return (int) syscall (SYS_gettid); }

/** This is no application, so the framework leaves X errors to Xlib's default handler,
    which ends the process over window-manager atoms that a bare virtual display lacks. */
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* lib = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (lib, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}
}

namespace juce
{
    // The framework's own step of the message loop (as its application's loop runs it).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
/** Runs the message loop for a while as an application's loop does: asleep until an event
    or a message comes. (The framework's runDispatchLoopUntil looks every millisecond,
    which would show here as the message thread's own cost.) */
void pump (double seconds)
{
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::Timer::callAfterDelay (juce::jmax (1, (int) (seconds * 1000.0)), [done] { *done = true; });

    while (! *done)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Plays the processor as a device would: one block every block's length of time. */
class AudioStandIn
{
public:
    explicit AudioStandIn (PluginProjectAudioProcessor& p) : processor (p) {}
    ~AudioStandIn() { stop(); }

    void start()
    {
        running = true;
        thread = std::thread ([this] { run(); });
    }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    void holdChord (bool hold) { chordWanted = hold; }
    int threadId() const { return tid.load(); }

private:
    void run()
    {
        tid = currentThreadId();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        bool chordOn = false;
        auto next = std::chrono::steady_clock::now();
        const auto period = std::chrono::microseconds ((long long) (1.0e6 * blockSize / sampleRate));

        while (running)
        {
            midi.clear();
            if (chordWanted != chordOn)
            {
                chordOn = chordWanted;
                for (int note : { 48, 55, 60, 64, 67 })
                    midi.addEvent (chordOn ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)
                                           : juce::MidiMessage::noteOff (1, note), 0);
            }
            buffer.clear();
            processor.processBlock (buffer, midi);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    PluginProjectAudioProcessor& processor;
    std::thread thread;
    std::atomic<bool> running { false }, chordWanted { false };
    std::atomic<int> tid { 0 };
};

/** Lies over the whole editor, takes no clicks, and counts what the window repaints. */
struct PaintCounter : juce::Component
{
    PaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override
    {
        ++paints;
        pixels += (double) g.getClipBounds().getWidth() * g.getClipBounds().getHeight();
        if (getenv ("ZW6_DEBUG_PAINT") != nullptr)
        {
            auto* hit = getParentComponent()->getComponentAt (g.getClipBounds().getCentre());
            std::printf ("paint %s %s %s\n", g.getClipBounds().toString().toRawUTF8(),
                         hit != nullptr ? typeid (*hit).name() : "-", hit != nullptr ? hit->getComponentID().toRawUTF8() : "");
        }
    }
    std::atomic<int> paints { 0 };
    double pixels = 0.0;
};

struct Measure
{
    double editorCpuPercent = 0.0, timerCpuPercent = 0.0, paintsPerSecond = 0.0, pixelsPerSecond = 0.0;
};

class SurfaceRun
{
public:
    SurfaceRun (int sizeStep, double seconds) : step (sizeStep), phaseSeconds (seconds)
    {
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void set (const char* id, float value)
    {
        processor.getParameters()[findControlIndex (id)]->setValueNotifyingHost (value);
    }

    void openEditor()
    {
        editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (processor.createEditor()));
        editor->setGuiScale (step);
        editor->addAndMakeVisible (counter);
        counter.setBounds (editor->getLocalBounds());
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        pump (1.0);
    }

    void closeEditor()
    {
        if (editor != nullptr)
        {
            editor->removeChildComponent (&counter);
            editor->removeFromDesktop();
        }
        editor.reset();
    }

    /** Waits until the rotors stand (the brake ramps them down), at most a few seconds. */
    void waitForRotorsToStop()
    {
        float last = -1.0f;
        for (int i = 0; i < 40; ++i)
        {
            pump (0.25);
            const auto now = horn();
            if (now == last)
                return;
            last = now;
        }
    }

    float horn()
    {
        const juce::SpinLock::ScopedLockType lock (processor.chainLock);
        return processor.signalChain != nullptr ? processor.signalChain->getHornPosition() : 0.0f;
    }

    Measure measure()
    {
        const int messageThread = currentThreadId();
        counter.paints = 0;
        counter.pixels = 0.0;
        const auto before = ThreadActivity::take();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        pump (phaseSeconds);
        const auto wall = (juce::Time::getMillisecondCounterHiRes() - start) * 0.001;
        const auto changes = ThreadActivity::between (before, ThreadActivity::take());

        Measure m;
        for (const auto& [tid, c] : changes)
        {
            if (tid == messageThread)
                m.editorCpuPercent = 100.0 * c.cpuSeconds / wall;
            else if (c.name.containsIgnoreCase ("timer"))
                m.timerCpuPercent += 100.0 * c.cpuSeconds / wall;
        }
        m.paintsPerSecond = counter.paints / wall;
        m.pixelsPerSecond = counter.pixels / wall;
        return m;
    }

    static void print (const char* what, const Measure& m, double goal)
    {
        std::printf ("  %-34s %6.2f %%  (timer thread %5.2f %%)  %6.1f paints/s %9.0f pixels/s   goal %s %.0f %%%s\n",
                     what, m.editorCpuPercent, m.timerCpuPercent, m.paintsPerSecond, m.pixelsPerSecond,
                     goal > 0.0 ? "under" : "no paint,", goal,
                     goal > 0.0 ? (m.editorCpuPercent < goal ? "  met" : "  NOT MET")
                                : (m.paintsPerSecond == 0.0 ? "  met" : "  NOT MET"));
    }

    /** The framework's own cost of a window of the editor's size that draws nothing and
        runs nothing: its peer's vertical-blank timer wakes the timer and message threads at
        the screen's rate (100 per second where the screen reports no rate, as a virtual
        display does) for as long as the window exists, whatever is inside. */
    void runBareWindow()
    {
        juce::Component bare;
        bare.setSize (PluginProjectAudioProcessorEditor::baseWidth, PluginProjectAudioProcessorEditor::baseHeight);
        bare.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        bare.setVisible (true);
        pump (1.0);
        const auto m = measure();
        const auto rates = wakeUpsAtRest();
        std::printf ("  %-34s %6.2f %%  (timer thread %5.2f %%)  wake-ups/s: message thread %.0f, timer thread %.0f\n",
                     "empty window of the framework", m.editorCpuPercent, m.timerCpuPercent,
                     rates.count ("message thread") != 0 ? rates.at ("message thread") : 0.0,
                     rates.count ("JUCE Timer") != 0 ? rates.at ("JUCE Timer") : 0.0);
        std::printf ("  %-34s (the framework's own floor for any window: not the editor's doing)\n", "");
        bare.removeFromDesktop();
    }

    void run()
    {
        const int width = PluginProjectAudioProcessorEditor::baseWidth, height = PluginProjectAudioProcessorEditor::baseHeight;
        std::printf ("\nSurface at window size step %d: the editor's (message) thread, CPU time per second of wall\n"
                     "time over %.1f s, and what the window repainted\n", step, phaseSeconds);
        runBareWindow();
        openEditor();
        std::printf ("  (the window is %d x %d; the surface is %d x %d)\n", editor->getWidth(), editor->getHeight(), width, height);

        audio.start();
        set ("btn_RotaryBrake", 1.0f);
        waitForRotorsToStop();
        const auto idle = measure();
        std::printf ("  %-34s %6.2f %%  (timer thread %5.2f %%)  %6.1f paints/s %9.0f pixels/s   (output peak %.0f dB:\n"
                     "  %-34s the meters follow the organ's own idle sound)\n",
                     "shown, no note, rotors braked", idle.editorCpuPercent, idle.timerCpuPercent, idle.paintsPerSecond,
                     idle.pixelsPerSecond, 20.0 * std::log10 (std::max (1.0e-9f, processor.meterLevelLeft.load())), "");

        // The device stops (or a host stops calling): nothing on the surface changes.
        audio.stop();
        print ("shown, resting (nothing changes)", measure(), 1.0);
        audio.start();

        set ("btn_RotaryBrake", 0.0f);
        set ("sld_RotarySwitch", 1.0f);
        audio.holdChord (true);
        pump (1.0);
        print ("shown, animated (fast, chord held)", measure(), 4.0);

        editor->setVisible (false);
        pump (0.5);
        print ("hidden, animated", measure(), 0.0);
        editor->setVisible (true);
        pump (0.5);

        closeEditor();
        const auto closed = measure();
        std::printf ("  %-34s %6.2f %%  (timer thread %5.2f %%)\n", "closed, animated", closed.editorCpuPercent, closed.timerCpuPercent);

        audio.holdChord (false);
        pump (0.5);
        audio.stop();
        set ("sld_RotarySwitch", 0.0f);
    }

    /** Wake-ups per second of every thread over the phase, with nothing to do. */
    std::map<juce::String, double> wakeUpsAtRest()
    {
        const int messageThread = currentThreadId();
        pump (0.5);
        const auto before = ThreadActivity::take();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        pump (phaseSeconds);
        const auto wall = (juce::Time::getMillisecondCounterHiRes() - start) * 0.001;
        std::map<juce::String, double> rates;
        for (const auto& [tid, c] : ThreadActivity::between (before, ThreadActivity::take()))
        {
            const auto name = tid == messageThread ? juce::String ("message thread") : c.name;
            rates[name] += (double) c.wakeUps / wall;
        }
        return rates;
    }

    void runWakeUps()
    {
        std::printf ("\nWake-ups per second of each thread at rest (voluntary context switches; no device, nothing\n"
                     "loaded or playing, no sender, no MIDI; goal: at most 10 per thread with nothing to do)\n");
        const auto closed = wakeUpsAtRest();
        openEditor();
        const auto open = wakeUpsAtRest();
        closeEditor();

        std::printf ("  %-20s %14s %14s\n", "thread", "editor closed", "editor open");
        std::map<juce::String, std::pair<double, double>> rows;
        for (const auto& [name, r] : closed) rows[name].first = r;
        for (const auto& [name, r] : open) rows[name].second = r;
        for (const auto& [name, r] : rows)
            std::printf ("  %-20s %14.1f %14.1f%s\n", name.toRawUTF8(), r.first, r.second,
                         r.first > 10.0 ? "   over 10 with the editor closed" : "");
        std::printf ("  (with the editor open, the framework's vertical-blank timer of the window wakes the timer\n"
                     "   and message threads at the screen's rate, whatever the editor does)\n");
    }

private:
    int step;
    double phaseSeconds;
    PluginProjectAudioProcessor processor;
    AudioStandIn audio { processor };
    PaintCounter counter;
    std::unique_ptr<PluginProjectAudioProcessorEditor> editor;
};

/** The standalone program with its window open and no audio device: CPU of the whole
    process per second of wall time. */
void runStandalone (double seconds)
{
#ifdef ZW6_STANDALONE_PROGRAM
    const juce::File program (ZW6_STANDALONE_PROGRAM);
    if (! program.existsAsFile())
    {
        std::printf ("\nStandalone: %s not built, skipped\n", ZW6_STANDALONE_PROGRAM);
        return;
    }

    // No device: neither JACK (no server is started) nor ALSA (a configuration that
    // defines no device) may find one.
    const auto alsaConfig = juce::File::createTempFile (".conf");
    alsaConfig.replaceWithText ("\n");
    setenv ("ALSA_CONFIG_PATH", alsaConfig.getFullPathName().toRawUTF8(), 1);
    setenv ("JACK_NO_START_SERVER", "1", 1);
    setenv ("JACK_DEFAULT_SERVER", "zw6-bench-no-server", 1);

    const auto pid = fork();
    if (pid == 0)
    {
        execl (program.getFullPathName().toRawUTF8(), program.getFullPathName().toRawUTF8(), (char*) nullptr);
        _exit (127);
    }
    unsetenv ("ALSA_CONFIG_PATH");

    std::this_thread::sleep_for (std::chrono::seconds (4));   // started, window shown
    const auto before = ThreadActivity::take (pid);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    std::this_thread::sleep_for (std::chrono::milliseconds ((int) (seconds * 1000.0)));
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - start) * 0.001;
    const auto changes = ThreadActivity::between (before, ThreadActivity::take (pid));
    kill (pid, SIGTERM);
    int status = 0;
    waitpid (pid, &status, 0);
    alsaConfig.deleteFile();

    double total = 0.0;
    for (const auto& [tid, c] : changes)
        total += c.cpuSeconds;
    std::printf ("\nStandalone program, window open, no audio device: %.2f %% of a core over %.1f s (goal under 2 %%)%s\n",
                 100.0 * total / wall, wall, 100.0 * total / wall < 2.0 ? "  met" : "  NOT MET");
    for (const auto& [tid, c] : changes)
        if (c.cpuSeconds > 0.0 || c.wakeUps > 0)
            std::printf ("  %-20s %6.2f %%  %7.1f wake-ups/s\n", c.name.toRawUTF8(), 100.0 * c.cpuSeconds / wall, c.wakeUps / wall);
#else
    juce::ignoreUnused (seconds);
#endif
}
}

int main (int argc, char** argv)
{
    const BenchRunSupport::TemporaryHome home;
    double seconds = 4.0;
    int step = 0;
    bool standalone = true;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--seconds" && i + 1 < argc)
            seconds = juce::jmax (1.0, juce::String (argv[++i]).getDoubleValue());
        else if (arg == "--step" && i + 1 < argc)
            step = juce::String (argv[++i]).getIntValue();
        else if (arg == "--no-standalone")
            standalone = false;
    }

    if (standalone)
        runStandalone (seconds);

    const juce::ScopedJuceInitialiser_GUI gui;
    ignoreXErrors();

    for (int s : step != 0 ? std::vector<int> { step } : std::vector<int> { 3, 5 })
    {
        SurfaceRun run (s, seconds);
        run.run();
        if (s == 3 || step != 0)
            run.runWakeUps();
    }
    return 0;
}

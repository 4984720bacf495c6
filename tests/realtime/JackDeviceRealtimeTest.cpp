// The standalone program's JACK device on a real JACK server (the dummy driver, under a
// private name): the audio thread takes the MIDI port's events for its block, with a
// block room so small that most of them wait for the next block, while a probe client of
// the test's own plays notes into the port. Nothing on the way allocates, locks or waits,
// and every note comes, in the order it was played.

#include "AudioThreadGuard.h"
#include "standalone/JackAudioDevice.h"
#include "standalone/JackAudioDeviceType.h"
#include "standalone/JackProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int period = 256;

/** jackd with the dummy driver under a private name, the process's clients pointed at it. */
struct DummyServer
{
    // Named as the other tests name their servers, whose registry places a test gives
    // back once the program that made them is gone.
    DummyServer() : name ("zw6test-" + juce::String ((int) getpid()) + "-realtime")
    {
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);
        const auto parent = getpid();
        pid = fork();
        if (pid == 0)
        {
            // The server ends with this test even when the test dies: left running, it
            // would hold the test's output open, and the test runner would wait for it
            // until the time-out instead of reporting the death. Killed outright: told to
            // stop after its clients died with the test, it has been seen to hang.
            prctl (PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit (127);
            // A generous client time-out: on a loaded machine a client that is late for
            // its periods must not be thrown out of the graph.
            execlp ("jackd", "jackd", "--no-realtime", "--timeout", "10000", "-n", name.toRawUTF8(), "-d", "dummy", "-r", "48000",
                    "-p", juce::String (period).toRawUTF8(), (char*) nullptr);
            _exit (127);
        }
    }

    ~DummyServer()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }
    }

    juce::String name;
    pid_t pid = -1;
};

/** The audio callback: takes the block's events into a buffer whose room holds two of
    them, under the guard, and keeps the notes it was given, in order, in room it has. */
struct GuardedCallback : juce::AudioIODeviceCallback
{
    static constexpr int room = 2 * 9;   // two three-byte events with their headers

    explicit GuardedCallback (QvoStandalone::JackAudioDevice& d) : device (d)
    {
        block.ensureSize ((size_t) room);
        notes.resize (4096);
    }

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        const AudioThreadGuard::Scope guard;
        int dropped = 0;
        device.takeBlockEvents (numSamples, block, room, dropped);
        for (const auto metadata : block)
            if (const auto message = metadata.getMessage(); message.isNoteOn() && count.load() < (int) notes.size())
                notes[(size_t) count.load()] = message.getNoteNumber(), count.fetch_add (1);
        block.clear();
        for (int channel = 0; channel < numOutputs; ++channel)
            juce::FloatVectorOperations::clear (outputs[channel], numSamples);
        blocks.fetch_add (1);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    QvoStandalone::JackAudioDevice& device;
    juce::MidiBuffer block;
    std::vector<int> notes;
    std::atomic<int> count { 0 }, blocks { 0 };
};
} // namespace

TEST (RealtimeSafety, JackDeviceTakingMidiOfItsPortNeitherAllocatesNorWaits)
{
    DummyServer server;
    QvoStandalone::JackAudioDeviceType type ("zw6-realtime");
    ASSERT_TRUE (waitFor ([&type] { type.scanForDevices(); return type.getDeviceNames (false).contains ("system"); },
                          std::chrono::seconds (30)))
        << "the dummy server's outputs";

    std::unique_ptr<QvoStandalone::JackAudioDevice> device (
        dynamic_cast<QvoStandalone::JackAudioDevice*> (type.createDevice ("system", {})));
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (device->open ({}, 3, 48000.0, period).isEmpty()) << device->getLastError();
    ASSERT_EQ (device->getMidiPortName(), "zw6-realtime:midi_in");

    // The device stops calling the callback before the callback goes, whichever way the
    // test ends: an assertion that returns early would otherwise leave the audio thread
    // calling into a destroyed callback, and the program dies without a word.
    GuardedCallback callback (*device);
    const struct StopFirst
    {
        QvoStandalone::JackAudioDevice& device;
        ~StopFirst() { device.close(); }
    } stopFirst { *device };
    device->start (&callback);

    JackProbe probe (server.name);
    ASSERT_TRUE (probe.isActive());
    ASSERT_TRUE (probe.connect (probe.fullName ("midi_out").toRawUTF8(), "zw6-realtime:midi_in"));
    ASSERT_TRUE (waitFor ([&] { return callback.blocks.load() > 4; }, std::chrono::seconds (20)));

    // Chords of six notes in one period each: four of them wait for the block after.
    AudioThreadGuard::resetCounts();
    std::vector<int> sent;
    for (int chord = 0; chord < 40; ++chord)
    {
        std::vector<JackProbe::Message> messages;
        for (int k = 0; k < 6; ++k)
            sent.push_back (30 + (chord * 6 + k) % 90);
        ASSERT_TRUE (probe.send ({ { 0x90, (juce::uint8) sent[sent.size() - 6], 100 }, { 0x90, (juce::uint8) sent[sent.size() - 5], 100 },
                                   { 0x90, (juce::uint8) sent[sent.size() - 4], 100 }, { 0x90, (juce::uint8) sent[sent.size() - 3], 100 },
                                   { 0x90, (juce::uint8) sent[sent.size() - 2], 100 }, { 0x90, (juce::uint8) sent[sent.size() - 1], 100 } }));
    }
    const bool allCame = waitFor ([&] { return callback.count.load() >= (int) sent.size(); }, std::chrono::seconds (30));
    const auto counts = AudioThreadGuard::counts();
    device->close();

    EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.frees, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.locksTaken, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.fileCalls, 0u) << AudioThreadGuard::describeFirstOffences();

    // A period the device missed loses the probe's notes of it (JACK keeps no MIDI for a
    // client that did not run): those that came are in the order played. After a late
    // period the server may also hand the device the probe's last period once more (the
    // probe had not yet run to write its next one): a note of the last two chords
    // played may come again then, and only then.
    const bool late = probe.getXruns() > 0;
    if (! late)
    {
        EXPECT_TRUE (allCame) << callback.count.load() << " of " << sent.size() << " notes came, with every period in time";
    }
    std::vector<int> heard (callback.notes.begin(), callback.notes.begin() + callback.count.load());
    size_t next = 0;
    for (const auto note : heard)
    {
        const auto played = sent.begin() + (std::ptrdiff_t) next;
        if (late && std::find (played - (std::ptrdiff_t) std::min<size_t> (next, 12), played, note) != played)
            continue;
        while (next < sent.size() && sent[next] != note)
            ++next;
        ASSERT_LT (next, sent.size()) << "a note out of order, or never played: " << note << (late ? "" : ", with every period in time");
        ++next;
    }
    EXPECT_GE (heard.size(), sent.size() / 2) << "notes lost";
}

// Audio and MIDI through the standalone program's holder on a real JACK server (the dummy
// driver, under a private name): a probe client plays a note into the program's MIDI port
// and listens to its audio outputs.

#include "standalone/ProgramRunner.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <csignal>

using namespace ProgramRunner;

namespace
{
/** A JACK client of the test's own: one MIDI output, two audio inputs whose peak it keeps. */
class JackProbe
{
public:
    explicit JackProbe (const juce::String& serverName)
    {
        jack_status_t status {};
        client = jack_client_open ("zw6-probe", (jack_options_t) (JackNoStartServer | JackServerName), &status,
                                   serverName.toRawUTF8());
        openStatus = (int) status;
        if (client == nullptr)
            return;

        midiOut = jack_port_register (client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        audioIn[0] = jack_port_register (client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        audioIn[1] = jack_port_register (client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (client, process, this);
        active = jack_activate (client) == 0;
    }

    ~JackProbe()
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }

    bool isActive() const { return active; }
    int getOpenStatus() const { return openStatus; }

    bool hasPort (const char* name) const { return jack_port_by_name (client, name) != nullptr; }

    bool connect (const char* from, const char* to) const
    {
        const auto result = jack_connect (client, from, to);
        return result == 0 || result == EEXIST;
    }

    juce::String fullName (const char* port) const
    {
        return juce::String (jack_get_client_name (client)) + ":" + port;
    }

    /** Hands one message to the next JACK period; false when no period took it in 5 s. */
    bool send (juce::uint8 status, juce::uint8 data1, juce::uint8 data2)
    {
        pending.store ((juce::uint32) status | ((juce::uint32) data1 << 8) | ((juce::uint32) data2 << 16) | (1u << 24));
        for (int i = 0; i < 1000 && pending.load() != 0; ++i)
            juce::Thread::sleep (5);
        return pending.exchange (0) == 0;
    }

    float takePeak() { return peak.exchange (0.0f); }

private:
    static int process (jack_nframes_t frames, void* arg)
    {
        auto& self = *static_cast<JackProbe*> (arg);

        auto* midi = jack_port_get_buffer (self.midiOut, frames);
        jack_midi_clear_buffer (midi);
        if (const auto message = self.pending.exchange (0); message != 0)
        {
            const jack_midi_data_t bytes[3] = { (jack_midi_data_t) (message & 0xff),
                                                (jack_midi_data_t) ((message >> 8) & 0xff),
                                                (jack_midi_data_t) ((message >> 16) & 0xff) };
            jack_midi_event_write (midi, 0, bytes, 3);
        }

        float blockPeak = 0.0f;
        for (auto* port : self.audioIn)
        {
            const auto* samples = static_cast<const float*> (jack_port_get_buffer (port, frames));
            for (jack_nframes_t i = 0; i < frames; ++i)
                blockPeak = std::max (blockPeak, std::abs (samples[i]));
        }

        auto previous = self.peak.load();
        while (blockPeak > previous && ! self.peak.compare_exchange_weak (previous, blockPeak)) {}
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* midiOut = nullptr;
    jack_port_t* audioIn[2] {};
    bool active = false;
    int openStatus = 0;
    std::atomic<juce::uint32> pending { 0 };
    std::atomic<float> peak { 0.0f };
};

struct ProgramHome
{
    ProgramHome()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("zw6-standalone-jack-home", {}, false);
        folder.createDirectory();
    }
    ~ProgramHome() { folder.deleteRecursively(); }
    juce::File folder;
};
} // namespace

TEST (StandaloneProgram, AMidiNoteThroughJackComesOutOfTheProgramAsSound)
{
    JackServer server (48000, 256);
    ASSERT_TRUE (server.isRunning());
    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    ProgramHome home;

    StandaloneRun run (home.folder, display.getName(), server.getName());
    ASSERT_TRUE (run.start());
    ASSERT_FALSE (run.waitForWindow().bounds.isEmpty()) << run.getOutput();

    JackProbe probe (server.getName());
    ASSERT_TRUE (probe.isActive()) << "JACK status " << probe.getOpenStatus();

    // The program's audio client and its MIDI port appear once its device is open.
    bool portsUp = false;
    for (int i = 0; i < 400 && ! portsUp; ++i)
    {
        portsUp = probe.hasPort ("ZW6-II:out_1") && probe.hasPort ("ZW6-II:out_2") && probe.hasPort ("ZW6-II MIDI:midi_in");
        if (! portsUp)
            juce::Thread::sleep (50);
    }
    ASSERT_TRUE (portsUp) << "ports on the server:\n"
                          << ProgramRunner::run ({ "jack_lsp" }, run.environment()) << "\nprogram:\n" << run.getOutput();

    ASSERT_TRUE (probe.connect (probe.fullName ("midi_out").toRawUTF8(), "ZW6-II MIDI:midi_in"));
    ASSERT_TRUE (probe.connect ("ZW6-II:out_1", probe.fullName ("in_1").toRawUTF8()));
    ASSERT_TRUE (probe.connect ("ZW6-II:out_2", probe.fullName ("in_2").toRawUTF8()));

    juce::Thread::sleep (500);
    probe.takePeak();
    juce::Thread::sleep (500);
    const float idle = probe.takePeak();

    ASSERT_TRUE (probe.send (0x90, 60, 100));   // middle C on the upper manual's channel
    juce::Thread::sleep (1000);
    const float playing = probe.takePeak();

    ASSERT_TRUE (probe.send (0x80, 60, 0));
    juce::Thread::sleep (1000);
    probe.takePeak();
    juce::Thread::sleep (300);
    const float released = probe.takePeak();

    EXPECT_GT (playing, 0.02f) << "idle " << idle;
    EXPECT_GT (playing, 8.0f * idle);
    EXPECT_LT (released, 0.5f * playing) << "the note did not stop";

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit(), 0) << run.getOutput();
}

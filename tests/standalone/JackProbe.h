#pragma once

#include "support/WaitFor.h"

#include <juce_core/juce_core.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <initializer_list>

/** A JACK client of the tests' own, on a private server: one MIDI output whose messages
    it hands to the next period or writes at given frames of the server's clock, two audio
    inputs whose peak it keeps, and a count of the periods it has run. */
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
        jack_set_xrun_callback (client, [] (void* arg)
        {
            static_cast<JackProbe*> (arg)->xruns.fetch_add (1);
            return 0;
        }, this);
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

    bool disconnect (const char* from, const char* to) const
    {
        const auto result = jack_disconnect (client, from, to);
        return result == 0;
    }

    /** The full names of the server's ports whose names match the regular expression. */
    juce::StringArray portsMatching (const char* pattern) const
    {
        juce::StringArray names;
        if (const char** ports = jack_get_ports (client, pattern, nullptr, 0))
        {
            for (auto** p = ports; *p != nullptr; ++p)
                names.add (*p);
            jack_free (ports);
        }
        return names;
    }

    /** Whether the two ports are connected (either way round). */
    bool isConnected (const char* from, const char* to) const
    {
        const auto* port = jack_port_by_name (client, from);
        return port != nullptr && jack_port_connected_to (port, to) != 0;
    }

    juce::String fullName (const char* port) const
    {
        return juce::String (jack_get_client_name (client)) + ":" + port;
    }

    struct Message
    {
        juce::uint8 status, data1, data2;
    };

    /** How long a wait for the server's periods goes on: far beyond a period's length
        on any machine, however busy. */
    static constexpr auto periodsBound = std::chrono::seconds (20);

    /** Hands the messages, in order, to one JACK period; false when no period took them
        within periodsBound. */
    bool send (std::initializer_list<Message> messages)
    {
        int count = 0;
        for (const auto& m : messages)
            if (count < (int) pending.size())
                pending[(size_t) count++] = m;
        pendingCount.store (count, std::memory_order_release);
        waitFor ([this] { return pendingCount.load() == 0; }, periodsBound);
        return pendingCount.exchange (0) == 0;
    }

    bool send (juce::uint8 status, juce::uint8 data1, juce::uint8 data2) { return send ({ { status, data1, data2 } }); }

    /** Late periods the server reported (a client that did not finish its period in
        time, this one or any other), since the probe was made. */
    int getXruns() const { return xruns.load(); }

    /** Sends the messages and waits for what they bring about: `heard` waits for it,
        bounded by the clock, and says whether it came. JACK keeps no MIDI for a client
        that did not run in the period it was sent in, which a machine busy with other
        work now and then makes the receiver miss: the messages are sent again only when
        they were not heard and the server reported a late period since they were sent,
        never after a silence with every period in time. */
    template <typename Heard>
    bool sendUntilHeard (std::initializer_list<Message> messages, Heard&& heard)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            const int xrunsBefore = getXruns();
            if (! send (messages))
                return false;
            if (heard())
                return true;
            if (getXruns() == xrunsBefore)
                return false;
        }
        return false;
    }

    /** The highest peak since the last call. */
    float takePeak() { return peak.exchange (0.0f); }

    /** The highest peak over the next `count` periods; -1 when they did not run within
        periodsBound. */
    float peakOverPeriods (int count)
    {
        const auto end = periods.load() + count;
        takePeak();
        return waitFor ([this, end] { return periods.load() >= end; }, periodsBound) ? takePeak() : -1.0f;
    }

    /** Changes the server's period while it runs, as jack_bufsize does. */
    bool setBufferSize (int frames) { return jack_set_buffer_size (client, (jack_nframes_t) frames) == 0; }
    int getBufferSize() const { return (int) jack_get_buffer_size (client); }

    /** The server's frame clock now. */
    jack_nframes_t frameTime() const { return jack_frame_time (client); }

    /** The first frame of the server's current period: no client has played beyond its
        end. (frameTime is an estimate from the time of day that, on a loaded machine,
        has been seen behind that.) */
    jack_nframes_t periodStart() const { return jack_last_frame_time (client); }

    //==============================================================================
    static constexpr int waiting = 0, sent = 1, missed = 2;
    static constexpr int maxTimed = 64;

    /** A three-byte message to be written at a frame of the server's clock. */
    struct Timed
    {
        jack_nframes_t frame = 0;
        juce::uint8 bytes[3] {};
        std::atomic<int> state { waiting };
    };

    /** Schedules a message at a frame, later than every one scheduled before; call before
        the frame comes, from one thread. */
    void sendAt (jack_nframes_t frame, juce::uint8 status, juce::uint8 data1, juce::uint8 data2)
    {
        const int index = numTimed.load();
        auto& t = timed[(size_t) index];
        t.frame = frame;
        t.bytes[0] = status;
        t.bytes[1] = data1;
        t.bytes[2] = data2;
        t.state.store (waiting);
        numTimed.store (index + 1);
    }

    /** How the scheduled message stands: waiting, sent at its frame, or missed (the probe
        was not called for the period that held its frame). */
    int stateOf (int index) const { return timed[(size_t) index].state.load(); }

    /** Periods of the probe that did not start where its last one ended (read late, or
        after periods it missed): on a machine that keeps up, none. */
    int getIrregularPeriods() const { return irregular.load(); }

private:
    static int process (jack_nframes_t frames, void* arg)
    {
        auto& self = *static_cast<JackProbe*> (arg);

        auto* midi = jack_port_get_buffer (self.midiOut, frames);
        jack_midi_clear_buffer (midi);
        if (const int count = self.pendingCount.load (std::memory_order_acquire); count > 0)
        {
            for (int i = 0; i < count; ++i)
            {
                const auto& m = self.pending[(size_t) i];
                const jack_midi_data_t bytes[3] = { m.status, m.data1, m.data2 };
                jack_midi_event_write (midi, 0, bytes, 3);
            }
            self.pendingCount.store (0, std::memory_order_release);
        }

        // The scheduled messages, in the order of their frames (JACK wants them so). A
        // period that does not start where the last one ended was read late (a late
        // callback reads the start of the period after its own) or followed missed ones:
        // what it writes may lie a period off the frames asked for.
        const auto periodStart = jack_last_frame_time (self.client);
        if (self.ran && periodStart != self.lastStart + self.lastFrames)
            self.irregular.fetch_add (1);
        self.ran = true;
        self.lastStart = periodStart;
        self.lastFrames = frames;
        for (int i = 0; i < self.numTimed.load(); ++i)
        {
            auto& t = self.timed[(size_t) i];
            if (t.state.load() != waiting)
                continue;
            const auto offset = (int32_t) (t.frame - periodStart);
            if (offset < 0)
                t.state.store (missed);
            else if (offset < (int32_t) frames)
                t.state.store (jack_midi_event_write (midi, (jack_nframes_t) offset, t.bytes, 3) == 0 ? sent : missed);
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
        self.periods.fetch_add (1);
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* midiOut = nullptr;
    jack_port_t* audioIn[2] {};
    bool active = false;
    int openStatus = 0;
    std::array<Message, 8> pending {};
    std::atomic<int> pendingCount { 0 };
    std::atomic<float> peak { 0.0f };
    std::atomic<long> periods { 0 };
    std::array<Timed, maxTimed> timed;
    std::atomic<int> numTimed { 0 };

    // The process thread's own record of its periods.
    bool ran = false;
    jack_nframes_t lastStart = 0, lastFrames = 0;
    std::atomic<int> irregular { 0 };
    std::atomic<int> xruns { 0 };
};

// The audio thread under load: blocks with notes on all three manuals, controllers,
// program changes, host automation (from the host's thread between blocks and from the
// audio thread itself, as a VST3 host applies it), the switches that work behind the
// output fader, machine control, a playing audio file, a script with directives, remote
// input, a MIDI file crowded with events on one tick and new wheel tables. Every
// allocation, free and blocking wait the audio thread makes is counted, and there must
// be none.

#include "AudioThreadGuard.h"
#include "engine/chain/OrganSignalChain.h"
#include "core/ControlTable.h"
#include "processor/HostParameters.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsLocation.h"
#include "miditools/player/MidiFilePlayer.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/TakeJournal.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "services/QvoJuceAudioPlayer.h"
#include "widgets/QvoHostLoggerWindow.h"
#include "tests/miditools/RemoteInputWire.h"
#include "support/MessagePump.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <thread>
#include <vector>

namespace
{
juce::File settingsFolder() { return juce::File (SettingsLocation::settingsFolderPath()); }

/** Counts the host parameter notifications made on the audio thread: the framework
    takes the parameter's listener lock (a mutex, held whenever another thread notifies
    the same parameter at that moment) for each, so there must be none. */
struct AudioThreadNotifications : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override
    {
        if (AudioThreadGuard::isMarked())
            ++count;
    }
    void parameterGestureChanged (int, bool) override {}
    std::uint64_t count = 0;
};

/** A processor played the way a host plays it: blocks of a fixed size, MIDI handed in
    with each, automation between blocks on the host's own thread. Only processBlock runs
    as the audio thread. */
class HostedProcessor
{
public:
    /** Blocks of blockSize; the processor is told of preparedSize (when given), as by
        a host that announces less than it sends. */
    HostedProcessor (double sampleRate, int blockSize, int channels, int preparedSize = 0)
        : buffer (channels, blockSize)
    {
        settingsFolder().deleteRecursively();
        processor = std::make_unique<PluginProjectAudioProcessor>();
        const int announced = preparedSize > 0 ? preparedSize : blockSize;
        processor->setRateAndBufferSizeDetails (sampleRate, announced);
        processor->prepareToPlay (sampleRate, announced);
        for (auto* parameter : processor->getParameters())
            parameter->addListener (&notifications);
        // Hosts hand the plug-in a MIDI buffer with room reserved, as the wrappers do.
        midi.ensureSize (8192);
        events.ensureSize (8192);
    }

    ~HostedProcessor()
    {
        for (auto* parameter : processor->getParameters())
            parameter->removeListener (&notifications);
        processor.reset();
        settingsFolder().deleteRecursively();
    }

    PluginProjectAudioProcessor& get() { return *processor; }

    /** Events for the next block, at spread sample positions. */
    void add (const juce::MidiMessage& message)
    {
        events.addEvent (message, (numEvents++ * 7) % buffer.getNumSamples());
    }

    /** An event for the next block at a sample of it. */
    void addAt (const juce::MidiMessage& message, int position)
    {
        events.addEvent (message, position);
    }

    void setParameter (const char* id, float normalised)
    {
        processor->getParameters()[findControlIndex (id)]->setValueNotifyingHost (normalised);
    }

    /** Automation as a VST3 host applies it: on the audio thread, just before the block,
        by the road the wrappers take for a host's change. The locks taken on it are
        counted apart (hostRoadLocks): there must be none. */
    void automateOnAudioThread (juce::AudioProcessorParameter& parameter, float normalised)
    {
        onAudioThread ([&]
        {
            const auto before = AudioThreadGuard::counts().locksTaken;
            if (! setParameterFromHost (parameter, normalised))
                ++hostRoadMissed;
            hostRoadLocks += AudioThreadGuard::counts().locksTaken - before;
        });
    }

    /** Runs the call as the host's audio thread: a thread of its own, never the message
        thread, marked for the counts. */
    template <typename Call>
    static void onAudioThread (Call&& call)
    {
        std::thread audio ([&]
        {
            const AudioThreadGuard::Scope audioThread;
            call();
        });
        audio.join();
    }

    void runBlocks (int count)
    {
        for (int b = 0; b < count; ++b)
        {
            midi.clear();
            midi.addEvents (events, 0, -1, 0);
            events.clear();
            numEvents = 0;

            onAudioThread ([this] { processor->processBlock (buffer, midi); });

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));

            // The message thread delivers what the blocks handed over, as it would beside
            // a host's audio thread.
            if (++blockCount % 16 == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
    }

    int getBlockSize() const { return buffer.getNumSamples(); }

    int blocksFor (double seconds) const
    {
        return juce::jmax (1, (int) (seconds * 44100.0 / buffer.getNumSamples()));
    }

    float peak = 0.0f;
    AudioThreadNotifications notifications;
    std::uint64_t hostRoadLocks = 0, hostRoadMissed = 0;

private:
    std::unique_ptr<PluginProjectAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi, events;
    int numEvents = 0;
    int blockCount = 0;
};

void holdEveryKey (HostedProcessor& host, bool on)
{
    for (int note = 36; note <= 96; ++note)
        for (int channel = 1; channel <= 2; ++channel)
            host.add (on ? juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100)
                         : juce::MidiMessage::noteOff (channel, note, (juce::uint8) 64));
    for (int note = 36; note < 61; ++note)
        host.add (on ? juce::MidiMessage::noteOn (3, note, (juce::uint8) 100)
                     : juce::MidiMessage::noteOff (3, note));
}

/** The whole session the tests play: every kind of input the audio thread meets. */
void playSession (HostedProcessor& host)
{
    auto& p = host.get();
    p.keyboardWindowOpen = true;   // the on-screen keyboard's hand-over paths run too

    // Chords on the three manuals, released again, then every key.
    for (int note : { 60, 64, 67, 71, 74 })
        host.add (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
    for (int note : { 48, 52, 55 })
        host.add (juce::MidiMessage::noteOn (2, note, (juce::uint8) 90));
    host.add (juce::MidiMessage::noteOn (3, 36, (juce::uint8) 100));
    host.runBlocks (host.blocksFor (0.1));

    for (int note : { 60, 64, 67 })
        host.add (juce::MidiMessage::noteOff (1, note, (juce::uint8) 30));
    host.add (juce::MidiMessage::noteOn (2, 48, (juce::uint8) 0));   // note-off as a note-on of velocity 0
    host.runBlocks (host.blocksFor (0.05));

    holdEveryKey (host, true);
    host.runBlocks (host.blocksFor (0.1));

    // Controllers: mapped ones (volume, swell, a drawbar, the rotary switch), unmapped
    // ones, sustain in each of its functions, pressure, pitch bend and a long
    // System Exclusive message.
    for (int controller : { 7, 11, 12, 85, 1, 3, 102, 119 })
        for (int value : { 0, 64, 127 })
            host.add (juce::MidiMessage::controllerEvent (1, controller, value));
    host.add (juce::MidiMessage::channelPressureChange (1, 100));
    host.add (juce::MidiMessage::pitchWheel (1, 12000));
    const juce::uint8 sysex[] = { 0x7e, 0x7f, 0x09, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    host.add (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)));
    host.runBlocks (host.blocksFor (0.05));

    for (int function = 1; function <= 8; ++function)
    {
        p.setGlobalSetting ("SustainPedalFunction", juce::String (function));
        host.add (juce::MidiMessage::controllerEvent (1, 64, 127));
        host.runBlocks (2);
        host.add (juce::MidiMessage::controllerEvent (1, 64, 0));
        host.runBlocks (2);
    }
    p.setGlobalSetting ("UseAftertouch", "1");
    host.add (juce::MidiMessage::channelPressureChange (1, 120));
    host.runBlocks (2);

    // Program changes on the upper and lower channels, then all notes off.
    host.add (juce::MidiMessage::programChange (1, 5));
    host.add (juce::MidiMessage::programChange (2, 7));
    host.runBlocks (2);
    host.add (juce::MidiMessage::controllerEvent (1, 123, 0));
    host.runBlocks (2);

    // Editor input between blocks: the on-screen keyboard and controllers to send out.
    p.keyboardHandOver.play (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100));
    p.sendParameterAsCC (controlInfoTable[(size_t) findControlIndex ("sld_Volume")], 0.7f);
    host.runBlocks (2);

    // Host automation of every control, one value at a time between blocks, with keys
    // held: from the host's own thread, then from the audio thread just before the
    // block. This moves the generator, its shape and the complex wheels too, whose new
    // wheel tables are built off the audio thread.
    holdEveryKey (host, true);
    for (bool onAudioThread : { false, true })
    {
        for (int i = 0; i < numControls; ++i)
        {
            auto* parameter = p.getParameters()[i];
            const float original = parameter->getValue();
            for (float value : { 1.0f, 0.0f, 0.37f, original })
            {
                if (onAudioThread)
                    host.automateOnAudioThread (*parameter, value);
                else
                    parameter->setValueNotifyingHost (value);
                host.runBlocks (1);
            }
        }
    }
    for (int round = 0; round < 6; ++round)
    {
        for (const char* id : { "cmb_Generator", "cmb_GeneratorShape", "btn_ComplexWheels" })
        {
            host.automateOnAudioThread (*p.getParameters()[findControlIndex (id)], (float) ((round * 5 + 3) % 7) / 6.0f);
            host.runBlocks (2);
        }
    }

    // The switches that click: each is carried out behind the output fader, so give
    // the fader time to close and open again.
    const double settle = 0.15;
    for (const char* id : { "btn_RotaryOnOff", "btn_LimiterOnOff", "btn_RingModOnOff" })
    {
        host.setParameter (id, 0.0f);
        host.runBlocks (host.blocksFor (settle));
        host.setParameter (id, 1.0f);
        host.runBlocks (host.blocksFor (settle));
    }
    for (float amp : { 1.0f / 3.0f, 2.0f / 3.0f, 1.0f, 0.0f })
    {
        host.setParameter ("sld_AmpSelection", amp);
        host.runBlocks (host.blocksFor (settle));
    }

    // The legacy engine: switch over, play, move its controls, switch back.
    host.setParameter ("btn_OrganVersion1", 1.0f);
    host.runBlocks (host.blocksFor (settle));
    holdEveryKey (host, true);
    host.add (juce::MidiMessage::controllerEvent (1, 11, 90));
    host.add (juce::MidiMessage::controllerEvent (1, 64, 127));
    host.runBlocks (host.blocksFor (0.1));
    for (const char* id : { "sld_VibratoChorus", "btn_TabPercussion", "sld_RotarySwitch", "sld_Drive", "sld_Reverb" })
    {
        host.setParameter (id, 1.0f);
        host.runBlocks (2);
    }
    holdEveryKey (host, false);
    host.runBlocks (2);
    host.setParameter ("btn_OrganVersion1", 0.0f);
    host.runBlocks (host.blocksFor (settle));

    holdEveryKey (host, false);
    host.runBlocks (host.blocksFor (0.05));
}

int freePort()
{
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    return probe.getBoundPort();
}

/** A stereo WAV file of a steady tone, for the audio player. */
juce::URL writeToneFile (double rate)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("realtime-tone.wav");
    file.deleteFile();
    juce::WavAudioFormat format;
    auto out = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), rate, 2, 16, {}, 0));
    if (writer != nullptr)
    {
        out.release();
        juce::AudioBuffer<float> b (2, (int) rate * 4);
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i, 0.3f * std::sin ((float) i * 0.05f)), b.setSample (1, i, 0.3f * std::cos ((float) i * 0.05f));
        writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }
    return juce::URL (file);
}

/** A 32-bit float WAV whose tone turns, after `goodSeconds`, into values no recording
    holds: the audio player finds it out while it plays. */
juce::URL writeGarbageAfter (double goodSeconds)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("realtime-garbage.wav");
    file.deleteFile();
    juce::WavAudioFormat format;
    auto out = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), 44100.0, 2, 32, {}, 0));
    if (writer != nullptr)
    {
        out.release();
        juce::AudioBuffer<float> b (2, 44100 * 4);
        for (int i = 0; i < b.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, i < (int) (goodSeconds * 44100.0) ? 0.3f * std::sin ((float) i * 0.05f) : 1.0e30f);
        writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }
    return juce::URL (file);
}

/** A MIDI file with 20,000 note-ons on its first tick, their note-offs on the next
    and a chord after that: far more than one block may carry. */
juce::String writeCrowdedMidiFile()
{
    juce::MidiMessageSequence track;
    for (int i = 0; i < 20000; ++i)
        track.addEvent (juce::MidiMessage::noteOn (1 + i % 3, 36 + i % 61, (juce::uint8) (1 + i % 127)), 0.0);
    for (int note = 36; note <= 96; ++note)
        track.addEvent (juce::MidiMessage::noteOff (1, note), 1.0);
    for (int note : { 60, 64, 67 })
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 2.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 960.0);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    const auto path = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("realtime-crowded.mid");
    path.deleteFile();
    juce::FileOutputStream out (path);
    file.writeTo (out);
    out.flush();
    return path.getFullPathName();
}

/** The MIDI file player with a crowded file: its events reach the organ over following
    blocks without the audio thread growing a buffer. */
void playCrowdedMidiFile (HostedProcessor& host)
{
    auto& player = *host.get().midiFilePlayer;
    ASSERT_TRUE (player.loadFile (writeCrowdedMidiFile()));
    player.setPlaying (true);
    host.runBlocks (2);
    EXPECT_TRUE (player.isCatchingUp()) << "the first tick did not fit one block";
    // With the note-offs the pairing puts before repeated note-ons, the first tick holds
    // some 40,000 events, and the player hands over one a sample: within two seconds.
    for (int i = 0; i < host.blocksFor (2.0) && player.getCurrentTick() < 3; ++i)
        host.runBlocks (1);
    EXPECT_GE (player.getCurrentTick(), 3) << "every event of the crowded tick arrived";
    host.runBlocks (host.blocksFor (0.05));
    player.setPlaying (false);
    host.runBlocks (2);
}

/** Machine control: F0 7F <device> 06 <command> F7. */
juce::MidiMessage machineControl (int command)
{
    const juce::uint8 data[] = { 0x7f, 0x7f, 0x06, (juce::uint8) command };
    return juce::MidiMessage::createSysExMessage (data, (int) sizeof (data));
}

/** The paths outside a host's own MIDI: the audio player with a file (started and
    stopped by machine control), a script whose directives rewrite the block's MIDI, and
    remote input arriving over the network while the blocks run. */
void playOtherSources (HostedProcessor& host)
{
    using namespace RemoteInputWire;
    auto& p = host.get();

    // A file at another rate than the output, so that the player resamples too.
    p.audioPlayer->autoPlay = false;
    ASSERT_TRUE (p.audioPlayer->loadFile (writeToneFile (32000.0)));
    host.add (machineControl (2));   // play
    host.runBlocks (host.blocksFor (0.2));
    // Blocks run until the machine-control thread has started the player (or a bound far
    // beyond any normal delay has passed).
    const auto playingBy = juce::Time::getMillisecondCounter() + 20000;
    while (! p.audioPlayer->transport.isPlaying() && juce::Time::getMillisecondCounter() < playingBy)
    {
        juce::Thread::sleep (2);
        host.runBlocks (1);
    }
    EXPECT_TRUE (p.audioPlayer->transport.isPlaying()) << "machine control started the player";
    host.runBlocks (host.blocksFor (0.3));
    EXPECT_GT (p.audioPlayer->levelLeft.load(), 0.1f) << "the file played";
    host.add (machineControl (1));   // stop
    host.add (machineControl (4));   // next, previous: the playlist is empty
    host.add (machineControl (5));
    host.runBlocks (host.blocksFor (0.1));
    host.add (machineControl (2));
    host.runBlocks (host.blocksFor (0.2));

    // A file that turns to garbage past what the first read-ahead holds: the audio
    // thread finds it out and raises the notice for the editor.
    ASSERT_TRUE (p.audioPlayer->loadFile (writeGarbageAfter (1.5)));
    p.audioPlayer->setTransport (1);
    EXPECT_FALSE (p.audioPlayer->hasGarbageNotice());
    const auto foundBy = juce::Time::getMillisecondCounter() + 20000;
    while (! p.audioPlayer->hasGarbageNotice() && juce::Time::getMillisecondCounter() < foundBy)
    {
        juce::Thread::sleep (1);   // the read-ahead fills in its own time
        host.runBlocks (1);
    }
    EXPECT_TRUE (p.audioPlayer->hasGarbageNotice()) << "the garbage was found while the file played";
    p.audioPlayer->setTransport (2);

    // A script with directives, fed notes and controllers.
    p.scriptProcessor->openScriptText ("ZW6.fromCC(7).toCC(11); ZW6.fromNote(60).toCC(20).withToggle(1); "
                                       "ZW6.fromCC(1).toCC(12);");
    ASSERT_TRUE (p.scriptProcessor->runScript());
    p.setGlobalSetting ("MidiProcessor_Enable", "1");
    for (int value : { 0, 40, 90, 127 })
    {
        host.add (juce::MidiMessage::controllerEvent (1, 7, value));
        host.add (juce::MidiMessage::controllerEvent (1, 1, value));
        host.add (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        host.runBlocks (2);
        host.add (juce::MidiMessage::noteOff (1, 60));
        host.runBlocks (2);
    }
    p.setGlobalSetting ("MidiProcessor_Enable", "0");

    // Remote input: audio and notes from a sender while the blocks run.
    const int port = freePort();
    p.setGlobalSetting ("RemotePort", juce::String (port));
    ASSERT_TRUE (p.setRemoteInputEnabled (true));
    Sender sender (port);
    ASSERT_TRUE (sender.connected);
    // A hundred blocks at least, and more until the receiver's thread has handed a
    // message over (or a bound far beyond any normal delay has passed).
    bool arrived = false;
    const auto arrivedBy = juce::Time::getMillisecondCounter() + 20000;
    for (int i = 0; i < 100 || (! arrived && juce::Time::getMillisecondCounter() < arrivedBy); ++i)
    {
        WireMessage message;
        const auto n = (size_t) host.getBlockSize();
        message.audio = { std::vector<float> (n, 0.25f), std::vector<float> (n, 0.25f) };
        message.midi = { { 0, { (juce::uint8) (i % 2 == 0 ? 0x90 : 0x80), 64, 100 } } };
        sender.send (frame (message.encode()));
        juce::Thread::sleep (1);
        host.runBlocks (1);
        arrived = arrived || p.remoteInputLevel.load() > 0.4f;
    }
    EXPECT_TRUE (arrived) << "the remote audio reached the organ";
    p.setRemoteInputEnabled (false);
    host.runBlocks (2);
}

void expectNothingCounted (const HostedProcessor& host)
{
    const auto counts = AudioThreadGuard::counts();
    EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.frees, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.fileCalls, 0u) << AudioThreadGuard::describeFirstOffences();

    // A host's own changes on the audio thread take no lock, and the road they take
    // reached every parameter.
    EXPECT_EQ (host.hostRoadLocks, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (host.hostRoadMissed, 0u);

    // Nor does anything else: the parameters that controllers moved (the organ's own
    // changes, which the host is told of) notify no listener on the audio thread, where
    // the framework took the parameter's listener lock for each; they are told from the
    // message thread.
    EXPECT_EQ (host.notifications.count, 0u) << "listeners told on the audio thread";
    EXPECT_EQ (counts.locksTaken, 0u) << AudioThreadGuard::describeFirstOffences();
}
} // namespace

//==============================================================================
static void* volatile sink = nullptr;

TEST (AudioThreadGuard, CountsWhatTheMarkedThreadAsksFor)
{
    AudioThreadGuard::resetCounts();
    {
        std::vector<float> outside (100);
        juce::CriticalSection lock;
        const juce::ScopedLock held (lock);
    }
    EXPECT_EQ (AudioThreadGuard::counts().allocations, 0u);
    EXPECT_EQ (AudioThreadGuard::counts().blockingCalls, 0u);

    {
        const AudioThreadGuard::Scope audioThread;
        auto owned = std::make_unique<int[]> (16);
        juce::HeapBlock<char> block (32);   // the framework's heap blocks use malloc
        sink = owned.get();                 // keeps the pair from being optimised away
        sink = block.get();
        juce::CriticalSection lock;
        const juce::ScopedLock held (lock);
        const juce::ScopedTryLock tried (lock);   // a try-lock never waits: not counted
    }
    auto counts = AudioThreadGuard::counts();
    EXPECT_EQ (counts.allocations, 2u);
    EXPECT_EQ (counts.frees, 2u);
    EXPECT_EQ (counts.locksTaken, 1u);
    EXPECT_EQ (counts.blockingCalls, 0u);

    // A lock another thread holds is a wait; the holder lets go once it has been counted.
    AudioThreadGuard::resetCounts();
    juce::CriticalSection shared;
    juce::WaitableEvent holding;
    std::thread holder ([&]
    {
        const juce::ScopedLock held (shared);
        holding.signal();
        waitFor ([] { return AudioThreadGuard::counts().blockingCalls != 0; });
    });
    holding.wait();
    {
        const AudioThreadGuard::Scope audioThread;
        const juce::ScopedLock waited (shared);
    }
    holder.join();
    counts = AudioThreadGuard::counts();
    EXPECT_GE (counts.blockingCalls, 1u);
    EXPECT_EQ (counts.locksTaken, 0u);

    // A look at the file system counts, found or not.
    AudioThreadGuard::resetCounts();
    EXPECT_TRUE (juce::File ("/").isDirectory());
    EXPECT_EQ (AudioThreadGuard::counts().fileCalls, 0u);
    {
        const AudioThreadGuard::Scope audioThread;
        sink = (void*) (std::intptr_t) (juce::File ("/").isDirectory() ? 1 : 0);
        sink = (void*) (std::intptr_t) (juce::File ("/no/such/file").exists() ? 1 : 0);
    }
    EXPECT_GE (AudioThreadGuard::counts().fileCalls, 2u);
    AudioThreadGuard::resetCounts();
}

TEST (RealtimeSafety, SessionWithSmallBlocksNeitherAllocatesNorWaits)
{
    HostedProcessor host (44100.0, 64, 2);
    AudioThreadGuard::resetCounts();
    playSession (host);
    playOtherSources (host);
    playCrowdedMidiFile (host);
    EXPECT_GT (host.peak, 0.0f);   // the organ really played
    expectNothingCounted (host);
}

TEST (RealtimeSafety, SessionWithLargeBlocksAndTheDryBusNeitherAllocatesNorWaits)
{
    HostedProcessor host (96000.0, 512, 4);
    AudioThreadGuard::resetCounts();
    playSession (host);
    playOtherSources (host);
    playCrowdedMidiFile (host);
    EXPECT_GT (host.peak, 0.0f);
    expectNothingCounted (host);
}

TEST (RealtimeSafety, SessionInBlocksLongerThanPreparedNeitherAllocatesNorWaits)
{
    // Each block is played in pieces of the prepared length.
    HostedProcessor host (44100.0, 1000, 4, 128);
    AudioThreadGuard::resetCounts();
    playSession (host);
    playOtherSources (host);
    EXPECT_GT (host.peak, 0.0f);
    expectNothingCounted (host);
}

TEST (RealtimeSafety, BlocksLongerThanPreparedCrowdedWithEventsNeitherAllocateNorWait)
{
    // Blocks of 4,096 samples after a preparation for 512, each with 16,000 events: more
    // than a piece's room, 12,000 of them within 100 samples, so that a piece ends early
    // and the next one takes the rest.
    HostedProcessor host (44100.0, 4096, 2, 512);
    AudioThreadGuard::resetCounts();
    for (int block = 0; block < 3; ++block)
    {
        for (int i = 0; i < 16000; ++i)
        {
            const int note = 36 + (i / 2) % 61;
            host.addAt (i % 2 == 0 ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note),
                        i < 12000 ? 300 + i / 120 : (i * 7) % 4096);
        }
        host.runBlocks (1);
    }
    host.add (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    host.runBlocks (4);

    EXPECT_GT (host.peak, 0.0f);
    const auto counts = AudioThreadGuard::counts();
    EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.frees, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
}

TEST (RealtimeSafety, TheRecorderWithItsJournalNeitherAllocatesNorTouchesFiles)
{
    // The recorder on and its journal written from the message thread between blocks (as
    // its timer does), with a preparation for another rate while it records: the audio
    // thread only fills the recorder's ring.
    HostedProcessor host (44100.0, 256, 2);
    auto& p = host.get();
    p.sessionRecorderOn = true;
    p.setSessionRecorderEnabled (true);
    AudioThreadGuard::resetCounts();

    for (int round = 0; round < 4; ++round)
    {
        for (int i = 0; i < 40; ++i)
        {
            host.add (juce::MidiMessage::noteOn (1, 48 + i, (juce::uint8) 100));
            host.add (juce::MidiMessage::midiClock());
            host.add (juce::MidiMessage::controllerEvent (1, 11, i));
            host.runBlocks (1);
            host.add (juce::MidiMessage::noteOff (1, 48 + i));
            host.runBlocks (1);
        }
        EXPECT_TRUE (p.sessionRecorder->getJournalFile().existsAsFile()) << "the journal is written beside the blocks";
        if (round == 1)
            p.prepareToPlay (48000.0, 256);
    }

    EXPECT_GT (host.peak, 0.0f);
    const auto counts = AudioThreadGuard::counts();
    EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.frees, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.fileCalls, 0u) << AudioThreadGuard::describeFirstOffences();
    MidiSessionRecorder::Take take;
    ASSERT_TRUE (p.sessionRecorder->copyTake (take));
    EXPECT_EQ (take.sequence.getNumEvents(), 2 + 4 * 40 * 3) << "one take of every note and controller, no clock";
}

TEST (RealtimeSafety, TheRecorderOnEveryRoadKeepsItsJournalOffTheAudioThread)
{
    // Each road by which the recorder comes to record, with its journal written and
    // synced beside the blocks by the recorder's own thread: a recorder remembered on
    // that the host prepares once it has gone to sleep, an audition that pauses
    // recording and a CLOSE that resumes it, a state restored over the take, a new
    // preparation at another rate. The journal is read from the disk after each.
    HostedProcessor host (44100.0, 256, 2);
    auto& p = host.get();
    const auto takes = settingsFolder().getChildFile ("Takes");
    const auto journalled = [&takes]
    {
        int notes = 0;
        for (const auto& file : takes.findChildFiles (juce::File::findFiles, false, "*.journal"))
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            if (const auto take = TakeJournal::read (bytes))
                for (const auto* e : *take)
                    notes += e->message.isNoteOn() ? 1 : 0;
        }
        return notes;
    };
    int expected = 0;
    const auto playNotes = [&] (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            host.add (juce::MidiMessage::noteOn (1, 48 + i, (juce::uint8) 100));
            host.add (juce::MidiMessage::controllerEvent (1, 11, i));
            host.runBlocks (1);
            host.add (juce::MidiMessage::noteOff (1, 48 + i));
            host.runBlocks (1);
        }
        expected += count;
    };

    p.releaseResources();
    p.sessionRecorderOn = true;
    ASSERT_TRUE (MessagePump::until ([&] { return ! p.sessionRecorder->isCollecting(); }));
    AudioThreadGuard::resetCounts();

    p.prepareToPlay (44100.0, 256);
    playNotes (20);
    EXPECT_TRUE (MessagePump::until ([&] { return journalled() == expected; })) << "prepared late: " << journalled();

    p.sessionRecorder->recording = false;   // the page's audition
    ASSERT_TRUE (MessagePump::until ([&] { return ! p.sessionRecorder->isCollecting(); }));
    host.runBlocks (8);
    p.sessionRecorder->recording = true;    // CLOSE
    playNotes (20);
    EXPECT_TRUE (MessagePump::until ([&] { return journalled() == expected; })) << "after CLOSE: " << journalled();

    juce::MemoryBlock state;
    p.getStateInformation (state);
    playNotes (5);
    p.setStateInformation (state.getData(), (int) state.getSize());   // the take before it goes into the takes folder
    expected = 0;
    playNotes (10);
    EXPECT_TRUE (MessagePump::until ([&] { return journalled() == expected; })) << "after a restore: " << journalled();

    p.prepareToPlay (48000.0, 256);
    playNotes (10);
    EXPECT_TRUE (MessagePump::until ([&] { return journalled() == expected; })) << "prepared again: " << journalled();

    const auto counts = AudioThreadGuard::counts();
    EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.frees, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.fileCalls, 0u) << AudioThreadGuard::describeFirstOffences();
}

TEST (RealtimeSafety, TheCrashLogIsWrittenWithoutTheHeapOrALock)
{
    // A crash may come with the heap corrupted or its lock held: the handler writes the
    // log from what was prepared beforehand.
    const juce::File folder (SettingsLocation::settingsFolderPath());
    folder.deleteRecursively();
    PluginProjectAudioProcessor::installCrashHandler();
    const auto file = folder.getChildFile ("CrashLog.txt");
    file.replaceWithText ("an older crash");

    AudioThreadGuard::resetCounts();
    {
        const AudioThreadGuard::Scope watched;
        PluginProjectAudioProcessor::writeCrashLog (nullptr);
    }
    const auto counts = AudioThreadGuard::counts();
    EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.frees, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.locksTaken, 0u) << AudioThreadGuard::describeFirstOffences();
    juce::SystemStats::setApplicationCrashHandler (nullptr);

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("Stack trace recorded on " + juce::Time::getCurrentTime().toString (true, false)));
    EXPECT_TRUE (text.contains ("\r\nOperating system: " + juce::SystemStats::getOperatingSystemName() + "\r\n\r\n"));
    EXPECT_TRUE (text.contains ("\r\n\r\n0: ") && text.contains ("\r\n3: ")) << "the crashing thread's frames, numbered:\n" << text;
    EXPECT_TRUE (text.endsWith ("\r\n\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), folder.getChildFile ("ZW6-II.globals").exists() ? 2 : 1)
        << "nothing left beside the log";
    folder.deleteRecursively();
}

TEST (RealtimeSafety, TheHostLogTakesLinesFromTheAudioThreadWithoutWaitingForItsReader)
{
    // The debug log's window takes its lines on the message thread while the audio thread
    // writes more, in bursts: the writer never waits for the reader (nor for anything),
    // and nothing is lost while the ring has room.
    QvoHostLoggerWindow log ("ZW6-II", juce::Colours::black);
    constexpr int bursts = 40, linesPerBurst = 200;
    std::atomic<int> written { 0 }, taken { 0 };
    std::atomic<bool> done { false };
    AudioThreadGuard::Counts counts;
    AudioThreadGuard::resetCounts();

    std::thread audio ([&]
    {
        for (int burst = 0; burst < bursts; ++burst)
        {
            {
                const AudioThreadGuard::Scope audioThread;
                for (int i = 0; i < linesPerBurst; ++i)
                {
                    char line[64];
                    std::snprintf (line, sizeof (line), "parameterValueChanged(%d, %d)", burst, i);
                    log.appendLine (line);
                }
            }
            written = (burst + 1) * linesPerBurst;
            // The next burst once the reader has taken this one: the ring never fills.
            if (! waitFor ([&] { return taken.load() >= written.load(); }))
                break;
        }
        counts = AudioThreadGuard::counts();
        done = true;
    });
    const AtScopeEnd joinAudio { [&] { if (audio.joinable()) audio.join(); } };

    // The reader looks again and again, while the writer writes.
    while (! done.load())
    {
        const int before = written.load();
        log.timerCallback();
        taken = before;
    }
    audio.join();
    log.timerCallback();

    EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.locksTaken, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (log.getNumDroppedLines(), 0);
    EXPECT_EQ (juce::StringArray::fromLines (log.getText().trimEnd()).size(), bursts * linesPerBurst);
}

// The standalone program's audio road: the device manager calls the plug-in holder, which
// hands the block to the processor player with the MIDI that its inputs collected, also
// after the device's period changed while it plays; nothing on it allocates, waits or
// takes a lock. A
// device of the test's own runs the callbacks on a marked thread while MIDI arrives
// between blocks, as a MIDI input thread delivers it.

#include "AudioThreadGuard.h"
#include "core/ControlTable.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsLocation.h"
#include "support/MessagePump.h"
#include "support/WaitFor.h"
#include "standalone/StandalonePluginHolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr int blockSize = 256;
constexpr double sampleRate = 48000.0;

class TestDevice : public juce::AudioIODevice
{
public:
    TestDevice() : AudioIODevice ("Test output", "Test audio"), buffer (2, longestPeriod) {}

    /** Room for the longest period a server may change to while the device plays. */
    static constexpr int longestPeriod = 4096;

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        activeOutputs = outputs;
        opened = true;
        return {};
    }
    void close() override { stop(); opened = false; }
    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }
    void stop() override
    {
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** One device period, as the audio thread of a real device would run it: of the
        length announced, or of another one, as a JACK server's period changed while it
        runs (jack_bufsize) gives without the device being opened again. */
    float renderBlock (int length = blockSize)
    {
        const juce::AudioIODeviceCallbackContext context {};
        callback->audioDeviceIOCallbackWithContext (nullptr, 0, buffer.getArrayOfWritePointers(), 2, length, context);
        return juce::jmax (buffer.getMagnitude (0, 0, length), buffer.getMagnitude (1, 0, length));
    }

private:
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::AudioBuffer<float> buffer;
    juce::BigInteger activeOutputs;
    bool opened = false;
};

class TestDeviceType : public juce::AudioIODeviceType
{
public:
    TestDeviceType() : AudioIODeviceType ("Test audio") {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray ("Test output");
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return (device != nullptr && ! asInput) ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return outputName == "Test output" ? new TestDevice() : nullptr;
    }
};
} // namespace

TEST (RealtimeSafety, StandaloneHolderWithMidiFromItsInputsNeitherAllocatesNorWaits)
{
    juce::File (SettingsLocation::settingsFolderPath()).deleteRecursively();
    {
        QvoStandalone::StandalonePluginHolder holder (nullptr, false);
        auto& devices = holder.getDeviceManager();
        devices.addAudioDeviceType (std::make_unique<TestDeviceType>());
        devices.setCurrentAudioDeviceType ("Test audio", true);
        auto* device = dynamic_cast<TestDevice*> (devices.getCurrentAudioDevice());
        ASSERT_NE (device, nullptr);

        auto& collector = holder.getPlayer().getMidiMessageCollector();
        auto send = [&collector] (const juce::MidiMessage& m)
        {
            auto stamped = m;
            stamped.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
            collector.addMessageToQueue (stamped);
        };

        // The framework's device manager and player size their own buffers on first use (a
        // scratch buffer, and the block's MIDI buffer as large as the largest burst so far),
        // which nothing outside them can do beforehand: one block with more MIDI than any
        // below lets them do so before the count starts.
        for (int i = 0; i < 64; ++i)
            send (juce::MidiMessage::controllerEvent (16, 20, i));
        device->renderBlock();
        device->renderBlock();

        AudioThreadGuard::resetCounts();
        float peak = 0.0f;
        // The locks taken in periods without a controller move: the road's own.
        std::uint64_t roadLocks = 0;
        for (int block = 0; block < 400; ++block)
        {
            // Chords come and go on both manuals and the pedals, with controllers between.
            if (block % 20 == 0)
                for (int k = 0; k < 6; ++k)
                    send (juce::MidiMessage::noteOn (1 + k % 3, 48 + k * 4 + (block / 20) % 5, (juce::uint8) 100));
            if (block % 20 == 15)
                for (int k = 0; k < 6; ++k)
                    send (juce::MidiMessage::noteOff (1 + k % 3, 48 + k * 4 + (block / 20) % 5));
            if (block % 7 == 0)
                send (juce::MidiMessage::controllerEvent (1, 1, block % 128));

            const auto locksBefore = AudioThreadGuard::counts().locksTaken;
            {
                const AudioThreadGuard::Scope audioThread;
                peak = std::max (peak, device->renderBlock());
            }
            roadLocks += AudioThreadGuard::counts().locksTaken - locksBefore;
        }

        // The period grows and shrinks again while chords sound, as a JACK server's does
        // when its buffer size is changed: the running device plays on.
        for (int block = 0; block < 60; ++block)
        {
            if (block % 20 == 0)
                for (int k = 0; k < 6; ++k)
                    send (juce::MidiMessage::noteOn (1 + k % 3, 50 + k * 3, (juce::uint8) 90));
            if (block % 20 == 15)
                for (int k = 0; k < 6; ++k)
                    send (juce::MidiMessage::noteOff (1 + k % 3, 50 + k * 3));

            const auto locksBefore = AudioThreadGuard::counts().locksTaken;
            {
                const AudioThreadGuard::Scope audioThread;
                peak = std::max (peak, device->renderBlock (block < 30 ? TestDevice::longestPeriod : blockSize / 4));
            }
            roadLocks += AudioThreadGuard::counts().locksTaken - locksBefore;
        }

        const auto counts = AudioThreadGuard::counts();
        EXPECT_GT (peak, 0.01f) << "the notes never reached the organ";
        EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (counts.frees, 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
        // Not one lock on the way either, not even a free one (the device manager's
        // callback list, the player, its MIDI collector, the processor), in periods of
        // every length, those with a controller move among them: the host parameter it
        // moves tells its listeners from the message thread.
        EXPECT_EQ (roadLocks, 0u) << AudioThreadGuard::describeFirstOffences();
    }
    juce::File (SettingsLocation::settingsFolderPath()).deleteRecursively();
}

TEST (RealtimeSafety, StandaloneMappedControllersEveryPeriodWithTheEditorComingAndGoingTakeNoLock)
{
    // The modulation wheel (the rotary switch, which moves the brake), the volume, the
    // expression pedal (the swell) and the upper drawbars move in every period, played by
    // an audio thread of its own, while the message thread opens the editor, lets it
    // show and hear of the moves, and closes it again, over and over. The audio thread
    // takes no lock, not even a free one, waits for nothing and asks the heap for nothing.
    juce::File (SettingsLocation::settingsFolderPath()).deleteRecursively();
    {
        QvoStandalone::StandalonePluginHolder holder (nullptr, false);
        auto& devices = holder.getDeviceManager();
        devices.addAudioDeviceType (std::make_unique<TestDeviceType>());
        devices.setCurrentAudioDeviceType ("Test audio", true);
        auto* device = dynamic_cast<TestDevice*> (devices.getCurrentAudioDevice());
        auto* organ = holder.getProcessor();
        ASSERT_NE (device, nullptr);
        ASSERT_NE (organ, nullptr);

        auto& collector = holder.getPlayer().getMidiMessageCollector();
        auto send = [&collector] (const juce::MidiMessage& m)
        {
            auto stamped = m;
            stamped.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
            collector.addMessageToQueue (stamped);
        };
        const int controllers[] = { 1, 7, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 };

        // The collector and the player size their buffers on first use (see above).
        for (int i = 0; i < 4; ++i)
            for (int cc : controllers)
                send (juce::MidiMessage::controllerEvent (1, cc, i));
        device->renderBlock();
        device->renderBlock();

        constexpr int minPeriods = 600, minEditorCycles = 4, maxPeriods = 200000;
        std::atomic<int> periods { 0 }, editorCycles { 0 };
        std::atomic<std::uint64_t> locks { 0 }, waits { 0 }, allocations { 0 };
        std::atomic<float> peak { 0.0f };
        std::atomic<bool> stop { false };
        AudioThreadGuard::resetCounts();

        std::thread audio ([&]
        {
            for (int period = 0; ! stop.load() && period < maxPeriods; ++period)
            {
                // As a MIDI input thread hands them over, between two periods.
                if (period % 40 == 0)
                    send (juce::MidiMessage::noteOn (1 + (period / 40) % 3, 48 + (period / 40) % 24, (juce::uint8) 100));
                for (int cc : controllers)
                    send (juce::MidiMessage::controllerEvent (1, cc, (period * 5 + cc) % 128));

                {
                    const AudioThreadGuard::Scope audioThread;
                    peak = std::max (peak.load(), device->renderBlock());
                }
                periods = period + 1;
                if (period + 1 >= minPeriods && editorCycles.load() >= minEditorCycles)
                    break;
            }
            const auto counts = AudioThreadGuard::counts();
            locks = counts.locksTaken;
            waits = counts.blockingCalls;
            allocations = counts.allocations + counts.frees;
            stop = true;
        });
        const AtScopeEnd joinAudio { [&] { stop = true; if (audio.joinable()) audio.join(); } };

        while (! stop.load())
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (organ->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            editor->addToDesktop (0);
            editor->setVisible (true);

            // Shown for a while of the audio thread's periods, hearing of the moves.
            const int until = periods.load() + 20;
            MessagePump::until ([&] { return stop.load() || periods.load() >= until; });

            organ->editorBeingDeleted (editor.get());
            editor.reset();
            ++editorCycles;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
        audio.join();

        EXPECT_GE (editorCycles.load(), minEditorCycles);
        EXPECT_GE (periods.load(), minPeriods);
        EXPECT_GT (peak.load(), 0.01f) << "the notes never reached the organ";
        EXPECT_EQ (locks.load(), 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (waits.load(), 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (allocations.load(), 0u) << AudioThreadGuard::describeFirstOffences();
    }
    juce::File (SettingsLocation::settingsFolderPath()).deleteRecursively();
}

TEST (RealtimeSafety, StandaloneHolderPlaysSilenceWhileAnotherThreadHoldsTheProcessor)
{
    juce::File (SettingsLocation::settingsFolderPath()).deleteRecursively();
    {
        QvoStandalone::StandalonePluginHolder holder (nullptr, false);
        auto& devices = holder.getDeviceManager();
        devices.addAudioDeviceType (std::make_unique<TestDeviceType>());
        devices.setCurrentAudioDeviceType ("Test audio", true);
        auto* device = dynamic_cast<TestDevice*> (devices.getCurrentAudioDevice());
        ASSERT_NE (device, nullptr);

        auto& collector = holder.getPlayer().getMidiMessageCollector();
        auto chord = [&collector]
        {
            for (int k = 0; k < 3; ++k)
            {
                auto m = juce::MidiMessage::noteOn (1, 60 + k * 4, (juce::uint8) 100);
                m.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
                collector.addMessageToQueue (m);
            }
        };
        chord();
        device->renderBlock();
        device->renderBlock();

        // Another thread holds the processor, as the message thread does while an editor
        // comes or goes: the periods are played, silent, without a wait.
        std::atomic<bool> holding { false }, release { false };
        std::thread holder2 ([&]
        {
            const juce::ScopedLock held (holder.getProcessor()->getCallbackLock());
            holding.store (true);
            while (! release.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });
        ASSERT_TRUE (waitFor ([&] { return holding.load(); }, std::chrono::seconds (10)));

        AudioThreadGuard::resetCounts();
        float heldPeak = 0.0f;
        for (int block = 0; block < 20; ++block)
        {
            const AudioThreadGuard::Scope audioThread;
            heldPeak = std::max (heldPeak, device->renderBlock());
        }
        const auto counts = AudioThreadGuard::counts();
        release.store (true);
        holder2.join();

        // Let go, the chord sounds again.
        float peak = 0.0f;
        for (int block = 0; block < 20; ++block)
            peak = std::max (peak, device->renderBlock());

        EXPECT_EQ (heldPeak, 0.0f) << "a period played while the processor was held elsewhere";
        EXPECT_GT (peak, 0.01f) << "the chord did not sound again";
        EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (counts.locksTaken, 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
    }
    juce::File (SettingsLocation::settingsFolderPath()).deleteRecursively();
}

TEST (RealtimeSafety, StandaloneHolderSendsItsMidiOutputOffTheAudioThreadInOrder)
{
    juce::File (SettingsLocation::settingsFolderPath()).deleteRecursively();
    {
        QvoStandalone::StandalonePluginHolder holder (nullptr, false);
        auto& devices = holder.getDeviceManager();
        devices.addAudioDeviceType (std::make_unique<TestDeviceType>());
        devices.setCurrentAudioDeviceType ("Test audio", true);
        auto* device = dynamic_cast<TestDevice*> (devices.getCurrentAudioDevice());
        auto* organ = dynamic_cast<PluginProjectAudioProcessor*> (holder.getProcessor());
        ASSERT_NE (device, nullptr);
        ASSERT_NE (organ, nullptr);

        // An output chosen in the settings: what the device does with a message (a
        // system call that may block, a lock, a buffer that grows) stands here as a lock
        // and an allocation, which the guard sees wherever they happen on the audio thread.
        std::mutex receivedLock;
        std::vector<std::vector<juce::uint8>> received;
        std::atomic<int> receivedCount { 0 };
        holder.getMidiOutputSender().setDestination ([&] (const juce::MidiMessage& m)
        {
            const std::lock_guard<std::mutex> lock (receivedLock);
            received.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
            receivedCount.store ((int) received.size());
        });
        // The player sizes the block's MIDI buffer on first use, as large as the largest
        // burst so far, which nothing outside it can do beforehand: one block with more
        // controllers than any below lets it do so before the count starts.
        const auto& volume = controlInfoTable[(size_t) findControlIndex ("sld_Volume")];
        std::vector<float> sent;
        for (int move = 0; move < 16; ++move)
        {
            sent.push_back ((float) move / 127.0f);
            organ->sendParameterAsCC (volume, sent.back());
        }
        device->renderBlock();
        device->renderBlock();

        // The volume control moves between blocks, one or three times, as a musician
        // dragging it on the surface: each move goes out as its controller, in order.
        AudioThreadGuard::resetCounts();
        for (int block = 0; block < 60; ++block)
        {
            for (int move = 0; move < (block % 4 == 0 ? 3 : 1); ++move)
            {
                sent.push_back ((float) ((block * 3 + move) % 128) / 127.0f);
                organ->sendParameterAsCC (volume, sent.back());
            }
            const AudioThreadGuard::Scope audioThread;
            device->renderBlock();
        }
        const auto counts = AudioThreadGuard::counts();

        EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (counts.locksTaken, 0u) << AudioThreadGuard::describeFirstOffences();

        // The sender's thread delivers them all without being asked again.
        ASSERT_TRUE (waitFor ([&] { return receivedCount.load() >= (int) sent.size(); }))
            << receivedCount.load() << " of " << sent.size() << " controllers sent out";

        const std::lock_guard<std::mutex> lock (receivedLock);
        ASSERT_EQ (received.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i)
        {
            ASSERT_EQ (received[i].size(), 3u) << "message " << i;
            EXPECT_EQ (received[i][0] & 0xf0, 0xb0) << "message " << i;
            EXPECT_EQ ((int) received[i][2], (int) (sent[i] * 127.0f) & 0x7f) << "message " << i << " out of order";
        }
        EXPECT_EQ (holder.getMidiOutputSender().getDroppedEvents(), 0);
    }
    juce::File (SettingsLocation::settingsFolderPath()).deleteRecursively();
}

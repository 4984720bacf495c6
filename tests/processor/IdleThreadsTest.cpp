// Threads that have nothing to do sleep: the poster of the audio thread's updates, the
// audio player's read-ahead and the remote-input receiver wake only when there is work,
// and the work still gets done when it comes. Wake-ups are the thread's voluntary context
// switches, read from /proc.

#include "bench/ThreadActivity.h"
#include "core/RealtimeAsyncUpdater.h"
#include "core/RealtimeUpdatePoster.h"
#include "miditools/IPCReceiverClass.h"
#include "services/PlayerTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** Wake-ups over a stretch of pumped messages of every thread with this name. */
    juce::int64 wakeUpsOf (const juce::String& threadName, int ms)
    {
        const auto before = ThreadActivity::take();
        pump (ms);
        juce::int64 total = 0;
        for (const auto& [tid, change] : ThreadActivity::between (before, ThreadActivity::take()))
            if (change.name == threadName)
                total += change.wakeUps;
        return total;
    }

    bool threadExists (const juce::String& threadName)
    {
        for (const auto& [tid, s] : ThreadActivity::take())
            if (s.name == threadName)
                return true;
        return false;
    }

    /** A thread names itself once it runs: wait for that, at most about two seconds. */
    bool threadStarts (const juce::String& threadName)
    {
        for (int i = 0; i < 200 && ! threadExists (threadName); ++i)
            pump (10);
        return threadExists (threadName);
    }

    struct CountingUpdater : RealtimeAsyncUpdater
    {
        ~CountingUpdater() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { ++handled; }
        std::atomic<int> handled { 0 };
    };

    /** A stereo WAV file of constant samples in a temporary folder. */
    struct WavFile
    {
        explicit WavFile (int numSamples)
        {
            juce::WavAudioFormat format;
            auto out = std::make_unique<juce::FileOutputStream> (file.getFile());
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), 44100.0, 2, 16, {}, 0));
            out.release();
            juce::AudioBuffer<float> b (2, numSamples);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (b.getWritePointer (ch), 0.25f, numSamples);
            writer->writeFromAudioSampleBuffer (b, 0, numSamples);
        }

        std::unique_ptr<juce::AudioFormatReader> reader() const
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file.getFile()));
        }

        juce::TemporaryFile file { ".wav" };
    };
}

TEST (IdleThreads, UpdatesFromAnotherThreadArriveWithoutAnyPolling)
{
    CountingUpdater updater;
    auto& poster = RealtimeUpdatePoster::instance();

    // Nothing raised: the poster sleeps however long the message loop runs.
    pump (20);
    const auto wakeUpsBefore = poster.getNumWakeUps();
    pump (300);
    EXPECT_EQ (poster.getNumWakeUps(), wakeUpsBefore);
    EXPECT_EQ (updater.handled.load(), 0);

    // Raised on a thread that may not post (as the audio thread does), it is handled on
    // the message thread; raising it again before then makes one update, not two.
    std::thread audio ([&] { updater.triggerAsyncUpdate(); updater.triggerAsyncUpdate(); });
    audio.join();
    for (int i = 0; i < 200 && updater.handled.load() == 0; ++i)
        pump (10);
    EXPECT_EQ (updater.handled.load(), 1);
    EXPECT_FALSE (updater.isUpdatePending());

    std::thread again ([&] { updater.triggerAsyncUpdate(); });
    again.join();
    for (int i = 0; i < 200 && updater.handled.load() < 2; ++i)
        pump (10);
    EXPECT_EQ (updater.handled.load(), 2);
}

TEST (IdleThreads, PlayerReadAheadSleepsUntilThereIsSomethingToRead)
{
    PlayerTransport transport;
    transport.prepareToPlay (44100.0);
    ASSERT_TRUE (threadStarts ("Player reader"));

    // Nothing loaded: a poll every few milliseconds would show here as dozens.
    EXPECT_LE (wakeUpsOf ("Player reader", 400), 3) << "nothing loaded";

    WavFile wav (44100 * 4);
    transport.setSource (wav.reader());
    pump (50);
    EXPECT_LE (wakeUpsOf ("Player reader", 400), 3) << "loaded and stopped";

    // Started after the long sleep, the file plays from its beginning for longer than the
    // ring holds: the read-ahead woke up and kept it filled.
    transport.start();
    float left[256], right[256];
    int silentBlocks = 0;
    const int blocks = 2 * (PlayerTransport::numChunks * PlayerTransport::chunkFrames) / 256;
    for (int b = 0; b < blocks; ++b)
    {
        transport.getNextAudioBlock (left, right, 256);
        if (left[0] == 0.0f || left[255] == 0.0f)
            ++silentBlocks;
        juce::Thread::sleep (2);
    }
    EXPECT_EQ (silentBlocks, 0);
    EXPECT_TRUE (transport.isPlaying());
}

TEST (IdleThreads, RemoteInputSleepsWithoutASenderAndStopsAtOnce)
{
    auto receiver = std::make_unique<IPCReceiverClass> (256);
    ASSERT_TRUE (receiver->startListening (0));
    ASSERT_TRUE (threadStarts ("Remote input"));

    EXPECT_LE (wakeUpsOf ("Remote input", 400), 3) << "no sender";

    // A sender is still taken while the thread sleeps.
    juce::StreamingSocket sender;
    ASSERT_TRUE (sender.connect ("127.0.0.1", receiver->getListeningPort(), 1000));
    for (int i = 0; i < 200 && ! receiver->isConnected(); ++i)
        pump (10);
    EXPECT_TRUE (receiver->isConnected());
    EXPECT_LE (wakeUpsOf ("Remote input", 400), 3) << "a sender that sends nothing";

    // Listening again (as a new port does) and destruction wake the sleeping thread.
    ASSERT_TRUE (receiver->startListening (0));
    EXPECT_FALSE (receiver->isConnected());
    receiver.reset();
    EXPECT_FALSE (threadExists ("Remote input"));
}

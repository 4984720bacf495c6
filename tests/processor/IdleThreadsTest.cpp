// Threads that have nothing to do sleep: the poster of the audio thread's updates, the
// audio player's read-ahead, the remote-input receiver and the framework's timer thread
// wake only when there is work, and the work still gets done when it comes. Wake-ups are
// the thread's voluntary context switches, read from /proc.

#include "bench/ThreadActivity.h"
#include "core/RealtimeAsyncUpdater.h"
#include "core/RealtimeUpdatePoster.h"
#include "miditools/remote/IPCReceiverClass.h"
#include "services/PlayerTransport.h"
#include "support/MessagePump.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
    /** The stretch a thread that polls would show in: 40 ticks of a 10 ms timer, which
        last at least 400 ms however loaded the machine is. */
    void pollingWindow (int ticks = 40)
    {
        ASSERT_TRUE (MessagePump::timerTicks (ticks, 10)) << "the message thread's timers stopped";
    }

    /** Wake-ups of every thread with this name since a sample was taken. */
    juce::int64 wakeUpsSince (const ThreadActivity::Snapshot& before, const juce::String& threadName)
    {
        juce::int64 total = 0;
        for (const auto& [tid, change] : ThreadActivity::between (before, ThreadActivity::take()))
            if (change.name == threadName)
                total += change.wakeUps;
        return total;
    }

    /** Wake-ups over the polling window of every thread with this name, and how long the
        window lasted (on a loaded machine the 40 ticks can take seconds). */
    struct Window
    {
        juce::int64 wakeUps = 0;
        double ms = 0.0;

        /** A thread that sleeps at most this long at a time may wake once per sleep, plus
            once at each end of the window; one that polls every few milliseconds wakes
            dozens of times more. */
        juce::int64 allowedForSleepsOf (int longestSleepMs) const
        {
            return 2 + (juce::int64) (ms / longestSleepMs);
        }
    };

    Window wakeUpsOf (const juce::String& threadName)
    {
        const auto before = ThreadActivity::take();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        pollingWindow();
        return { wakeUpsSince (before, threadName), juce::Time::getMillisecondCounterHiRes() - start };
    }

    bool threadExists (const juce::String& threadName)
    {
        for (const auto& [tid, s] : ThreadActivity::take())
            if (s.name == threadName)
                return true;
        return false;
    }

    /** A thread names itself once it runs: wait for that. */
    bool threadStarts (const juce::String& threadName)
    {
        return MessagePump::until ([&] { return threadExists (threadName); });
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
    MessagePump::drain();
    const auto wakeUpsBefore = poster.getNumWakeUps();
    pollingWindow (30);
    EXPECT_EQ (poster.getNumWakeUps(), wakeUpsBefore);
    EXPECT_EQ (updater.handled.load(), 0);

    // Raised on a thread that may not post (as the audio thread does), it is handled on
    // the message thread. Raised again and again before then (here, for a while after the
    // poster took the first one up, before or after its post), it wakes no thread and
    // makes no second update: one wake-up and one update a round. A second update posted
    // late would arrive in the drain or in the next round.
    constexpr int rounds = 50;
    for (int round = 1; round <= rounds; ++round)
    {
        const auto wakeUps = poster.getNumWakeUps();
        std::thread audio ([&]
        {
            updater.triggerAsyncUpdate();
            waitFor ([&] { return poster.getNumWakeUps() > wakeUps; });
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (2);
            while (std::chrono::steady_clock::now() < until)
                updater.triggerAsyncUpdate();
        });
        audio.join();
        ASSERT_TRUE (MessagePump::until ([&] { return updater.handled.load() >= round; })) << "round " << round;
        ASSERT_TRUE (MessagePump::drain());
        ASSERT_EQ (updater.handled.load(), round) << "round " << round;
        ASSERT_EQ (poster.getNumWakeUps() - wakeUps, 1u) << "round " << round;
        ASSERT_FALSE (updater.isUpdatePending()) << "round " << round;
    }

    // Once handled, a new trigger asks for a new update.
    std::thread again ([&] { updater.triggerAsyncUpdate(); });
    again.join();
    EXPECT_TRUE (MessagePump::until ([&] { return updater.handled.load() > rounds; }));
    EXPECT_EQ (updater.handled.load(), rounds + 1);
}

TEST (IdleThreads, ATriggerFromAnotherThreadWhileTheUpdateRunsAsksForAnother)
{
    // What the audio thread hands over while the message thread handles the last update
    // is not lost: the trigger that follows the hand-over asks for one more update.
    struct Updater : CountingUpdater
    {
        void handleAsyncUpdate() override
        {
            if (++handled == 1)
            {
                std::thread audio ([this] { triggerAsyncUpdate(); });
                audio.join();
            }
        }
    } updater;

    std::thread audio ([&] { updater.triggerAsyncUpdate(); });
    audio.join();
    EXPECT_TRUE (MessagePump::until ([&] { return updater.handled.load() >= 2; })) << "the update asked for while one ran";
    EXPECT_TRUE (MessagePump::drain());
    EXPECT_EQ (updater.handled.load(), 2);
}

TEST (IdleThreads, TheTimerThreadSleepsUntilItsFirstTimerIsDue)
{
    // One slow timer: the framework's timer thread wakes when it falls due and around its
    // callback, about three times a tick. Waking every 100 ms whatever was due, as it
    // did, shows here as ten or more a tick.
    struct Ticker : juce::Timer
    {
        void timerCallback() override { ++ticks; }
        int ticks = 0;
    } ticker;

    constexpr int periodMs = 1000, measuredTicks = 3;
    ticker.startTimer (periodMs);
    ASSERT_TRUE (MessagePump::until ([&] { return ticker.ticks >= 1; }));
    ASSERT_TRUE (threadExists ("JUCE Timer"));

    const auto before = ThreadActivity::take();
    const auto firstTick = ticker.ticks;
    ASSERT_TRUE (MessagePump::until ([&] { return ticker.ticks >= firstTick + measuredTicks; }, 60000));
    const auto ticks = ticker.ticks - firstTick;
    ticker.stopTimer();

    EXPECT_LE (wakeUpsSince (before, "JUCE Timer"), 2 + 5 * ticks) << "over " << ticks << " ticks of " << periodMs << " ms";
}

TEST (IdleThreads, PlayerReadAheadSleepsUntilThereIsSomethingToRead)
{
    PlayerTransport transport;
    transport.prepareToPlay (44100.0);
    ASSERT_TRUE (threadStarts ("Player reader"));

    // Nothing loaded: a poll every few milliseconds would show here as dozens.
    // The read-ahead's thread (a framework time-slice thread) sleeps at most 500 ms at a time.
    constexpr int longestSleepMs = 500;
    const auto unloaded = wakeUpsOf ("Player reader");
    EXPECT_LE (unloaded.wakeUps, unloaded.allowedForSleepsOf (longestSleepMs))
        << "nothing loaded, over " << unloaded.ms << " ms";

    // Loading wakes the read-ahead, which fills the ring in one go; once it has woken,
    // it sleeps again.
    WavFile wav (44100 * 4);
    const auto beforeLoad = ThreadActivity::take();
    transport.setSource (wav.reader());
    EXPECT_TRUE (MessagePump::until ([&] { return wakeUpsSince (beforeLoad, "Player reader") > 0; }));
    const auto stopped = wakeUpsOf ("Player reader");
    EXPECT_LE (stopped.wakeUps, stopped.allowedForSleepsOf (longestSleepMs))
        << "loaded and stopped, over " << stopped.ms << " ms";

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

    EXPECT_LE (wakeUpsOf ("Remote input").wakeUps, 3) << "no sender";

    // A sender is still taken while the thread sleeps.
    juce::StreamingSocket sender;
    ASSERT_TRUE (sender.connect ("127.0.0.1", receiver->getListeningPort(), 1000));
    EXPECT_TRUE (MessagePump::until ([&] { return receiver->isConnected(); }));
    EXPECT_LE (wakeUpsOf ("Remote input").wakeUps, 3) << "a sender that sends nothing";

    // Listening again (as a new port does) and destruction wake the sleeping thread.
    ASSERT_TRUE (receiver->startListening (0));
    EXPECT_FALSE (receiver->isConnected());
    receiver.reset();
    EXPECT_FALSE (threadExists ("Remote input"));
}

// libjack runs a client's notifications (a new period length, a connection made or
// broken) on a thread of its own, and ends that thread as the client closes by
// cancelling it, at once, at whatever instruction it is. The device's notices post a
// message to the message thread: a cancellation inside the message queue's noexcept code
// ended the whole program through std::terminate. A thread that takes cancellation as
// libjack's does gives notice after notice while the message thread runs them (so that
// each one posts again), and is cancelled in the middle: the thread must end, and the
// program go on.

#include "standalone/JackAudioDevice.h"
#include "support/CancelledLoop.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

namespace
{
/** Gives notice after notice on a thread cancelled as libjack's are, `times` times, each
    once it has given a few hundred notices, while this (the message) thread runs what
    they post; exits with 0 once each has ended by its cancellation, and the program
    with it otherwise. */
[[noreturn]] void cancelWhileNotifying (const std::function<void()>& notify, int times)
{
    std::atomic<bool> done { false };
    std::thread canceller ([&]
    {
        for (int i = 0; i < times; ++i)
            if (! CancelledLoop::runThenCancel (notify, 200 + 10 * i))
                std::_Exit (1);
        done.store (true);
    });

    while (! done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    canceller.join();
    std::_Exit (0);
}

constexpr int cancellations = 64;

/** The device of a program whose server is not running: no client, its notices as
    libjack would call them. */
void withDeviceWithoutServer (const std::function<void (QvoStandalone::JackAudioDevice&)>& body)
{
    setenv ("JACK_NO_START_SERVER", "1", 1);
    setenv ("JACK_DEFAULT_SERVER", "zw6-no-such-server", 1);
    QvoStandalone::JackAudioDevice device ("zw6-notices", {}, {}, [] {});
    body (device);
}
} // namespace

TEST (JackNotificationCancellation, ACancelledNoticeOfAConnectionEndsTheThreadNotTheProgram)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (withDeviceWithoutServer ([] (auto& device)
                 {
                     cancelWhileNotifying ([&device] { QvoStandalone::JackAudioDevice::portConnectCallback (1, 2, 1, &device); },
                                           cancellations);
                 }),
                 ::testing::ExitedWithCode (0), "");
}

TEST (JackNotificationCancellation, ACancelledNoticeOfANewPeriodEndsTheThreadNotTheProgram)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (withDeviceWithoutServer ([] (auto& device)
                 {
                     // Each notice a new length, as jack_bufsize gives it.
                     jack_nframes_t frames = 256;
                     cancelWhileNotifying ([&device, &frames]
                                           {
                                               frames = frames == 256 ? 512 : 256;
                                               QvoStandalone::JackAudioDevice::bufferSizeCallback (frames, &device);
                                           },
                                           cancellations);
                 }),
                 ::testing::ExitedWithCode (0), "");
}

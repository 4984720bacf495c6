#pragma once

#include <chrono>
#include <thread>

/** Waits on a plain thread for what another thread brings about: the condition is asked
    again and again until it holds or the bound passes, a bound far beyond any normal
    delay (a busy machine holds a thread back for seconds). It returns the condition, so
    that the caller says what it waited for:

        ASSERT_TRUE (waitFor ([&] { return rendered.load() >= target; })) << "the audio thread's next blocks";

    The thread yields between checks, and after the first few milliseconds sleeps a
    millisecond, leaving the processor to the thread it waits for. A condition that is
    costly to ask (it starts another program, or reads a picture back from the display)
    is given the pause between two looks instead. On the message thread, MessagePump
    waits instead: it runs the message loop meanwhile. */
template <typename Condition>
bool waitFor (Condition&& condition, std::chrono::milliseconds bound = std::chrono::seconds (60),
              std::chrono::milliseconds pause = std::chrono::milliseconds (1))
{
    const auto start = std::chrono::steady_clock::now();
    while (! condition())
    {
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= bound)
            return condition();
        if (pause <= std::chrono::milliseconds (1) && waited < std::chrono::milliseconds (10))
            std::this_thread::yield();
        else
            std::this_thread::sleep_for (pause);
    }
    return true;
}

/** Runs its function when the scope ends, however it ends: a test that starts threads
    stops and joins them here, so that an assertion that gives up on a wait (and returns
    from the test) leaves no thread running behind it.

        const AtScopeEnd stopAudio { [&] { running = false; if (audio.joinable()) audio.join(); } }; */
template <typename Function>
struct AtScopeEnd
{
    Function function;
    ~AtScopeEnd() { function(); }
};
template <typename Function>
AtScopeEnd (Function) -> AtScopeEnd<Function>;

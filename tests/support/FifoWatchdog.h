#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <unistd.h>

/** Runs work that may open a FIFO on a thread of its own. When it has not ended within a
    generous bound it is taken for blocked: the FIFO is then opened for writing (which ends
    a reader waiting in its open with an empty read) until the work ends, so that a hang
    fails the test instead of stopping the run. True when the work ended by itself. */
inline bool endsWithoutAWriter (const juce::File& fifo, std::function<void()> work)
{
    auto done = std::async (std::launch::async, std::move (work));

    if (done.wait_for (std::chrono::seconds (20)) == std::future_status::ready)
        return true;

    while (done.wait_for (std::chrono::milliseconds (100)) != std::future_status::ready)
    {
        const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close (fd);
    }
    return false;
}

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

/** A bound on work that, when it goes wrong, never ends (a loop that has lost its place
    spins for ever): when the work has not ended long after it should, the watchdog says
    what hung and ends the test program with a failure, since a spinning thread cannot be
    stopped. It measures no speed: the bound is a minute for work of milliseconds. */
class HangWatchdog
{
public:
    explicit HangWatchdog (const char* whatIn, std::chrono::seconds bound = std::chrono::seconds (60))
        : what (whatIn),
          watcher ([this, bound]
          {
              std::unique_lock<std::mutex> lock (mutex);
              if (! ended.wait_for (lock, bound, [this] { return done; }))
              {
                  std::fprintf (stderr, "\nFAILED: %s did not end within %d s: it hangs\n", what, (int) bound.count());
                  std::fflush (stderr);
                  std::_Exit (EXIT_FAILURE);
              }
          })
    {
    }

    ~HangWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        ended.notify_all();
        watcher.join();
    }

private:
    const char* const what;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watcher;

    HangWatchdog (const HangWatchdog&) = delete;
    HangWatchdog& operator= (const HangWatchdog&) = delete;
};

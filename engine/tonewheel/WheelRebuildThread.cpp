#include "engine/tonewheel/WheelRebuildThread.h"

WheelRebuildThread::WheelRebuildThread (std::function<void()> jobToRun)
    : job (std::move (jobToRun)),
      thread ([this] { run(); })
{
}

WheelRebuildThread::~WheelRebuildThread()
{
    stopping.store (true);
    wanted.store (1);
    wanted.notify_one();
    thread.join();
}

void WheelRebuildThread::request() noexcept
{
    wanted.store (1, std::memory_order_release);
    wanted.notify_one();
}

bool WheelRebuildThread::runPendingNow()
{
    // A run the thread has taken up already is waited for, so that whatever was asked
    // before this call is built when it returns.
    const std::lock_guard<std::mutex> running (runLock);
    if (wanted.exchange (0, std::memory_order_acquire) == 0)
        return false;
    job();
    return true;
}

void WheelRebuildThread::run()
{
    // The stop is looked at before each wait too: a request taken up just after the look
    // below may be the destructor's, and waiting again would then never end.
    while (! stopping.load())
    {
        wanted.wait (0, std::memory_order_acquire);
        if (stopping.load())
            return;
        const std::lock_guard<std::mutex> running (runLock);
        if (wanted.exchange (0, std::memory_order_acquire) != 0)
            job();
    }
}

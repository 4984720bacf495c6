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
    if (wanted.exchange (0, std::memory_order_acquire) == 0)
        return false;
    job();
    return true;
}

void WheelRebuildThread::run()
{
    for (;;)
    {
        wanted.wait (0, std::memory_order_acquire);
        if (stopping.load())
            return;
        if (wanted.exchange (0, std::memory_order_acquire) != 0)
            job();
    }
}

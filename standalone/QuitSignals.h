#pragma once

#include <functional>

namespace QvoStandalone
{
/** Turns SIGINT and SIGTERM into a call on the message thread.

    The signal handler only writes a byte into a pipe; the message loop watches the pipe's
    other end and runs the callback there, so nothing unsafe happens inside the handler.
*/
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequested);
    ~QuitSignals();

private:
    std::function<void()> callback;
    int readFd = -1;

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;
};
} // namespace QvoStandalone

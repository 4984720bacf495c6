/*
 * SIGINT and SIGTERM get a handler that writes one byte into a non-blocking pipe, and the pipe's
 * read end is registered with the Linux event loop, whose callback empties the pipe and calls the
 * quit callback on the message thread.
 */
#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace QvoStandalone
{
namespace
{
volatile sig_atomic_t writeFd = -1;

void handleQuitSignal (int)
{
    // The write may change errno under the interrupted code, so it is put back.
    const int savedErrno = errno;
    if (writeFd >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (writeFd, &byte, 1);
    }
    errno = savedErrno;
}

void setHandler (void (*handler) (int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuitRequested)
    : callback (std::move (onQuitRequested))
{
    int fds[2];
    if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readFd = fds[0];
    writeFd = fds[1];

    juce::LinuxEventLoop::registerFdCallback (readFd, [this] (int fd)
    {
        char buffer[64];
        // Signals that come before the loop runs leave several bytes; all are read, for one
        // callback.
        while (::read (fd, buffer, sizeof (buffer)) > 0) {}

        if (callback != nullptr)
            callback();
    });

    setHandler (handleQuitSignal);
}

QuitSignals::~QuitSignals()
{
    if (readFd < 0)
        return;

    setHandler (SIG_DFL);
    juce::LinuxEventLoop::unregisterFdCallback (readFd);

    // writeFd is cleared before the close, so a late signal finds -1 and writes nothing.
    const int fd = writeFd;
    writeFd = -1;
    ::close (fd);
    ::close (readFd);
}
} // namespace QvoStandalone

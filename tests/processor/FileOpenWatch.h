#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <sys/inotify.h>
#include <unistd.h>

/** Counts, through the kernel's file notifications, how often each file of a folder is
    opened and written while the watch is alive: a test of what a piece of code reads,
    without changing the code. */
class FileOpenWatch
{
public:
    explicit FileOpenWatch (const juce::File& folder)
        : fd (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0)
            watch = inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_OPEN | IN_CLOSE_WRITE | IN_MODIFY);
    }

    ~FileOpenWatch()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool isWatching() const noexcept { return fd >= 0 && watch >= 0; }

    /** Takes every notification that arrived so far. */
    void collect()
    {
        alignas (inotify_event) char buffer[16384];
        for (;;)
        {
            const auto n = ::read (fd, buffer, sizeof (buffer));
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                const juce::String name (event->len > 0 ? event->name : "");
                if ((event->mask & IN_OPEN) != 0)
                    ++opens[name];
                if ((event->mask & (IN_CLOSE_WRITE | IN_MODIFY)) != 0)
                    ++writes[name];
                at += (ssize_t) sizeof (inotify_event) + (ssize_t) event->len;
            }
        }
    }

    std::map<juce::String, int> opens, writes;

private:
    int fd = -1, watch = -1;
};

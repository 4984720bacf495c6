#pragma once

#include <csignal>
#include <sys/resource.h>

/** Limits the size of every file the test program writes (RLIMIT_FSIZE) for the lifetime
    of this object, as a full disk does: a write past the limit is taken only in part and
    the next one fails (EFBIG). The signal the system sends for it (SIGXFSZ), which would
    end the program, is ignored meanwhile. Only for a test that runs in a program of its
    own (each test does under ctest): the limit holds for every thread. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        applied = ::getrlimit (RLIMIT_FSIZE, &previous) == 0;
        if (applied)
        {
            auto limited = previous;
            limited.rlim_cur = bytes;
            applied = ::setrlimit (RLIMIT_FSIZE, &limited) == 0;
        }
    }

    ~ScopedFileSizeLimit()
    {
        if (applied)
            ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    bool isApplied() const noexcept { return applied; }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    struct rlimit previous {};
    void (*previousHandler) (int) = SIG_DFL;
    bool applied = false;
};

#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

/** Makes a test program that dies say where. What the tests print goes out unbuffered,
    so that the failures written before a death reach the log; a fatal signal writes the
    name of the test that was running before the program ends as the signal ends it.

    SIGPIPE is caught and does nothing: a JACK client's request to a server that has just
    gone away writes to a closed socket, which then fails (and the test says so) rather
    than ending the program without a word. A handler, unlike an ignored signal, is not
    handed on to the programs the tests start. */
namespace DeathNote
{
inline char runningTest[512] = "(no test running)";

inline void writeText (const char* text) noexcept
{
    auto length = std::strlen (text);
    while (length > 0)
    {
        const auto written = ::write (STDERR_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= (size_t) written;
    }
}

inline void onFatalSignal (int signalNumber)
{
    writeText ("\n*** the test program dies of signal ");
    char number[16];
    int n = signalNumber, digits = 0;
    char reversed[16];
    do { reversed[digits++] = (char) ('0' + n % 10); n /= 10; } while (n > 0 && digits < 15);
    for (int i = 0; i < digits; ++i)
        number[i] = reversed[digits - 1 - i];
    number[digits] = '\0';
    writeText (number);
    writeText (" (");
    writeText (strsignal (signalNumber));
    writeText (") in ");
    writeText (runningTest);
    writeText ("\n");

    // Handled once (SA_RESETHAND): raised again, the signal ends the program as it would have.
    std::raise (signalNumber);
}

inline void onBrokenPipe (int) {}

class RunningTestName : public ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo& info) override
    {
        std::snprintf (runningTest, sizeof (runningTest), "%s.%s", info.test_suite_name(), info.name());
    }

    void OnTestEnd (const ::testing::TestInfo& info) override
    {
        std::snprintf (runningTest, sizeof (runningTest), "(after %s.%s)", info.test_suite_name(), info.name());
    }
};

/** Call after InitGoogleTest. */
inline void install()
{
    std::setvbuf (stdout, nullptr, _IONBF, 0);
    ::testing::UnitTest::GetInstance()->listeners().Append (new RunningTestName());

    struct sigaction fatal {};
    fatal.sa_handler = onFatalSignal;
    fatal.sa_flags = (int) (SA_RESETHAND | SA_NODEFER);
    sigemptyset (&fatal.sa_mask);
    for (const auto signalNumber : { SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL })
        sigaction (signalNumber, &fatal, nullptr);

    struct sigaction pipe {};
    pipe.sa_handler = onBrokenPipe;
    sigemptyset (&pipe.sa_mask);
    sigaction (SIGPIPE, &pipe, nullptr);
}
} // namespace DeathNote

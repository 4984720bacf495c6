/*
 * Produces the crash log in two phases: prepare, on an ordinary thread, fills file-scope state
 * with the folder descriptor, the system name and the UTC offset, and write, in the crash handler,
 * reads only that state. write formats a header into a fixed Text buffer, streams the numbered
 * backtrace, then renames the finished temporary file over the final name.
 */
#include "processor/CrashLogWriter.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* fileName = "CrashLog.txt";
constexpr const char* tempName = "CrashLog.txt.writing";
constexpr int maxFrames = 64;

// Atomic because prepare may swap the descriptor while write reads it; -1 until prepare opens the
// folder.
std::atomic<int> folderHandle { -1 };
char systemName[256] {};
long utcOffsetSeconds = 0;

/** Appends into a fixed buffer; what does not fit is cut. */
struct Text
{
    char data[1024];
    std::size_t length = 0;

    void add (const char* s) noexcept
    {
        while (*s != 0 && length < sizeof (data))
            data[length++] = *s++;
    }

    void add (long n) noexcept
    {
        char digits[24];
        int count = 0;
        const bool negative = n < 0;
        // Negating as unsigned gives the magnitude even for the most negative long, which has no
        // positive long.
        unsigned long u = negative ? 0ul - (unsigned long) n : (unsigned long) n;
        // Digits come out lowest first and are copied back reversed: for -305 the array holds 5,
        // 0, 3, then "-" and "305" are appended.
        do { digits[count++] = (char) ('0' + u % 10); u /= 10; } while (u != 0 && count < 23);
        if (negative)
            add ("-");
        while (count > 0 && length < sizeof (data))
            data[length++] = digits[--count];
    }
};

// write may take only part of the data, so this repeats it; it gives up at a call that fails or
// writes nothing.
void writeAll (int fd, const char* data, std::size_t size) noexcept
{
    while (size > 0)
    {
        const auto n = ::write (fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= (std::size_t) n;
    }
}

/** The local date and time as the framework writes it with date, time, seconds and the
    24-hour clock ("13 Dec 2026 9:05:07"), from the clock and the offset taken earlier. */
void addLocalTime (Text& text) noexcept
{
    timespec now {};
    clock_gettime (CLOCK_REALTIME, &now);
    const long long local = (long long) now.tv_sec + utcOffsetSeconds;
    long long days = local / 86400;
    long long seconds = local % 86400;
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder: local -1
    // becomes days -1, seconds 86399 instead of days 0, seconds -1.
    if (seconds < 0)
    {
        seconds += 86400;
        --days;
    }

    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    const long long z = days + 719468;
    // Years here start on 1 March so the leap day ends each year; for days 0: z 719468, era 4, doe
    // 135080, yoe 369, doy 306, mp 10, day 1, month 1, year 1970.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const long hours = (long) (seconds / 3600), minutes = (long) (seconds / 60 % 60), secs = (long) (seconds % 60);

    text.add ((long) day);
    text.add (" ");
    text.add (months[month - 1]);
    text.add (" ");
    text.add ((long) year);
    text.add (" ");
    text.add (hours);
    text.add (minutes < 10 ? ":0" : ":");
    text.add (minutes);
    text.add (secs < 10 ? ":0" : ":");
    text.add (secs);
}

/** The backtrace, one numbered frame per line with CR LF. The symbol lines come from
    backtrace_symbols_fd (which writes without allocating) through a pipe. */
void writeBacktrace (int fd) noexcept
{
    void* frames[maxFrames];
    const int depth = backtrace (frames, maxFrames);

    int channel[2];
    if (pipe (channel) != 0)
        return;

    // A pipe holds at least 64 KiB, far more than the frames' lines: the write never
    // waits for the reader.
    backtrace_symbols_fd (frames, depth, channel[1]);
    // Closing the write end first makes read return 0 after the last line, which ends the loop
    // below.
    close (channel[1]);

    char buffer[512];
    int frame = 0;
    bool lineStart = true;
    for (;;)
    {
        const auto n = ::read (channel[0], buffer, sizeof (buffer));
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
        {
            // Frames are numbered from 0 by the lines received, each number written before the
            // line's first byte.
            if (lineStart)
            {
                Text number;
                number.add ((long) frame++);
                number.add (": ");
                writeAll (fd, number.data, number.length);
                lineStart = false;
            }
            if (buffer[i] == '\n')
            {
                writeAll (fd, "\r\n", 2);
                lineStart = true;
            }
            else
            {
                writeAll (fd, buffer + i, 1);
            }
        }
    }
    if (! lineStart)
        writeAll (fd, "\r\n", 2);
    close (channel[0]);
}
} // namespace

bool CrashLogWriter::prepare (const char* folderPath, const char* operatingSystemName)
{
    // At most 255 bytes go into the zeroed 256-byte buffer, so the last byte stays 0; null stores
    // an empty name.
    std::strncpy (systemName, operatingSystemName != nullptr ? operatingSystemName : "", sizeof (systemName) - 1);

    const std::time_t now = std::time (nullptr);
    std::tm local {};
    localtime_r (&now, &local);
    utcOffsetSeconds = local.tm_gmtoff;

    // backtrace loads its unwinder on first use, which allocates: do it now.
    void* warmUp[2];
    backtrace (warmUp, 2);

    ::mkdir (folderPath, 0755);
    // mkdir's result is not checked since the folder may already exist; this open decides success.
    const int fd = ::open (folderPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The old descriptor is closed only after the new one is published; a failed open publishes
    // -1.
    const int previous = folderHandle.exchange (fd);
    if (previous >= 0)
        ::close (previous);
    return fd >= 0;
}

void CrashLogWriter::write() noexcept
{
    const int folder = folderHandle.load();
    if (folder < 0)
        return;

    const int fd = ::openat (folder, tempName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;

    Text header;
    header.add ("Stack trace recorded on ");
    addLocalTime (header);
    header.add ("\r\nOperating system: ");
    header.add (systemName);
    header.add ("\r\n\r\n");
    writeAll (fd, header.data, header.length);

    writeBacktrace (fd);
    // The file is closed before it is renamed, so a partial log only ever exists under the
    // temporary name.
    writeAll (fd, "\r\n", 2);
    ::close (fd);

    ::renameat (folder, tempName, folder, fileName);
}

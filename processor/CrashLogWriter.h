#pragma once

/** Writes "CrashLog.txt" from inside a crash signal handler.

    A crashing process may have a corrupted heap or hold the allocator's lock, so the
    handler itself calls only async-signal-safe functions: everything that needs the
    heap, the locale or the time zone is worked out beforehand by prepare() (the settings
    folder opened, the operating system's name and the clock's offset stored in fixed
    buffers, the backtrace machinery loaded), and write() formats into fixed buffers and
    hands them to the kernel. The file is written aside and renamed into place, with
    CR LF line ends.
*/
namespace CrashLogWriter
{
    /** Opens the folder and captures what the handler will need; false when the folder
        cannot be opened (a crash then writes nothing). Not for a signal handler. */
    bool prepare (const char* folderPath, const char* operatingSystemName);

    /** Writes the log of the calling thread; async-signal-safe. Nothing happens before
        prepare() has succeeded. */
    void write() noexcept;
}

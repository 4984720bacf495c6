#pragma once

#include <juce_core/juce_core.h>

namespace UserFiles
{
/** A file that grows while something is produced and has to outlive the program if it
    ends without warning (killed, crashed): what was appended before is in the file, and
    the next start finds it.

    Its owner holds an exclusive lock on it for as long as it is open, so that several
    programs sharing a folder can tell the file of a living owner from one whose owner
    died: the system lets the lock go with the process. A file is made under a temporary
    name and locked before it takes its own name, so that nobody ever finds it unlocked
    while its owner lives; the name is never taken from another file.

    Not for the audio thread: every call is a system call. One thread at a time. */
class JournalFile
{
public:
    JournalFile() = default;
    /** Closes the file (and lets go of the lock); the file stays. */
    ~JournalFile();

    /** Makes a new, empty file at `target`, locked, and syncs its folder so that the
        name outlives a power cut. False (with the reason in `problem`, when given) when
        the folder cannot be written or synced or a file of that name exists. */
    bool create (const juce::File& target, juce::String* problem = nullptr);

    enum class Claim
    {
        claimed,        // locked now, content read
        heldElsewhere,  // a living owner holds it
        gone,           // it went away (or was replaced) while it was opened
        refused,        // a link, not a regular file, or it could not be opened
        partial         // locked now, but only its first bytes read: larger than the cap,
                        // or a read failed (the reason in `problem`)
    };

    /** Takes over a file that no living owner holds: locks it and reads it whole (a
        regular file; of one larger than `maxBytes`, its first `maxBytes` bytes). While
        claimed it is this object's, until remove(), moveAside() or destruction. A file
        in a folder or on a disk that refuses writing is still claimed and read. Why it
        was refused or read in part goes into `problem`, when given. */
    Claim claim (const juce::File& existing, juce::MemoryBlock& content, juce::int64 maxBytes, juce::String* problem = nullptr);

    bool isOpen() const noexcept { return fd >= 0; }
    const juce::File& getFile() const noexcept { return file; }

    /** Empties the file and writes the bytes from its start. */
    bool restart (const void* data, size_t numBytes);
    /** Writes the bytes at the end; once this returns they outlive the program, though
        not yet a loss of power (sync). */
    bool append (const void* data, size_t numBytes);
    /** Waits until what was written is on the disk (fdatasync). */
    bool sync();
    /** Renames the file to "<name>.<suffix>" (or "<name>.<suffix>(2)", ..., and past 99
        a name with the time in it) without ever replacing another file, syncs its folder
        and closes it: the file, kept; an empty File (with the reason in `problem`) when
        it could not be renamed, and it is then still open. */
    juce::File moveAside (const juce::String& suffix, juce::String* problem = nullptr);
    /** Deletes the file, closes it and syncs its folder: true once the removal is on the
        disk. */
    bool remove();
    /** Closes the file and keeps it. */
    void close();

private:
    bool writeAll (const void* data, size_t numBytes);

    int fd = -1;
    juce::File file;

    JUCE_DECLARE_NON_COPYABLE (JournalFile)
};
}

#include "core/files/UserFiles.h"

#include <cstring>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UserFiles
{
    namespace
    {
        /** Opens the file and tells whether it is a regular file within the cap. The
            descriptor is returned open whatever the outcome, or -1 when it could not be
            opened at all. */
        int openAndClassify (const juce::File& file, juce::int64 maxBytes, struct stat& info, Outcome& outcome)
        {
            // Non-blocking, so that opening a FIFO does not wait for a writer.
            const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            if (fd < 0)
            {
                outcome = errno == ENOENT ? Outcome::missing : Outcome::unreadable;
                return -1;
            }

            outcome = Outcome::ok;
            if (::fstat (fd, &info) != 0)
                outcome = Outcome::unreadable;
            else if (! S_ISREG (info.st_mode))
                outcome = Outcome::notRegular;
            else if ((juce::int64) info.st_size > maxBytes)
                outcome = Outcome::tooLarge;

            return fd;
        }
    }

    Outcome read (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maxBytes)
    {
        bytes.reset();

        struct stat info {};
        Outcome outcome = Outcome::ok;
        const int fd = openAndClassify (file, maxBytes, info, outcome);
        if (fd < 0)
            return outcome;

        if (outcome == Outcome::ok)
        {
            // The size may change while reading, and a kernel file reports none at all:
            // what comes after the measured size is read in blocks that grow with what
            // has arrived, never past the cap. A file that ends where it was measured
            // costs one small read more, into the stack.
            constexpr size_t firstBlockBytes = 64 * 1024;
            const auto cap = (size_t) maxBytes;
            char probe[4096];
            bytes.setSize ((size_t) info.st_size);
            size_t total = 0;

            for (;;)
            {
                const bool full = total >= bytes.getSize();
                auto* target = full ? probe : static_cast<char*> (bytes.getData()) + total;
                const size_t wanted = full ? sizeof (probe) : bytes.getSize() - total;
                const auto got = ::read (fd, target, wanted);

                if (got < 0)
                {
                    if (errno == EINTR)
                        continue;
                    outcome = Outcome::unreadable;
                    break;
                }
                if (got == 0)
                    break;
                if (total + (size_t) got > cap)
                {
                    outcome = Outcome::tooLarge;
                    break;
                }
                if (full)
                {
                    // Room for what arrived and a block more, twice what is held at the
                    // least, and one byte above the cap at most (which tells a file too
                    // large).
                    const auto wantedSize = juce::jmax (total + (size_t) got + firstBlockBytes, 2 * total);
                    bytes.setSize (juce::jmin (cap + 1, wantedSize));
                    std::memcpy (static_cast<char*> (bytes.getData()) + total, probe, (size_t) got);
                }
                total += (size_t) got;
            }

            if (outcome == Outcome::ok)
                bytes.setSize (total);
            else
                bytes.reset();
        }

        ::close (fd);
        return outcome;
    }

    Outcome check (const juce::File& file, juce::int64 maxBytes)
    {
        struct stat info {};
        Outcome outcome = Outcome::ok;
        const int fd = openAndClassify (file, maxBytes, info, outcome);
        if (fd >= 0)
            ::close (fd);
        return outcome;
    }

    Outcome readText (const juce::File& file, juce::String& text, juce::int64 maxBytes)
    {
        text.clear();
        juce::MemoryBlock bytes;
        const auto outcome = read (file, bytes, maxBytes);
        if (outcome == Outcome::ok)
            text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
        return outcome;
    }

    juce::String describe (Outcome outcome)
    {
        switch (outcome)
        {
            case Outcome::ok:         return "was read";
            case Outcome::missing:    return "does not exist";
            case Outcome::notRegular: return "is not a regular file";
            case Outcome::tooLarge:   return "is too large";
            case Outcome::unreadable: return "cannot be read";
        }
        return {};
    }

    juce::String decode (const void* data, size_t numBytes)
    {
        auto* bytes = static_cast<const char*> (data);

        if (numBytes == 0 || bytes == nullptr)
            return {};

        // A byte-order mark is not part of the text.
        if (numBytes >= 3 && (juce::uint8) bytes[0] == 0xef && (juce::uint8) bytes[1] == 0xbb && (juce::uint8) bytes[2] == 0xbf)
        {
            bytes += 3;
            numBytes -= 3;
        }

        if (juce::CharPointer_UTF8::isValidString (bytes, (int) numBytes))
            return juce::String::fromUTF8 (bytes, (int) numBytes);

        std::vector<juce::juce_wchar> characters;
        characters.reserve (numBytes + 1);

        for (size_t i = 0; i < numBytes; ++i)
            characters.push_back ((juce::juce_wchar) (juce::uint8) bytes[i]);

        characters.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (characters.data()));
    }

    juce::String readDecodedText (const juce::File& file)
    {
        juce::MemoryBlock bytes;

        // Only a regular file within the cap: a link to a device would never end.
        if (read (file, bytes, maxFileBytes) != Outcome::ok)
            return {};

        return decode (bytes.getData(), bytes.getSize());
    }
}

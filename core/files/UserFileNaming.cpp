/*
 * Claims a file name by creating an empty file exclusively, failing when anything, even a symbolic
 * link, already stands there.
 */
#include "core/files/UserFiles.h"

#include <fcntl.h>
#include <unistd.h>

namespace UserFiles
{
    bool createNew (const juce::File& file)
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return false;
        ::close (fd);
        return true;
    }
}

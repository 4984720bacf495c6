#include "widgets/RegularFileReader.h"

#include <sys/stat.h>

bool RegularFileReader::read (const juce::File& file, juce::MemoryBlock& data, juce::int64 maxBytes)
{
    data.reset();

    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    if (info.st_size < 0 || (juce::int64) info.st_size > maxBytes)
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    // The size read from the stream is the bound: a file that grows meanwhile is cut there.
    const auto size = (size_t) info.st_size;
    data.setSize (size);

    if (size > 0 && (size_t) in.read (data.getData(), size) != size)
    {
        data.reset();
        return false;
    }

    return true;
}

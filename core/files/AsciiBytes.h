#pragma once

#include <cstdint>
#include <cstring>

namespace UserFiles
{
/** Whether every byte is below 128: text that reads the same in every encoding the files
    are read in, and needs no closer look. Eight bytes at a time. */
inline bool isAllAscii (const char* bytes, size_t numBytes) noexcept
{
    size_t i = 0;

    for (; i + 8 <= numBytes; i += 8)
    {
        std::uint64_t word;
        std::memcpy (&word, bytes + i, 8);
        if ((word & 0x8080808080808080ull) != 0)
            return false;
    }

    for (; i < numBytes; ++i)
        if ((unsigned char) bytes[i] >= 0x80)
            return false;

    return true;
}
} // namespace UserFiles

#pragma once

#include <malloc.h>

#include <cstddef>

/** The bytes the process's heap hands out now, in every arena and in mapped blocks: what
    a step keeps is the difference before and after it. A count, not a clock. */
inline std::ptrdiff_t heapBytesInUse()
{
    const auto info = mallinfo2();
    return (std::ptrdiff_t) (info.uordblks + info.hblkhd);
}

#include "engine/dsp/ModulatedDelayLine.h"

#include <algorithm>

void ModulatedDelayLine::resize (int n)
{
    resize (n, n);
}

void ModulatedDelayLine::resize (int n, int startIndex)
{
    // A ring of at least one slot keeps every index inside the buffer.
    size = std::max (1, n);
    buffer.resize ((size_t) size + 1, 0.0f);
    writeIndex = std::clamp (startIndex, 0, size);
    step (0.0f, 0.0f);
}

#include "engine/dsp/DelayLine.h"

#include <algorithm>

void DelayLine::setSize (int n)
{
    // A ring needs at least one slot for step() to stay inside the buffer.
    length = std::max (1, n);
    std::vector<float> fresh ((size_t) length, 0.0f);
    buffer.swap (fresh);
    position = 0;
}

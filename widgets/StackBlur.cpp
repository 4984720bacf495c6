/*
 * applyStackBlur checks the image and radius, locks the pixels for writing, and runs blurImage for
 * the format's channel count. blurImage blurs every row and then every column in place with
 * blurLine, and all of those calls share one stack buffer of 2r+1 pixels. blurLine keeps
 * per-channel running sums, so each output pixel costs the same work whatever the radius.
 */
#include "widgets/StackBlur.h"
#include "widgets/StackBlurTables.h"

#include <vector>

namespace
{
/** One Stack Blur pass along a line of `count` pixels of `channels` bytes each, `step`
    bytes apart. The first pixel is replicated before the start and the last one past
    the end, so a uniform line stays uniform. */
template <int channels>
void blurLine (juce::uint8* line, int count, int step, int radius, std::vector<juce::uint8>& stack)
{
    // The stack holds div = 2r+1 pixels, weighted from 1 at each end up to r+1 at the centre, for
    // a total weight of (r+1)^2. mul and shift scale the weighted sum back to one pixel without a
    // division.
    const int div = radius * 2 + 1;
    const int last = count - 1;
    const uint32_t mul = StackBlurTables::multipliers[radius];
    const int shift = StackBlurTables::shifts[radius];

    uint32_t sum[(size_t) channels] = {}, sumIn[(size_t) channels] = {}, sumOut[(size_t) channels] = {};

    const juce::uint8* src = line;

    // The left half, the centre included, is the first pixel repeated r+1 times with weights
    // 1..r+1. sumOut totals this half.
    for (int i = 0; i <= radius; ++i)
    {
        auto* entry = stack.data() + i * channels;

        for (int c = 0; c < channels; ++c)
        {
            entry[c] = src[c];
            sum[c] += src[c] * (uint32_t) (i + 1);
            sumOut[c] += src[c];
        }
    }

    // The right half holds the next r pixels with weights r..1. On a line shorter than the radius,
    // src stops at the last pixel and repeats it. sumIn totals this half.
    for (int i = 1; i <= radius; ++i)
    {
        if (i <= last)
            src += step;

        auto* entry = stack.data() + (i + radius) * channels;

        for (int c = 0; c < channels; ++c)
        {
            entry[c] = src[c];
            sum[c] += src[c] * (uint32_t) (radius + 1 - i);
            sumIn[c] += src[c];
        }
    }

    // stackPos is the centre entry, and readPos is the last source pixel read, never past the end.
    int stackPos = radius;
    int readPos = juce::jmin (radius, last);
    src = line + readPos * step;
    auto* dst = line;

    for (int x = 0; x < count; ++x)
    {
        for (int c = 0; c < channels; ++c)
            dst[c] = (juce::uint8) ((sum[c] * mul) >> shift);

        dst += step;

        for (int c = 0; c < channels; ++c)
            sum[c] -= sumOut[c];

        // This works out to r places before the centre, wrapping around the ring. That is the
        // oldest entry: it leaves the window, and its slot takes the incoming pixel.
        int stackStart = stackPos + div - radius;

        if (stackStart >= div)
            stackStart -= div;

        auto* entry = stack.data() + stackStart * channels;

        for (int c = 0; c < channels; ++c)
            sumOut[c] -= entry[c];

        // Past the end of the line the read position stays put, so the last pixel is fed in again.
        if (readPos < last)
        {
            src += step;
            ++readPos;
        }

        for (int c = 0; c < channels; ++c)
        {
            entry[c] = src[c];
            sumIn[c] += src[c];
            sum[c] += sumIn[c];
        }

        // The centre moves on one place, and its new entry moves from the incoming half's total to
        // the outgoing one's.
        if (++stackPos >= div)
            stackPos = 0;

        entry = stack.data() + stackPos * channels;

        for (int c = 0; c < channels; ++c)
        {
            sumOut[c] += entry[c];
            sumIn[c] -= entry[c];
        }
    }
}

template <int channels>
void blurImage (juce::Image::BitmapData& data, int radius)
{
    std::vector<juce::uint8> stack ((size_t) (radius * 2 + 1) * channels);

    // Rows use pixelStride and columns use lineStride, so the same blurLine walks either
    // direction.
    for (int y = 0; y < data.height; ++y)
        blurLine<channels> (data.getLinePointer (y), data.width, data.pixelStride, radius, stack);

    for (int x = 0; x < data.width; ++x)
        blurLine<channels> (data.getPixelPointer (x, 0), data.height, data.lineStride, radius, stack);
}
}

void applyStackBlur (juce::Image& image, int radius)
{
    if (! image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
        return;

    // Example: a radius of 300 or -1 becomes 254, and a radius of 0 or 1 becomes 2.
    if (radius < 0 || radius > StackBlurTables::maxRadius)
        radius = StackBlurTables::maxRadius;
    else if (radius < 2)
        radius = 2;

    const auto format = image.getFormat();

    if (format != juce::Image::ARGB && format != juce::Image::RGB && format != juce::Image::SingleChannel)
        return;

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    switch (format)
    {
        case juce::Image::ARGB:          blurImage<4> (data, radius); break;
        case juce::Image::RGB:           blurImage<3> (data, radius); break;
        case juce::Image::SingleChannel: blurImage<1> (data, radius); break;
        case juce::Image::UnknownFormat:
        default: break;
    }
}

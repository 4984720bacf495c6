// The codec and image libraries are bound when first asked for, not when the program is
// loaded (cmake/lazy-libraries): asked for, each is in the process and does its work
// whole, with every argument reaching it (integers, pointers, floating-point qualities).

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace
{
// Reads the process's own memory map, where each mapped file's line ends with its path, and
// matches when the name after the last slash begins with stem; "libFLAC" matches "libFLAC.so", and
// a stem ending in a dot such as "libvorbis." matches "libvorbis.so" but not "libvorbisenc.so".
bool libraryMapped (const std::string& stem)
{
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
    {
        // Lines for anonymous or special mappings carry no slash, so rfind gives npos and they are
        // skipped.
        const auto slash = line.rfind ('/');
        // If the name is shorter than stem, compare sees fewer characters and returns nonzero, so
        // a partial name never counts as a match.
        if (slash != std::string::npos && line.compare (slash + 1, stem.size(), stem) == 0)
            return true;
    }
    // Also reached when the maps file cannot be opened, since the first getline then fails.
    return false;
}

/** A second of a chord, written by the format and read back; the largest difference. */
float roundTrip (juce::AudioFormat& format, int quality)
{
    constexpr double rate = 44100.0;
    // One second at 44100 Hz gives 44100 samples per channel. Each sample is 0.25 times the sum of
    // two sines, so it stays within ±0.5 and cannot clip at 16 bits. The channels use different
    // frequencies, so swapped channels would show up as a difference.
    juce::AudioBuffer<float> written (2, (int) rate);
    for (int i = 0; i < written.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            written.setSample (channel, i, 0.25f * (float) (std::sin (i * 0.0627 * (channel + 1)) + std::sin (i * 0.0791)));

    juce::MemoryBlock bytes;
    {
        // The inner block destroys the writer before anything is read, so the format finishes its
        // stream and the bytes are complete. The writer takes over the output stream; 16 is the
        // bit depth, {} the empty metadata, and quality an index into the format's quality
        // options.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, 2, 16, {}, quality));
        // 1.0e9 is far above every tolerance the tests use, so any failure here fails the
        // EXPECT_LT.
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (written, 0, written.getNumSamples()))
            return 1.0e9f;
    }

    // The trailing true lets the reader delete the input stream it was given.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    if (reader == nullptr || reader->lengthInSamples < written.getNumSamples() || reader->sampleRate != rate)
        return 1.0e9f;
    juce::AudioBuffer<float> read (2, written.getNumSamples());
    // Reads from file position 0 into buffer position 0, filling both the left and right channels.
    reader->read (&read, 0, read.getNumSamples(), 0, true, true);
    // A lossless 16-bit trip only quantises, giving an error of about 1/32768, roughly 3e-5, which
    // is under FLAC's 1e-4 limit.
    float worst = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < read.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (read.getSample (channel, i) - written.getSample (channel, i)));
    return worst;
}

/** A picture with a gradient, written by the format and read back; the largest difference of a channel. */
int roundTrip (juce::ImageFileFormat& format)
{
    // Red is x*4, at most 252; green is y*5, at most 235; blue is fixed at 128. Every value fits
    // in a byte without wrapping.
    juce::Image picture (juce::Image::RGB, 64, 48, true);
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            picture.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 4), (juce::uint8) (y * 5), (juce::uint8) 128));

    juce::MemoryOutputStream out;
    // 1000 is larger than any possible channel difference of 255, so a failure always breaks
    // EXPECT_EQ and EXPECT_LT.
    if (! format.writeImageToStream (picture, out))
        return 1000;
    // Decodes straight from the writer's buffer without copying it (false), which is valid while
    // out lives.
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    const auto read = format.decodeImage (in);
    if (! read.isValid() || read.getWidth() != picture.getWidth() || read.getHeight() != picture.getHeight())
        return 1000;
    int worst = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto a = picture.getPixelAt (x, y), b = read.getPixelAt (x, y);
            // Only red, green and blue are compared, so RGB pictures have no alpha to check.
            worst = std::max ({ worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
        }
    return worst;
}
} // namespace

TEST (BoundOnUseLibraries, EachCodecIsThereWhenAskedForAndRoundTripsSound)
{
    juce::FlacAudioFormat flac;
    EXPECT_LT (roundTrip (flac, 5), 1.0e-4f) << "lossless to 16 bits";
    // Checked after the format has been used, because the library is bound only when first asked
    // for.
    EXPECT_TRUE (libraryMapped ("libFLAC"));

    juce::OggVorbisAudioFormat vorbis;
    EXPECT_LT (roundTrip (vorbis, 8), 0.05f) << "close at a high quality";
    // The dot after "libvorbis" keeps the stem from also matching the enc and file libraries, so
    // each of the four is checked on its own.
    for (const char* stem : { "libvorbis.", "libvorbisenc", "libvorbisfile", "libogg" })
        EXPECT_TRUE (libraryMapped (stem)) << stem;
}

TEST (BoundOnUseLibraries, EachImageFormatIsThereWhenAskedForAndRoundTripsAPicture)
{
    juce::PNGImageFormat png;
    EXPECT_EQ (roundTrip (png), 0) << "lossless";
    EXPECT_TRUE (libraryMapped ("libpng"));

    juce::JPEGImageFormat jpeg;
    // Quality runs from 0 to 1, and 0.95 keeps the JPEG loss within the 24 allowed below.
    jpeg.setQuality (0.95f);
    EXPECT_LT (roundTrip (jpeg), 24) << "close at a high quality";
    EXPECT_TRUE (libraryMapped ("libjpeg"));
}

// A codec library that cannot be had (broken, or hidden behind a file of its name that
// the loader finds first) refuses its files with a message that names it, and ends
// nothing: the player does not open such a file, a reader asked for anyway is simply not
// made, and the other files still play. Each case runs in a process of its own, whose
// loader looks for libraries in a folder that holds the broken stand-in.

#include "services/QvoJuceAudioPlayer.h"

#include "cmake/lazy-libraries/LazyLibraries.h"

#include "support/LibraryStandIn.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
/** Half a second of a chord, written once in the format (the first process of the test
    has the library; the process that hides it finds the file made). */
juce::File soundFile (const juce::File& folder, const juce::String& name, juce::AudioFormat& format)
{
    const auto file = folder.getChildFile (name);
    if (file.existsAsFile())
        return file;
    folder.createDirectory();
    juce::AudioBuffer<float> sound (2, 22050);
    for (int i = 0; i < sound.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            sound.setSample (channel, i, 0.2f * (float) std::sin (i * 0.05 * (channel + 1)));
    auto out = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), 44100.0, 2, 16, {}, 0));
    if (writer != nullptr)
    {
        out.release();
        writer->writeFromAudioSampleBuffer (sound, 0, sound.getNumSamples());
    }
    return file;
}

} // namespace

TEST (MissingCodecLibrary, ItsFilesAreRefusedWithAMessageAndTheOthersStillPlay)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("missing-codec");
    juce::WavAudioFormat wavFormat;
    juce::FlacAudioFormat flacFormat;
    juce::OggVorbisAudioFormat oggFormat;
    const auto wav = soundFile (folder, "chord.wav", wavFormat);

    struct Case { const char* kind; LazyLibraries::Library hidden; const char* fileName; juce::AudioFormat* format; };
    const Case cases[] = { { "FLAC", LazyLibraries::Library::flac, "chord.flac", &flacFormat },
                           { "Ogg Vorbis", LazyLibraries::Library::vorbisfile, "chord.ogg", &oggFormat } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        const auto file = soundFile (folder, c.fileName, *c.format);
        ASSERT_GT (file.getSize(), 100);

        // The stand-in: an empty file of the library's name, which the loader takes and
        // cannot open.
        const ScopedLibraryStandIn standIn (folder.getChildFile (juce::String ("stand-in-") + c.fileName),
                                            LazyLibraries::fileName (c.hidden));

        EXPECT_EXIT (
            {
                const auto refusal = QvoJuceAudioPlayer::unsupportedFormatMessage (juce::URL (file));
                requireStep (refusal.startsWith (juce::String (c.kind) + " files cannot be played")
                             && refusal.contains (LazyLibraries::fileName (c.hidden)), 1, refusal);
                requireStep (QvoJuceAudioPlayer::unsupportedFormatMessage (juce::URL (wav)).isEmpty(), 2);

                QvoJuceAudioPlayer player;
                requireStep (! player.loadFile (juce::URL (file)), 3);
                requireStep (player.loadFile (juce::URL (wav)), 4);

                // A reader asked for anyway: none is made, and the process goes on.
                std::unique_ptr<juce::AudioFormatReader> reader (c.format->createReaderFor (new juce::FileInputStream (file), true));
                requireStep (reader == nullptr, 5);
                std::_Exit (0);
            },
            ::testing::ExitedWithCode (0), "");
    }
    folder.deleteRecursively();
}

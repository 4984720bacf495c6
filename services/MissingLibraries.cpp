/*
 * Turns the reasons that lazily loaded libraries are unusable into messages for the user; an empty
 * text means nothing is missing.
 */
#include "services/MissingLibraries.h"

#include "cmake/lazy-libraries/LazyLibraries.h"

#include <initializer_list>

namespace MissingLibraries
{
namespace
{
juce::String firstProblem (std::initializer_list<LazyLibraries::Library> libraries)
{
    // Libraries are checked in the given order, and only the first reason is reported.
    for (auto library : libraries)
    {
        const auto why = LazyLibraries::whyUnusable (library);
        if (! why.empty())
            return juce::String::fromUTF8 (why.c_str());
    }
    return {};
}
}

juce::String networkRefusal()
{
    const auto why = firstProblem ({ LazyLibraries::Library::curl });
    if (why.isEmpty())
        return {};
    return "The network cannot be used, so there are no notifications and no preset exchange: the network library "
           + why + ".";
}

juce::String audioFileRefusal (const juce::String& fileName)
{
    using L = LazyLibraries::Library;
    const auto name = fileName.trim();
    juce::String kind, why;

    // Only .flac and .ogg names are checked; any other name leaves why empty and gives an empty
    // text.
    if (name.endsWithIgnoreCase (".flac"))
    {
        kind = "FLAC";
        why = firstProblem ({ L::flac });
    }
    else if (name.endsWithIgnoreCase (".ogg"))
    {
        kind = "Ogg Vorbis";
        // Ogg Vorbis needs all three libraries.
        why = firstProblem ({ L::ogg, L::vorbis, L::vorbisfile });
    }

    if (why.isEmpty())
        return {};
    return kind + " files cannot be played on this computer (" + why + "). Convert the file to WAV, AIFF or MP3.";
}
}

#pragma once

#include <juce_core/juce_core.h>

/** File replacement that never leaves a half-written or missing file behind: data goes
    to a temporary file in the target's folder, which then takes the target's place in
    one rename. A file that cannot be read is moved aside, never overwritten. */
namespace SafeFile
{
    /** The file a chain of symbolic links ends at (the file itself when it is no link,
        or when the chain does not end). */
    juce::File resolveLinks (const juce::File& file);

    /** Replaces the target's content by these bytes; false when anything failed (the
        target is then unchanged). A target that is a symbolic link stays one: the file
        it points to is replaced. */
    bool replaceWithData (const juce::File& target, const void* data, size_t numBytes);

    /** Copies source over target through a temporary file; false when the source cannot
        be read or the target cannot be written. */
    bool copy (const juce::File& source, const juce::File& target);

    /** Writes the element in the framework's default XML text format through a temporary
        file. */
    bool writeXml (const juce::XmlElement& root, const juce::File& target);

    /** Renames the file to "<name>.<suffix>" (or "<name>.<suffix>(2)", ... when that name
        is taken) and returns the new location; an empty File when it could not be moved. */
    juce::File moveAside (const juce::File& file, const juce::String& suffix);
}

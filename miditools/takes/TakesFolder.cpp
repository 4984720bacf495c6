#include "miditools/takes/TakesFolder.h"

#include "core/files/UserFiles.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/TakeContent.h"

namespace TakesFolder
{
juce::File in (const juce::File& settingsFolder)
{
    return settingsFolder.getChildFile ("Takes");
}

juce::File write (const juce::File& folder, const juce::MidiMessageSequence& take, juce::String& problem)
{
    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        problem = "the folder " + folder.getFullPathName() + " could not be made";
        return {};
    }

    const auto stem = "Take " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S");

    // The name is taken by making the file, so that two instances never share one.
    for (int number = 1; number < 1000; ++number)
    {
        const auto file = folder.getChildFile (stem + (number > 1 ? " " + juce::String (number) : juce::String()) + ".mid");
        if (! UserFiles::createNew (file))
            continue;

        if (MidiSessionRecorder::writeMidiFile (TakeContent::of (take), file))
            return file;

        file.deleteFile();
        problem = file.getFullPathName() + " could not be written";
        return {};
    }

    problem = "no free name was left in " + folder.getFullPathName();
    return {};
}
}

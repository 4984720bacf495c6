// The recorder's takes and the host state: a take that something replaces goes into the
// takes folder, and the state carries the unsaved take in the room the standalone
// program's settings reader leaves, saying where the whole of a longer one is.

#include "processor/PluginProcessor.h"

#include "core/files/UserFiles.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/TakeContent.h"
#include "miditools/takes/TakesFolder.h"
#include "miditools/takes/UnsavedTake.h"

namespace
{
    /** The most bytes of state: the standalone program keeps the state in its settings
        file as text of four characters for three bytes, beside its other settings, and a
        file past the reader's cap would be set aside whole. */
    constexpr size_t maxStateBytes = (size_t) UserFiles::maxFileBytes / 2;
    /** The element's own text beside its records. */
    constexpr size_t takeElementBytes = 1024;
}

juce::File PluginProjectAudioProcessor::getTakesFolder() const
{
    return TakesFolder::in (juce::File (settingsFolder));
}

void PluginProjectAudioProcessor::setTakeAside (const juce::MidiMessageSequence& take)
{
    juce::String problem;
    const auto file = TakesFolder::write (getTakesFolder(), take, problem);
    const auto line = file != juce::File() ? "The take that was not saved was kept in " + file.getFullPathName() + "."
                                           : "The take that was not saved could not be kept: " + problem + ".";

    // A project a host opens replaced it: that is told as the rest of the restore is. A
    // new take the musician began, or a file loaded, is told on the console, with no
    // dialog in the way of playing.
    if (restoringTake.load() || problem.isNotEmpty())
    {
        addRecoveryReport (line);
    }
    else
    {
        logToHost (line);
        juce::Logger::writeToLog ("ZW6-II: " + line);
    }
}

std::unique_ptr<juce::XmlElement> PluginProjectAudioProcessor::takeForState (const juce::MidiMessageSequence& take,
                                                                            uint32_t takeNumber, size_t usedBytes)
{
    // Records go in as base64: four characters for three bytes.
    const size_t free = maxStateBytes > usedBytes + takeElementBytes ? maxStateBytes - usedBytes - takeElementBytes : 0;
    int leftOut = 0;
    auto element = UnsavedTake::toXml (take, free / 4 * 3, &leftOut);
    if (element == nullptr || leftOut == 0)
        return element;

    // The whole take goes into the takes folder, once a take: a take still growing
    // replaces its own file at the next save.
    const bool sameTake = wholeTakeNumber == takeNumber && wholeTakeFile != juce::File();
    if (! sameTake || wholeTakeEvents != take.getNumEvents())
    {
        juce::String problem;
        auto file = sameTake ? wholeTakeFile : juce::File();
        if (sameTake && ! MidiSessionRecorder::writeMidiFile (TakeContent::of (take), file))
            problem = file.getFullPathName() + " could not be written";
        else if (! sameTake)
            file = TakesFolder::write (getTakesFolder(), take, problem);

        const auto kept = juce::String (take.getNumEvents() - 2 - leftOut);
        if (problem.isNotEmpty())
            addRecoveryReport ("The take is too long for the project's state, which keeps its first " + kept
                               + " events; the whole take could not be written: " + problem + ".");
        else if (! sameTake)
            addRecoveryReport ("The take is too long for the project's state, which keeps its first " + kept
                               + " events; all of it is in " + file.getFullPathName() + ".");

        wholeTakeNumber = takeNumber;
        wholeTakeEvents = take.getNumEvents();
        wholeTakeFile = problem.isEmpty() ? file : juce::File();
    }

    if (wholeTakeFile != juce::File())
        UnsavedTake::setWholeTake (*element, wholeTakeFile.getFileName(), leftOut);
    return element;
}

void PluginProjectAudioProcessor::restoreTake (const juce::XmlElement* element)
{
    if (sessionRecorder == nullptr)
        return;

    // A project's take is its own: a state without one leaves none, and the take held
    // before goes into the takes folder (the recorder sets it aside).
    UnsavedTake::Details details;
    const auto take = element != nullptr ? UnsavedTake::fromXml (*element, &details) : std::nullopt;
    restoringTake = true;
    sessionRecorder->replaceTake (take ? &*take : nullptr);
    restoringTake = false;

    if (element != nullptr && ! take)
        addRecoveryReport ("The project's unsaved take could not be read: it was left out.");
    if (details.refused > 0)
        addRecoveryReport ("The project's unsaved take held " + juce::String (details.refused)
                           + " events that were no whole MIDI messages: they were left out.");
    if (details.wholeTake.isNotEmpty())
        addRecoveryReport ("The project's unsaved take holds its beginning; all of it (" + juce::String (details.eventsLeftOut)
                           + " events more) is in " + getTakesFolder().getChildFile (details.wholeTake).getFullPathName() + ".");
}

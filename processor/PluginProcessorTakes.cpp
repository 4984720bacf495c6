// The recorder's takes and the host state: a take that something replaces goes into the
// takes folder, and the state carries the unsaved take in the room the standalone
// program's settings reader leaves, saying where the whole of a longer one is.

#include "processor/PluginProcessor.h"

#include "core/files/UserFiles.h"
#include "processor/MusicianNotices.h"
#include "processor/ProgramHostState.h"
#include "miditools/takes/MidiSessionRecorder.h"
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

bool PluginProjectAudioProcessor::setTakeAside (const juce::MidiMessageSequence& take, MidiSessionRecorder::SetAside why)
{
    using SetAside = MidiSessionRecorder::SetAside;

    // Told in the window as well as on the console and the host's log, whatever replaced
    // the take: the musician looks for it where the window says.
    juce::String problem;
    const auto file = TakesFolder::write (getTakesFolder(), take, problem);
    if (file != juce::File())
    {
        addRecoveryReport ("The take that was not saved was kept in " + file.getFullPathName() + ".");
        return true;
    }

    // Nowhere else: the take stays the recorder's, in the host's state and at the quit,
    // and what would have replaced it does not.
    const auto start = "The take that was not saved could not be written into the takes folder (" + problem + "): ";
    const juce::String instead = why == SetAside::newTake ? "no new take began, so as not to lose it: what is played now goes on the end of it."
                               : why == SetAside::replaced ? "it stays the recorder's take, so as not to lose it, and the take the host's state brought was left out."
                               : why == SetAside::fileLoaded ? "the MIDI file was not loaded, so as not to lose it."
                                                             : "what was recorded after it goes on its end, so as not to lose it.";
    addRecoveryReport (start + instead + " Save the take with SAVE MIDI FILE.");
    return false;
}

std::unique_ptr<juce::XmlElement> PluginProjectAudioProcessor::takeForState (const juce::MidiMessageSequence& take,
                                                                            uint32_t takeNumber, size_t usedBytes)
{
    // Records go in as base64: four characters for three bytes.
    const size_t free = maxStateBytes > usedBytes + takeElementBytes ? maxStateBytes - usedBytes - takeElementBytes : 0;
    int leftOut = 0;
    auto element = UnsavedTake::toXml (take, free / 4 * 3, &leftOut);

    // A take a project brought back that holds the beginning of one whose whole is in
    // the takes folder: the project goes on saying where the rest is.
    if (restoredWholeTake.name.isNotEmpty() && restoredWholeTake.take == takeNumber
        && restoredWholeTake.events == take.getNumEvents())
    {
        if (element == nullptr)
            element = UnsavedTake::toXml (take, 0, nullptr, true);
        if (element != nullptr)
            UnsavedTake::setWholeTake (*element, restoredWholeTake.name, restoredWholeTake.eventsLeftOut + leftOut);
        return element;
    }

    if (element == nullptr || leftOut == 0)
        return element;

    // The whole take goes into the takes folder, once a take: a take still growing
    // replaces its own file at the next save, unless something else took its name
    // (a link is never written through): then it goes into a new file.
    const bool sameTake = wholeTakeNumber == takeNumber && wholeTakeFile != juce::File()
                          && ! wholeTakeFile.isSymbolicLink() && wholeTakeFile.existsAsFile();
    if (! sameTake || wholeTakeEvents != take.getNumEvents())
    {
        juce::String problem;
        auto file = sameTake ? wholeTakeFile : juce::File();
        if (sameTake)
            TakesFolder::rewrite (file, take, problem);
        else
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
    // A take held before that could not be set aside stays the instance's own (told):
    // the state's take is not taken, and the host holds nothing of what the recorder has.
    if (! sessionRecorder->replaceTake (take ? &*take : nullptr))
        return;

    // The host holds what it restored: only what is played after it is the instance's own.
    const auto identity = sessionRecorder->getTakeIdentity();
    takeInLastState = { identity.take, identity.events };
    restoredWholeTake = {};
    if (take && details.wholeTake.isNotEmpty())
        restoredWholeTake = { identity.take, identity.events, details.wholeTake, details.eventsLeftOut };

    if (element != nullptr && ! take)
        addRecoveryReport ("The project's unsaved take could not be read: it was left out.");
    if (details.refused > 0)
        addRecoveryReport ("The project's unsaved take held " + juce::String (details.refused)
                           + " events that were no whole MIDI messages: they were left out.");
    if (details.wholeTake.isNotEmpty())
        addRecoveryReport ("The project's unsaved take holds its beginning; all of it (" + juce::String (details.eventsLeftOut)
                           + " events more) is in " + getTakesFolder().getChildFile (details.wholeTake).getFullPathName() + ".");
}

void PluginProjectAudioProcessor::tellJournalProblem (const juce::String& line)
{
    addRecoveryReport (line);

    // Told again at the next start if this program then ends without warning.
    if (unjournaledMark == nullptr)
        unjournaledMark = std::make_unique<MusicianNotices::UnjournaledMark>();
    unjournaledMark->make (juce::File (settingsFolder),
                           "A take recorded from " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S")
                               + " had no journal, and the organ ended without warning while it was recorded: what was played then and not saved is lost. ("
                               + line + ")");
}

void PluginProjectAudioProcessor::keepTakeAtEnd()
{
    MidiSessionRecorder::Take take;
    bool unsaved = sessionRecorder != nullptr && sessionRecorder->copyUnwrittenTake (take);
    if (unsaved)
    {
        const juce::ScopedLock stateLock (hostStateLock);
        unsaved = take.identity.take != takeInLastState.take || take.identity.events != takeInLastState.events;
    }

    if (unsaved)
    {
        juce::String problem;
        const auto file = TakesFolder::write (getTakesFolder(), take.sequence, problem);
        if (file != juce::File())
        {
            sessionRecorder->markWritten (take.identity);
            tellLasting ({ "The take played since the host last saved the organ was kept in " + file.getFullPathName() + "." });
        }
        else
        {
            // Its journal is the one whole copy left: the next start makes a file of it.
            const auto journal = sessionRecorder->keepJournal();
            tellLasting ({ "The take played since the host last saved the organ could not be written as a file (" + problem + ")"
                           + (journal != juce::File() ? "; its journal " + journal.getFullPathName() + " stays for the next start."
                                                      : ": it is lost.") });
        }
    }

    // A clean end: nothing recorded without a journal was lost to a kill.
    unjournaledMark.reset();
}

void PluginProjectAudioProcessor::tellLostEvents (uint64_t events, double secondsIntoTake)
{
    const auto at = juce::RelativeTime (secondsIntoTake);
    const auto minutes = (int) at.inMinutes();
    const auto seconds = juce::String::formatted ("%d:%04.1f", minutes, secondsIntoTake - 60.0 * minutes);
    addRecoveryReport (juce::String (events) + " events played at " + juce::Time::getCurrentTime().formatted ("%H:%M:%S")
                       + " (" + seconds + " into the take) came faster than the recorder could keep them and are not in the take;"
                       + " a marker in the take shows where.");
}

bool PluginProjectAudioProcessor::unsavedTakeForState (juce::MidiMessageSequence& take, uint32_t& takeNumber)
{
    if (MidiSessionRecorder::Take unsaved; sessionRecorder->copyUnwrittenTake (unsaved))
    {
        take.swapWith (unsaved.sequence);
        takeNumber = unsaved.identity.take;
        return true;
    }

    // A take the state held nothing of but its tempo and time signature, all of it in a
    // file of the takes folder: the recorder holds no take for it.
    if (restoredWholeTake.name.isEmpty())
        return false;
    const auto identity = sessionRecorder->getTakeIdentity();
    if (identity.take != restoredWholeTake.take || identity.events != restoredWholeTake.events)
        return false;
    take = sessionRecorder->getSequence();
    takeNumber = identity.take;
    return take.getNumEvents() == identity.events;
}

bool PluginProjectAudioProcessor::keepTakeOfState (const juce::MemoryBlock& state, const juce::String& owner)
{
    const auto document = ProgramHostState::parseStateBlock (state.getData(), (int) state.getSize());
    const auto* element = document != nullptr ? document->getChildByName (UnsavedTake::tagName) : nullptr;
    UnsavedTake::Details details;
    const auto take = element != nullptr ? UnsavedTake::fromXml (*element, &details) : std::nullopt;
    if (! take)
        return true;   // no take there to lose

    if (details.wholeTake.isNotEmpty())
    {
        tellLasting ({ "The unsaved take of " + owner + " is whole in "
                       + getTakesFolder().getChildFile (details.wholeTake).getFullPathName() + "." });
        return true;
    }

    juce::String problem;
    const auto file = TakesFolder::write (getTakesFolder(), *take, problem);
    if (file == juce::File())
    {
        tellLasting ({ "The unsaved take of " + owner + " could not be written as a file (" + problem
                       + "): this program's state was not saved over it." });
        return false;
    }

    tellLasting ({ "The unsaved take of " + owner + " was kept in " + file.getFullPathName()
                   + ": this program's state took its place in the settings file." });
    return true;
}

void PluginProjectAudioProcessor::forgetStateGiven()
{
    const juce::ScopedLock stateLock (hostStateLock);
    takeInLastState = {};
}

/*
 * Writes takes as Standard MIDI Files into a takes folder. `write` makes the folder if it is
 * missing and turns the take into file bytes with `fileBytesOf`, putting a text note in first when
 * the take is partial. It then tries names built from the recorded time until
 * `DurableFile::writeNew` takes one. The short `write` names the take by the current time, and
 * `rewrite` replaces an existing file's bytes through `DurableFile::replace`.
 */
#include "miditools/takes/TakesFolder.h"

#include "core/files/DurableFile.h"
#include "miditools/midifile/MidiFileWriter.h"
#include "miditools/takes/TakeContent.h"

namespace TakesFolder
{
namespace
{
    /** The take with a text event after its tempo and time signature that says what is
        missing from it. */
    juce::MidiMessageSequence withNote (const juce::MidiMessageSequence& take, const juce::String& note)
    {
        juce::MidiMessageSequence noted;
        int i = 0;
        // Copies the tempo and time signature, then adds the note, then the rest, so that the note
        // comes right after them. For example, five events become six: 0, 1, the note, 2, 3, 4.
        for (; i < take.getNumEvents() && i < 2; ++i)
            noted.addEvent (take.getEventPointer (i)->message);
        auto text = juce::MidiMessage::textMetaEvent (1, note);
        text.setTimeStamp (0.0);
        noted.addEvent (text);
        for (; i < take.getNumEvents(); ++i)
            noted.addEvent (take.getEventPointer (i)->message);
        return noted;
    }
}

juce::File in (const juce::File& settingsFolder)
{
    return settingsFolder.getChildFile ("Takes");
}

juce::MemoryBlock fileBytesOf (const juce::MidiMessageSequence& take)
{
    juce::MemoryOutputStream out;
    MidiFileWriter::write (TakeContent::of (take), out, 1, true);
    return out.getMemoryBlock();
}

juce::File write (const juce::File& folder, const juce::MidiMessageSequence& take, juce::String& problem)
{
    return write (folder, take, problem, juce::Time::getCurrentTime());
}

juce::File write (const juce::File& folder, const juce::MidiMessageSequence& take, juce::String& problem,
                  juce::Time recorded, const juce::String& partial)
{
    if (! folder.isDirectory())
    {
        const auto made = folder.createDirectory();
        if (made.failed())
        {
            // A name already held by a file or a link is reported as such, not with the system's
            // error.
            problem = "the folder " + folder.getFullPathName() + " could not be made ("
                      + (folder.exists() || folder.isSymbolicLink() ? "something else has its name" : made.getErrorMessage()) + ")";
            return {};
        }
    }

    const auto bytes = fileBytesOf (partial.isEmpty() ? take : withNote (take, partial));
    const auto stem = "Take " + recorded.formatted ("%Y-%m-%d %H-%M-%S");
    const auto ending = juce::String (partial.isEmpty() ? "" : " (partial)") + ".mid";

    // The name is taken by the file, whole, so that two instances never share one and
    // nobody finds it half written.
    for (int number = 1; number < 1000; ++number)
    {
        // The first try has no number; the second gives "Take 2025-01-02 03-04-05 2.mid", or "...
        // 2 (partial).mid".
        const auto file = folder.getChildFile (stem + (number > 1 ? " " + juce::String (number) : juce::String()) + ending);
        bool nameTaken = false;
        if (UserFiles::DurableFile::writeNew (file, bytes.getData(), bytes.getSize(), problem, &nameTaken))
        {
            // Earlier tries whose name was taken may have left a reason here.
            problem.clear();
            return file;
        }
        // Any other failure ends the search, with writeNew's reason left in `problem`.
        if (! nameTaken)
            return {};
    }

    // Reached only when all 999 names were taken.
    problem = "no free name was left in " + folder.getFullPathName();
    return {};
}

bool rewrite (const juce::File& file, const juce::MidiMessageSequence& take, juce::String& problem)
{
    const auto bytes = fileBytesOf (take);
    return UserFiles::DurableFile::replace (file, bytes.getData(), bytes.getSize(), problem);
}
}

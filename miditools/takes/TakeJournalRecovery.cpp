// The journals a program left behind when it ended without warning, turned into takes of
// the takes folder at the next start. A journal goes only once its take is whole and
// synced there; what could not be read is told, and the journal then kept aside; a file
// that is no journal of ours is never touched.

#include "miditools/takes/TakeJournal.h"

#include "core/files/DurableFile.h"
#include "core/files/JournalFile.h"
#include "miditools/takes/TakesFolder.h"

#include <cstring>

namespace TakeJournal
{
namespace
{
    /** Far more than hours of playing; a journal past it gives what is in its first
        bytes. */
    constexpr juce::int64 maxJournalBytes = 256 * 1024 * 1024;

    const juce::String endedWithoutWarning = "when the organ last ended without warning";

    /** When the take of a journal of the first form was recorded: its name says so
        ("Take 2025-01-02 03-04-05.journal"), else the file was last written then. */
    juce::Time recordedTimeOf (const juce::File& journal, const Reading& reading)
    {
        if (reading.recorded)
            return *reading.recorded;

        const auto stem = journal.getFileNameWithoutExtension();
        const auto numbers = juce::StringArray::fromTokens (stem.fromFirstOccurrenceOf ("Take ", false, false), " -", "");
        if (stem.startsWith ("Take ") && numbers.size() >= 6)
        {
            int v[6];
            bool ok = true;
            for (int i = 0; i < 6; ++i)
            {
                ok = ok && numbers[i].containsOnly ("0123456789") && numbers[i].isNotEmpty();
                v[i] = numbers[i].getIntValue();
            }
            if (ok && v[0] >= 2000 && v[1] >= 1 && v[1] <= 12 && v[2] >= 1 && v[2] <= 31 && v[3] < 24 && v[4] < 60 && v[5] < 62)
                return juce::Time (v[0], v[1] - 1, v[2], v[3], v[4], v[5], 0, true);
        }
        return journal.getLastModificationTime();
    }

    juce::String eventsText (int n)
    {
        return juce::String (n) + (n == 1 ? " event" : " events");
    }

    /** What could not be read, in a sentence's words ("about 12 events (4,096 bytes)
        could not be read"). */
    juce::String lossOf (const Reading& reading, const juce::String& partReason)
    {
        juce::StringArray parts;
        if (reading.headerDamaged)
            parts.add ("its header was damaged");
        if (reading.recordsLost > 0 || reading.bytesPassedOver > 0)
            parts.add ((reading.recordsLostEstimated ? "about " : "") + eventsText (reading.recordsLost)
                       + (reading.bytesPassedOver > 0 ? " (" + juce::String (reading.bytesPassedOver) + " damaged bytes)" : juce::String())
                       + " could not be read");
        if (partReason.isNotEmpty())
            parts.add ("the journal " + partReason);
        return parts.joinIntoString ("; ");
    }

    /** What was amiss in a journal read whole, in a sentence's words. */
    juce::String odditiesOf (const Reading& reading)
    {
        juce::StringArray parts;
        if (reading.headerDamaged)
            parts.add ("its journal's header was damaged");
        if (reading.recordsRepeated > 0)
            parts.add ("its journal held " + juce::String (reading.recordsRepeated)
                       + (reading.recordsRepeated == 1 ? " record" : " records") + " twice, each read once");
        return parts.joinIntoString ("; ");
    }

    /** A name the recorder gives its journals: "Take 2025-01-02 03-04-05.journal", or
        with " 2" ... " 99" before the extension. */
    bool isRecordersName (const juce::String& name)
    {
        if (! name.endsWith (extension))
            return false;
        const auto stem = name.dropLastCharacters ((int) std::strlen (extension));
        const juce::String form = "Take 0000-00-00 00-00-00";
        if (stem.length() < form.length())
            return false;
        for (int i = 0; i < form.length(); ++i)
            if (form[i] == '0' ? ! juce::CharacterFunctions::isDigit (stem[i]) : stem[i] != form[i])
                return false;
        const auto rest = stem.substring (form.length());
        return rest.isEmpty()
               || (rest.length() <= 3 && rest[0] == ' ' && rest.substring (1).containsOnly ("0123456789") && rest[1] != '0');
    }

    /** What a journal holds when the recorder made it but could not write its header (a
        full disk), or was killed before it did: nothing, or the first bytes of the
        magic. */
    bool isBeginningOfAJournal (const juce::File& file, const juce::MemoryBlock& content)
    {
        constexpr char magic[] = "ZW6TAKE2";
        const auto size = content.getSize();
        return size < 28 && isRecordersName (file.getFileName())
               && std::memcmp (content.getData(), magic, juce::jmin (size, (size_t) 8)) == 0;
    }
}

juce::StringArray recoverIn (const juce::File& folder)
{
    // What a writer killed while it made a journal or wrote a take left behind.
    UserFiles::DurableFile::removeAbandonedTemporaries (folder);

    juce::StringArray lines;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + extension))
    {
        UserFiles::JournalFile journal;
        juce::MemoryBlock content;
        juce::String claimProblem;
        const auto claim = journal.claim (file, content, maxJournalBytes, &claimProblem);
        if (claim == UserFiles::JournalFile::Claim::refused && claimProblem.startsWith ("could not be opened"))
        {
            lines.add ("The journal " + file.getFullPathName() + " " + claimProblem + ": a take " + endedWithoutWarning
                       + " may be in it. It was left as it is.");
            continue;
        }
        if (claim != UserFiles::JournalFile::Claim::claimed && claim != UserFiles::JournalFile::Claim::partial)
            continue;   // a living program records into it, or it is no file (a link, a folder)

        if (claim == UserFiles::JournalFile::Claim::claimed && isBeginningOfAJournal (file, content))
        {
            // The take had no journal: told when it happened, and here again in case it
            // could not be told then (a full disk takes the mark too).
            const bool removed = journal.remove();
            lines.add ("The journal " + file.getFullPathName() + " was empty: a take recorded " + endedWithoutWarning
                       + " had no journal (was the disk full?), and what was played then and not saved may be lost. "
                       + (removed ? "The empty journal was removed." : "The empty journal could not be removed."));
            continue;
        }

        const auto reading = readJournal (content);
        if (! reading.ours)
            continue;   // a file of someone else's that has the name: not ours to touch

        // Lost: events that could not be read. Whole: nothing at all was amiss, and only
        // then does the journal go once its take is kept.
        const bool readInPart = claim == UserFiles::JournalFile::Claim::partial;
        const bool lost = readInPart || reading.recordsLost > 0 || reading.bytesPassedOver > 0;
        const bool whole = ! lost && ! reading.headerDamaged && reading.recordsRepeated == 0;
        const auto loss = lossOf (reading, readInPart ? claimProblem : juce::String());

        const auto keepAside = [&journal, &file]
        {
            juce::String why;
            const auto kept = journal.moveAside (damagedSuffix, &why);
            return kept != juce::File() ? "The journal is kept as " + kept.getFullPathName() + "."
                                        : "The journal stays as " + file.getFullPathName() + " (it " + why + ").";
        };

        if (! reading.take)
        {
            if (whole)
            {
                journal.remove();   // a take that had not begun: nothing to keep
                continue;
            }
            lines.add ("The journal of a take that was being recorded " + endedWithoutWarning + " could not be read: " + loss
                       + ". " + keepAside());
            continue;
        }

        const auto recorded = recordedTimeOf (file, reading);
        const auto partial = lost ? "Partial take: " + eventsText (reading.eventsRead) + " were recovered from a damaged journal; "
                                        + loss + "."
                                  : juce::String();

        juce::String problem;
        const auto written = TakesFolder::write (folder, *reading.take, problem, recorded, partial);
        if (written == juce::File())
        {
            // The journal is the only copy: it stays where the next start finds it.
            lines.add ("A take that was being recorded " + endedWithoutWarning + " is in " + file.getFullPathName()
                       + ", but could not be written as a MIDI file: " + problem + ". The journal stays.");
            continue;
        }

        if (whole)
        {
            journal.remove();
            lines.add ("A take that was being recorded " + endedWithoutWarning + " was kept in " + written.getFullPathName() + ".");
        }
        else if (! lost)
        {
            lines.add ("A take that was being recorded " + endedWithoutWarning + " was kept in " + written.getFullPathName()
                       + " (" + eventsText (reading.eventsRead) + "); " + odditiesOf (reading) + ". " + keepAside());
        }
        else
        {
            lines.add ("Part of a take that was being recorded " + endedWithoutWarning + " was kept in " + written.getFullPathName()
                       + ": " + eventsText (reading.eventsRead) + " were recovered, but " + loss + ". " + keepAside());
        }
    }
    return lines;
}
}

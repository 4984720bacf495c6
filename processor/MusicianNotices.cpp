#include "processor/MusicianNotices.h"

#include "core/files/DurableFile.h"
#include "core/files/JournalFile.h"
#include "core/files/UserFiles.h"

#include <stdio.h>
#include <unistd.h>

namespace MusicianNotices
{
namespace
{
    constexpr const char* noticeSuffix = ".notice";
    constexpr const char* markSuffix = ".mark";
    /** Far more than any notice says. */
    constexpr juce::int64 maxNoticeBytes = 256 * 1024;

    /** A name that sorts in the order notices were written, and that no other process
        makes at the same moment. */
    juce::String freshName (const char* kind, const char* suffix)
    {
        return juce::String (kind) + " " + juce::String (juce::Time::currentTimeMillis()).paddedLeft ('0', 15) + " "
               + juce::String ((int) ::getpid()) + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())
               + suffix;
    }

    juce::Array<juce::File> filesOf (const juce::File& folder, const char* suffix)
    {
        auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + suffix);
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
        {
            return a.getFileName() < b.getFileName();
        });
        return files;
    }
}

juce::File folderIn (const juce::File& settingsFolder)
{
    return settingsFolder.getChildFile ("Notices");
}

juce::String oneLine (const juce::String& line)
{
    juce::String shown;
    shown.preallocateBytes (line.getNumBytesAsUTF8());
    for (auto p = line.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        const bool breaks = c < 0x20 || c == 0x7f || c == 0x85 || c == 0x2028 || c == 0x2029;
        shown += breaks ? (juce::juce_wchar) 0xfffd : c;
    }
    return shown;
}

bool post (const juce::File& settingsFolder, const juce::StringArray& lines, juce::String* problem)
{
    juce::String why;
    const auto folder = folderIn (settingsFolder);
    if (! folder.isDirectory() && ! folder.createDirectory())
        why = "the folder " + folder.getFullPathName() + " could not be made";

    juce::MemoryOutputStream text;
    for (const auto& line : lines)
        text << oneLine (line) << "\n";

    const bool written = why.isEmpty()
                         && UserFiles::DurableFile::writeNew (folder.getChildFile (freshName ("Notice", noticeSuffix)), text.getData(),
                                                                text.getDataSize(), why);
    if (! written && problem != nullptr)
        *problem = why;
    return written;
}

juce::StringArray take (const juce::File& settingsFolder)
{
    juce::StringArray lines;
    const auto folder = folderIn (settingsFolder);
    if (! folder.isDirectory())
        return lines;

    for (const auto& file : filesOf (folder, noticeSuffix))
    {
        // Only the process whose rename went through shows it.
        const auto taken = folder.getChildFile (".taken " + juce::String ((int) ::getpid()) + " " + file.getFileName());
        if (::rename (file.getFullPathName().toRawUTF8(), taken.getFullPathName().toRawUTF8()) != 0)
            continue;

        juce::MemoryBlock content;
        if (UserFiles::read (taken, content, maxNoticeBytes) == UserFiles::Outcome::ok)
            for (const auto& line : juce::StringArray::fromLines (content.toString()))
                if (line.isNotEmpty())
                    lines.add (oneLine (line));
        ::unlink (taken.getFullPathName().toRawUTF8());
    }
    return lines;
}

//==============================================================================
struct UnjournaledMark::Held
{
    UserFiles::JournalFile file;
};

UnjournaledMark::UnjournaledMark() = default;

UnjournaledMark::~UnjournaledMark()
{
    remove();
}

bool UnjournaledMark::make (const juce::File& settingsFolder, const juce::String& line)
{
    if (held != nullptr)
        return true;

    auto made = std::make_unique<Held>();
    const auto text = oneLine (line) + "\n";
    if (! made->file.create (folderIn (settingsFolder).getChildFile (freshName ("Unjournaled", markSuffix)))
        || ! made->file.append (text.toRawUTF8(), text.getNumBytesAsUTF8()) || ! made->file.sync())
    {
        if (made->file.isOpen())
            made->file.remove();
        return false;
    }
    held = std::move (made);
    return true;
}

void UnjournaledMark::remove()
{
    if (held != nullptr)
        held->file.remove();
    held.reset();
}

juce::StringArray noticeDeadMarks (const juce::File& settingsFolder)
{
    juce::StringArray said;
    const auto folder = folderIn (settingsFolder);
    if (! folder.isDirectory())
        return said;

    for (const auto& file : filesOf (folder, markSuffix))
    {
        UserFiles::JournalFile mark;
        juce::MemoryBlock content;
        if (mark.claim (file, content, maxNoticeBytes) != UserFiles::JournalFile::Claim::claimed)
            continue;   // its program lives

        juce::StringArray lines;
        for (const auto& line : juce::StringArray::fromLines (content.toString()))
            if (line.isNotEmpty())
                lines.add (line);
        if (lines.isEmpty() || post (settingsFolder, lines))
        {
            mark.remove();
            said.addArray (lines);
        }
    }
    return said;
}
}

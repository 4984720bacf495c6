#include "processor/MusicianNotices.h"

#include "core/files/DurableFile.h"
#include "core/files/JournalFile.h"
#include "core/files/OwnFolder.h"

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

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

    /** Whether a name is one freshName gives: "<kind> <15 digits> <pid>-<hex><suffix>". */
    bool isOrgansName (const std::string& name, const char* kind, const char* suffix)
    {
        const std::string k (kind), x (suffix);
        if (name.size() < k.size() + 1 + 15 + 1 + 3 + x.size() || name.compare (0, k.size(), k) != 0 || name[k.size()] != ' '
            || name.compare (name.size() - x.size(), x.size(), x) != 0)
            return false;
        const auto middle = name.substr (k.size() + 1, name.size() - k.size() - 1 - x.size());
        if (middle.size() < 15 + 4 || middle[15] != ' ')
            return false;
        for (size_t i = 0; i < 15; ++i)
            if (middle[i] < '0' || middle[i] > '9')
                return false;
        const auto rest = middle.substr (16);
        const auto dash = rest.find ('-');
        if (dash == std::string::npos || dash == 0 || rest.size() - dash - 1 < 1 || rest.size() - dash - 1 > 8)
            return false;
        for (size_t i = 0; i < rest.size(); ++i)
        {
            const char c = rest[i];
            const bool ok = i < dash ? (c >= '0' && c <= '9')
                          : i == dash || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            if (! ok)
                return false;
        }
        return true;
    }

    using UserFiles::OwnFolder;
    using HeldFile = OwnFolder::HeldFile;

    /** The organ's name of a notice an earlier version took by renaming it to ".taken
        <pid> <name>" and was killed before it removed it: the name it had, or "". */
    std::string nameBeforeTaken (const std::string& name)
    {
        const std::string prefix = ".taken ";
        if (name.compare (0, prefix.size(), prefix) != 0)
            return {};
        size_t at = prefix.size();
        while (at < name.size() && name[at] >= '0' && name[at] <= '9')
            ++at;
        if (at == prefix.size() || at >= name.size() || name[at] != ' ')
            return {};
        return name.substr (at + 1);
    }

    /** The names of the folder the organ gives files of that kind, oldest first. */
    std::vector<std::string> namesIn (const OwnFolder& folder, const char* kind, const char* suffix)
    {
        // A notice an earlier version hid that way was lost with it: it is shown now.
        const bool notices = std::string (suffix) == noticeSuffix;
        const auto organsName = [&] (const std::string& name)
        {
            const auto before = notices ? nameBeforeTaken (name) : std::string();
            return before.empty() ? name : before;
        };
        auto names = folder.names ([&] (const std::string& name) { return isOrgansName (organsName (name), kind, suffix); });
        std::sort (names.begin(), names.end(), [&] (const std::string& a, const std::string& b) { return organsName (a) < organsName (b); });
        return names;
    }

    juce::StringArray linesOf (const juce::MemoryBlock& content)
    {
        juce::StringArray lines;
        for (const auto& line : juce::StringArray::fromLines (content.toString()))
            if (line.isNotEmpty())
                lines.add (oneLine (line));
        return lines;
    }
}

struct Taken::Files
{
    OwnFolder folder;
    std::vector<HeldFile> files;

    ~Files()
    {
        // The locks go before the folder.
        files.clear();
    }
};

Taken::Taken() = default;
Taken::Taken (Taken&&) noexcept = default;
Taken& Taken::operator= (Taken&&) noexcept = default;
Taken::~Taken() = default;

void Taken::shown()
{
    if (held == nullptr)
        return;
    for (const auto& file : held->files)
        held->folder.remove (file.getName());
    if (! held->files.empty())
        held->folder.sync();
    held.reset();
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
    const auto folder = folderIn (settingsFolder);
    juce::String why = OwnFolder::linkProblem (folder);
    if (why.isEmpty() && ! folder.isDirectory() && ! folder.createDirectory())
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

Taken take (const juce::File& settingsFolder)
{
    Taken taken;
    auto held = std::make_unique<Taken::Files>();
    if (! held->folder.open (folderIn (settingsFolder)))
        return taken;

    taken.held = std::move (held);

    // A notice held by another process is that one's to show; one too large for any the
    // organ writes, or not a plain file of its own, is not the organ's and is left as
    // it is.
    for (const auto& name : namesIn (taken.held->folder, "Notice", noticeSuffix))
    {
        HeldFile file;
        if (! file.take (taken.held->folder, name, maxNoticeBytes, false))
            continue;
        taken.lines.addArray (linesOf (file.getContent()));
        taken.held->files.push_back (std::move (file));
    }
    return taken;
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

    if (OwnFolder::linkProblem (folderIn (settingsFolder)).isNotEmpty())
        return false;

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
    OwnFolder folder;
    if (! folder.open (folderIn (settingsFolder)))
        return said;
    UserFiles::DurableFile::removeAbandonedTemporaries (folderIn (settingsFolder));

    // A mark is the organ's when it has the organ's name and is a file of this user's
    // that only it may read, as the organ makes them; one its living program holds is
    // left to it. What it says becomes a notice before the mark goes.
    for (const auto& name : namesIn (folder, "Unjournaled", markSuffix))
    {
        HeldFile mark;
        if (! mark.take (folder, name, maxNoticeBytes, true))
            continue;

        const auto lines = linesOf (mark.getContent());
        if (lines.isEmpty() || post (settingsFolder, lines))
        {
            folder.remove (name);
            folder.sync();
            said.addArray (lines);
        }
    }
    return said;
}
}

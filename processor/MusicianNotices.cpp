#include "processor/MusicianNotices.h"

#include "core/files/DurableFile.h"
#include "core/files/JournalFile.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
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

    /** The folder opened as itself, never through a link: -1 when it is absent, a link
        or no folder. A notice is read and removed only in the organ's own folder: a link
        there may lead to a folder of the user's. */
    int openFolder (const juce::File& folder)
    {
        return ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }

    /** Why nothing is written into the folder, or nothing: a link stands at its name. */
    juce::String linkProblem (const juce::File& folder)
    {
        struct stat info {};
        if (::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode))
            return "the folder " + folder.getFullPathName() + " is a link to elsewhere: nothing is written through it";
        return {};
    }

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
    std::vector<std::string> namesIn (int folderFd, const char* kind, const char* suffix)
    {
        std::vector<std::string> names;
        const int listed = ::dup (folderFd);
        if (listed < 0)
            return names;
        DIR* dir = ::fdopendir (listed);
        if (dir == nullptr)
        {
            ::close (listed);
            return names;
        }
        // A notice an earlier version hid that way was lost with it: it is shown now.
        const bool notices = std::string (suffix) == noticeSuffix;
        const auto organsName = [&] (const std::string& name)
        {
            const auto before = notices ? nameBeforeTaken (name) : std::string();
            return before.empty() ? name : before;
        };
        while (const auto* entry = ::readdir (dir))
            if (isOrgansName (organsName (entry->d_name), kind, suffix))
                names.emplace_back (entry->d_name);
        ::closedir (dir);
        std::sort (names.begin(), names.end(), [&] (const std::string& a, const std::string& b) { return organsName (a) < organsName (b); });
        return names;
    }

    /** A file of the folder taken by this process: opened as itself (never through a
        link), a regular file of one name no larger than `maxBytes`, locked (a second
        process finds it held), and still the one of that name; its content read. */
    struct HeldFile
    {
        int fd = -1;
        std::string name;
        juce::MemoryBlock content;

        HeldFile() = default;
        HeldFile (HeldFile&& other) noexcept : fd (std::exchange (other.fd, -1)), name (std::move (other.name)), content (std::move (other.content)) {}
        HeldFile& operator= (HeldFile&&) = delete;
        ~HeldFile() { if (fd >= 0) ::close (fd); }

        bool take (int folderFd, const std::string& fileName, juce::int64 maxBytes, bool onlyPrivate)
        {
            fd = ::openat (folderFd, fileName.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
                fd = ::openat (folderFd, fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                return false;

            struct stat info {}, named {};
            if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_nlink != 1 || info.st_uid != ::geteuid()
                || (juce::int64) info.st_size > maxBytes || (onlyPrivate && (info.st_mode & 077) != 0)
                || ::flock (fd, LOCK_EX | LOCK_NB) != 0
                || ::fstatat (folderFd, fileName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0
                || named.st_dev != info.st_dev || named.st_ino != info.st_ino)
                return false;

            content.setSize ((size_t) info.st_size);
            size_t total = 0;
            while (total < content.getSize())
            {
                const auto got = ::pread (fd, static_cast<char*> (content.getData()) + total, content.getSize() - total, (off_t) total);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    return false;
                total += (size_t) got;
            }
            name = fileName;
            return true;
        }
    };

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
    int folderFd = -1;
    std::vector<HeldFile> files;

    ~Files()
    {
        files.clear();
        if (folderFd >= 0)
            ::close (folderFd);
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
        ::unlinkat (held->folderFd, file.name.c_str(), 0);
    if (! held->files.empty())
        ::fsync (held->folderFd);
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
    juce::String why = linkProblem (folder);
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
    const int folderFd = openFolder (folderIn (settingsFolder));
    if (folderFd < 0)
        return taken;

    taken.held = std::make_unique<Taken::Files>();
    taken.held->folderFd = folderFd;

    // A notice held by another process is that one's to show; one too large for any the
    // organ writes, or not a plain file of its own, is not the organ's and is left as
    // it is.
    for (const auto& name : namesIn (folderFd, "Notice", noticeSuffix))
    {
        HeldFile file;
        if (! file.take (folderFd, name, maxNoticeBytes, false))
            continue;
        taken.lines.addArray (linesOf (file.content));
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

    if (linkProblem (folderIn (settingsFolder)).isNotEmpty())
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
    const int folderFd = openFolder (folderIn (settingsFolder));
    if (folderFd < 0)
        return said;
    UserFiles::DurableFile::removeAbandonedTemporaries (folderIn (settingsFolder));

    // A mark is the organ's when it has the organ's name and is a file of this user's
    // that only it may read, as the organ makes them; one its living program holds is
    // left to it. What it says becomes a notice before the mark goes.
    for (const auto& name : namesIn (folderFd, "Unjournaled", markSuffix))
    {
        HeldFile mark;
        if (! mark.take (folderFd, name, maxNoticeBytes, true))
            continue;

        const auto lines = linesOf (mark.content);
        if (lines.isEmpty() || post (settingsFolder, lines))
        {
            ::unlinkat (folderFd, name.c_str(), 0);
            ::fsync (folderFd);
            said.addArray (lines);
        }
    }
    ::close (folderFd);
    return said;
}
}

#include "core/files/UserFiles.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace UserFiles
{
    juce::File resolveLinks (const juce::File& file)
    {
        // A bounded walk: a loop of links ends where it started.
        auto resolved = file;

        for (int hops = 0; hops < 32 && resolved.isSymbolicLink(); ++hops)
            resolved = resolved.getLinkedTarget();

        return resolved.isSymbolicLink() ? file : resolved;
    }

    juce::String whyNotReplaceable (const juce::File& target)
    {
        const auto end = resolveLinks (target);
        struct stat info {};

        // A device, a FIFO or a folder is never renamed over: as root that would put a
        // plain file in the place of the system's own devices.
        if (::lstat (end.getFullPathName().toRawUTF8(), &info) == 0)
            return S_ISREG (info.st_mode) ? juce::String() : describe (Outcome::notRegular);

        if (errno != ENOENT)
            return describe (Outcome::unreadable);

        // Nothing there yet: a new file, but no folders are made on the way to it (a link
        // may lead where nothing of the user's is).
        if (! end.getParentDirectory().isDirectory())
            return "is in a folder that does not exist";

        return {};
    }

    bool makeFolderOf (const juce::File& file)
    {
        // The framework's call fails when another thread or process made one of the
        // folders on the way between its look and its mkdir (instances that start at
        // once in a new home all make ~/.config, then the folders in it). Each folder
        // missing on the way is made from the top down, and one that another made in
        // the meantime counts as made.
        const auto folder = file.getParentDirectory();
        if (folder.isDirectory())
            return true;

        juce::Array<juce::File> missing;
        for (auto f = folder; ! f.isDirectory() && f.getParentDirectory() != f; f = f.getParentDirectory())
            missing.insert (0, f);

        for (const auto& f : missing)
            if (::mkdir (f.getFullPathName().toRawUTF8(), 0777) != 0 && errno != EEXIST)
                return false;

        return folder.isDirectory();
    }

    bool replaceWithData (const juce::File& requestedTarget, const void* data, size_t numBytes, juce::String* problem)
    {
        const auto fail = [problem] (const juce::String& why)
        {
            if (problem != nullptr)
                *problem = why;
            return false;
        };

        if (problem != nullptr)
            problem->clear();

        auto refusal = whyNotReplaceable (requestedTarget);
        if (refusal.isNotEmpty())
            return fail (refusal);

        // A user who keeps a file elsewhere behind a symbolic link keeps the link: the
        // file it points to is the one replaced.
        const auto target = resolveLinks (requestedTarget);
        juce::TemporaryFile temp (target);

        {
            juce::FileOutputStream out (temp.getFile());

            if (! out.openedOk())
                return fail ("could not be written");

            if (numBytes > 0 && ! out.write (data, numBytes))
                return fail ("could not be written");

            out.flush();

            if (out.getStatus().failed())
                return fail ("could not be written");
        }

        // A short write (a full disk, a size limit) is not always reported by the
        // stream: the file's length is the proof that every byte arrived.
        if (temp.getFile().getSize() != (juce::int64) numBytes)
            return fail ("could not be written");

        // Once more just before the rename: what stands there now is what is replaced.
        refusal = whyNotReplaceable (requestedTarget);
        if (refusal.isNotEmpty())
            return fail (refusal);

        return temp.overwriteTargetFileWithTemporary() || fail ("could not be written");
    }

    bool copy (const juce::File& source, const juce::File& target, juce::String* problem)
    {
        juce::MemoryBlock bytes;

        // Only a regular file: a link to a device would be read without end.
        const auto outcome = read (source, bytes, maxFileBytes);
        if (outcome != Outcome::ok)
        {
            if (problem != nullptr)
                *problem = "could not be copied (the file copied " + describe (outcome) + ")";
            return false;
        }

        return replaceWithData (target, bytes.getData(), bytes.getSize(), problem);
    }

    bool writeXml (const juce::XmlElement& root, const juce::File& target)
    {
        const auto text = root.toString();
        return replaceWithData (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::File moveAside (const juce::File& file, const juce::String& suffix)
    {
        // A link is moved itself, wherever it leads: also when it leads nowhere.
        const auto isThere = [] (const juce::File& f) { return f.exists() || f.isSymbolicLink(); };

        if (file == juce::File() || ! isThere (file))
            return {};

        const auto name = file.getFileName() + "." + suffix;
        auto destination = file.getSiblingFile (name);

        for (int number = 2; isThere (destination); ++number)
            destination = file.getSiblingFile (name + "(" + juce::String (number) + ")");

        return std::rename (file.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0
                   ? destination
                   : juce::File();
    }

    juce::String toDocumentText (const juce::XmlElement& root)
    {
        juce::XmlElement::TextFormat format;   // declaration, 2 spaces, wrap 60, CRLF
        return root.toString (format);
    }

    juce::String withCrLf (const juce::String& text)
    {
        juce::String result;
        result.preallocateBytes (text.getNumBytesAsUTF8() + 64);

        juce::juce_wchar previous = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (c == '\n' && previous != '\r')
                result << "\r\n";
            else
                result += c;
            previous = c;
        }
        return result;
    }

    bool replaceFileText (const juce::File& file, const juce::String& text)
    {
        if (file == juce::File() || ! makeFolderOf (file))
            return false;

        const auto converted = withCrLf (text);
        return replaceWithData (file, converted.toRawUTF8(), converted.getNumBytesAsUTF8());
    }
}

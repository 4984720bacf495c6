#include "core/files/UserFiles.h"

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

    bool replaceWithData (const juce::File& requestedTarget, const void* data, size_t numBytes)
    {
        // A user who keeps a file elsewhere behind a symbolic link keeps the link: the
        // file it points to is the one replaced.
        const auto target = resolveLinks (requestedTarget);
        juce::TemporaryFile temp (target);

        {
            juce::FileOutputStream out (temp.getFile());

            if (! out.openedOk())
                return false;

            if (numBytes > 0 && ! out.write (data, numBytes))
                return false;

            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        // A short write (a full disk, a size limit) is not always reported by the
        // stream: the file's length is the proof that every byte arrived.
        if (temp.getFile().getSize() != (juce::int64) numBytes)
            return false;

        return temp.overwriteTargetFileWithTemporary();
    }

    bool copy (const juce::File& source, const juce::File& target)
    {
        juce::MemoryBlock bytes;

        // Only a regular file: a link to a device would be read without end.
        if (read (source, bytes, maxFileBytes) != Outcome::ok)
            return false;

        return replaceWithData (target, bytes.getData(), bytes.getSize());
    }

    bool writeXml (const juce::XmlElement& root, const juce::File& target)
    {
        const auto text = root.toString();
        return replaceWithData (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::File moveAside (const juce::File& file, const juce::String& suffix)
    {
        if (! file.exists())
            return {};

        auto destination = file.getSiblingFile (file.getFileName() + "." + suffix);

        if (destination.exists())
            destination = destination.getNonexistentSibling (false);

        return file.moveFileTo (destination) ? destination : juce::File();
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
        if (file == juce::File() || ! file.getParentDirectory().createDirectory().wasOk())
            return false;

        const auto converted = withCrLf (text);
        return replaceWithData (file, converted.toRawUTF8(), converted.getNumBytesAsUTF8());
    }
}

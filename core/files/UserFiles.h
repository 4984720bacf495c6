#pragma once

#include <juce_core/juce_core.h>

#include <limits>

#include <functional>
#include <memory>

/** The one home for reading and writing the files a user can put in our way: settings,
    banks, maps, presets, imports, exports, scripts, playlists, renders. Every file of
    that kind is read and written through here, never with the framework's file streams
    directly (a test walks the sources for such calls).

    Reading: a file may not be what its name promises: a link to a device or a FIFO
    (which never ends), or something far larger than any file of ours. Only regular files
    are read, and only up to a size cap; the check and the read use one open descriptor,
    so the file cannot be swapped in between. Text written by hand or by older programs
    is UTF-8 when its bytes are valid UTF-8, otherwise one character per byte (ISO 8859-1).

    Parsing: documents are read by a reader of our own (XmlReader) that builds exactly the
    tree the framework's XML parser builds, in time proportional to the text, where that
    parser costs the square of the length of a value full of character references (a
    script's line ends). The parser recursed once per element level, so a document nested
    thousands of levels deep overflowed the stack: documents nested deeper than any of ours
    are still refused. No document of ours has a document type declaration, and the parser
    expands the entities of one without end: a document with one is refused too, and so is
    a document of more different names than any of ours. Documents are parsed from their
    text, so no external entity is ever fetched. The same parsing serves XML that comes from
    a host or a peer.

    Writing: data goes to a temporary file in the target's folder, which then takes the
    target's place in one rename, so a failed write never leaves a half-written or missing
    file behind. A file that cannot be read is moved aside, never overwritten. Files
    written while they are produced (a render, a recording) use ReplacingStream. */
namespace UserFiles
{
    //==============================================================================
    // Reading

    enum class Outcome
    {
        ok,
        missing,
        notRegular,
        tooLarge,
        unreadable
    };

    /** Larger than any settings file, bank, map or document of ours. */
    constexpr juce::int64 maxFileBytes = 32 * 1024 * 1024;

    /** Reads the whole file into `bytes` when it is a regular file of at most
        `maxBytes` bytes. */
    Outcome read (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maxBytes);

    /** The same, as text (a byte-order mark picks the encoding, UTF-8 otherwise). */
    Outcome readText (const juce::File& file, juce::String& text, juce::int64 maxBytes);

    /** Whether the file is a regular file of at most `maxBytes` bytes, without reading it:
        for a file that is then streamed rather than read whole (ok when it is). */
    Outcome check (const juce::File& file, juce::int64 maxBytes);

    /** A short phrase for a refused file, e.g. "is not a regular file". */
    juce::String describe (Outcome outcome);

    /** Bytes as text: UTF-8 when they are valid UTF-8, otherwise one character per byte
        (ISO 8859-1), so that a name such as "Caf\xE9" reads as "Café" instead of turning
        into control characters. A UTF-8 byte-order mark is dropped. */
    juce::String decode (const void* data, size_t numBytes);

    /** The file's text decoded as above; empty when it cannot be read, is not a regular
        file or is larger than maxFileBytes. */
    juce::String readDecodedText (const juce::File& file);

    //==============================================================================
    // Parsing

    /** Deeper than any document of ours, far below what overflows a host thread's stack. */
    constexpr int maxNesting = 64;

    /** What the framework's parser would meet in a text, found by following its steps
        without building the tree (bytes that are not plain UTF-8 read one character per
        byte, as `decode` reads them). */
    struct XmlScan
    {
        /** The deepest element nesting the parser reaches; an empty element ("<a/>")
            opens no level. */
        int depth = 0;
        /** The text holds a document type or entity declaration. */
        bool documentType = false;
        /** The parser would read on beyond the end of the text (a character reference
            cut off by it). */
        bool pastEnd = false;
        /** The parser would never end (a processing instruction before text inside an
            element). */
        bool endless = false;
    };

    XmlScan scanXml (const juce::String& text);

    /** The deepest element nesting of an XML text (scanXml's depth); bytes are decoded as
        `decode` does. */
    int xmlNestingDepth (const char* utf8, size_t numBytes);
    int xmlNestingDepth (const juce::String& text);

    /** Why the text is refused before it is parsed ("has a document type declaration",
        "is nested too deeply", or "is not a well-formed document" for one the framework's
        parser would read beyond or never leave); empty when it may be parsed. */
    juce::String xmlRefusal (const juce::String& text);

    /** The parsed document, or nullptr with the reason in `problem` (when given): those of
        xmlRefusal, "has more than 10000 different names", or "is not a well-formed
        document" where the framework's parser gives nothing. Bytes are decoded as `decode`
        does: invalid UTF-8 reads as ISO 8859-1; so does a string whose bytes are not plain
        UTF-8. */
    std::unique_ptr<juce::XmlElement> parseXml (const char* utf8, size_t numBytes, juce::String* problem = nullptr);
    std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, juce::String* problem = nullptr);

    /** The same, each child of the root handed to `takeChild` as soon as it is read
        instead of kept in the root: a document of many children is never held whole. A
        document refused once read through has handed over its children all the same. */
    std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, juce::String* problem,
                                                const std::function<void (std::unique_ptr<juce::XmlElement>)>& takeChild);

    /** The same, every attribute value longer than `mostValueBytes` (UTF-8) cut to that
        as it is read, never built whole; `valuesCut` counts them. A document of more than
        `mostElements` elements is refused as soon as the reading passes that many. */
    std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text, juce::String* problem,
                                                       size_t mostValueBytes, int& valuesCut,
                                                       size_t mostElements = std::numeric_limits<size_t>::max());

    /** The parsed file, or nullptr with the reason in `problem`: missing, not a regular
        file, too large, with a document type declaration, too deeply nested or not
        well-formed. */
    std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, juce::String* problem = nullptr);

    /** The file's text when it is a regular file within the cap that the parser may be
        given (xmlRefusal); false (with the reason) otherwise. */
    bool readXmlDocumentText (const juce::File& file, juce::String& text, juce::String* problem = nullptr);

    /** The file parsed as XML after decoding as readDecodedText does; nullptr when it is
        missing, no XML or refused by xmlRefusal. */
    std::unique_ptr<juce::XmlElement> parseDecodedXmlFile (const juce::File& file);

    //==============================================================================
    // Writing

    /** The file a chain of symbolic links ends at (the file itself when it is no link,
        or when the chain does not end). */
    juce::File resolveLinks (const juce::File& file);

    /** Why the target's content cannot be replaced, empty when it can: what stands at
        the end of its links must be a regular file, or nothing in a folder that exists.
        A device, a FIFO or a folder there is left alone ("is not a regular file"), and no
        folder is made for a link that leads where none is. */
    juce::String whyNotReplaceable (const juce::File& target);

    /** Makes the folder a file goes into, and the folders above it, when they are not
        there; true when the folder is there afterwards, whoever made it (instances that
        start at once all make it, and all but one find it made). */
    bool makeFolderOf (const juce::File& file);

    /** Replaces the target's content by these bytes; false (with the reason in `problem`,
        when given) when anything failed or whyNotReplaceable refuses the target, which is
        then unchanged. A target that is a symbolic link stays one: the file it points to
        is replaced. */
    bool replaceWithData (const juce::File& target, const void* data, size_t numBytes, juce::String* problem = nullptr);

    /** Makes an empty file where there is none, so that the name is taken: false when
        something is there already, also when another program made it just now. The
        file's content then comes through replaceWithData or ReplacingStream. */
    bool createNew (const juce::File& file);

    /** Copies source over target through a temporary file; false (with the reason in
        `problem`, when given) when the source cannot be read (only a regular file within
        maxFileBytes is) or the target cannot be written. */
    bool copy (const juce::File& source, const juce::File& target, juce::String* problem = nullptr);

    /** Writes the element in the framework's default XML text format through a temporary
        file. */
    bool writeXml (const juce::XmlElement& root, const juce::File& target);

    /** Renames the file to "<name>.<suffix>" (or "<name>.<suffix>(2)", ... when that name
        is taken) and returns the new location; an empty File when it could not be moved.
        A symbolic link is moved itself, also one that leads nowhere. */
    juce::File moveAside (const juce::File& file, const juce::String& suffix);

    /** The document text of an element in the program's XML format: the UTF-8
        declaration, an empty line, two-space indentation, attributes wrapped at 60
        columns, CRLF line ends. */
    juce::String toDocumentText (const juce::XmlElement& root);

    /** Creates the parent folder when needed and replaces the file's content with the
        text, every lone line feed written as CRLF, through a temporary file that then
        replaces the target. False when the folder or the file cannot be written. */
    bool replaceFileText (const juce::File& file, const juce::String& text);

    /** The text with every line feed not already preceded by a carriage return turned
        into CRLF. */
    juce::String withCrLf (const juce::String& text);
}

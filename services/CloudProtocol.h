#pragma once

#include <juce_core/juce_core.h>

/** The kind of file the preset exchange holds ("ftp" in the requests). 0 means that no
    file is chosen; it never goes to the service. The service also knows note maps and
    MIDI files, which this program never sends. */
enum class CloudFileType : int
{
    none = 0,
    program = 1,
    midiControllerMap = 2,
    midiNoteMap = 3,
    midiFile = 4,
    script = 5
};

/** One file of the exchange's list reply. */
struct CloudFileEntry
{
    int id = 0;
    juce::String fileName, fileNotes, userName, deviceId, date;
};

/** Everything of the preset exchange that crosses the network: the request addresses, the
    upload body, the escaping, the file data encoding and the list reply. Plain functions,
    no state, callable from any thread. */
namespace CloudProtocol
{
    /** Escapes a parameter value: each UTF-8 byte stays when it is an ASCII letter or digit
        or one of "_-.~()"; every other byte becomes "%" and two upper-case hex digits. */
    juce::String escapeParameter (const juce::String& value);

    /** The request addresses, on the exchange's endpoint. The device identifier goes as it
        is (it is Base64 text and the service expects it unescaped). */
    juce::String serviceCheckUrl (const juce::String& endpoint, const juce::String& deviceId);
    juce::String fileListUrl (const juce::String& endpoint, CloudFileType type);
    juce::String downloadUrl (const juce::String& endpoint, const juce::String& deviceId, int fileId);
    juce::String deleteUrl (const juce::String& endpoint, const juce::String& deviceId, int fileId);

    /** The upload's form body: "a=save", then did, unm, ftp, fnm, fnt, fdt in that order. */
    juce::String uploadBody (const juce::String& deviceId, const juce::String& userName, CloudFileType type,
                             const juce::String& fileName, const juce::String& description,
                             const juce::String& encodedFileData);

    /** A file's text as the exchange carries it: its UTF-8 bytes in standard Base64. */
    juce::String encodeFileData (const juce::String& text);

    /** The text of downloaded file data; false when the data is not Base64 or not UTF-8. */
    bool decodeFileData (const juce::String& base64, juce::String& text);

    /** The rows of a list reply: one per FILE child of a FILELIST root, other children
        skipped; nothing for another root, a text that is no XML, a reply nested deeper or
        larger than any list the service sends. At most maxListRows rows. */
    juce::Array<CloudFileEntry> parseFileList (const juce::String& reply);

    /** As above; isFileList tells whether the parsed document's root is FILELIST, which
        an empty list and a list with rows share (an XML declaration before it is allowed). */
    juce::Array<CloudFileEntry> parseFileList (const juce::String& reply, bool& isFileList);

    /** Whether a service check reply names a usable user name: not the error marker, at
        most 32 characters, neither "<" nor ">". An empty reply is usable (no name known). */
    bool isUsableServiceCheckReply (const juce::String& reply);

    /** A list row's date ("day/month/year") as shown to the user, such as "5 Mar 2024"; an
        empty text when the service sent no readable date. */
    juce::String dateText (const juce::String& date);

    constexpr int maxListRows = 10000;
    constexpr int maxListNesting = 16;
    constexpr int maxUserNameLength = 32;
}

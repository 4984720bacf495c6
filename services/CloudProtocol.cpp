/*
 * Builds the preset exchange's request addresses and upload body, and reads its replies. Addresses
 * are plain concatenation. In the upload body, the free-text fields and the file text pass through
 * escapeParameter, and the file text is already Base64-encoded. Replies go back through
 * decodeFileData, parseFileList and dateText, which relies on parseDateToMillis.
 */
#include "services/CloudProtocol.h"

#include "core/ControlTable.h"
#include "services/DateText.h"
#include "core/files/UserFiles.h"

namespace CloudProtocol
{
juce::String escapeParameter (const juce::String& value)
{
    static constexpr const char* hex = "0123456789ABCDEF";
    const auto* bytes = value.toRawUTF8();
    const auto size = value.getNumBytesAsUTF8();

    // Built in one pass: file data runs to megabytes and a quarter of Base64 may need escaping.
    std::string escaped;
    escaped.reserve (size + size / 2);

    for (size_t i = 0; i < size; ++i)
    {
        const auto c = (unsigned char) bytes[i];
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                       || c == '_' || c == '-' || c == '.' || c == '~' || c == '(' || c == ')';

        if (keep)
        {
            escaped += (char) c;
        }
        else
        {
            escaped += '%';
            // The high nibble comes first, then the low one: '+' (0x2B) gives 2 and 11, so "%2B",
            // and a blank (0x20) gives "%20". Each byte of a multi-byte UTF-8 character is escaped
            // on its own.
            escaped += hex[c >> 4];
            escaped += hex[c & 15];
        }
    }

    return juce::String (escaped.data(), escaped.size());
}

juce::String serviceCheckUrl (const juce::String& endpoint, const juce::String& deviceId)
{
    return endpoint + "?a=find&did=" + deviceId;
}

juce::String fileListUrl (const juce::String& endpoint, CloudFileType type)
{
    return endpoint + "?a=list&ftp=" + juce::String ((int) type);
}

juce::String downloadUrl (const juce::String& endpoint, const juce::String& deviceId, int fileId)
{
    return endpoint + "?a=load&did=" + deviceId + "&fid=" + juce::String (fileId);
}

juce::String deleteUrl (const juce::String& endpoint, const juce::String& deviceId, int fileId)
{
    return endpoint + "?a=del&did=" + deviceId + "&fid=" + juce::String (fileId);
}

juce::String uploadBody (const juce::String& deviceId, const juce::String& userName, CloudFileType type,
                         const juce::String& fileName, const juce::String& description,
                         const juce::String& encodedFileData)
{
    juce::String body;
    body.preallocateBytes (encodedFileData.getNumBytesAsUTF8() * 2 + 256);
    // The device identifier and the type go in unescaped. Every free-text field is escaped,
    // including the Base64 file data, whose '+', '/' and '=' would otherwise be misread in a form
    // body.
    body << "a=save"
         << "&did=" << deviceId
         << "&unm=" << escapeParameter (userName)
         << "&ftp=" << juce::String ((int) type)
         << "&fnm=" << escapeParameter (fileName)
         << "&fnt=" << escapeParameter (description)
         << "&fdt=" << escapeParameter (encodedFileData);
    return body;
}

juce::String encodeFileData (const juce::String& text)
{
    return juce::Base64::toBase64 (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool decodeFileData (const juce::String& base64, juce::String& text)
{
    // Cleared first, so every false return leaves text empty.
    text.clear();
    const auto trimmed = base64.trim();

    juce::MemoryOutputStream bytes;

    if (trimmed.isEmpty() || ! juce::Base64::convertFromBase64 (bytes, trimmed))
        return false;

    // Checked before conversion, so bytes that are not UTF-8 fail the call instead of becoming
    // altered text.
    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getDataSize()))
        return false;

    text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getDataSize());
    return true;
}

juce::Array<CloudFileEntry> parseFileList (const juce::String& reply)
{
    bool isFileList = false;
    return parseFileList (reply, isFileList);
}

juce::Array<CloudFileEntry> parseFileList (const juce::String& reply, bool& isFileList)
{
    juce::Array<CloudFileEntry> rows;
    isFileList = false;

    // The service is not trusted to send a sane document: depth is checked before the
    // recursive parser sees it (the fetch already capped the size).
    if (reply.isEmpty() || reply == errorMarker || UserFiles::xmlNestingDepth (reply) > maxListNesting)
        return rows;

    const auto root = UserFiles::parseXml (reply);

    if (root == nullptr || ! root->hasTagName ("FILELIST"))
        return rows;

    // Set as soon as the root matches, so a FILELIST with no FILE children still counts as a list.
    isFileList = true;

    for (auto* file : root->getChildWithTagNameIterator ("FILE"))
    {
        // Stops at maxListRows (10000); any further FILE children are ignored.
        if (rows.size() >= maxListRows)
            break;

        CloudFileEntry e;
        // A missing ID gives 0; missing text attributes give empty strings.
        e.id = file->getIntAttribute ("ID", 0);
        e.fileName = file->getStringAttribute ("FileName");
        e.fileNotes = file->getStringAttribute ("FileNotes");
        e.userName = file->getStringAttribute ("UserName");
        e.deviceId = file->getStringAttribute ("DeviceID");
        e.date = file->getStringAttribute ("Date");
        rows.add (e);
    }

    return rows;
}

bool isUsableServiceCheckReply (const juce::String& reply)
{
    // Length counts characters, matching the upload form's 32-character user name field.
    return reply != errorMarker
        && reply.length() <= maxUserNameLength
        && ! reply.containsChar ('<')
        && ! reply.containsChar ('>');
}

juce::String dateText (const juce::String& date)
{
    // parseDateToMillis gives 0 for any unreadable date, and 0 maps to an empty text. For example,
    // "5/3/2024" reads as day 5, month 3, and shows local midnight of that day as a date without a
    // time.
    const auto millis = parseDateToMillis (date, "%d/%d/%d");
    return millis != 0 ? juce::Time (millis).toString (true, false) : juce::String();
}
}

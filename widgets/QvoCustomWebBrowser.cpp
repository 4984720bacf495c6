#include "widgets/QvoCustomWebBrowser.h"
#include "core/files/UserFiles.h"
#include "resources/EmbeddedResources.h"

#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
/** Pages and the images they show are never larger than this; anything bigger (or a
    device or a pipe behind the name) is not read. */
constexpr juce::int64 maxLocalFileBytes = 64 * 1024 * 1024;

bool hasImageExtension (const std::string& source)
{
    const auto lower = juce::String (source).toLowerCase();

    for (auto* ext : { ".png", ".jpg", ".jpeg", ".webp", ".gif" })
        if (lower.endsWith (ext))
            return true;

    return false;
}

bool isLineBreak (char c)   { return c == '\n' || c == '\r'; }
bool isBlank (char c)       { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isSourceChar (char c)  { return c != '"' && c != '>' && c != ' '; }

struct ImageSourceMatch
{
    size_t sourceStart = 0, sourceEnd = 0, matchEnd = 0;
};

/** Reads the tail of an image tag after a "src" ending at 'from': blanks, "=", blanks, any
    double quotes, then the source (characters other than a double quote, ">" and a space,
    as many as there are) and any double quotes after it. */
bool readSourceAfter (const std::string& text, size_t from, ImageSourceMatch& match)
{
    auto i = from;
    const auto n = text.size();

    while (i < n && isBlank (text[i])) ++i;
    if (i >= n || text[i] != '=') return false;
    ++i;
    while (i < n && isBlank (text[i])) ++i;
    while (i < n && text[i] == '"') ++i;

    const auto start = i;
    while (i < n && isSourceChar (text[i])) ++i;

    if (i == start)
        return false;

    match.sourceStart = start;
    match.sourceEnd = i;

    while (i < n && text[i] == '"') ++i;
    match.matchEnd = i;
    return true;
}

/** Finds every image source the way the pages are written: one image per line, and when a
    line has several, the source after the last usable "src" of that line. A plain scan, so
    a very long line costs time in proportion to its length and no stack. */
std::vector<std::string> findImageSources (const std::string& text)
{
    std::vector<std::string> sources;
    size_t pos = 0;

    for (;;)
    {
        const auto img = text.find ("<img", pos);

        if (img == std::string::npos)
            break;

        auto lineEnd = img;
        while (lineEnd < text.size() && ! isLineBreak (text[lineEnd])) ++lineEnd;

        // At least one character lies between "<img" and "src", and "src" lies on the line.
        const auto earliest = img + 5;
        bool found = false;

        if (lineEnd >= earliest + 3)
        {
            for (auto s = text.rfind ("src", lineEnd - 3); s != std::string::npos && s >= earliest;
                 s = s == 0 ? std::string::npos : text.rfind ("src", s - 1))
            {
                ImageSourceMatch match;

                if (readSourceAfter (text, s + 3, match))
                {
                    sources.push_back (text.substr (match.sourceStart, match.sourceEnd - match.sourceStart));
                    pos = match.matchEnd;
                    found = true;
                    break;
                }
            }
        }

        // No later "<img" of this line can find a source the earlier one could not.
        if (! found)
            pos = lineEnd;
    }

    return sources;
}
}

QvoCustomWebBrowser::QvoCustomWebBrowser (const juce::WebBrowserComponent::Options& options)
    : juce::WebBrowserComponent (options),
      pages (juce::File (getContentsFolder()))
{
}

QvoCustomWebBrowser::~QvoCustomWebBrowser() = default;

juce::String QvoCustomWebBrowser::getContentsFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("Velstrand")
                            .getChildFile ("ZW6-II")
                            .getChildFile ("WebBrowserContents-" + juce::String ((int) getuid()));

    return folder.getFullPathName() + juce::File::getSeparatorString();
}

juce::MemoryBlock QvoCustomWebBrowser::loadLocalFile (const juce::String& path)
{
    const auto name = path.fromLastOccurrenceOf ("/", false, false);
    const auto resourceName = name.replaceCharacter ('.', '_').removeCharacters ("-");

    int size = 0;

    if (auto* data = EmbeddedResources::lookup (resourceName.toRawUTF8(), size); data != nullptr && size > 0)
        return juce::MemoryBlock (data, (size_t) size);

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("../../Source/Resources/" + path);
    juce::MemoryBlock block;
    UserFiles::read (file, block, maxLocalFileBytes);
    return block;
}

juce::String QvoCustomWebBrowser::inlineLocalImages (const juce::String& html)
{
    const std::string text = html.toStdString();

    // Each source is replaced at its first occurrence in the whole text only.
    std::map<size_t, std::string> sourcesByPosition;

    for (auto& source : findImageSources (text))
    {
        const auto position = text.find (source);

        if (position != std::string::npos)
            sourcesByPosition.emplace (position, source);
    }

    std::string result;
    result.reserve (text.size());
    size_t copied = 0;

    for (auto& [position, source] : sourcesByPosition)
    {
        // A source overlapping one already replaced stays as it is.
        if (position < copied || ! hasImageExtension (source))
            continue;

        const auto data = loadLocalFile (juce::String::fromUTF8 (source.c_str()));

        if (data.isEmpty())
            continue;

        const auto extension = source.substr (source.rfind ('.') + 1);

        result.append (text, copied, position - copied);
        result += "data:image/" + extension + ";base64,"
                + juce::Base64::toBase64 (data.getData(), data.getSize()).toStdString();
        copied = position + source.size();
    }

    result.append (text, copied, std::string::npos);
    return juce::String::fromUTF8 (result.c_str(), (int) result.size());
}

void QvoCustomWebBrowser::loadPage (const juce::String& source)
{
    const auto data = loadLocalFile (source);
    showHtml (data.isEmpty() ? juce::String() : juce::String::fromUTF8 ((const char*) data.getData(), (int) data.getSize()));
}

void QvoCustomWebBrowser::showHtml (const juce::String& html)
{
    const auto file = pages.writePage (inlineLocalImages (html));

    // WebKit loads local pages by file URL, not by bare path.
    if (file.existsAsFile())
        goToURL (juce::URL (file).toString (false));
}

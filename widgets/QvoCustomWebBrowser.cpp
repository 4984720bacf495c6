#include "widgets/QvoCustomWebBrowser.h"
#include "resources/EmbeddedResources.h"

#include <map>
#include <regex>
#include <string>

#include <unistd.h>

namespace
{
bool hasImageExtension (const std::string& source)
{
    const auto lower = juce::String (source).toLowerCase();

    for (auto* ext : { ".png", ".jpg", ".jpeg", ".webp", ".gif" })
        if (lower.endsWith (ext))
            return true;

    return false;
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

    if (file.existsAsFile())
        file.loadFileAsData (block);

    return block;
}

juce::String QvoCustomWebBrowser::inlineLocalImages (const juce::String& html)
{
    std::string text = html.toStdString();

    // Greedy: on a line with several images the last "src" wins.
    static const std::regex imageSource ("<img.+src\\s*=\\s*\"*([^\"> ]+)\"*", std::regex::ECMAScript);

    std::map<size_t, std::string> sourcesByPosition;

    for (auto it = std::sregex_iterator (text.begin(), text.end(), imageSource); it != std::sregex_iterator(); ++it)
    {
        const auto source = (*it)[1].str();
        const auto position = text.find (source);

        if (position != std::string::npos)
            sourcesByPosition.emplace (position, source);
    }

    size_t growth = 0;

    for (auto& [position, source] : sourcesByPosition)
    {
        if (! hasImageExtension (source))
            continue;

        const auto data = loadLocalFile (juce::String::fromUTF8 (source.c_str()));

        if (data.isEmpty())
            continue;

        const auto extension = source.substr (source.rfind ('.') + 1);
        const auto uri = "data:image/" + extension + ";base64,"
                       + juce::Base64::toBase64 (data.getData(), data.getSize()).toStdString();

        text.replace (position + growth, source.size(), uri);
        growth += uri.size() - source.size();
    }

    return juce::String::fromUTF8 (text.c_str(), (int) text.size());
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

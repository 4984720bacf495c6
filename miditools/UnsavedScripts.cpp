#include "miditools/UnsavedScripts.h"

void UnsavedScripts::set (std::vector<Script> scripts)
{
    // Scripts past the budget stay out whole: half a script back would be worse than none.
    size_t total = 0;
    std::vector<Script> within;

    for (auto& script : scripts)
    {
        const auto bytes = script.text.getNumBytesAsUTF8() + script.title.getNumBytesAsUTF8();
        if (total + bytes > maxTotalBytes)
            continue;
        total += bytes;
        within.push_back (std::move (script));
    }

    const std::lock_guard<std::mutex> guard (lock);
    kept.swap (within);
}

std::unique_ptr<juce::XmlElement> UnsavedScripts::createXml() const
{
    const std::lock_guard<std::mutex> guard (lock);

    if (kept.empty())
        return nullptr;

    auto element = std::make_unique<juce::XmlElement> (tagName);

    // The text goes into an attribute: an attribute keeps every line end and every
    // leading or trailing blank of the script, where a text element may lose them.
    for (const auto& script : kept)
    {
        auto* child = element->createNewChildElement ("Script");
        child->setAttribute ("Title", script.title);
        if (! script.file.isEmpty())
            child->setAttribute ("File", script.file.toString (false));
        if (script.current)
            child->setAttribute ("Current", 1);
        child->setAttribute ("Text", script.text);
    }

    return element;
}

std::vector<UnsavedScripts::Script> UnsavedScripts::fromXml (const juce::XmlElement& element)
{
    std::vector<Script> scripts;

    if (! element.hasTagName (tagName))
        return scripts;

    for (auto* child : element.getChildWithTagNameIterator ("Script"))
    {
        Script script;
        script.title = child->getStringAttribute ("Title", "New Script");
        script.text = child->getStringAttribute ("Text");
        script.current = child->getBoolAttribute ("Current");

        // Only a local file is a script's file; anything else would be a place the
        // editor's "Save" must not write to.
        const juce::URL file (child->getStringAttribute ("File"));
        if (file.isLocalFile())
            script.file = file;

        scripts.push_back (std::move (script));
    }

    return scripts;
}

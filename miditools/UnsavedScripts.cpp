#include "miditools/UnsavedScripts.h"

#include <algorithm>

bool UnsavedScripts::Script::isSameAs (const Script& other) const
{
    return title == other.title && file == other.file && text == other.text;
}

void UnsavedScripts::set (std::vector<Script> scripts)
{
    const std::lock_guard<std::mutex> guard (lock);
    kept.swap (scripts);
}

void UnsavedScripts::queue (const std::vector<Script>& restored)
{
    const std::lock_guard<std::mutex> guard (lock);
    queued.insert (queued.end(), restored.begin(), restored.end());
}

std::vector<UnsavedScripts::Script> UnsavedScripts::getQueued() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return queued;
}

void UnsavedScripts::dequeue (size_t count)
{
    const std::lock_guard<std::mutex> guard (lock);
    queued.erase (queued.begin(), queued.begin() + (std::ptrdiff_t) std::min (count, queued.size()));
}

std::unique_ptr<juce::XmlElement> UnsavedScripts::createXml() const
{
    std::vector<Script> scripts;
    {
        const std::lock_guard<std::mutex> guard (lock);
        scripts = kept;

        // What the editor will hold once it has opened the queued scripts: each joins
        // the tabs unless the same script is open already, and the last one that was in
        // front comes to the front.
        const Script* inFront = nullptr;
        for (const auto& restored : queued)
        {
            if (std::none_of (scripts.begin(), scripts.end(), [&] (const Script& open) { return open.isSameAs (restored); }))
                scripts.push_back (restored);
            if (restored.current)
                inFront = &restored;
        }
        if (inFront != nullptr)
            for (auto& script : scripts)
                script.current = script.isSameAs (*inFront);
    }

    // Scripts past the budget stay out whole: half a script back would be worse than none.
    size_t total = 0;
    std::vector<const Script*> within;
    for (const auto& script : scripts)
    {
        const auto bytes = script.text.getNumBytesAsUTF8() + script.title.getNumBytesAsUTF8();
        if (total + bytes > maxTotalBytes)
            continue;
        total += bytes;
        within.push_back (&script);
    }

    if (within.empty())
        return nullptr;

    auto element = std::make_unique<juce::XmlElement> (tagName);

    // The text goes into an attribute: an attribute keeps every line end and every
    // leading or trailing blank of the script, where a text element may lose them.
    for (const auto* scriptInBudget : within)
    {
        const auto& script = *scriptInBudget;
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

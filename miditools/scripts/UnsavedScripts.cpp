#include "miditools/scripts/UnsavedScripts.h"

#include <algorithm>

bool UnsavedScripts::Script::isSameAs (const Script& other) const
{
    return title == other.title && file == other.file && text == other.text;
}

void UnsavedScripts::set (std::vector<OpenScript> newTabs)
{
    const std::lock_guard<std::mutex> guard (lock);
    tabs.swap (newTabs);
}

juce::uint64 UnsavedScripts::queue (std::vector<Script> restored, int leftOut, std::optional<ScriptSwitch> processorSwitch)
{
    const std::lock_guard<std::mutex> guard (lock);
    queued.number = ++lastNumber;
    queued.scripts = std::move (restored);
    queued.leftOut = leftOut;
    queued.processorSwitch = std::move (processorSwitch);
    return queued.number;
}

UnsavedScripts::Queued UnsavedScripts::getQueued() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return queued;
}

void UnsavedScripts::opened (juce::uint64 number, std::vector<OpenScript> newTabs)
{
    const std::lock_guard<std::mutex> guard (lock);
    tabs.swap (newTabs);

    if (queued.number == number)
        queued = {};
}

std::unique_ptr<juce::XmlElement> UnsavedScripts::createXml() const
{
    const std::atomic<bool> off { false };
    return createStateParts (off).scripts;
}

UnsavedScripts::StateParts UnsavedScripts::createStateParts (const std::atomic<bool>& enabled) const
{
    std::vector<OpenScript> open;
    Queued restored;
    bool enabledNow = false;
    {
        // Copies of shared texts: the merge runs outside the lock, which the message
        // thread takes at every change of the editor's text.
        const std::lock_guard<std::mutex> guard (lock);
        open = tabs;
        restored = queued;
        enabledNow = enabled.load();
    }

    const auto after = restored.number == 0 ? open : tabsAfter (merge (open, restored.scripts), open, restored.scripts);

    StateParts parts;
    if (restored.processorSwitch.has_value())
    {
        parts.processorSwitch = *restored.processorSwitch;
    }
    else
    {
        parts.processorSwitch.enabled = enabledNow;
        for (const auto& tab : after)
            if (tab.script.running)
                parts.processorSwitch.file = tab.script.file;
    }

    parts.scripts = toXml (unsavedAmong (after));
    return parts;
}

std::unique_ptr<juce::XmlElement> UnsavedScripts::toXml (const std::vector<Script>& scripts)
{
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

    // Each put in front of those after it: appending walks the list of children every time.
    for (auto it = within.rbegin(); it != within.rend(); ++it)
    {
        const auto& script = **it;
        auto* child = new juce::XmlElement ("Script");

        // The text goes into an attribute: an attribute keeps every line end and every
        // leading or trailing blank of the script, where a text element may lose them.
        child->setAttribute ("Title", script.title);
        if (! script.file.isEmpty())
            child->setAttribute ("File", script.file.toString (false));
        if (script.current)
            child->setAttribute ("Current", 1);
        if (script.running)
            child->setAttribute ("Running", 1);
        child->setAttribute ("Text", script.text);

        element->prependChildElement (child);
    }

    return element;
}

std::vector<UnsavedScripts::Script> UnsavedScripts::fromXml (const juce::XmlElement& element, int* leftOut)
{
    std::vector<Script> scripts;
    int past = 0;

    if (element.hasTagName (tagName))
    {
        for (auto* child : element.getChildWithTagNameIterator ("Script"))
        {
            Script script;
            script.title = child->getStringAttribute ("Title", "New Script");
            script.text = child->getStringAttribute ("Text");
            script.current = child->getBoolAttribute ("Current");
            script.running = child->getBoolAttribute ("Running");

            // Only a local file is a script's file; anything else would be a place the
            // editor's "Save" must not write to.
            const juce::URL file (child->getStringAttribute ("File"));
            if (file.isLocalFile())
                script.file = file;

            // Without a file and without text it holds nothing to keep.
            if (script.file.isEmpty() && script.text.isEmpty())
                continue;

            if ((int) scripts.size() >= maxScripts)
            {
                ++past;
                continue;
            }

            scripts.push_back (std::move (script));
        }
    }

    if (leftOut != nullptr)
        *leftOut = past;
    return scripts;
}

#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

/** A shipped layout read straight from the embedded resources, with the geometry of every
    element worked out the way the surface places it (position and size expressions,
    restrictions for one deliverable), so tests can reason about it without building it. */
class ShippedLayoutDocument
{
public:
    struct Element
    {
        juce::String panel;
        juce::XmlElement* xml = nullptr;
        juce::Rectangle<int> bounds;
        bool built = true;          // false when its restriction hides it in this deliverable

        juce::String id() const     { return xml->getStringAttribute ("ID"); }
        juce::String type() const   { return xml->getStringAttribute ("Type"); }
        /** The child element named like the type (case ignored), or nullptr. */
        juce::XmlElement* typeChild() const;
        /** Text content as a Label shows it: trimmed, tabs removed. */
        juce::String text() const;
    };

    /** Reads the resource of that file name ("ZW6II.xml"); platform words as the builder
        tests them ("Standalone Windows " or "Windows "). */
    ShippedLayoutDocument (const juce::String& fileName, const juce::String& platformWords);

    bool isValid() const noexcept { return root != nullptr; }
    juce::XmlElement* product() const noexcept { return root.get(); }
    const juce::String& rawText() const noexcept { return text; }

    std::vector<juce::XmlElement*> panels() const;

    /** A page of the standalone program's device settings is left out of the plug-in. */
    bool isSkippedPanel (const juce::String& panelId) const;
    size_t builtPanelCount() const;
    const std::vector<Element>& elements() const noexcept { return all; }

    /** Every element with this ID (any panel, built or not). */
    std::vector<const Element*> find (const juce::String& id) const;
    std::vector<const Element*> onPanel (const juce::String& panelId) const;

    static juce::String resourceNameFor (const juce::String& fileName);
    static bool isHidden (const juce::XmlElement& parameter, const juce::String& platformWords);

    int evaluatePosition (int axis, const juce::String& text) const;
    int evaluateSize (int axis, const juce::String& text) const;

private:
    juce::String text, platform;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<Element> all;
    int surfaceWidth = 640, surfaceHeight = 480;
    juce::Rectangle<int> last;
};

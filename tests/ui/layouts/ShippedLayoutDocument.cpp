/*
 * Loads a layout from the embedded resources, parses it, and flattens every Parameter of every
 * Panel under the first MainWindow into Element records with panel ID, XML node, built flag and
 * bounds. Geometry is evaluated in document order because "last" expressions refer to the bounds
 * of the previous built element, held in the member last. The platform words decide both
 * restriction hiding and whether the AudioMidiSettings page counts as skipped. A missing resource
 * or a root other than Product leaves root null and the element list empty, so isValid returns
 * false.
 */
#include "ShippedLayoutDocument.h"

#include "resources/EmbeddedResources.h"

#include <regex>

juce::XmlElement* ShippedLayoutDocument::Element::typeChild() const
{
    // Returns the first matching child, comparing tag names case-insensitively.
    for (auto* child : xml->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (type()))
            return child;

    return nullptr;
}

juce::String ShippedLayoutDocument::Element::text() const
{
    return xml->getAllSubText().trim().removeCharacters ("\t");
}

juce::String ShippedLayoutDocument::resourceNameFor (const juce::String& fileName)
{
    // Maps a file name to its resource symbol: dots become underscores and hyphens are dropped.
    // For example, "ZW6II.xml" becomes "ZW6II_xml" and "a-b.png" becomes "ab_png".
    return fileName.replaceCharacter ('.', '_').removeCharacters ("-");
}

namespace
{
    /** Words split at blanks, newlines, carriage returns and tabs, double quotes
        grouping; an empty word comes from adjacent separators or one at either end. */
    juce::StringArray words (const juce::String& text)
    {
        juce::StringArray result;
        // The quote character keeps a quoted phrase as one token; unquoted then strips the quotes.
        result.addTokens (text, " \n\r\t", "\"");

        for (auto& w : result)
            w = w.trim().unquoted();

        return result;
    }
}

// Only the first Restriction child counts, because the loop returns there. A word matches when it
// occurs anywhere in platformWords, since the test uses String::contains.
bool ShippedLayoutDocument::isHidden (const juce::XmlElement& parameter, const juce::String& platformWords)
{
    for (auto* child : parameter.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("Restriction"))
            continue;

        const auto showIf = child->getStringAttribute ("ShowIf");
        // An empty or absent ShowIf leaves the element shown unless HideIf hides it.
        bool hidden = showIf.isNotEmpty();

        for (auto& w : words (showIf))
            if (platformWords.contains (w))
                hidden = false;

        const auto hideIf = child->getStringAttribute ("HideIf");

        // HideIf is applied after ShowIf, so a matching HideIf hides even an element that ShowIf
        // allowed.
        if (hideIf.isNotEmpty())
            for (auto& w : words (hideIf))
                if (platformWords.contains (w))
                    hidden = true;

        return hidden;
    }

    return false;
}

ShippedLayoutDocument::ShippedLayoutDocument (const juce::String& fileName, const juce::String& platformWords)
    : platform (platformWords)
{
    int size = 0;
    const auto* data = EmbeddedResources::lookup (resourceNameFor (fileName).toRawUTF8(), size);

    if (data == nullptr || size <= 0)
        return;

    text = juce::String::fromUTF8 (data, size);
    root = juce::parseXML (text);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("Product"))
    {
        root.reset();
        return;
    }

    // Defaults of 640 x 480 when the Product has no size attributes; percentage and edge
    // expressions resolve against these.
    surfaceWidth = root->getIntAttribute ("Width", 640);
    surfaceHeight = root->getIntAttribute ("Height", 480);

    for (auto* panel : panels())
    {
        for (auto* parameter : panel->getChildWithTagNameIterator ("Parameter"))
        {
            Element e;
            e.panel = panel->getStringAttribute ("ID");
            e.xml = parameter;
            // Hidden elements are still recorded, with built false and empty bounds, so find and
            // elements include them. They do not update last.
            e.built = ! isHidden (*parameter, platformWords);

            if (e.built)
            {
                // Each axis of last is set only after its own expression is evaluated, so "last"
                // in any of the four expressions still yields the previous built element's value
                // on that axis.
                last.setX (evaluatePosition (0, parameter->getStringAttribute ("PosX", "5")));
                last.setY (evaluatePosition (1, parameter->getStringAttribute ("PosY", "5")));
                last.setWidth (evaluateSize (0, parameter->getStringAttribute ("Width", "64")));
                last.setHeight (evaluateSize (1, parameter->getStringAttribute ("Height", "32")));
                e.bounds = last;
            }

            all.push_back (e);
        }
    }
}

// Only the first MainWindow child is searched; any later ones are ignored.
std::vector<juce::XmlElement*> ShippedLayoutDocument::panels() const
{
    std::vector<juce::XmlElement*> result;

    if (root == nullptr)
        return result;

    for (auto* child : root->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("MainWindow"))
            continue;

        for (auto* panel : child->getChildWithTagNameIterator ("Panel"))
            result.push_back (panel);

        break;
    }

    return result;
}

std::vector<const ShippedLayoutDocument::Element*> ShippedLayoutDocument::find (const juce::String& id) const
{
    std::vector<const Element*> result;

    for (auto& e : all)
        if (e.id() == id)
            result.push_back (&e);

    return result;
}

std::vector<const ShippedLayoutDocument::Element*> ShippedLayoutDocument::onPanel (const juce::String& panelId) const
{
    std::vector<const Element*> result;

    for (auto& e : all)
        if (e.panel == panelId)
            result.push_back (&e);

    return result;
}

// Optional word, optional sign, optional number. On a 1024-wide surface, "right - 100" gives 1024
// - 100 = 924. On a 768-high surface, "center + 10" on axis 1 gives 384 + 10 = 394. A bare "120"
// gives 120. Without a sign the base alone is returned, so "right 20" gives 1024.
int ShippedLayoutDocument::evaluatePosition (int axis, const juce::String& expression) const
{
    static const std::regex pattern ("([A-Za-z]+)?[ ]*([-+])?[ ]*([0-9]+)?");
    std::smatch m;
    const auto s = expression.toStdString();
    std::regex_search (s, m, pattern);

    const juce::String word (m[1].str()), sign (m[2].str());
    const int number = juce::String (m[3].str()).getIntValue();
    int base = number;

    if (word.containsIgnoreCase ("bottom")) base = surfaceHeight;
    if (word.containsIgnoreCase ("center")) base = (axis == 0 ? surfaceWidth : surfaceHeight) / 2;
    if (word.containsIgnoreCase ("last"))   base = axis == 0 ? last.getX() : last.getY();
    if (word.containsIgnoreCase ("right"))  base = surfaceWidth;

    return sign == "+" ? base + number : sign == "-" ? base - number : base;
}

int ShippedLayoutDocument::evaluateSize (int axis, const juce::String& expression) const
{
    // Unlike positions, a size needs digits, so a word alone such as "last" fails the search and
    // yields 0.
    static const std::regex pattern ("([A-Za-z]+)?[ ]*([-+])?[ ]*([0-9]+)([%])*");
    std::smatch m;
    const auto s = expression.toStdString();

    if (! std::regex_search (s, m, pattern))
        return 0;

    const juce::String word (m[1].str()), sign (m[2].str());
    const int number = juce::String (m[3].str()).getIntValue();

    // A percent sign overrides any word or sign: "50%" on axis 0 of a 1024-wide surface gives 512.
    if (m[4].matched)
        return (int) ((float) (axis == 0 ? surfaceWidth : surfaceHeight) * (float) number * 0.01f);

    int base = number;

    if (word.containsIgnoreCase ("height")) base = surfaceHeight;
    if (word.containsIgnoreCase ("last"))   base = axis == 0 ? last.getWidth() : last.getHeight();
    if (word.containsIgnoreCase ("width"))  base = surfaceWidth;

    return sign == "+" ? base + number : sign == "-" ? base - number : base;
}

// Unknown panel IDs return false, so they count as built.
bool ShippedLayoutDocument::isSkippedPanel (const juce::String& panelId) const
{
    for (auto* panel : panels())
        if (panel->getStringAttribute ("ID") == panelId)
            return panel->getStringAttribute ("SpecialFunction") == "AudioMidiSettings" && ! platform.contains ("Standalone");

    return false;
}

size_t ShippedLayoutDocument::builtPanelCount() const
{
    size_t n = 0;

    for (auto* panel : panels())
        n += isSkippedPanel (panel->getStringAttribute ("ID")) ? 0 : 1;

    return n;
}

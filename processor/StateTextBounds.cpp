#include "processor/StateTextBounds.h"
#include "miditools/scripts/UnsavedScripts.h"
#include "miditools/takes/UnsavedTake.h"
#include "core/files/UserFiles.h"

#include <algorithm>
#include <limits>

#include <vector>

namespace StateTextBounds
{
namespace
{
// The take's events, base64: four characters for every three bytes of records.
constexpr juce::int64 mostTakeCharacters = (juce::int64) (UnsavedTake::maxRecordBytes + 2) / 3 * 4 + 16;
// A script's text, in characters: never more than its bytes.
constexpr juce::int64 mostScriptCharacters = (juce::int64) UnsavedScripts::maxTotalBytes;
static_assert (mostScriptCharacters <= std::numeric_limits<int>::max());
// The shortest bound of all: cutLongTexts passes over values within it.
static_assert (mostNameCharacters <= mostTextCharacters && mostNameCharacters <= mostTakeCharacters
               && mostNameCharacters <= mostScriptCharacters);

/** The length of a text in characters when it is past `most`, else 0; the characters
    are counted only where the bytes are past the bound (most texts are far shorter). */
juce::int64 lengthPast (const juce::String& text, juce::int64 most)
{
    if ((juce::int64) text.getNumBytesAsUTF8() <= most)
        return 0;
    const auto length = (juce::int64) text.length();
    return length > most ? length : 0;
}

void noteLongest (Cuts& cuts, juce::int64 length, const juce::String& attribute, const juce::XmlElement& element)
{
    if (length <= cuts.longest)
        return;
    cuts.longest = length;
    cuts.longestWhere = attribute + " of " + element.getTagName();
}

bool isScriptTooLong (const juce::XmlElement& element)
{
    // The scripts' budget counts bytes, as their saving does. The length is looked at
    // first: the framework's tag test ignores letter case, and costs more than all the
    // rest for the thousands of rows of a bank.
    const auto& text = element.getStringAttribute ("Text");
    return text.getNumBytesAsUTF8() > UnsavedScripts::maxTotalBytes && element.hasTagName ("Script");
}
} // namespace

size_t mostValueBytes()
{
    // A UTF-8 character is at most four bytes: a value cut here keeps more bytes than
    // any script may have, so a script cut at reading is still left out whole.
    return std::max ((size_t) mostTakeCharacters, UnsavedScripts::maxTotalBytes) + 8;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String* problem, Cuts& cuts, size_t mostElements)
{
    int valuesCut = 0;
    auto document = UserFiles::parseBoundedXml (text, problem, mostValueBytes(), valuesCut, mostElements);
    if (document != nullptr)
        cuts = cutLongTexts (*document);
    return document;
}

int mostCharactersOf (const juce::XmlElement& element, const juce::Identifier& attribute)
{
    if (attribute == juce::Identifier ("Name") || (element.hasTagName ("Script") && attribute == juce::Identifier ("Title")))
        return mostNameCharacters;

    if (element.hasTagName (UnsavedTake::tagName))
        return (int) mostTakeCharacters;

    if (element.hasTagName ("Script") && attribute == juce::Identifier ("Text"))
        return (int) mostScriptCharacters;

    return mostTextCharacters;
}

juce::String Cuts::describe() const
{
    juce::StringArray parts;
    if (textsCut > 0)
        parts.add ("held " + juce::String (textsCut) + (textsCut == 1 ? " text" : " texts")
                   + " longer than the organ keeps (the longest " + juce::String (longest) + " characters, " + longestWhere
                   + "): " + (textsCut == 1 ? "it was" : "they were") + " cut to the length kept");
    if (scriptsLeftOut > 0)
        parts.add ("held " + juce::String (scriptsLeftOut) + (scriptsLeftOut == 1 ? " script" : " scripts")
                   + " longer than a state carries: " + (scriptsLeftOut == 1 ? "it was" : "they were") + " left out");
    return parts.joinIntoString ("; ");
}

Cuts cutLongTexts (juce::XmlElement& root)
{
    Cuts cuts;

    // Walked with a list rather than by recursion: a document may be nested deeply.
    std::vector<juce::XmlElement*> pending { &root };
    while (! pending.empty())
    {
        auto* element = pending.back();
        pending.pop_back();

        for (int i = 0; i < element->getNumAttributes(); ++i)
        {
            // No bound is shorter than a name's, and no text has more characters than
            // bytes: a value within it stays whole whatever holds it. Nearly every value
            // is, and finding its own bound costs far more than this.
            if (element->getAttributeValue (i).getNumBytesAsUTF8() <= (size_t) mostNameCharacters)
                continue;

            const juce::Identifier name (element->getAttributeName (i));
            if (element->hasTagName ("Script") && name == juce::Identifier ("Text"))
                continue;   // a script too long is left out whole, below

            const int most = mostCharactersOf (*element, name);
            const auto length = lengthPast (element->getAttributeValue (i), most);
            if (length == 0)
                continue;

            noteLongest (cuts, length, name.toString(), *element);
            element->setAttribute (name, element->getAttributeValue (i).substring (0, most));
            ++cuts.textsCut;
        }

        for (auto* child = element->getFirstChildElement(); child != nullptr;)
        {
            auto* next = child->getNextElement();
            if (isScriptTooLong (*child))
            {
                element->removeChildElement (child, true);
                ++cuts.scriptsLeftOut;
            }
            else
            {
                pending.push_back (child);
            }
            child = next;
        }
    }

    return cuts;
}
}

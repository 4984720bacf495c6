/*
 * Keeps named groups of control values in one XML file per kind (rotary or reverb) in a folder: a
 * root tagged with the file name holds Preset elements, whose Parameter children carry Name and
 * Value. Saving reads the file, finds or adds the preset and each parameter by Name, and writes
 * the whole document back, moving an unreadable file aside first. collectValues and applyValues
 * convert between these texts and the processor's parameters, which are found by control id. A
 * missing file can be seeded from embedded data.
 */
#include "processor/SubPresets.h"
#include "core/ControlTable.h"
#include "core/ControlNormalising.h"
#include "processor/NumberText.h"
#include "core/files/UserFiles.h"
#include "resources/EmbeddedResources.h"

#include <cmath>

namespace SubPresets
{
namespace
{
juce::File fileOf (const juce::String& folder, const juce::String& fileName)
{
    return juce::File (folder).getChildFile (fileName);
}

std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
{
    return UserFiles::parseDecodedXmlFile (file);
}

juce::XmlElement* findByName (juce::XmlElement& parent, const juce::String& name)
{
    // Matches any child whose Name attribute is this name, whatever its tag; the first match wins.
    for (auto* child : parent.getChildIterator())
        if (child->getStringAttribute ("Name") == name)
            return child;
    return nullptr;
}

/** Writes the document; the report of a failed write (the file is then as it was). */
juce::String writeDocument (const juce::File& file, const juce::XmlElement& root, const juce::String& whatWasLost)
{
    if (UserFiles::replaceFileText (file, UserFiles::toDocumentText (root)))
        return {};

    return "The sub-preset file " + file.getFullPathName() + " could not be written; " + whatWasLost + ".";
}

juce::String joined (const juce::String& first, const juce::String& second)
{
    // A newline goes between the two reports only when both are non-empty, so an empty one adds
    // nothing.
    return first.isEmpty() || second.isEmpty() ? first + second : first + "\n" + second;
}

juce::AudioProcessorParameter* parameterFor (const juce::String& controlId,
                                             const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    // The control table's index is used as the parameter's index; a negative index, or one past
    // the list, gives null.
    const int index = findControlIndex (controlId);
    return juce::isPositiveAndBelow (index, parameters.size()) ? parameters[index] : nullptr;
}
} // namespace

juce::String fileNameFor (int kind)
{
    if (kind == rotary)
        return rotaryFileName;
    if (kind == reverb)
        return reverbFileName;
    return {};
}

const juce::StringArray& rotarySubPresetIds()
{
    static const juce::StringArray ids = []
    {
        // Built once, on first use: the three fixed ids come first, then every matching control in
        // table order.
        juce::StringArray result { "btn_RotaryMemphis", "btn_RotaryFrontStop", "sld_AmpSelection" };
        for (auto& row : controlInfoTable)
            if (row.id.startsWith ("sld_Rotary"))
                result.add (row.id);
        return result;
    }();
    return ids;
}

const juce::StringArray& reverbSubPresetIds()
{
    static const juce::StringArray ids = []
    {
        juce::StringArray result;
        for (auto& row : controlInfoTable)
            if (row.id.startsWith ("sld_DigitalReverb"))
                result.add (row.id);
        return result;
    }();
    return ids;
}

juce::String saveSubPreset (const juce::String& folder, const juce::String& fileName,
                            const juce::String& presetName, const Values& values)
{
    const auto file = fileOf (folder, fileName);
    auto root = parse (file);
    juce::String report;

    // A root with a different tag (case ignored) counts as unreadable too, so a foreign XML file
    // is kept aside rather than given presets.
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (fileName))
    {
        // A file that cannot be read still holds the user's other sub-presets: it is
        // kept aside, never written over.
        if (file.exists())
        {
            const auto aside = UserFiles::moveAside (file, "unreadable");

            // The move failed: returning here leaves the file untouched and writes nothing.
            if (aside == juce::File())
                return "The sub-preset file " + file.getFullPathName() + " cannot be read and could not be moved aside; nothing was stored.";

            report = "The sub-preset file " + file.getFullPathName() + " could not be read; it was kept as "
                   + aside.getFullPathName() + ".";
        }

        // A fresh document is tagged with the file name, so the tag check passes on the next save.
        root = std::make_unique<juce::XmlElement> (fileName);
    }

    {
        auto* preset = findByName (*root, presetName);
        // A new name is appended as a new Preset; an existing preset is updated in place and keeps
        // any parameters that are not in values.
        if (preset == nullptr)
        {
            preset = root->createNewChildElement ("Preset");
            preset->setAttribute ("Name", presetName);
        }

        for (auto& [controlId, value] : values)
        {
            auto* parameter = findByName (*preset, controlId);
            if (parameter == nullptr)
            {
                parameter = preset->createNewChildElement ("Parameter");
                parameter->setAttribute ("Name", controlId);
            }
            parameter->setAttribute ("Value", value);
        }
    }

    // The write's report follows any moved-aside report, so the user sees both.
    return joined (report, writeDocument (file, *root, "the sub-preset \"" + presetName + "\" was not stored"));
}

Values readSubPreset (const juce::String& folder, const juce::String& fileName, const juce::String& presetName)
{
    Values result;
    auto root = parse (fileOf (folder, fileName));
    // A missing or unreadable file reads as no values; unlike saving, this does not check the
    // root's tag.
    if (root == nullptr)
        return result;

    if (auto* preset = findByName (*root, presetName))
        for (auto* child : preset->getChildIterator())
            result.emplace (child->getStringAttribute ("Name"), child->getStringAttribute ("Value"));   // first one wins

    return result;
}

juce::String deleteSubPreset (const juce::String& folder, const juce::String& fileName, const juce::String& presetName)
{
    const auto file = fileOf (folder, fileName);
    auto root = parse (file);
    // A missing or unreadable file has nothing to delete, and nothing is reported.
    if (root == nullptr)
        return {};

    auto* preset = findByName (*root, presetName);
    if (preset == nullptr)
        return {};

    // Only the first preset of that name is removed; a duplicate would stay.
    root->removeChildElement (preset, true);
    return writeDocument (file, *root, "the sub-preset \"" + presetName + "\" was not deleted");
}

juce::StringArray getSubPresetNames (const juce::String& folder, const juce::String& fileName)
{
    juce::StringArray names;
    auto root = parse (fileOf (folder, fileName));
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (fileName))
        return names;

    // Only children tagged exactly Preset are listed, compared case-sensitively, although
    // findByName matches any tag.
    for (auto* child : root->getChildIterator())
        if (child->getTagName() == "Preset")
            names.add (child->getStringAttribute ("Name"));
    return names;
}

Values collectValues (int kind, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    Values values;
    // Any kind other than rotary takes the reverb ids.
    const auto& ids = kind == rotary ? rotarySubPresetIds() : reverbSubPresetIds();

    for (auto& id : ids)
    {
        auto* parameter = parameterFor (id, parameters);
        if (parameter == nullptr)
            continue;

        if (kind == rotary)
        {
            // Rotary values are stored as the normalised 0..1 value, written as text.
            values[id] = NumberText::general ((double) parameter->getValue());
        }
        else
        {
            // Reverb values are stored as the parameter's own display text, not as the 0..1 value.
            values[id] = parameter->getCurrentValueAsText();
        }
    }
    return values;
}

void applyValues (const Values& values, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    for (auto& [controlId, text] : values)
    {
        auto* parameter = parameterFor (controlId, parameters);
        if (parameter == nullptr)
            continue;

        // Text that is not a number reads as 0, and values outside 0..1 are clamped, so "1.7" sets
        // 1.
        const double value = text.getDoubleValue();
        // Infinite or NaN values are skipped, and the parameter keeps its value.
        if (! std::isfinite (value))
            continue;
        parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, (float) value));
    }
}

void applyTableDefaults (const juce::StringArray& controlIds, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    for (auto& id : controlIds)
        if (auto* parameter = parameterFor (id, parameters))
        {
            // The table's default is in the control's own units; the host takes 0..1.
            parameter->setValueNotifyingHost (normalisedDefault (controlInfoTable[(size_t) findControlIndex (id)]));
        }
}

void installDefaultPresetFile (const juce::String& folder, const juce::String& fileName)
{
    const auto file = fileOf (folder, fileName);
    // An existing file is never replaced, so the user's presets survive; only a missing file is
    // seeded.
    if (file.existsAsFile())
        return;

    char resourceName[256];
    // The resource name is derived from the file name into a fixed 256-byte buffer.
    EmbeddedResources::resourceNameFor (fileName.toRawUTF8(), resourceName, (int) sizeof (resourceName));
    int size = 0;
    const char* data = EmbeddedResources::lookup (resourceName, size);
    // When there is no embedded data for this name, the file stays missing.
    if (data == nullptr || size == 0)
        return;

    // The embedded bytes are taken as UTF-8 text; a failed write is not reported.
    UserFiles::replaceFileText (file, juce::String::fromUTF8 (data, size));
}
} // namespace SubPresets

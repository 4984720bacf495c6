#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

/** Named groups of rotary or reverb settings, kept in "ROT_Presets.xml" and
    "REV_Presets.xml" in the settings folder. Values are normalised parameter values as
    text; maps of values are sorted by control ID in character-code order. */
namespace SubPresets
{
    using Values = std::map<juce::String, juce::String>;

    enum Kind
    {
        rotary = 0,
        reverb = 1
    };

    constexpr const char* rotaryFileName = "ROT_Presets.xml";
    constexpr const char* reverbFileName = "REV_Presets.xml";
    constexpr const char* resetName = "Reset";

    /** The file of a kind, or an empty text for any other kind. */
    juce::String fileNameFor (int kind);

    /** The 25 controls of a rotary sub-preset. */
    const juce::StringArray& rotarySubPresetIds();
    /** The seven controls of a reverb sub-preset. */
    const juce::StringArray& reverbSubPresetIds();

    /** Stores the values under the name. A file that cannot be read (or holds another
        document) is moved aside first; the returned text then says where it was kept,
        and says so too when the file could not be written (it is then as it was). Empty
        when there is nothing to report. */
    juce::String saveSubPreset (const juce::String& folder, const juce::String& fileName,
                                const juce::String& presetName, const Values& values);
    Values readSubPreset (const juce::String& folder, const juce::String& fileName, const juce::String& presetName);
    /** Removes the named sub-preset; the report of a failed write (the file is then as
        it was), empty otherwise. */
    juce::String deleteSubPreset (const juce::String& folder, const juce::String& fileName, const juce::String& presetName);
    juce::StringArray getSubPresetNames (const juce::String& folder, const juce::String& fileName);

    /** The current values of a kind's controls: rotary as general notation with up to six
        significant digits, reverb as the parameters' value texts. */
    Values collectValues (int kind, const juce::Array<juce::AudioProcessorParameter*>& parameters);

    /** Sets each named control to its value (normalised, clamped to 0..1; text that is not
        a number reads as 0), notifying the host. Names that are no control are skipped. */
    void applyValues (const Values& values, const juce::Array<juce::AudioProcessorParameter*>& parameters);

    /** Sets the given controls to their table defaults, notifying the host. */
    void applyTableDefaults (const juce::StringArray& controlIds,
                             const juce::Array<juce::AudioProcessorParameter*>& parameters);

    /** Writes the embedded default file when the file is missing; never replaces a file. */
    void installDefaultPresetFile (const juce::String& folder, const juce::String& fileName);
}

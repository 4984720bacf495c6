#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace UserFiles
{
/** A file of named values in the framework's XML properties format ("PROPERTIES" with one
    "VALUE" per key, its value in "val" or, when it is a document itself, as a child
    element): the format the framework's properties file reads and writes, read and
    written here through UserFiles like every other file of the user's. The framework's
    own properties file reads its file itself, whatever it is: a FIFO would block it in
    its open, a document nested too deeply would overflow the stack.

    Values are set as in any property set; changes are saved after `millisecondsBeforeSaving`
    (0: at once, below 0: only when asked), and at destruction. Text that is no UTF-8 is
    read as ISO 8859-1. */
class SettingsFile : public juce::PropertySet,
                     private juce::Timer
{
public:
    SettingsFile (const juce::File& file, int millisecondsBeforeSaving, bool ignoreCaseOfKeyNames = false);
    ~SettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    /** Writes every value now; false when the file could not be written. */
    bool save();
    /** Writes when a value changed since the last write. */
    bool saveIfNeeded();
    bool needsToBeSaved() const;
    void setNeedsToBeSaved (bool shouldBeSaved);

    /** Reads the file again, its values replacing those held; true when the file was
        read or does not exist. */
    bool reload();

    /** The values of a properties document as the framework's reader takes them. */
    static juce::StringPairArray valuesOf (const juce::XmlElement& document);

    /** The file's properties document, or nullptr when it is missing, not a regular file
        within the cap, nested too deeply, not well-formed or no properties document. */
    static std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file);

    static constexpr const char* documentTag = "PROPERTIES";

protected:
    void propertyChanged() override;

private:
    void timerCallback() override;

    const juce::File file;
    const int saveDelayMs;
    bool needsWriting = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
}

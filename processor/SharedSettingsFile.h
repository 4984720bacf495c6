#pragma once

#include "core/files/SettingsFile.h"
#include "processor/FileFingerprint.h"

/** The global settings file, shared by every instance that uses the settings folder
    (tracks of one host, the plug-in and the standalone program).

    A plain properties file writes every value it holds, so an instance that saves would
    put back its old copy of values another instance changed meanwhile. This one keeps
    the keys it changed itself: when the file has changed on disk since this instance
    read or wrote it, the file is read first and every key this instance did not touch
    takes the value (or the absence) found there. Changes are saved after the delay of
    the options, and at destruction. */
class SharedSettingsFile : public UserFiles::SettingsFile
{
public:
    SharedSettingsFile (const juce::File& file, const juce::PropertiesFile::Options& options);
    ~SharedSettingsFile() override;

    /** Sets a value and remembers that this instance changed the key. */
    void setSharedValue (const juce::String& key, const juce::String& value);

    /** Takes in what other instances wrote, then writes the file; true on success. */
    bool saveShared();

    /** Writes what is pending, then reads the file again. */
    bool reloadShared();

private:
    class SaveTimer : public juce::Timer
    {
    public:
        explicit SaveTimer (SharedSettingsFile& o) : owner (o) {}
        void timerCallback() override { stopTimer(); owner.saveShared(); }
        SharedSettingsFile& owner;
    };

    void takeInOtherWrites();

    juce::StringArray changedKeys;
    FileFingerprint knownFile;
    const int saveDelayMs;
    SaveTimer saveTimer { *this };

    JUCE_DECLARE_NON_COPYABLE (SharedSettingsFile)
};

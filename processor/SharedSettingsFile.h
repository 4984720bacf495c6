#pragma once

#include "core/files/FolderLock.h"
#include "core/files/SettingsFile.h"
#include "core/files/SettingsKeys.h"
#include "processor/FileFingerprint.h"

#include <functional>

/** The global settings file, shared by every instance that uses the settings folder
    (tracks of one host, the plug-in and the standalone program).

    A plain properties file writes every value it holds, so an instance that saves would
    put back its old copy of values another instance changed meanwhile. This one keeps
    the keys it changed itself: when the file has changed on disk since this instance
    read or wrote it, the file is read first and every key this instance did not touch
    takes the value (or the absence) found there. Changes are saved after the delay of
    the options, and at destruction.

    A file that cannot be read (written by another program in an encoding the settings
    are not read in, damaged, or replaced by something that is no regular file) is never
    written over: it is moved aside with the suffix ".unreadable" and reported, and the
    values this instance holds are saved in its place. A write that fails is reported
    too, once until a write succeeds again: the settings are saved in the background,
    and a user on a read-only disk is told once, not at every change. A file kept behind
    a symbolic link is written through it, the link followed anew at every save: when
    the folder it leads to has gone, the save fails and no folder is made. Such a link
    that leads nowhere already at start is kept too (keepAsideWhenUnreadable): the values
    are the defaults until a save goes through it. */
class SharedSettingsFile : public UserFiles::SettingsFile
{
public:
    SharedSettingsFile (const juce::File& file, const juce::PropertiesFile::Options& options);
    ~SharedSettingsFile() override;

    /** Sets a value and remembers that this instance changed the key. */
    void setSharedValue (const juce::String& key, const juce::String& value);

    /** Takes in what other instances wrote, then writes the file, with the folder's lock
        held (FolderLock); true on success. The lock is never waited for when another
        program holds it: nothing is written, the musician is told (onFileReport, once
        until a save goes through), and the save is tried again shortly. An instance that
        goes away with its changes unsaved so hands them to the process's writer
        (LockedWriteQueue), which merges them in once the lock is free. */
    bool saveShared();

    /** Writes what is pending, then reads the file again. Without the lock, the file is
        read and this instance's unsaved changes stay on top of it. */
    bool reloadShared();

    /** How soon a save whose lock was held elsewhere is tried again. */
    static constexpr int lockRetryMs = 250, unlockableRetryMs = 2000;

    /** Moves the file aside when it exists but cannot be read as settings (read as the
        settings are read: see decodeSettingsText); a link to nothing is left. Returns the
        report, empty when the file is missing or fine; `movedAside` tells whether the
        file is out of the way (true too when there was nothing to move). */
    static juce::String keepAsideWhenUnreadable (const juce::File& file, bool& movedAside);

private:
    class SaveTimer : public juce::Timer
    {
    public:
        explicit SaveTimer (SharedSettingsFile& o) : owner (o) {}
        void timerCallback() override { stopTimer(); owner.saveShared(); }
        SharedSettingsFile& owner;
    };

    /** False when the file on disk cannot be read and could not be moved aside (or, not
        `holdingLock`, must not be): it must not be written over. */
    bool takeInOtherWrites (bool holdingLock);
    bool saveHoldingLock();
    void lockWasNotHad (const UserFiles::FolderLock& turn);
    void lockWasHad();
    void handOverChanges();
    bool isChanged (const juce::String& key) const;
    void forgetChangedKeys();
    void wroteFile (const void* bytes, size_t numBytes) override;

    // The keys this instance set since it last read or wrote the file.
    UserFiles::SettingsKeyIndex changedKeys;
    FileFingerprint knownFile;
    const int saveDelayMs;
    SaveTimer saveTimer { *this };
    bool lockNotHad = false, lockProblemTold = false, goingAway = false;
    juce::String pendingLockReport;

    JUCE_DECLARE_NON_COPYABLE (SharedSettingsFile)
};

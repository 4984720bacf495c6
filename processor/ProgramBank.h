#pragma once

#include "processor/StateTextBounds.h"
#include "processor/FileFingerprint.h"
#include "processor/ProgramList.h"
#include "processor/ProgramRecord.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

/** The user's programs. The bank file in the settings folder is the source of truth:
    every change parses the file, edits the XML, writes the file back (through a
    temporary file, keeping the previous content as ".bak") and reloads it, so the
    in-memory list is always an image of the file, sorted by program ID.

    Every public call takes the bank's guard, so the message thread and host threads may
    call it freely. The audio thread must not: a MIDI program change is handed to the
    message thread, which finds the program (findProgramForProgramChange) and applies it.

    A bank file that cannot be read is never overwritten: it is replaced by its ".bak"
    copy when that is a valid bank, otherwise it is moved aside and reported before a
    new bank is started.

    Several instances (tracks of one host, the plug-in and the standalone program) may
    share the settings folder. The bank remembers what the file held when it last read
    or wrote it; an operation that finds the file changed since then reads it again
    before it applies its own change, so no instance writes its stale list over the
    programs another one stored. */
class ProgramBank
{
public:
    /** Sets up the bank for "<settingsFolder>/<product name without '-'>.programs" and
        loads it; when it cannot be loaded the factory bank is written in its place. */
    ProgramBank (const juce::File& settingsFolder,
                 const juce::String& productName,
                 const juce::Array<juce::AudioProcessorParameter*>& hostParameters);

    //==============================================================================
    // Bank file
    bool load();
    bool save (bool reload);
    bool isValidBankFile();
    bool importBankFile (const juce::String& path);
    bool importBankFromFile (const juce::URL& location);
    void restoreFactoryBank();
    juce::StringArray getFactoryProgramNames() const;
    juce::String createBankXmlText();

    /** Reads the bank file again when another instance changed it since this one read
        or wrote it; true when the list was reloaded. */
    bool reloadIfChangedOnDisk();

    /** The copy of the user's bank that the last factory restore or bank import kept
        (an empty File when none was kept). */
    juce::File getLastKeptBankCopy() const;

    /** A copy of the program list (the bank's guard is not held by the caller). */
    juce::Array<ProgramRecord> getPrograms() const;
    int getNumPrograms() const;

    /** Moves the program at one index to another, the programs between moving up or
        down by one, by exchanging the IDs of neighbours step by step and saving. */
    bool moveProgram (int fromIndex, int toIndex);

    //==============================================================================
    // Program operations
    bool applyProgram (int index);
    /** applyProgram for a new instance: the program as the construction's load read it,
        without reading the file again (falls back to applyProgram when that reading is
        gone). Message thread, right after construction. */
    bool applyProgramAsLoaded (int index);
    int storeProgram (const juce::String& name);
    bool deleteProgram (int index);
    bool swapPrograms (int firstIndex, int secondIndex);
    void setProgramAttribute (int index, const juce::String& attributeName, const juce::String& value);
    void assignProgramChanges (bool automatic);
    int getNextProgramId() const;
    ProgramRecord createEmptyProgram() const;
    void resetParametersToDefaults();
    juce::String getProgramName (int index) const;
    juce::String getCurrentProgramName() const;
    int getCurrentProgramIndex() const noexcept { return currentProgram.load (std::memory_order_relaxed); }

    /** The index of the first program, in list order, that MIDI program number selects;
        -1 when none does. */
    int findProgramForProgramChange (int midiProgram) const;

    //==============================================================================
    // Single programs and host state
    juce::String exportProgramXml (int index);
    juce::String importProgramXml (const juce::String& document);
    /** The same for a parsed document: its first program's values and its name. What it
        could not use (values that are not numbers from 0 to 1, a current program that is
        not one of the bank's) goes to `notice`, when given, to follow "The state the host
        gave back ...". A program none of whose values could be used changes nothing, not
        even the current program, and gives an empty name. */
    juce::String importProgramElement (const juce::XmlElement& root, juce::String* notice = nullptr);
    bool applyStateXml (const juce::String& document);
    /** The host state of a parsed document, without writing it out and parsing it again;
        `notice` as for importProgramElement. */
    bool applyStateElement (const juce::XmlElement& root, juce::String* notice = nullptr);
    juce::String createStateXml() const;

    //==============================================================================
    /** Answers whether a MIDI-map entry locks this control against program changes. */
    std::function<bool (const juce::String& controlId)> isLockedQuery;

    /** Called with a line of text whenever a bank file had to be recovered, moved aside
        or could not be written. Every such line is also kept (getFileReports). */
    std::function<void (const juce::String& report)> onFileReport;
    juce::StringArray getFileReports() const;

    /** Wall-clock milliseconds of the last host-state restore (0: never). */
    void setLastRestoreTime (juce::int64 millis) noexcept { lastRestoreTime.store (millis, std::memory_order_relaxed); }
    juce::int64 getLastRestoreTime() const noexcept { return lastRestoreTime.load (std::memory_order_relaxed); }

    /** True within restoreGuardMillis of the last host-state restore: applyProgram
        ignores a program chosen now. */
    bool isWithinRestoreGuard() const { return now() - getLastRestoreTime() < restoreGuardMillis; }

    /** The clock of the 100 ms rule; the framework's wall clock unless replaced. */
    void setClock (std::function<juce::int64()> newClock);

    juce::File getBankFile() const { return bankFile; }
    juce::File getBackupFile() const { return juce::File (bankFile.getFullPathName() + ".bak"); }
    const juce::String& getFileStem() const noexcept { return fileStem; }

    static constexpr const char* defaultProgramName = "DEFAULT PROGRAM";
    static constexpr const char* notLoadedName = "PROGRAMS NOT LOADED!";
    static constexpr const char* emptyProgramName = "Empty Program";
    static constexpr const char* factoryResourceName = "ZW6II_FactoryBank_xml";
    static constexpr int restoreGuardMillis = 100;

private:
    /** True when the bank file and its backup hold the same bytes: the last load found
        the file already in the form a save writes. */
    bool isStoredAsSaved (const juce::MemoryBlock& bankBytes) const;
    /** The bank file parsed; with bytesRead given, the bytes it was parsed from too. */
    std::unique_ptr<juce::XmlElement> parseBankFile (juce::MemoryBlock* bytesRead = nullptr) const;
    // What the last reading of the bank file cut to the bounds of its texts (told by load).
    mutable StateTextBounds::Cuts bankCuts;
    std::unique_ptr<juce::XmlElement> parseBankFileRecovering (juce::MemoryBlock& bytesRead);
    bool writeBankXml (const juce::XmlElement& root);
    bool writeProgramList();
    bool changedOnDisk() const;
    void backupBankFile();
    /** Copies the bank file to its backup; a backup that cannot be written (a link to a
        device is left alone) is reported once until a backup is written again, and only
        when the bank itself is written after it. */
    void copyBankToBackup();
    void settleBackupReport (bool bankWritten);
    void keepBankBeforeReplacing();
    void restoreFactoryBank (bool keepUserCopy);
    static int nextIdIn (const juce::XmlElement& root);
    void moveUnreadableBankAside();
    void report (const juce::String& text);
    /** Tells that the bank file could not be written; while the constructor runs, once. */
    void reportUnwritableBank();
    juce::XmlElement* findProgramElement (const juce::XmlElement& root, int programId) const;
    bool isInside (int index) const noexcept { return index >= 0 && index < programs.size(); }
    ProgramRecord recordAt (int index) const;
    int indexOfId (int programId) const;
    void followCurrentProgram (int newIdOfCurrent);
    void assignFreshIdsToDuplicates();
    /** True when the IDs rise strictly from the first program to the last. */
    bool isInIdOrder() const;
    juce::String controlIdOf (int parameterIndex) const;
    int numHostParameters() const noexcept;
    void setHostParameter (int parameterIndex, float value);
    /** What applyProgramValues made of a program's rows of the organ's parameters. */
    struct ValuesRead
    {
        /** Parameters that got a value (or would have, but for a lock). */
        int valid = 0;
        /** Rows whose value is not a number from 0 to 1: not applied. */
        int refused = 0;
        /** Rows whose value is past 1: applied as 1. */
        int clamped = 0;
        juce::String firstRefused;

        /** What was refused or changed, to follow "The state the host gave back ...";
            empty when nothing was. */
        juce::String describe() const;
    };
    ValuesRead applyProgramValues (const juce::XmlElement& program, bool honourLocks);
    juce::int64 now() const;

    juce::CriticalSection lock;

    std::atomic<juce::int64> lastRestoreTime { 0 };
    juce::File settingsFolder;
    juce::String fileStem;
    juce::File bankFile;
    juce::Array<juce::AudioProcessorParameter*> hostParameters;
    ProgramList programs;
    std::atomic<int> currentProgram { -1 };

    juce::StringArray fileReports;
    FileFingerprint knownFile;
    juce::File lastKeptCopy;
    juce::String reportedBackupProblem;
    juce::String pendingBackupReport;
    bool startingFreshBank = false;
    /** True while the constructor runs; a bank that could not be written is told once then. */
    bool starting = false;
    bool toldUnwritableAtStart = false;
    /** While the constructor loads, the parsed bank is kept for applyProgramAsLoaded, so
        that a new instance reads and parses its bank once. */
    bool keepLoadedBank = false;
    std::shared_ptr<const juce::XmlElement> loadedBank;
    std::function<juce::int64()> clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramBank)
};

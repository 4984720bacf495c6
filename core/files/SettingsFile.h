#pragma once

#include "core/files/FolderLock.h"
#include "core/files/SettingsKeys.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace UserFiles
{
/** A file of named values in the framework's XML properties format ("PROPERTIES" with one
    "VALUE" per key, its value in "val" or, when it is a document itself, as a child
    element): the format the framework's properties file reads and writes, read and
    written here through UserFiles like every other file of the user's. The framework's
    own properties file reads its file itself, whatever it is: a FIFO would block it in
    its open, a document nested too deeply would overflow the stack.

    Values are set as in any property set; changes are saved after `millisecondsBeforeSaving`
    (0: at once, below 0: only when asked), and at destruction. Keys are kept exactly as
    written, case and all, in the file's order; of a key written twice the later value
    counts, as in the framework's reader. Text is decoded value by value
    (decodeSettingsText): a file that is ISO 8859-1 throughout reads as such, and one stray
    byte no longer turns the file's other values into ISO 8859-1 too. Reading, merging and
    saving take time in proportion to the file. */
class SettingsFile : public juce::PropertySet,
                     private juce::Timer
{
public:
    SettingsFile (const juce::File& file, int millisecondsBeforeSaving, bool ignoreCaseOfKeyNames = false);
    ~SettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    /** Writes every value now; false when the file could not be written, which is
        reported (onFileReport) once until a write succeeds again: the file is saved in
        the background too, and a user on a read-only disk is told once, not at every
        change.

        With writes guarded (guardWrites), the folder's lock is had first, tried at once
        or waited for at most `mostLockWaitMs` (a program that quits): when it cannot be
        had nothing is written, the musician is told once until a write goes through,
        and the write is tried again shortly (getLockProblem says why). */
    bool save (int mostLockWaitMs = 0);
    /** Writes when a value changed since the last write. */
    bool saveIfNeeded (int mostLockWaitMs = 0);

    /** What the check of a guarded write is given: the values of the file on disk (none
        when it is missing or cannot be read), and the values about to be written, which
        it may change. Called with the folder's lock held and the set's lock taken. */
    using WriteCheck = std::function<void (const juce::StringPairArray& onDisk, juce::StringPairArray& toWrite)>;

    /** Makes every later write take the folder's lock (FolderLock) first, and read the
        file, check it and write it under that lock: programs that share the file, each
        checking what another wrote before writing over it, never write between another's
        check and its write. The check may be changed (or emptied) later; the lock stays. */
    void guardWrites (WriteCheck check);

    /** Why the last guarded save could not have the folder's lock (a sentence for the
        musician); empty when it had it, or writes are not guarded. */
    juce::String getLockProblem() const;

    /** The sentence that tells why `file` was not written: its folder's lock could not
        be had (`retried`: and is tried again). */
    static juce::String lockProblemText (const FolderLock& lock, const juce::File& file, bool retried);
    bool needsToBeSaved() const;
    void setNeedsToBeSaved (bool shouldBeSaved);

    /** Reads the file again, its values replacing those held; true when the file was
        read or does not exist. */
    bool reload();

    /** The values of a properties document, in the document's order: keys as written
        (compared ignoring case only for a set that ignores it), the later of two equal
        keys giving the value. The key comparisons are added to `keyComparisons` when
        given. */
    static juce::StringPairArray valuesOf (const juce::XmlElement& document, bool ignoreCaseOfKeyNames = false,
                                           juce::uint64* keyComparisons = nullptr);

    /** The values of the properties document in bytes read from a file, read as
        readDocument reads it, the keys indexed by their places into `keys` (empty, and
        comparing keys as the values are to be held) as they are read. The document is
        never held whole: each VALUE is taken as soon as the reader has it. False where
        readDocument refuses the bytes, with its reason in `problem` (when given), and
        nothing in `values` or `keys`. */
    static bool readValues (const juce::MemoryBlock& bytes, SettingsKeyIndex& keys, juce::StringPairArray& values,
                            juce::String* problem = nullptr);

    /** The file's properties document, or nullptr (with the reason in `problem`, when
        given) when it is missing, not a regular file within the cap, mixes encodings in a
        value, is nested too deeply, not well-formed or no properties document. */
    static std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file, juce::String* problem = nullptr);

    /** Why readDocument refuses the file, as a report says it ("is not a settings
        document", "is in an encoding the settings are not read in", ...); empty when it
        reads. */
    static juce::String whyUnreadable (const juce::File& file);

    /** The key comparisons made so far in reading and merging files: the part of the work
        that grows faster than the file when it is done badly, counted so that tests can
        bound it without a clock. */
    juce::uint64 getKeyComparisons() const noexcept { return keyComparisons; }

    static constexpr const char* documentTag = "PROPERTIES";

    /** Called with a line of text when the file could not be written, or (the shared
        settings) had to be moved aside. */
    std::function<void (const juce::String& report)> onFileReport;

protected:
    void propertyChanged() override;
    void report (const juce::String& text);

    /** Replaces the held values by these, under the lock. */
    void replaceAllValues (const juce::StringPairArray& values);

    /** Called, under the lock, after each write that went through, with the bytes the
        file now holds. */
    virtual void wroteFile (const void* bytes, size_t numBytes);

    /** Tells that the file could not be written (once until a write goes through);
        false. */
    bool writeFailed();

    juce::uint64 keyComparisons = 0;
    bool writeFailureReported = false;

private:
    void timerCallback() override;
    bool writeValues();

    const juce::File file;
    const int saveDelayMs;
    bool needsWriting = false;
    bool writesGuarded = false, lockProblemReported = false, destroying = false;
    WriteCheck writeCheck;
    juce::String lockProblem;

    /** How soon a guarded write whose lock was held elsewhere is tried again. */
    static constexpr int lockRetryMs = 250, unlockableRetryMs = 2000;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
}

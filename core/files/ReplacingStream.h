#pragma once

#include <juce_core/juce_core.h>

namespace UserFiles
{
/** A user's file written while it is produced (a render, a recording, a long export):
    the bytes go to a temporary file in the target's folder, which takes the target's
    place only when commit() succeeds. Until then, and when anything fails, the target
    stays as it was; an uncommitted temporary file is deleted. A target that is a
    symbolic link stays one: the file it points to is replaced. A target that
    whyNotReplaceable refuses (a device, a FIFO) is not opened. */
class ReplacingStream
{
public:
    explicit ReplacingStream (const juce::File& target, size_t bufferSize = 16384);
    ~ReplacingStream();

    /** False when the temporary file could not be created. */
    bool openedOk() const noexcept;

    /** The stream to write to while this object keeps it; nullptr once taken or when
        the file could not be opened. */
    juce::OutputStream* getStream() const noexcept;

    /** Hands the stream to a writer that owns and deletes it (an audio format writer);
        that writer must be gone before commit(). */
    std::unique_ptr<juce::OutputStream> takeStream() noexcept;

    /** Closes the stream when it is still held here and puts the file in the target's
        place; false when a write failed or the rename did not happen. */
    bool commit();

private:
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::FileOutputStream> stream;
    bool opened = false;

    JUCE_DECLARE_NON_COPYABLE (ReplacingStream)
};
}

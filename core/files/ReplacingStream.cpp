#include "core/files/ReplacingStream.h"
#include "core/files/DurableFile.h"
#include "core/files/UserFiles.h"

namespace UserFiles
{
ReplacingStream::ReplacingStream (const juce::File& target, size_t bufferSize)
    : temporary (resolveLinks (target))
{
    // Nothing is written for a target that would not be replaced (a device, a FIFO).
    if (whyNotReplaceable (target).isNotEmpty())
        return;

    stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), bufferSize);
    opened = stream->openedOk();

    if (! opened)
        stream.reset();
}

ReplacingStream::~ReplacingStream() = default;   // the temporary file goes with it

bool ReplacingStream::openedOk() const noexcept
{
    return opened;
}

juce::OutputStream* ReplacingStream::getStream() const noexcept
{
    return stream.get();
}

std::unique_ptr<juce::OutputStream> ReplacingStream::takeStream() noexcept
{
    return std::unique_ptr<juce::OutputStream> (stream.release());
}

bool ReplacingStream::commit()
{
    if (! opened)
        return false;

    if (stream != nullptr)
    {
        // The stream forgets a write it could make only in part (a full disk, a size
        // limit): the length on the disk is the proof that every byte arrived.
        stream->flush();
        const bool failed = stream->getStatus().failed();
        const auto given = stream->getPosition();
        stream.reset();

        if (failed || temporary.getFile().getSize() != given)
            return false;
    }

    // What stands at the target now is what would be replaced.
    if (whyNotReplaceable (temporary.getTargetFile()).isNotEmpty())
        return false;

    if (! temporary.overwriteTargetFileWithTemporary())
        return false;

    // The new name outlives a power cut once its folder is synced.
    juce::String notSynced;
    return DurableFile::syncFolder (temporary.getTargetFile().getParentDirectory(), notSynced);
}
}

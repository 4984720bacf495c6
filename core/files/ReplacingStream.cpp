#include "core/files/ReplacingStream.h"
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
        stream->flush();
        const bool failed = stream->getStatus().failed();
        stream.reset();

        if (failed)
            return false;
    }

    // What stands at the target now is what would be replaced.
    if (whyNotReplaceable (temporary.getTargetFile()).isNotEmpty())
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}
}

// A file may hold more than its size said when it was opened: one that grows while it is
// read, or a kernel file, which reports no size at all. What comes after the measured
// size used to be read one byte per call (seconds for a few megabytes); it is read in
// blocks, up to the cap. The calls are counted by the kernel's own count of this
// thread's read calls, not timed.

#include "core/files/UserFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
/** The kernel's count of read calls made by this thread ("syscr" of its io file). */
juce::int64 readCallsOfThisThread()
{
    const int fd = ::open ("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[1024] = {};
    const auto got = ::read (fd, text, sizeof (text) - 1);
    ::close (fd);
    if (got <= 0)
        return -1;
    return juce::String (text).fromFirstOccurrenceOf ("syscr:", false, false).getLargeIntValue();
}

/** A kernel file of this process that reports size 0 and holds well over a page. */
const juce::File kernelFile ("/proc/self/smaps");
} // namespace

TEST (GrowingFileRead, AFileBeyondItsMeasuredSizeIsReadWholeInBlocks)
{
    if (readCallsOfThisThread() < 0 || ! kernelFile.existsAsFile())
        GTEST_SKIP() << "this system has no /proc/thread-self/io or /proc/self/smaps to count and read";
    ASSERT_EQ (kernelFile.getSize(), 0) << "the kernel file reports a size";

    const auto before = readCallsOfThisThread();
    juce::MemoryBlock bytes;
    ASSERT_EQ ((int) UserFiles::read (kernelFile, bytes, UserFiles::maxFileBytes), (int) UserFiles::Outcome::ok);
    const auto calls = readCallsOfThisThread() - before;

    // Read whole: the mappings' report ends with a complete line.
    ASSERT_GT (bytes.getSize(), (size_t) 16 * 1024);
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[bytes.getSize() - 1], '\n');
    EXPECT_TRUE (bytes.toString().contains ("VmFlags:"));

    // A block reader needs a call per page at the most (the kernel hands out at least
    // a page a call), and a few more to find the end; one byte per call needed as many
    // calls as bytes.
    EXPECT_LE (calls, (juce::int64) (bytes.getSize() / 4096) + 8) << bytes.getSize() << " bytes";
}

TEST (GrowingFileRead, AFileBeyondItsMeasuredSizeStopsAtTheCap)
{
    if (readCallsOfThisThread() < 0 || ! kernelFile.existsAsFile())
        GTEST_SKIP() << "this system has no /proc/thread-self/io or /proc/self/smaps to count and read";

    constexpr juce::int64 cap = 8 * 1024;
    const auto before = readCallsOfThisThread();
    juce::MemoryBlock bytes;
    EXPECT_EQ ((int) UserFiles::read (kernelFile, bytes, cap), (int) UserFiles::Outcome::tooLarge);
    const auto calls = readCallsOfThisThread() - before;

    EXPECT_EQ (bytes.getSize(), 0u);
    EXPECT_LE (calls, cap / 4096 + 8);
}

#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

/** A character device node of the test's own, made in a folder of the test's (never in
    /dev): the device of /dev/null, under another name. Making one needs the right to do
    so; where it is refused, `made` is false and the test says why it is skipped. */
struct ScratchDeviceNode
{
    explicit ScratchDeviceNode (const juce::File& folder, const char* name = "scratch-null")
        : node (folder.getChildFile (name))
    {
        made = ::mknod (node.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0;
    }

    ~ScratchDeviceNode()
    {
        if (made)
            ::unlink (node.getFullPathName().toRawUTF8());
    }

    /** Whether the node is still a character device (not replaced by a plain file). */
    bool stillADevice() const
    {
        struct stat info {};
        return ::lstat (node.getFullPathName().toRawUTF8(), &info) == 0 && S_ISCHR (info.st_mode);
    }

    static constexpr const char* skipReason = "making a device node was refused here (mknod needs the right to)";

    const juce::File node;
    bool made = false;
};

#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <vector>

namespace UserFiles
{
/** A folder of the settings folder that the organ alone writes into (the notices, say),
    opened as itself and never through a link: what the organ reads and removes there
    must be its own, and a link at the folder's name, or at a file's, may lead to a
    folder or a file of the user's. */
class OwnFolder
{
public:
    OwnFolder() = default;
    ~OwnFolder();
    OwnFolder (OwnFolder&& other) noexcept;
    OwnFolder& operator= (OwnFolder&&) = delete;
    OwnFolder (const OwnFolder&) = delete;

    /** Why nothing is to be written into the folder, or nothing: a link stands at its
        name. */
    static juce::String linkProblem (const juce::File& folder);

    /** Opens the folder: false when it is absent, a link or no folder. */
    bool open (const juce::File& folder);
    bool isOpen() const noexcept { return fd >= 0; }

    /** The names in the folder that `accept` takes, in no particular order. */
    std::vector<std::string> names (const std::function<bool (const std::string& name)>& accept) const;

    /** Removes a file of the folder by its name (never following a link). */
    void remove (const std::string& name) const;

    /** Makes the removals so far durable. */
    void sync() const;

    /** A file of the folder taken by this process: opened as itself, a regular file of
        this user's with one name and no larger than `maxBytes` (only the user may read
        it, with `onlyPrivate`), locked so that a second process finds it held, and still
        the one of that name; its content read whole. The lock goes with the object. */
    class HeldFile
    {
    public:
        HeldFile() = default;
        HeldFile (HeldFile&& other) noexcept;
        HeldFile& operator= (HeldFile&&) = delete;
        ~HeldFile();

        bool take (const OwnFolder& folder, const std::string& fileName, juce::int64 maxBytes, bool onlyPrivate);

        const std::string& getName() const noexcept { return name; }
        const juce::MemoryBlock& getContent() const noexcept { return content; }

    private:
        int fd = -1;
        std::string name;
        juce::MemoryBlock content;
    };

private:
    int fd = -1;
};
} // namespace UserFiles

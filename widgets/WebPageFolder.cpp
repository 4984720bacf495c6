#include "widgets/WebPageFolder.h"
#include "core/files/UserFiles.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Creates the folder (with any missing parents) and makes sure it is a real folder owned
    by this user and closed to everyone else, so that other users of the shared temporary
    folder can neither read the pages nor plant files or links in their place. */
bool makePrivateFolder (const juce::File& folder)
{
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;

    struct stat info {};

    if (lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    if (! S_ISDIR (info.st_mode) || info.st_uid != getuid())
        return false;

    if ((info.st_mode & 0777) != 0700 && chmod (folder.getFullPathName().toRawUTF8(), 0700) != 0)
        return false;

    return true;
}
}

WebPageFolder::WebPageFolder (const juce::File& contentsFolder)
    : folder (contentsFolder.getChildFile (juce::Uuid().toString()))
{
}

WebPageFolder::~WebPageFolder()
{
    // Only this folder's pages go: other views (and other instances of the program) may
    // be showing theirs from the same contents folder.
    for (auto& file : files)
        file.deleteFile();

    if (folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
        folder.deleteFile();
}

juce::File WebPageFolder::writePage (const juce::String& text)
{
    if (! makePrivateFolder (folder.getParentDirectory()) || ! makePrivateFolder (folder))
        return {};

    const auto file = folder.getChildFile (juce::Uuid().toString() + ".html");
    const auto bytes = text.replace ("\r\n", "\n").replace ("\n", "\r\n").toStdString();

    if (! UserFiles::replaceWithData (file, bytes.data(), bytes.size()))
        return {};

    files.add (file);
    return file;
}

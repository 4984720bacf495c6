#include "services/WebLink.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace WebLink
{
bool isWebLink (const juce::String& link)
{
    juce::String rest;

    if (link.startsWithIgnoreCase ("https://"))
        rest = link.substring (8);
    else if (link.startsWithIgnoreCase ("http://"))
        rest = link.substring (7);
    else
        return false;

    if (rest.isEmpty() || rest.startsWithChar ('/'))
        return false;

    for (auto p = link.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '`' || c == '\\')
            return false;
    }

    return true;
}

bool openInBrowser (const juce::String& link)
{
    if (! isWebLink (link))
        return false;

    // Everything the child needs is prepared before the fork.
    const std::string program = "xdg-open";
    const std::string argument = link.toStdString();
    char* const argv[] = { const_cast<char*> (program.c_str()), const_cast<char*> (argument.c_str()), nullptr };

    // Two forks, so that the browser launcher is nobody's child here and leaves no zombie;
    // the intermediate child is reaped at once.
    const auto child = fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        if (fork() == 0)
        {
            execvp (argv[0], argv);
            _exit (127);
        }

        _exit (0);
    }

    int status = 0;
    return waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
}

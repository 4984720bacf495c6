#pragma once

#include <juce_core/juce_core.h>

/** Opening links that came from the network in the user's web browser.

    Only plain web addresses are opened, and never through a shell: the link is one argument
    of "xdg-open", so no character of it can become a command, an option or a local file. */
namespace WebLink
{
    /** True for an http or https address with a host, made of printable characters without
        blanks or quotes. */
    bool isWebLink (const juce::String& link);

    /** Hands a web link to xdg-open as a single argument, without a shell; false (and
        nothing started) for anything that is not a web link or when no process starts. */
    bool openInBrowser (const juce::String& link);
}

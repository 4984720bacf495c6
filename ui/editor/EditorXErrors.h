#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The errors the display server returns for the editor's own requests.

    Xlib hands every error of every connection in the process to one handler, and a plain
    host leaves Xlib's own in place, which ends the process. A request of the editor that
    the server refuses (a window property on a bare display that knows no window manager's
    atoms, a window gone before the editor's request about it arrived) so ended the host.
    While an editor lives, a handler of ours is in place: errors of the connection the
    editor's windows use are told (each kind once per process) to every editor open and
    otherwise ignored, the editor goes on without what was refused; errors of any other
    connection (the host's own) go to the handler that was in place before, as they did.
    The handler stays once put in place, since errors of requests made while an editor
    was open may arrive after it closed. Message thread. */
class EditorXErrors
{
public:
    /** `tell` is called on the message thread with one line for each new kind of error. */
    explicit EditorXErrors (std::function<void (const juce::String& line)> tell);
    ~EditorXErrors();

    /** Errors of the editors' connection seen in this process so far (of every kind). */
    static juce::uint64 getNumErrorsSeen() noexcept;

private:
    std::function<void (const juce::String& line)> tell;

    struct Delivery;
    friend struct Delivery;

    JUCE_DECLARE_NON_COPYABLE (EditorXErrors)
};

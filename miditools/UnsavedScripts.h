#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <vector>

/** The scripts whose typed text is not in their files yet, as the instrument's state keeps
    them: quitting the program, or a host saving its project, must not lose that work, and
    neither can wait for the user to answer a question first.

    The script editor hands a copy over on the message thread after every change; the
    state reads the copy from whichever thread the host asks on. Scripts that a state
    restored on another thread wait for the message thread to open them in the editor;
    until then they are part of the state as well, so a host that saves right after it
    restored gets back what it gave. */
class UnsavedScripts
{
public:
    struct Script
    {
        juce::String title;
        juce::String text;
        juce::URL file;         // empty for a script that was never saved
        bool current = false;   // the tab that was in front

        /** The same script: title, file and text alike. */
        bool isSameAs (const Script& other) const;
    };

    /** The name of the element that holds them in the state document. */
    static constexpr const char* tagName = "UnsavedScripts";

    /** How much text is kept at most, all scripts together: as much as one script file
        may hold. Scripts past it stay out, so that the state (and the standalone
        program's settings file that carries it) stays readable. */
    static constexpr size_t maxTotalBytes = 8 * 1024 * 1024;

    /** Message thread: the editor's scripts as they are now. */
    void set (std::vector<Script> scripts);

    /** Any thread: scripts a restored state brought, on their way to the editor. They
        stay queued until the message thread has opened them (getQueued, then dequeue). */
    void queue (const std::vector<Script>& restored);

    /** Message thread: a copy of the queued scripts, oldest first; they stay queued. */
    std::vector<Script> getQueued() const;

    /** Message thread: the first `count` queued scripts are open in the editor now. */
    void dequeue (size_t count);

    /** Any thread: the element for the state, or nullptr when no script holds unsaved
        text. It holds the editor's scripts and the queued ones that the editor does not
        hold yet; a queued script that was in front is in front. */
    std::unique_ptr<juce::XmlElement> createXml() const;

    /** The scripts an element of the state holds; none for another element. */
    static std::vector<Script> fromXml (const juce::XmlElement& element);

private:
    mutable std::mutex lock;
    std::vector<Script> kept;
    std::vector<Script> queued;
};

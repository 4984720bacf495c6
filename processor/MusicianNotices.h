#pragma once

#include <juce_core/juce_core.h>

/** Lines for the musician that outlive the process that found them: a take recovered by
    a host's plug-in scanner, a take kept in the takes folder as a program quit, a take
    that was lost. Each notice is a file of the "Notices" folder in the settings folder,
    written whole and made durable before it takes its name; the first editor or window
    to open, in whichever process, takes it and shows it, so that it is told once
    however many processes share the folder.

    A file is taken by locking it, which only one process can do at a time; it is
    removed once its lines were shown, so that a process killed in between leaves it to
    the next. Only files with the names the organ gives them, in the organ's own folder
    (never through a link), are read or removed. A line can never add a
    line of its own: control characters in it (a file name may hold a line break) are
    shown as U+FFFD.

    Also a mark of a take recorded while it could not be journaled: held (locked) by the
    living program, it says at the next start that what was played may be lost when that
    program ended without warning. Not for the audio thread. */
namespace MusicianNotices
{
    /** "Notices" in the settings folder. */
    juce::File folderIn (const juce::File& settingsFolder);

    /** The line as a notice shows it: one line, whatever it holds. */
    juce::String oneLine (const juce::String& line);

    /** Writes the lines as one notice of the folder; false (with the reason in
        `problem`, when given) when it could not be written whole. */
    bool post (const juce::File& settingsFolder, const juce::StringArray& lines, juce::String* problem = nullptr);

    /** Notices taken by this process: their lines, and the files they came from, held
        (another process passes them over) until they were shown. */
    struct Taken
    {
        Taken();
        Taken (Taken&&) noexcept;
        Taken& operator= (Taken&&) noexcept;
        ~Taken();

        juce::StringArray lines;

        /** The lines were shown: the notices go. Without it they are let go as they are,
            and shown again by the next process that takes them (a process killed before
            it showed them loses nothing). */
        void shown();

        struct Files;
        std::unique_ptr<Files> held;
    };

    /** Takes every notice of the folder that the organ wrote, oldest first: never
        through a link (the folder or a notice), never a file larger than any notice the
        organ writes, never one another process holds. */
    Taken take (const juce::File& settingsFolder);

    /** The mark of a take being recorded without a journal, held while the program lives
        (see the namespace). Closing it removes it: the program ended cleanly. */
    class UnjournaledMark
    {
    public:
        UnjournaledMark();
        ~UnjournaledMark();

        /** Makes the mark, saying what the musician should be told if the program does
            not end cleanly; false when it could not be made. Once is enough: a mark
            already made stays as it is. */
        bool make (const juce::File& settingsFolder, const juce::String& line);
        /** The program ends cleanly: the mark goes. */
        void remove();

    private:
        struct Held;
        std::unique_ptr<Held> held;

        JUCE_DECLARE_NON_COPYABLE (UnjournaledMark)
    };

    /** Turns the marks no living program holds into notices (a program that ended
        without warning left them), and removes them: the lines they said. */
    juce::StringArray noticeDeadMarks (const juce::File& settingsFolder);
}

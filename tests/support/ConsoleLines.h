#pragma once

#include <juce_core/juce_core.h>

/** What the program writes to its console (the framework's log) while one lives: the
    lines, from any thread. */
struct ConsoleLines : juce::Logger
{
    ConsoleLines() { juce::Logger::setCurrentLogger (this); }
    ~ConsoleLines() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& line) override
    {
        const juce::ScopedLock sl (lock);
        lines.add (line);
    }

    juce::String text()
    {
        const juce::ScopedLock sl (lock);
        return lines.joinIntoString ("\n");
    }

    juce::CriticalSection lock;
    juce::StringArray lines;
};

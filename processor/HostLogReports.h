#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What a plug-in format's wrapper tells the organ: the host's own log, where the host
    offers one (LV2's log feature), and the states the host gave back that the wrapper
    refused itself before the organ could read them (a state text that is not in the
    form the wrapper writes, or a property of another type). The organ tells such a
    refusal as it tells its own: in the host log window, in the editor's report of
    recovered files, and in the host's log. The processor implements it; a wrapper finds
    it through a dynamic_cast of its processor. */
class HostLogReports
{
public:
    virtual ~HostLogReports() = default;

    /** Where every report of the organ goes too, as one line each (no line end). Set by
        the wrapper right after it made the processor and before the host calls
        anything else, and set to nothing (from any thread) as the host frees the
        instance: the organ's processor may outlive the free a little, and never calls
        the host's log after it. The function is called from the thread that reports
        (never the audio thread). */
    virtual void setHostLog (std::function<void (const juce::String& line)> log) = 0;

    /** A state the host gave back and the wrapper refused; `why` completes "it ...". */
    virtual void hostStateRefused (const juce::String& why) = 0;

    /** A program of the bank the host chose by its index (a preset that names one): true
        when it was applied; otherwise the musician is told why not (no such program, or
        chosen within moments of a restored state, whose sound it would have replaced). */
    virtual bool hostProgramChosen (int index) = 0;
};

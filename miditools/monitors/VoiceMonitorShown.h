#pragma once

#include "miditools/midifile/SequenceOverview.h"

/** What a voice monitor shows, kept by the processor for as long as it lives: a monitor
    belongs to an editor, and the monitor of an editor opened again draws the same
    overview from it. Message thread only. */
struct VoiceMonitorShown
{
    /** What the last sequence drawn showed; no tracks while nothing is shown. */
    SequenceOverview sequence;
    bool showingSequence = false;
};

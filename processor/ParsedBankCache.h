#pragma once

#include "processor/ProgramRecord.h"
#include "processor/StateTextBounds.h"

#include <juce_core/juce_core.h>

#include <memory>

/** The program bank last parsed in this process, kept for every bank that reads the same
    bytes again: each new instance of the plug-in loads the same file, and parsing it was
    most of what an instance cost to start. What it holds is never changed once kept, so
    any thread may read it; find and keep take a lock of their own. */
namespace ParsedBankCache
{
    struct Entry
    {
        juce::String stem;                           // the root tag the bank was read with
        juce::MemoryBlock bytes;                     // the file as read
        std::shared_ptr<const juce::XmlElement> root;   // only the program a new instance applies first
        std::shared_ptr<const juce::Array<ProgramRecord>> programs;   // in file order, as read; shared by every bank that read these bytes
        StateTextBounds::Cuts cuts;                  // the texts cut as it was read, told again by each bank
    };

    /** The kept bank when it was read from these bytes with this root tag. */
    std::shared_ptr<const Entry> find (const juce::String& stem, const juce::MemoryBlock& bytes);

    /** Keeps a bank in place of the one kept before. */
    void keep (std::shared_ptr<const Entry> entry);
}

#pragma once

#include "processor/ProgramRecord.h"

#include <juce_core/juce_core.h>

#include <memory>

/** The bank's list of programs, shared between every bank that read the same file.

    Each instance of the plug-in reads the same bank, and a copy of its rows per instance
    was most of what a further instance held. A list is never changed while another holder
    can see it: reading goes to the shared rows, and edit() gives this holder a copy of its
    own first when the rows are shared, so a change made through one bank never shows in
    another. The holder's owner guards the holder itself (the bank's lock); the rows, once
    shared, are immutable and any thread may read them. */
class ProgramList
{
public:
    using Rows = juce::Array<ProgramRecord>;

    ProgramList() = default;
    explicit ProgramList (std::shared_ptr<const Rows> sharedRows) : rows (std::move (sharedRows)) {}

    int size() const noexcept                              { return rows != nullptr ? rows->size() : 0; }
    bool isEmpty() const noexcept                          { return size() == 0; }
    const ProgramRecord& getReference (int index) const    { return rows->getReference (index); }
    const ProgramRecord* begin() const noexcept            { return rows != nullptr ? rows->begin() : nullptr; }
    const ProgramRecord* end() const noexcept              { return rows != nullptr ? rows->end() : nullptr; }

    /** The rows as a plain value (a copy for the caller to keep). */
    Rows copy() const                                      { return rows != nullptr ? *rows : Rows(); }

    /** The rows to hand to another holder: they stay as they are for as long as it keeps them. */
    std::shared_ptr<const Rows> share() const              { return rows; }

    /** The rows for a change, copied first when another holder shares them. */
    Rows& edit();

    void clear()                                           { rows.reset(); }

    /** True when both hold the very same rows (not a copy of them). */
    bool sharesRowsWith (const ProgramList& other) const noexcept { return rows != nullptr && rows == other.rows; }

private:
    std::shared_ptr<const Rows> rows;
    /** The same rows when this holder made them itself and has not shared them since. */
    std::shared_ptr<Rows> ownRows;
};

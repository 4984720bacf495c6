#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <memory>

/** The longest texts the organ keeps of what a host's state, a bank file or a program
    document gives it: a name, a description, a path, a value's text, a script, a take.
    Each is cut to its bound as it is read, on every road (the VST3's state, the LV2's,
    the bank file, a program imported), and what was cut is told: a state that held a
    program name of 100 MB was read, kept and written again whole (22.6 s and 813 MB to
    restore). A script longer than the scripts a state may carry is left out whole
    rather than cut: half a script could run and do harm. */
namespace StateTextBounds
{
    /** Program names and script titles. */
    constexpr int mostNameCharacters = 256;
    /** Every other text an element of ours carries: descriptions, paths, values. */
    constexpr int mostTextCharacters = 4096;

    /** The most bytes a host's state may have: twice what the organ ever writes in one
        (its take is held to half of this), the cap of every file it reads. A state past
        it is refused before it is read: one of 100 MB took half a minute and 2 GB. */
    constexpr int mostStateBytes = 32 * 1024 * 1024;
    /** The most elements a host's state may hold. The organ's own hold a program with a
        row for each parameter, the unsaved scripts and a take: some hundreds. */
    constexpr size_t mostStateElements = 200000;

    /** The longest attribute value read at all, in UTF-8 bytes: past it a value keeps
        its beginning as the document is read, and is never built whole (a state with a
        name of 100 MB). Longer than any text below, so that such a value is still past
        its own bound afterwards. */
    size_t mostValueBytes();

    /** The most characters the organ keeps of this attribute of this element. */
    int mostCharactersOf (const juce::XmlElement& element, const juce::Identifier& attribute);

    /** What cutLongTexts cut or left out. */
    struct Cuts
    {
        int textsCut = 0;
        int scriptsLeftOut = 0;
        /** The longest text found past its bound, with where it stood (attribute of element). */
        juce::int64 longest = 0;
        juce::String longestWhere;

        bool any() const noexcept { return textsCut > 0 || scriptsLeftOut > 0; }

        /** What was cut, to follow the name of what held it ("The state the host gave
            back " ...). */
        juce::String describe() const;
    };

    /** Cuts every text of the element and everything in it to its bound, and leaves out
        scripts longer than a state carries. */
    Cuts cutLongTexts (juce::XmlElement& root);

    /** Parses a state, bank or program document with every value read within
        mostValueBytes, then cuts it as cutLongTexts does; `cuts` says what was cut. The
        reasons a document is refused are those of UserFiles::parseXml, and more than
        `mostElements` elements. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String* problem, Cuts& cuts,
                                             size_t mostElements = std::numeric_limits<size_t>::max());
}

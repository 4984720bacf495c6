#pragma once

#include "core/files/UserFiles.h"

#include <functional>
#include <limits>
#include <memory>

/** Reads an XML text the way the framework's parser (juce::XmlDocument of JUCE 7.0.5, the
    version the build is held to) reads it, step for step, and builds the same tree: every
    document the framework's parser returns comes back element for element, attribute for
    attribute and byte for byte, and every one it refuses is refused.

    Unlike that parser it takes time in proportion to the text. The parser grows an
    attribute's value by one exact-size copy after each character reference, so a script
    of many lines (every line end is "&#10;") costs the square of its length; it appends
    children one after another, which is fine, but it recurses once per element level and
    searches the rest of the text again for every "&" that has no ";" after it. Here a
    value is gathered in a growing buffer, levels are counted instead of recursed into, and
    a search that found nothing is never repeated over the same stretch of text.

    Where the parser itself would fail (read beyond the text, or never end), the walk notes
    it and stops there: see UserFiles::XmlScan. */
namespace XmlReader
{
    /** What the parser would meet in the text, without building anything. The walk reads
        to the end of the document whatever its depth. */
    UserFiles::XmlScan scan (const juce::String& text);

    struct Result
    {
        /** The document's root element, as the framework's parser gives it; nullptr where
            it gives none, and for a document refused by the scan. */
        std::unique_ptr<juce::XmlElement> root;
        UserFiles::XmlScan scan;
        /** More different element and attribute names than maxNames. */
        bool tooManyNames = false;
        /** More elements than the bound read() was given: the walk stopped there. */
        bool tooManyElements = false;
        /** Attribute values cut to the bound read() was given. */
        int valuesCut = 0;
    };

    /** The framework interns every element and attribute name in one process-wide sorted
        pool, and each new name moves the pool's entries behind it: a document of ever new
        names costs the square of their number there. No document of ours has more than a
        few hundred different names. */
    constexpr int maxNames = 10000;

    /** Takes each child of the root element, in order, as soon as it is complete. */
    using ChildSink = std::function<void (std::unique_ptr<juce::XmlElement> child)>;

    /** Builds the tree. The walk stops at the first reason to refuse the document: a
        document type declaration, nesting deeper than `maxNesting`, more than maxNames
        different names, or a step past the end or without end.

        With `takeChild` given, the root's children go there instead of into the root, so
        that a document of many children is never held whole (the root comes back
        without them). They are handed over while the walk goes on: a document refused
        later has handed over the children before the reason.

        An attribute's value longer than `mostValueBytes` (in UTF-8) keeps its beginning
        (cut where a character begins) and is counted in Result::valuesCut: a document
        with a value of a hundred megabytes never builds it whole.

        More than `mostElements` elements stop the walk (Result::tooManyElements), and the
        document is refused. */
    Result read (const juce::String& text, int maxNesting, const ChildSink& takeChild = {},
                 size_t mostValueBytes = std::numeric_limits<size_t>::max(),
                 size_t mostElements = std::numeric_limits<size_t>::max());
}

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Gives a new element its attributes in constant time each, as the framework's own parser
    does.

    The framework's element keeps its attributes in a singly linked list. Its public
    setAttribute walks that list for the name before it appends, so an element of many
    attributes costs the square of their number, and a name given twice keeps one value
    where the parser keeps both, in document order. Only the parser may append to the list
    directly; the reader of core/files builds the same trees as that parser and appends the
    same way, into the list as JUCE 7.0.5 keeps it (the build holds to that version until
    this is checked against another).

    A cap on the attributes of an element would keep the public setAttribute's walk
    short, but it buys less than it costs: setAttribute cannot give an element a name
    twice (it replaces the value, so a document that repeats an attribute would read its
    last value, where the framework's tree holds both and reads the first), and the cap
    would refuse documents the framework reads (a file of another program's that gives an
    element more attributes than ours do), where the reader today refuses only what the
    parser cannot read in bounded time or depth. The private access stays, fenced by the
    version check and by the list's type taken from the member itself. */
namespace XmlAttributeList
{
    struct Attribute
    {
        juce::Identifier name;
        juce::String value;
    };

    /** Appends the attributes, in order, to an element that has none yet. */
    void appendAll (juce::XmlElement& element, const std::vector<Attribute>& attributes);
}

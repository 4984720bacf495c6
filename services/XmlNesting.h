#pragma once

#include <juce_core/juce_core.h>

/** The deepest element nesting of an XML text, found by a scan that does not build the
    tree, so that a text from an untrusted source can be refused before a recursive parser
    sees it. Comments, CDATA sections, declarations and quoted attribute values are
    skipped; an unterminated construct ends the scan; an empty element ("<a/>") opens no
    level. One pass over the bytes. */
int xmlNestingDepth (const char* utf8, size_t numBytes);
int xmlNestingDepth (const juce::String& text);

#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class QvoHtmlTextEdit;

/** The whole manual outside the program: one self-contained HTML document with working
    links between its pages and its pictures inlined, or all pages rendered one after
    another in the help view for a PNG snapshot. */
namespace ManualExport
{
    /** "13 Dec 2026 9:05:07": the export's date line, local time. */
    juce::String dateText (juce::Time time);

    /** The document: a head with the style, then each page behind an anchor named after
        its file name (links between pages rewritten to those anchors), then the closing
        text. Pictures are still file names here. */
    juce::String buildHtml (const juce::StringArray& pages, juce::Time time);

    /** Builds the document, inlines its pictures and writes it in place of any file
        there. False (and the old file untouched) when it cannot be written. */
    bool writeHtml (const juce::File& target, const juce::StringArray& pages, juce::Time time);

    /** Clears the view and renders every page into it, one after another. */
    void renderAllPages (QvoHtmlTextEdit& view, const juce::StringArray& pages);

    /** Opens the written document in the system's web browser; tests replace it. */
    extern std::function<void (const juce::URL&)> openInBrowser;
}

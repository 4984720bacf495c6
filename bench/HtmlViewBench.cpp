// How long the HTML view takes to convert pages of many styled runs: the joined manual
// runs to hundreds of kilobytes, and conversion must stay in proportion to its length.
//   build/bench/zw6_bench_htmlview

#include "widgets/QvoHtmlTextEdit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
juce::String styledPage (int targetBytes)
{
    juce::MemoryOutputStream page;
    int paragraph = 0;

    while ((int) page.getDataSize() < targetBytes)
    {
        page << "<p>Paragraph " << ++paragraph << ": ";
        for (int i = 0; i < 12; ++i)
            page << "<b>bold " << i << "</b> and <i>italic</i> then <u>under</u> &amp; plain words ";
        page << "<a href=\"help_main_screen.htm\">a link</a>.</p>\n";
    }

    return page.toString();
}
}

int main()
{
    const juce::ScopedJuceInitialiser_GUI gui;

    std::printf ("HTML view conversion (bold, italic, underlined runs, entities and links)\n");

    for (int kilobytes : { 50, 200, 1000 })
    {
        const auto page = styledPage (kilobytes * 1024);

        QvoHtmlTextEdit view;
        view.setSize (800, 600);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        view.setHtml (page);
        const auto ms = juce::Time::getMillisecondCounterHiRes() - start;

        std::printf ("  %5d KB: %8.1f ms, %6.2f MB/s, %d characters, %d links\n", kilobytes, ms,
                     (double) page.getNumBytesAsUTF8() / 1048576.0 / (ms / 1000.0),
                     view.getCharacterPosition(), (int) view.getLinks().size());
    }

    return 0;
}

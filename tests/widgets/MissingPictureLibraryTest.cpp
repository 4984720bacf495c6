// A help picture whose library cannot be had on the computer (broken, or hidden behind a
// file of its name that the loader finds first) is named in the text instead of shown,
// and the help goes on; the pictures of the other format still show. It runs in a process
// of its own whose loader finds the broken stand-in.

#include "widgets/QvoHtmlTextEdit.h"

#include "cmake/lazy-libraries/LazyLibraries.h"

#include "support/LibraryStandIn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

TEST (MissingPictureLibrary, AJpegHelpPictureIsNamedInsteadOfShown)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("missing-picture");
    const juce::String file (LazyLibraries::fileName (LazyLibraries::Library::jpeg));
    std::optional<ScopedLibraryStandIn> standIn;
    standIn.emplace (folder, file);

    EXPECT_EXIT (
        {
            QvoHtmlTextEdit view;
            view.setHtml ("<p>Top</p><img src=\"main_top.jpg\" width=\"960\"><p>After</p>");
            const auto text = view.getTextEditor().getText();
            if (! text.contains ("[PICTURE NOT SHOWN: main_top.jpg: " + file) || ! text.contains ("After") || view.getNumImages() != 0)
            {
                std::fprintf (stderr, "text: %s images: %d\n", text.toRawUTF8(), view.getNumImages());
                std::_Exit (1);
            }
            std::_Exit (0);
        },
        ::testing::ExitedWithCode (0), "");

    standIn.reset();
    folder.deleteRecursively();
}

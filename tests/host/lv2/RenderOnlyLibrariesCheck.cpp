// A host that only renders (a render server, a scanner, a session loaded without its
// windows) gets the organ without what only a musician's use of it needs: no library of
// the audio codecs, the image formats, the fonts or the sound devices is in its process
// after the plug-in was loaded, played, saved and restored, in either format. The network
// library comes only with what asks for it: each instance asks the maker's service for
// its notifications once, as it starts, and that request's own thread opens it.
// The host is the LV2 check itself as HeadlessRender.h's child, which lists those
// libraries from its /proc/self/maps.

#include "host/lv2/HeadlessRender.h"

#include "standalone/ProgramRunner.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

TEST (RenderOnlyLibraries, AHostThatOnlyRendersMapsNoLibraryOfTheCodecsImagesFontsOrDevices)
{
    for (const char* format : { "lv2", "vst3" })
    {
        SCOPED_TRACE (format);
        const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
        const auto log = temporary.getNonexistentChildFile ("render-only-libraries", ".log", false);
        const auto goFile = temporary.getNonexistentChildFile ("render-only-libraries-go", {}, false);
        ASSERT_TRUE (goFile.create());   // no pause between the child's two renders
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        const auto pid = ProgramRunner::spawn ({ self.getFullPathName().toStdString(), "--headless-render", format, goFile.getFullPathName().toStdString() },
                                               { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" } }, log);
        ASSERT_GT (pid, 0);
        const int status = ProgramRunner::waitForExit (pid, 120000);

        const auto output = log.loadFileAsString();
        EXPECT_EQ (status, 0) << output;
        for (const char* phase : { "before", "after" })
        {
            const auto line = ("\n" + output).fromFirstOccurrenceOf (juce::String ("\n") + phase + ": ", false, false).upToFirstOccurrenceOf ("\n", false, false);
            EXPECT_TRUE (line.startsWith ("sound=yes restored=yes")) << phase << ":\n" << output;
            auto libraries = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (" bound-on-use-libraries=", false, false), ",", {});
            libraries.removeString ("none");
            for (int i = libraries.size(); --i >= 0;)
                if (libraries[i].startsWith ("libcurl"))
                    libraries.remove (i);
            EXPECT_TRUE (line.contains (" bound-on-use-libraries=")) << phase << ": " << line;
            EXPECT_TRUE (libraries.isEmpty()) << phase << ": " << line;
        }

        log.deleteFile();
        goFile.deleteFile();
    }
}

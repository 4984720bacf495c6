#pragma once

#include <juce_graphics/juce_graphics.h>

/** Pictures and files that tests keep for a person to look at: under the build's
    test-output folder, never at fixed paths shared with other programs. */
namespace TestOutput
{
    /** A fresh file in the given sub-folder of the test output (folder created, old file gone). */
    inline juce::File file (const juce::String& subFolder, const juce::String& fileName)
    {
        const auto folder = juce::File (ZW6_TEST_OUTPUT_DIR).getChildFile (subFolder);
        folder.createDirectory();
        const auto f = folder.getChildFile (fileName);
        f.deleteFile();
        return f;
    }

    /** Writes an image as PNG to a fresh test-output file and returns the file. */
    inline juce::File writePng (const juce::Image& image, const juce::String& subFolder, const juce::String& fileName)
    {
        const auto f = file (subFolder, fileName);
        juce::FileOutputStream out (f);

        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);

        return f;
    }
}

// The editor cannot be drawn without the font renderer or the picture format of its
// artwork: when either cannot be had on the computer (broken, or hidden behind a file of
// its name that the loader finds first), the host that opens the editor gets a panel
// that says why, the organ's reports tell it, and nothing ends the host. Each case runs in
// a process of its own whose loader finds the broken stand-in.

#include "processor/PluginProcessor.h"
#include "ui/editor/EditorUnavailable.h"

#include "cmake/lazy-libraries/LazyLibraries.h"

#include "support/LibraryStandIn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>


TEST (EditorUnavailable, WithoutTheFontsOrThePicturesThePanelSaysWhyAndTheHostGoesOn)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("editor-unavailable");
    const LazyLibraries::Library hidden[] = { LazyLibraries::Library::freetype, LazyLibraries::Library::png };

    for (const auto library : hidden)
    {
        const juce::String file (LazyLibraries::fileName (library));
        SCOPED_TRACE (file);
        const ScopedLibraryStandIn standIn (folder.getChildFile (file + "-stand-in"), file);

        EXPECT_EXIT (
            {
                PluginProjectAudioProcessor processor;
                processor.takeRecoveryReports();
                std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
                auto* panel = dynamic_cast<EditorUnavailable*> (editor.get());
                requireStep (panel != nullptr, 1);
                requireStep (panel->reason.contains (file), 2, panel->reason);
                requireStep (processor.takeRecoveryReports().joinIntoString ("\n").contains ("The editor cannot open on this computer"), 3);

                // The host draws it.
                juce::Image drawn (juce::Image::RGB, panel->getWidth(), panel->getHeight(), true);
                juce::Graphics g (drawn);
                panel->paintEntireComponent (g, true);
                requireStep (drawn.getPixelAt (panel->getWidth() / 2, 48 + 3).getBrightness() > 0.5f, 4);

                // And the organ plays on.
                juce::AudioBuffer<float> block (4, 256);
                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
                processor.prepareToPlay (44100.0, 256);
                float peak = 0.0f;
                for (int i = 0; i < 40; ++i)
                {
                    block.clear();
                    processor.processBlock (block, midi);
                    midi.clear();
                    peak = std::max (peak, block.getMagnitude (0, 0, 256));
                }
                requireStep (peak > 0.001f, 5, juce::String (peak));
                editor.reset();
                std::_Exit (0);
            },
            ::testing::ExitedWithCode (0), "");
    }
    folder.deleteRecursively();
}

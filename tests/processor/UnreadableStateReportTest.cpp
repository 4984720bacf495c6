// A state the host gives back that the XML reader refuses restores nothing, as ever, and
// now says so: the musician learns that the project's organ settings did not come back,
// and why.

#include "support/HostileXml.h"
#include "support/PluginStateBlob.h"
#include "tests/processor/ProcessorSupport.h"

#include <gtest/gtest.h>

// Each refused document must leave the volume parameter where it was and give exactly one report
// naming its reason; a well-formed state of ours then restores with no report at all.
TEST (UnreadableStateReport, AStateTheReaderRefusesIsReportedAndRestoresNothing)
{
    // An unclosed opening that sets sld_Volume to 0.25: each refused case builds on it, so only
    // the named flaw stops the read, and the last check closes it.
    const juce::String program ("<ZW6II><Program Name=\"Restored\"><Parameter ID=\"sld_Volume\" Value=\"0.25\"/>");
    juce::String manyNames ("<ZW6II><Program Name=\"Restored\"");
    // 20000 distinct attribute names, twice the 10000 limit the expected reason names.
    for (int i = 0; i < 20000; ++i)
        manyNames << " n" << i << "=\"\"";

    struct Case { const char* what; juce::String document; const char* reason; };
    const Case cases[] = {
        { "a document type declaration", HostileXml::documentTypeForms (program, 1000)[0].text, "has a document type declaration" },
        { "nesting deeper than any state", program + juce::String::repeatedString ("<a>", 1000), "is nested too deeply" },
        { "more names than any state has", manyNames + "/></ZW6II>", "has more than 10000 different names" },
        { "a text cut off in an element", program + "<Parameter ID=\"sld_Drive", "is not a well-formed document" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CleanSettingsFolder clean;
        PluginProjectAudioProcessor p;
        auto& volume = parameterOf (p, "sld_Volume");
        const auto before = volume.getValue();
        // Drains any reports from construction, so the check below sees only what this restore
        // said.
        p.takeRecoveryReports();

        const auto state = stateBlob (c.document);
        p.setStateInformation (state.getData(), (int) state.getSize());

        // Compared with its own earlier value, so the check holds whatever the default volume is.
        EXPECT_EQ (volume.getValue(), before) << "nothing of it is restored";
        EXPECT_EQ (p.takeRecoveryReports().joinIntoString ("\n"),
                   "The state the host gave back could not be read (it " + juce::String (c.reason)
                       + "): nothing of it was restored.");
    }

    // A state of ours is read without a word.
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    // Drained for the same reason, so the empty-string check below reflects this restore alone.
    p.takeRecoveryReports();
    const auto state = stateBlob (program + "</Program></ZW6II>");
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (parameterOf (p, "sld_Volume").getValue(), 0.25f, 1.0e-6f);
    EXPECT_EQ (p.takeRecoveryReports().joinIntoString ("\n"), juce::String());
}

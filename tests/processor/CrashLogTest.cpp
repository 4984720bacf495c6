/*
 * Forces crashes in child processes through gtest death tests and inspects the crash log that the
 * handler leaves in the settings folder. Each test starts from a cleaned settings folder.
 */
#include "ProcessorSupport.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
// Installs the handler, then raises SIGSEGV. The abort keeps the function from returning if the
// signal does not end the process.
[[noreturn]] void crashWithHandler()
{
    PluginProjectAudioProcessor::installCrashHandler();
    std::raise (SIGSEGV);
    std::abort();
}
} // namespace

TEST (CrashLog, AForcedCrashWritesTheLogAndTheNextReplacesIt)
{
    CleanSettingsFolder clean;
    // The threadsafe style runs the child by re-executing the test binary rather than forking the
    // current state.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const auto file = CleanSettingsFolder::folder().getChildFile ("CrashLog.txt");

    // Any exit status is accepted, because only the log file the child leaves behind is checked.
    EXPECT_EXIT (crashWithHandler(), [] (int) { return true; }, "");
    ASSERT_TRUE (file.existsAsFile());
    const auto first = file.loadFileAsString();
    EXPECT_TRUE (first.startsWith ("Stack trace recorded on "));
    EXPECT_TRUE (first.contains ("\r\nOperating system: " + juce::SystemStats::getOperatingSystemName() + "\r\n\r\n"));
    EXPECT_TRUE (first.endsWith ("\r\n"));
    // Every line break must be CRLF, so no bare newline is left once the CRLFs are removed.
    EXPECT_FALSE (first.replace ("\r\n", "").containsChar ('\n'));

    EXPECT_EXIT (crashWithHandler(), [] (int) { return true; }, "");
    const auto second = file.loadFileAsString();
    // The second crash replaces the file, so its header appears once.
    EXPECT_EQ (second.indexOf ("Stack trace recorded on "), second.lastIndexOf ("Stack trace recorded on ")) << "one crash per file";
}

TEST (CrashLog, OnlyTheStandaloneProgramInstallsTheHandler)
{
    CleanSettingsFolder clean;
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // A processor made outside the standalone program must not install the handler, so a
    // crash afterwards leaves no log behind.
    EXPECT_EXIT (
        {
            juce::SystemStats::setApplicationCrashHandler (nullptr);
            PluginProjectAudioProcessor p;
            std::raise (SIGSEGV);
            std::abort();
        },
        [] (int) { return true; }, "");
    EXPECT_FALSE (CleanSettingsFolder::folder().getChildFile ("CrashLog.txt").exists());
}

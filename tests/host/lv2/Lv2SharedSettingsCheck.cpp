// Instances a host makes at once on several threads (tracks of a session opened, a
// scanner's workers) share the settings folder: each writes the global settings as it
// starts. None may fail to write them (each made the settings folder at the same moment
// and one of them lost the race: "The settings file ... could not be written").

#include "host/lv2/Lv2Direct.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

TEST (Lv2SharedSettings, InstancesMadeAtOnceOnSeveralThreadsWriteTheSettingsWithoutFailing)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // In a process of its own, whose error output (where the organ's reports go, as the
    // host's log) is kept in a file and read back: each round starts from a home of its
    // own, with no settings folder yet, and its instances are made together.
    constexpr int rounds = 8;
    constexpr int threads = 8;

    EXPECT_EXIT (
        {
            const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zw6-lv2-homes", {}, false);
            const auto errors = base.getSiblingFile (base.getFileName() + ".log");
            std::fflush (stderr);
            const int original = ::dup (2);
            const int file = ::open (errors.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (original < 0 || file < 0 || ::dup2 (file, 2) < 0)
                std::_Exit (101);

            // One instance made first and kept, as a host keeps the plug-in loaded: the
            // instances of each round meet in its running framework.
            const auto keeperHome = base.getChildFile ("keeper");
            if (! keeperHome.createDirectory())
                std::_Exit (102);
            setenv ("HOME", keeperHome.getFullPathName().toRawUTF8(), 1);
            Lv2Direct::Instance keeper;

            int notMade = keeper.isValid() ? 0 : 1;
            for (int round = 0; round < rounds; ++round)
            {
                const auto home = base.getChildFile (juce::String (round));
                if (! home.createDirectory())
                    std::_Exit (102);
                setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

                std::atomic<int> ready { 0 };
                std::atomic<int> failed { 0 };
                std::vector<std::thread> makers;
                for (int t = 0; t < threads; ++t)
                {
                    makers.emplace_back ([&]
                    {
                        ++ready;
                        while (ready.load() < threads)
                            std::this_thread::yield();
                        Lv2Direct::Instance instance;
                        if (! instance.isValid())
                            ++failed;
                    });
                }
                for (auto& m : makers)
                    m.join();
                notMade += failed.load();
            }

            // What the instances told, back where the check shows it.
            std::fflush (stderr);
            const auto told = errors.loadFileAsString();
            const auto shown = told.toStdString();
            [[maybe_unused]] const auto written = ::write (original, shown.data(), shown.size());
            std::_Exit (notMade > 0 ? 103 : told.contains ("could not be written") ? 104 : 0);
        },
        testing::ExitedWithCode (0), "");
}

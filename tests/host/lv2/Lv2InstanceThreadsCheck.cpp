// A musician opening ten instances of the organ in one host: what runs in the background
// of each (helpers that wait for work most of the time) is shared by the instances of one
// process where it can be, so that ten instances do not bring fifty threads.

#include "host/lv2/Lv2Direct.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
/** The names of this process's threads, with how many bear each. */
std::map<std::string, int> threadNames()
{
    std::map<std::string, int> names;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        ++names[task.getChildFile ("comm").loadFileAsString().trim().toStdString()];
    return names;
}

/** What each instance keeps of its own, by thread name: the audio player's read-ahead,
    the take collector of its recorder, and its request for notifications while one runs
    (which may have ended by the time it is counted). */
bool isInstancesOwn (const std::string& name)
{
    return name == "Player reader" || name == "Take collector" || name == "AsyncHttpGet";
}

/** The threads of this process but those of an instance's own. */
int numThreads()
{
    int n = 0;
    for (const auto& [name, count] : threadNames())
        if (! isInstancesOwn (name))
            n += count;
    return n;
}

std::string describe (const std::map<std::string, int>& names)
{
    std::string text;
    for (const auto& [name, count] : names)
        text += "  " + name + " x" + std::to_string (count) + "\\n";
    return text;
}

/** The threads that `instances` instances, made and played, add to the process, but
    those of an instance's own. */
int threadsOfInstances (int instances, std::string& names)
{
    const auto before = numThreads();
    std::vector<std::unique_ptr<Lv2Direct::Instance>> made;
    for (int i = 0; i < instances; ++i)
    {
        made.push_back (std::make_unique<Lv2Direct::Instance> (Lv2Direct::Setup { 48000.0, 256 }));
        if (! made.back()->isValid())
            return -1;
        made.back()->activate();
        made.back()->noteOn (0, 1, 60 + i);
        made.back()->run (256);
    }
    const auto after = numThreads();
    names = describe (threadNames());
    return after - before;
}


/** The threads that `instances` instances add, counted in a process of its own where no
    instance was made before (its exit code carries the count); -1 when it failed. */
int addedThreads (int instances)
{
    int status = -1;
    const auto keep = [&status] (int s)
    {
        status = s;
        return WIFEXITED (s) && WEXITSTATUS (s) < 250;
    };
    EXPECT_EXIT (
        {
            std::string names;
            const auto added = threadsOfInstances (instances, names);
            std::fprintf (stderr, "%d instances add %d threads; the process's threads:\n%s", instances, added, names.c_str());
            std::_Exit (added < 0 ? 250 : std::min (added, 249));
        },
        keep, "");
    return WIFEXITED (status) && WEXITSTATUS (status) < 250 ? WEXITSTATUS (status) : -1;
}
} // namespace

TEST (Lv2Threads, TenInstancesShareTheirBackgroundWork)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // Besides what each instance keeps of its own (isInstancesOwn), what waits for work
    // most of the time (the wheel tables' rebuilds of both engines, the machine-control
    // commands) is shared by the instances of the process, like the framework's threads:
    // ten instances add no thread per instance to what one adds, which would make at
    // least nine more. (The framework starts some of its threads when it first needs
    // them, so one or two may come or go between the counts.)
    const auto one = addedThreads (1);
    const auto ten = addedThreads (10);
    std::printf ("besides each instance's own, one instance adds %d threads, ten add %d\n", one, ten);
    ASSERT_GE (one, 0);
    ASSERT_GE (ten, 0);
    EXPECT_LT (ten - one, 9);
}

// A host that only renders (a render server, a scanner, a session loaded without its
// windows) gets the organ without what only a musician's use of it needs: no library of
// the network, the audio codecs, the image formats, the fonts or the sound devices is in
// its process after the plug-in was loaded, played, saved and restored, in either format,
// and no name is looked up while the service host is the installed default. And when a
// musician has set a service host but the network library cannot be had (hidden from the
// process, or a stand-in of its name without its functions), the notifications are
// refused with a message and the host renders on.
// The host is the LV2 check itself as HeadlessRender.h's child, which lists those
// libraries from its /proc/self/maps; a library put in front of it writes down every name
// look-up it makes.

#include "host/lv2/HeadlessRender.h"

#include "standalone/ProgramRunner.h"
#include "support/WaitFor.h"

#include "cmake/lazy-libraries/LazyLibraries.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace
{
struct HostRun
{
    int status = -1;
    juce::String output;
    /** The name look-ups the host made, one line each. */
    juce::StringArray lookups;
};

/** A home of the host's own, with the given global settings. */
juce::File makeHome (const juce::StringPairArray& settings)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("render-only-home", {}, false);
    const auto folder = home.getChildFile (".config").getChildFile ("Velstrand").getChildFile ("ZW6-II");
    folder.createDirectory();
    juce::XmlElement properties ("PROPERTIES");
    for (const auto& key : settings.getAllKeys())
    {
        auto* value = properties.createNewChildElement ("VALUE");
        value->setAttribute ("name", key);
        value->setAttribute ("val", settings[key]);
    }
    properties.writeTo (folder.getChildFile ("ZW6-II.globals"));
    return home;
}

/** The threads of a process that the organ makes a web request on. */
int requestThreads (pid_t pid)
{
    int count = 0;
    const auto tasks = "/proc/" + std::to_string (pid) + "/task";
    if (auto* folder = opendir (tasks.c_str()))
    {
        while (auto* entry = readdir (folder))
        {
            std::ifstream comm (tasks + "/" + entry->d_name + "/comm");
            std::string name;
            if (entry->d_name[0] != '.' && std::getline (comm, name))
                for (const char* requestThread : { "AsyncHttpGet", "ThreadedHttp", "BackgroundReques", "QvoCloudManager" })
                    if (name == requestThread)
                        ++count;
        }
        closedir (folder);
    }
    return count;
}

/** Runs the host that renders for one format, with the witness of name look-ups in front
    of it, the given changes to its environment, and a command before it (one that
    prepares the process the host runs in). Between its two renders the host waits until
    no request of the organ runs any more: whatever a request would look up has been
    looked up by then. */
HostRun runHost (const char* format, const juce::File& home, ProgramRunner::Environment environment,
                 std::vector<std::string> command = {})
{
    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto log = temporary.getNonexistentChildFile ("render-only-libraries", ".log", false);
    const auto lookups = temporary.getNonexistentChildFile ("render-only-lookups", ".log", false);
    const auto goFile = temporary.getNonexistentChildFile ("render-only-libraries-go", {}, false);

    environment["DISPLAY"] = "";
    environment["WAYLAND_DISPLAY"] = "";
    environment["ZW6_TEST_HOME"] = home.getFullPathName().toStdString();
    environment["LD_PRELOAD"] = ZW6_NAME_LOOKUP_WITNESS;
    environment["ZW6_NAME_LOOKUP_LOG"] = lookups.getFullPathName().toStdString();

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    for (const auto& argument : { self.getFullPathName().toStdString(), std::string ("--headless-render"), std::string (format),
                                  goFile.getFullPathName().toStdString() })
        command.push_back (argument);

    HostRun run;
    const auto pid = ProgramRunner::spawn (command, environment, log);
    if (pid > 0)
    {
        // The host is the last process of the command (each one before it replaces
        // itself with the next); its threads are looked at once it has rendered.
        const auto ended = [&]
        {
            if (run.status < 0)
                run.status = ProgramRunner::waitForExit (pid, 0, false);
            return run.status >= 0;
        };
        waitFor ([&] { return log.loadFileAsString().contains ("ready\n") || ended(); }, std::chrono::seconds (120),
                 std::chrono::milliseconds (10));
        waitFor ([&] { return requestThreads (pid) == 0 || ended(); }, std::chrono::seconds (60), std::chrono::milliseconds (10));
        goFile.create();
        if (run.status < 0)
            run.status = ProgramRunner::waitForExit (pid, 120000);
    }
    run.output = log.loadFileAsString();
    run.lookups = juce::StringArray::fromLines (lookups.loadFileAsString().trim());
    run.lookups.removeEmptyStrings();

    log.deleteFile();
    lookups.deleteFile();
    goFile.deleteFile();
    return run;
}

/** The host's report of one phase ("before", "after"). */
juce::String phaseLine (const HostRun& run, const char* phase)
{
    return ("\n" + run.output).fromFirstOccurrenceOf (juce::String ("\n") + phase + ": ", false, false).upToFirstOccurrenceOf ("\n", false, false);
}

/** The service host a musician set: this computer, where nothing listens on the port. */
juce::StringPairArray serviceHostSet()
{
    juce::StringPairArray settings;
    settings.set ("ServiceHost", "http://127.0.0.1:9");
    return settings;
}

/** Where the loader finds the network library: the file itself, links followed. */
juce::File installedNetworkLibrary()
{
    for (const char* folder : { "/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu", "/usr/lib", "/lib" })
    {
        const auto file = juce::File (folder).getChildFile (LazyLibraries::fileName (LazyLibraries::Library::curl));
        if (file.existsAsFile())
            return file.getLinkedTarget();
    }
    return {};
}

/** The host survived a network library it could not have: it rendered, saved and
    restored throughout, and said what it refused. */
void expectRefusedAndRenderedOn (const HostRun& run)
{
    EXPECT_EQ (run.status, 0) << run.output;
    for (const char* phase : { "before", "after" })
        EXPECT_TRUE (phaseLine (run, phase).startsWith ("sound=yes restored=yes")) << phase << ":\n" << run.output;
    EXPECT_TRUE (run.output.contains (LazyLibraries::fileName (LazyLibraries::Library::curl))
                 && run.output.contains ("what needs it is refused")) << run.output;
    EXPECT_TRUE (run.output.contains ("done\n")) << run.output;
}
} // namespace

TEST (RenderOnlyLibraries, AHostThatOnlyRendersLoadsNoNetworkCodecImageFontOrDeviceLibraryAndLooksUpNoName)
{
    for (const char* format : { "lv2", "vst3" })
    {
        SCOPED_TRACE (format);
        const auto home = makeHome ({});
        const auto run = runHost (format, home, {});

        EXPECT_EQ (run.status, 0) << run.output;
        for (const char* phase : { "before", "after" })
        {
            const auto line = phaseLine (run, phase);
            EXPECT_TRUE (line.startsWith ("sound=yes restored=yes")) << phase << ":\n" << run.output;
            EXPECT_TRUE (line.contains (" bound-on-use-libraries=none")) << phase << ": " << line;
        }
        // The host has ended, with every thread of the organ: nothing can look up a name
        // after this.
        EXPECT_TRUE (run.lookups.isEmpty()) << run.lookups.joinIntoString ("; ");
        home.deleteRecursively();
    }
}

TEST (RenderOnlyLibraries, ANetworkLibraryWithoutItsFunctionsIsRefusedAndTheHostRendersOn)
{
    // A stand-in of the network library's name, found first by the loader, with none of
    // its functions.
    const auto standIn = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("network-stand-in", {}, false);
    ASSERT_TRUE (standIn.createDirectory());
    ASSERT_TRUE (juce::File (ZW6_NAME_LOOKUP_WITNESS).copyFileTo (standIn.getChildFile (LazyLibraries::fileName (LazyLibraries::Library::curl))));

    for (const char* format : { "lv2", "vst3" })
    {
        SCOPED_TRACE (format);
        const auto home = makeHome (serviceHostSet());
        const auto run = runHost (format, home, { { "LD_LIBRARY_PATH", standIn.getFullPathName().toStdString() } });
        expectRefusedAndRenderedOn (run);
        EXPECT_TRUE (run.output.contains ("lacks curl_")) << run.output;
        home.deleteRecursively();
    }
    standIn.deleteRecursively();
}

TEST (RenderOnlyLibraries, ANetworkLibraryHiddenFromTheHostIsRefusedAndTheHostRendersOn)
{
    // The library is hidden in a mount namespace of the host's own, which takes the
    // administrator's rights to make.
    const auto library = installedNetworkLibrary();
    if (geteuid() != 0 || ! juce::File ("/usr/bin/unshare").existsAsFile() || library == juce::File())
        GTEST_SKIP() << "hiding a library needs unshare, the administrator's rights and the installed library";

    for (const char* format : { "lv2", "vst3" })
    {
        SCOPED_TRACE (format);
        const auto home = makeHome (serviceHostSet());
        const auto run = runHost (format, home, {},
                                  { "/usr/bin/unshare", "--mount", "--", "/bin/sh", "-c", "mount --bind /dev/null \"$1\" && shift && exec \"$@\"",
                                    "sh", library.getFullPathName().toStdString() });
        expectRefusedAndRenderedOn (run);
        EXPECT_TRUE (run.output.contains ("could not be opened")) << run.output;
        home.deleteRecursively();
    }
}

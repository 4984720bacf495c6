// The sound needs no screen: both plug-ins render, save and restore in a host that never
// asks for an editor, with DISPLAY unset and with DISPLAY set, while a display that goes
// away in the middle of the render is there, and nothing in the host's process connects
// to a display or loads the X11 library on their account. Each case runs in a child process
// of its own (HeadlessRender.h), so that the display is the child's alone.

#include "host/lv2/HeadlessRender.h"

#include "host/Vst3Direct.h"
#include "host/lv2/Lv2Direct.h"
#include "standalone/ProgramRunner.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace
{
//==============================================================================
// The child: a host that renders.

/** What the host asks of either plug-in. */
struct HeadlessOrgan
{
    virtual ~HeadlessOrgan() = default;
    virtual bool isValid() const = 0;
    /** Half a second of chords with parameters moving; the loudest sample. */
    virtual float render() = 0;
    /** Saves the state and hands it back, as a host saves and reopens a project. */
    virtual bool saveAndRestore() = 0;
};

constexpr int blockLength = 512, blocksPerRender = 44;

/** The parameters the render moves (all of them continuous, 0 to 1), and their value in
    a block. */
const char* const movedParameters[] = { "sld_db_up_b1", "sld_db_up_b3", "sld_db_up_b5", "sld_Swell", "sld_Reverb",
                                        "sld_Drive", "sld_Bass", "sld_Treble", "sld_KeyClick", "sld_DelayLevel" };
float parameterValue (int block, int which) { return (block / 4 + which) % 2 == 0 ? 0.3f : 0.8f; }

struct Lv2HeadlessOrgan final : HeadlessOrgan
{
    Lv2HeadlessOrgan() { instance.activate(); }

    bool isValid() const override { return instance.isValid(); }

    float render() override
    {
        float peak = 0.0f;
        for (int block = 0; block < blocksPerRender; ++block)
        {
            for (int i = 0; i < (int) std::size (movedParameters) && block % 4 == 0; ++i)
                instance.set (movedParameters[i], parameterValue (block, i));
            if (block % 11 == 0)
                for (int key : { 60, 64, 67 })
                    instance.noteOn (block % 64, 1, key + block % 5);
            instance.run (blockLength);
            peak = std::max (peak, instance.peak());
        }
        return peak;
    }

    bool saveAndRestore() override
    {
        const auto stored = instance.store();
        return ! stored.empty() && instance.retrieve (stored) == LV2_STATE_SUCCESS;
    }

    Lv2Direct::Instance instance { { 44100.0, blockLength } };
};

struct Vst3HeadlessOrgan final : HeadlessOrgan
{
    Vst3HeadlessOrgan() { started = instance.isValid() && instance.start (44100.0, blockLength); }

    bool isValid() const override { return started; }

    float render() override
    {
        float peak = 0.0f;
        for (int block = 0; block < blocksPerRender; ++block)
        {
            Vst3Direct::ParameterChanges changes;
            for (int i = 0; i < (int) std::size (movedParameters) && block % 4 == 0; ++i)
                changes.set (Vst3Direct::organParameterId (movedParameters[i]), parameterValue (block, i));
            Vst3Direct::EventList events;
            if (block % 11 == 0)
                for (int key : { 60, 64, 67 })
                    events.addNoteOn (0, key + block % 5, block % 64);
            processing.run (blockLength, &events, &changes);
            peak = std::max (peak, processing.peakOfAllChannels());
        }
        return peak;
    }

    bool saveAndRestore() override
    {
        Vst3Direct::MemoryStream stream;
        if (instance.component->getState (&stream) != Steinberg::kResultOk || stream.data.isEmpty())
            return false;
        stream.position = 0;
        return instance.component->setState (&stream) == Steinberg::kResultOk;
    }

    Vst3Direct::DirectInstance instance;
    bool started = false;
    Vst3Direct::Processing processing { instance.component };
};

/** Sockets of this process connected to an X server (its sockets are named after the
    display, in /tmp/.X11-unix or the abstract namespace). */
int displayConnections()
{
    int count = 0;
    if (auto* folder = opendir ("/proc/self/fd"))
    {
        while (auto* entry = readdir (folder))
        {
            const int fd = std::atoi (entry->d_name);
            sockaddr_un peer {};
            socklen_t length = sizeof (peer);
            if (entry->d_name[0] == '.' || getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &length) != 0
                || peer.sun_family != AF_UNIX || length <= offsetof (sockaddr_un, sun_path))
                continue;
            const std::string name (peer.sun_path + 1, length - offsetof (sockaddr_un, sun_path) - 1);
            if (name.find (".X11-unix") != std::string::npos)
                ++count;
        }
        closedir (folder);
    }
    return count;
}

/** Whether the X11 client library is in the process at all. */
bool x11Loaded()
{
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
        if (line.find ("libX11.so") != std::string::npos)
            return true;
    return false;
}

/** The libraries of the network, the codecs, the images, the fonts and the sound devices
    that are in the process: none of them is needed to render (RenderOnlyLibrariesCheck). */
std::string boundOnUseLibraries()
{
    std::string found;
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
    {
        const auto slash = line.rfind ('/');
        if (slash == std::string::npos)
            continue;
        const auto file = line.substr (slash + 1);
        for (const char* stem : { "libcurl", "libFLAC", "libvorbis", "libogg", "libpng", "libjpeg", "libfreetype", "libasound" })
            if (file.rfind (stem, 0) == 0 && found.find (file) == std::string::npos)
                found += (found.empty() ? "" : ",") + file;
    }
    return found.empty() ? "none" : found;
}

/** One line of the child's output for the test to read. */
bool report (const char* phase, HeadlessOrgan& organ)
{
    const auto peak = organ.render();
    const bool restored = organ.saveAndRestore();
    const auto after = organ.render();
    const bool sounded = peak > 0.01f && after > 0.01f && peak < 1.0e9f && after < 1.0e9f;
    std::printf ("%s: sound=%s restored=%s display-connections=%d x11-library=%s bound-on-use-libraries=%s\n", phase, sounded ? "yes" : "no",
                 restored ? "yes" : "no", displayConnections(), x11Loaded() ? "loaded" : "absent", boundOnUseLibraries().c_str());
    std::fflush (stdout);
    return sounded && restored;
}
} // namespace

int HeadlessRender::runChild (int argc, char** argv)
{
    if (argc < 4)
        return 64;

    const std::string format = argv[2];
    const juce::File goFile (argv[3]);
    std::unique_ptr<HeadlessOrgan> organ;
    if (format == "lv2")
        organ = std::make_unique<Lv2HeadlessOrgan>();
    else
        organ = std::make_unique<Vst3HeadlessOrgan>();
    if (! organ->isValid())
    {
        std::printf ("could not load the %s plug-in\n", format.c_str());
        return 65;
    }

    bool fine = report ("before", *organ);
    std::printf ("ready\n");
    std::fflush (stdout);

    // The test takes the display away now, if there was one.
    if (! waitFor ([&] { return goFile.existsAsFile(); }, std::chrono::seconds (120), std::chrono::milliseconds (10)))
        return 66;

    fine = report ("after", *organ) && fine;
    organ.reset();
    std::printf ("done\n");
    std::fflush (stdout);
    return fine ? 0 : 1;
}

//==============================================================================
// The test.

TEST (HeadlessRender, BothPlugInsRenderSaveAndRestoreWithoutADisplayAndOutliveOneThatGoesAway)
{
    struct Case { const char* format; bool withDisplay; };
    const Case cases[] = { { "lv2", false }, { "lv2", true }, { "vst3", false }, { "vst3", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.format) + (c.withDisplay ? ", DISPLAY set" : ", DISPLAY unset"));

        // A display is there either way, and goes away in the middle of the render: with
        // DISPLAY unset the display library goes to :0, which is this one when no other
        // server holds it (a virtual display takes the lowest number that is free).
        std::optional<ProgramRunner::VirtualDisplay> display;
        display.emplace();
        ASSERT_TRUE (display->isRunning());

        const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
        const auto log = temporary.getNonexistentChildFile ("headless-render", ".log", false);
        const auto goFile = temporary.getNonexistentChildFile ("headless-render-go", {}, false);
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        const auto pid = ProgramRunner::spawn ({ self.getFullPathName().toStdString(), "--headless-render", c.format, goFile.getFullPathName().toStdString() },
                                               { { "DISPLAY", c.withDisplay ? display->getName().toStdString() : "" }, { "WAYLAND_DISPLAY", "" } },
                                               log);
        ASSERT_GT (pid, 0);

        int status = -1;
        const auto readyOrEnded = [&]
        {
            if (log.loadFileAsString().contains ("ready\n"))
                return true;
            status = ProgramRunner::waitForExit (pid, 0, false);
            return status >= 0;
        };
        EXPECT_TRUE (waitFor (readyOrEnded, std::chrono::seconds (120), std::chrono::milliseconds (20))) << "the first render";

        // The display goes away in the middle of the render; the host goes on.
        display.reset();
        goFile.create();
        if (status < 0)
            status = ProgramRunner::waitForExit (pid, 120000);

        const auto output = log.loadFileAsString();
        EXPECT_EQ (status, 0) << output;
        for (const char* phase : { "before", "after" })
            EXPECT_TRUE (output.contains (juce::String (phase) + ": sound=yes restored=yes display-connections=0 x11-library=absent"))
                << phase << ":\n" << output;
        EXPECT_TRUE (output.contains ("done\n")) << output;

        log.deleteFile();
        goFile.deleteFile();
    }
}

// The built LV2 plug-in in the real host programs Debian ships: jalv under a JACK server
// of the dummy driver (the note from a JACK MIDI port sounds; a project it opens comes
// back), jalv's GTK window showing the editor at the size the musician chose, with a knob
// dragged by the pointer reaching jalv as the plug-in's parameter change, and Ardour 7
// headless keeping the organ's state in its session. Each runs with a home folder of its
// own, and the windows on a display of their own.

#include "host/lv2/Lv2Organ.h"
#include "standalone/JackProbe.h"
#include "standalone/ProgramRunner.h"
#include "support/TestOutput.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>

#include <csignal>

namespace
{
using ProgramRunner::Environment;

/** An empty folder for a host program's home, removed at the end. */
struct ProgramHome
{
    ProgramHome() { folder.createDirectory(); }
    ~ProgramHome() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zw6-lv2-host-" + juce::String ((int) getpid()), {}, false);
};

/** The environment of a host program: its own home, the bundle's folder as its LV2 path. */
Environment hostEnvironment (const juce::File& home, const juce::String& display = {}, const juce::String& jackServer = {})
{
    return { { "HOME", home.getFullPathName().toStdString() },
             { "LV2_PATH", juce::File (ZW6_LV2_BUNDLE).getParentDirectory().getFullPathName().toStdString() },
             { "DISPLAY", display.toStdString() },
             { "JACK_DEFAULT_SERVER", jackServer.toStdString() },
             { "JACK_NO_START_SERVER", "1" },
             { "XDG_CONFIG_HOME", "" }, { "XDG_DATA_HOME", "" }, { "XDG_CACHE_HOME", "" },
             { "ZW6_TEST_HOME", "" } };
}

/** A host program, ended (SIGINT, as at the terminal, then SIGKILL) with the object. */
struct RunningProgram
{
    RunningProgram (const std::vector<std::string>& args, const Environment& environment, const juce::File& logFile)
        : log (logFile), pid (ProgramRunner::spawn (args, environment, logFile))
    {
    }

    ~RunningProgram()
    {
        if (pid <= 0)
            return;
        kill (pid, SIGINT);
        if (ProgramRunner::waitForExit (pid, 10000, false) < 0)
        {
            kill (pid, SIGKILL);
            ProgramRunner::waitForExit (pid, 10000);
        }
    }

    juce::String output() const { return log.loadFileAsString(); }

    const juce::File log;
    const pid_t pid;
};

/** Waits until the condition holds, looking every few milliseconds, within a bound far
    beyond any normal delay; the condition's last answer. */
bool waitUntil (const std::function<bool()>& condition, int boundMs = 30000)
{
    return waitFor (condition, std::chrono::milliseconds (boundMs), std::chrono::milliseconds (20));
}

/** Stores the editor's window size step in the settings of a home, as the settings page
    would. */
void storeWindowSize (const juce::File& home, int step)
{
    const auto file = home.getChildFile (".config/Velstrand/ZW6-II/ZW6-II.globals");
    file.getParentDirectory().createDirectory();
    juce::XmlElement root ("PROPERTIES");
    auto* value = root.createNewChildElement ("VALUE");
    value->setAttribute ("name", "WindowSize");
    value->setAttribute ("val", juce::String (step));
    ASSERT_TRUE (root.writeTo (file));
}

/** Share of pixels of the organ's surface: neither the black of a window not painted
    yet nor the light grey of the host's own window around it. */
double surfaceShare (const juce::Image& picture)
{
    if (! picture.isValid() || picture.getWidth() < 2 || picture.getHeight() < 2)
        return 0.0;
    int surface = 0;
    for (int y = 0; y < picture.getHeight(); y += 2)
    {
        for (int x = 0; x < picture.getWidth(); x += 2)
        {
            const auto brightness = picture.getPixelAt (x, y).getBrightness();
            surface += brightness > 0.03f && brightness < 0.7f ? 1 : 0;
        }
    }
    return (double) surface / ((picture.getWidth() / 2) * (picture.getHeight() / 2));
}

/** The largest peak the probe hears over runs of periods, until it passes the level or
    the bound passes. */
float peakUntilAbove (JackProbe& probe, float level, int boundMs = 20000)
{
    float peak = 0.0f;
    waitUntil ([&] { peak = std::max (peak, probe.peakOverPeriods (20)); return peak > level; }, boundMs);
    return peak;
}

/** How often a part occurs in a text. */
int occurrences (const juce::String& text, const juce::String& part)
{
    int count = 0;
    for (int i = text.indexOf (part); i >= 0; i = text.indexOf (i + part.length(), part))
        ++count;
    return count;
}

/** Runs a program to its end within a bound far beyond any normal run; its exit status
    (-1 after the bound) and its output. */
int runToEnd (const std::vector<std::string>& args, const Environment& environment, const juce::File& log, juce::String& output)
{
    log.deleteFile();
    const auto pid = ProgramRunner::spawn (args, environment, log);
    const auto status = pid > 0 ? ProgramRunner::waitForExit (pid, 300000) : -1;
    output = log.loadFileAsString();
    return status;
}

/** The text of the organ's state in a state file a host wrote, by lilv's Turtle. */
juce::String stateStringIn (const juce::String& turtle)
{
    return turtle.fromFirstOccurrenceOf (Lv2Direct::stateKeyUri() + "> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
}
} // namespace

TEST (Lv2InJalv, PlaysFromJackMidiAndOpensAProjectItWasGiven)
{
    // A display of its own even without a window: the framework inside the plug-in falls
    // back to display :0 when none is named, which on a shared machine is another
    // program's, and a display that goes away ends the process that uses it.
    ProgramRunner::VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    ProgramRunner::JackServer server (48000, 256);
    ASSERT_TRUE (server.isRunning());
    JackProbe main (server.getName()), dry (server.getName());
    ASSERT_TRUE (main.isActive() && dry.isActive());

    // A project a host saved: the organ with its main volume all the way down. The dry
    // organ, taken before the volume, still sounds.
    ProgramHome home;
    const auto project = home.folder.getChildFile ("project");
    {
        Lv2Direct::Instance organ;
        ASSERT_TRUE (organ.isValid()) << "could not load " << ZW6_LV2_BUNDLE;
        organ.activate();
        organ.set ("sld_Volume", 0.0f);
        organ.run (64);
        ASSERT_TRUE (organ.saveProjectTo (project.getFullPathName().toStdString()));
    }

    float mainUntilHeard[2] {}, mainAfter[2] {}, dryPeak[2] {};
    for (const bool withProject : { false, true })
    {
        SCOPED_TRACE (withProject ? "with the project" : "a new instance");
        const auto name = "zw6-jalv-" + juce::String ((int) getpid()) + (withProject ? "-project" : "");
        std::vector<std::string> args { "jalv", "-i", "-x", "-n", name.toStdString() };
        if (withProject)
            args.insert (args.end(), { "-l", project.getFullPathName().toStdString() });
        args.push_back (Lv2Direct::pluginUri);
        RunningProgram jalv (args, hostEnvironment (home.folder, display.getName(), server.getName()), home.folder.getChildFile ("jalv.log"));
        ASSERT_GT (jalv.pid, 0);

        // Connected once jalv's ports are there and its client is active.
        ASSERT_TRUE (waitUntil ([&]
        {
            return main.hasPort ((name + ":in").toRawUTF8())
                && main.connect (main.fullName ("midi_out").toRawUTF8(), (name + ":in").toRawUTF8())
                && main.connect ((name + ":audio_out_1").toRawUTF8(), main.fullName ("in_1").toRawUTF8())
                && dry.connect ((name + ":audio_out_3").toRawUTF8(), dry.fullName ("in_1").toRawUTF8());
        })) << jalv.output();

        // jalv runs the plug-in only from a moment after its client is active, and drops
        // the MIDI of the periods before; the organ's resting hum on the dry output, never
        // quite silent, shows that it runs.
        ASSERT_TRUE (waitUntil ([&] { return dry.peakOverPeriods (4) > 0.0f; }))
            << "jalv did not run the organ within 30 s: its dry output stayed silent\n" << jalv.output();
        // Whether it sounded is judged below, for both runs, from this instance's periods
        // alone (the main output heard the instance before until it went away).
        main.takePeak();
        main.sendUntilHeard ({ { 0x90, 69, 100 } }, [&]
        {
            dryPeak[withProject] = peakUntilAbove (dry, 0.01f);
            return dryPeak[withProject] > 0.01f;
        });
        mainUntilHeard[withProject] = main.takePeak();
        mainAfter[withProject] = main.peakOverPeriods (40);
        main.send (0x80, 69, 0);
    }

    const auto mainPeak = [&] (int run) { return std::max (mainUntilHeard[run], mainAfter[run]); };
    EXPECT_GT (dryPeak[0], 0.01f) << "the note did not sound in jalv";
    EXPECT_GT (mainPeak (0), 0.01f);
    EXPECT_GT (dryPeak[1], 0.01f) << "the organ of the project did not play";
    EXPECT_LT (mainPeak (1), 0.05f * mainPeak (0))
        << "the project's volume did not come back: its main output peaked at " << mainUntilHeard[1]
        << " until the note was heard on the dry output (" << dryPeak[1] << ") and at " << mainAfter[1]
        << " over the 40 periods after; a new instance's at " << mainUntilHeard[0] << " and " << mainAfter[0];
}

TEST (Lv2InJalv, TheEditorOpensAtItsStoredSizeAndItsKnobMovesTheHostsParameter)
{
    ProgramRunner::VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    ProgramRunner::JackServer server (48000, 256);
    ASSERT_TRUE (server.isRunning());

    struct Step { int step, width, height; };
    for (const Step s : { Step { 1, 716, 537 }, Step { 3, 1024, 768 }, Step { 4, 1177, 883 } })
    {
        SCOPED_TRACE ("window size " + std::to_string (s.step));
        ProgramHome home;
        storeWindowSize (home.folder, s.step);
        const auto environment = hostEnvironment (home.folder, display.getName(), server.getName());

        // jalv's GTK host, without its menu bar, dumping what passes between the plug-in
        // and its editor, a line at a time.
        const auto name = "zw6-jalv-gtk-" + juce::String ((int) getpid()) + "-" + juce::String (s.step);
        RunningProgram jalv ({ "stdbuf", "-oL", "jalv.gtk3", "--dump", "--no-menu", "--exact-jack-name", "--jack-name",
                               name.toStdString(), Lv2Direct::pluginUri },
                             environment, home.folder.getChildFile ("jalv.log"));
        ASSERT_GT (jalv.pid, 0);

        ProgramRunner::WindowGeometry window;
        const bool atItsWidth = waitUntil ([&]
        {
            const auto ids = juce::StringArray::fromLines (ProgramRunner::run ({ "xdotool", "search", "--onlyvisible", "--pid",
                                                                                 std::to_string (jalv.pid), "--name", "^ZW6-II$" },
                                                                               environment).trim());
            // jalv's window comes first, then the windows inside it.
            if (ids.isEmpty() || ids[0].isEmpty())
                return false;
            const auto info = ProgramRunner::run ({ "xwininfo", "-id", ids[0].toStdString() }, environment);
            auto field = [&info] (const char* label)
            {
                return info.fromFirstOccurrenceOf (label, false, false).upToFirstOccurrenceOf ("\n", false, false).trim().getIntValue();
            };
            window = { ids[0], { field ("Absolute upper-left X:"), field ("Absolute upper-left Y:"), field ("Width:"), field ("Height:") } };
            return window.bounds.getWidth() == s.width;
        });
        ASSERT_TRUE (window.id.isNotEmpty()) << "jalv's window, in 30 s:\n" << jalv.output();
        EXPECT_TRUE (atItsWidth) << "jalv's window at the stored width, in 30 s";
        EXPECT_EQ (window.bounds.getWidth(), s.width);
        EXPECT_EQ (window.bounds.getHeight(), s.height);

        // The surface is painted: most of the window shows the instrument, neither black
        // nor jalv's own grey.
        const auto shot = [&] (const juce::String& fileName)
        {
            const auto file = TestOutput::file ("host", fileName);
            ProgramRunner::run ({ "import", "-window", window.id.toStdString(), file.getFullPathName().toStdString() }, environment);
            return juce::ImageFileFormat::loadFrom (file);
        };
        juce::Image picture;
        EXPECT_TRUE (waitUntil ([&] { picture = shot ("lv2-jalv-editor-step-" + juce::String (s.step) + ".png"); return surfaceShare (picture) > 0.5; }))
            << "share of the surface " << surfaceShare (picture);

        if (s.step != 3)
            continue;

        // The volume knob of the main page, at its place in the 1024 x 768 surface, dragged
        // down: jalv hears of it as the plug-in's parameter change.
        const juce::Point<int> knob (208 + 25, 128 + 25);
        const juce::String volumeProperty (Lv2Direct::parameterUri ("sld_Volume") + ">");
        const auto heardBefore = occurrences (jalv.output(), volumeProperty);
        std::vector<std::string> drag { "xdotool", "mousemove", "--window", window.id.toStdString(), std::to_string (knob.x),
                                        std::to_string (knob.y), "mousedown", "1" };
        for (int i = 1; i <= 8; ++i)
            drag.insert (drag.end(), { "mousemove", "--window", window.id.toStdString(), std::to_string (knob.x),
                                       std::to_string (knob.y + 6 * i) });
        drag.insert (drag.end(), { "mouseup", "1" });
        int status = -1;
        ProgramRunner::run (drag, environment, &status);
        ASSERT_EQ (status, 0);

        float lastValue = 1.0f;
        EXPECT_TRUE (waitUntil ([&]
        {
            const auto output = jalv.output();
            if (occurrences (output, volumeProperty) <= heardBefore)
                return false;
            lastValue = output.fromLastOccurrenceOf (volumeProperty, false, false)
                            .fromFirstOccurrenceOf ("patch:value \"", false, false).getFloatValue();
            return lastValue < 0.6f;
        })) << "jalv did not hear the knob turned down:\n" << jalv.output().getLastCharacters (2000);
        EXPECT_LT (lastValue, 0.6f);
        shot ("lv2-jalv-editor-volume-down.png");
    }
}

TEST (Lv2InArdour, ASessionKeepsTheOrgansStateWhole)
{
    // Headless, but on a display of its own, for the reason the jalv check gives.
    ProgramRunner::VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    ProgramHome home;
    const auto session = home.folder.getChildFile ("session");
    const auto environment = hostEnvironment (home.folder, display.getName());

    // Ardour, headless: a session with the organ on a MIDI track, saved; then opened again
    // and saved again.
    const juce::String begin = "AudioEngine:set_backend (\"None (Dummy)\", \"\", \"\")\n";
    const auto create = home.folder.getChildFile ("create.lua");
    create.replaceWithText (begin
        + "local s = create_session (\"" + session.getFullPathName() + "\", \"organ\", 48000)\n"
          "assert (s)\n"
          "local tl = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType (\"midi\"), 1), ARDOUR.ChanCount (ARDOUR.DataType (\"audio\"), 2),"
          " true, ARDOUR.PluginInfo (), nil, nil, 1, \"Organ\", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)\n"
          "local p = ARDOUR.LuaAPI.new_plugin (s, \"" + Lv2Direct::pluginUri + "\", ARDOUR.PluginType.LV2, \"\")\n"
          "assert (not p:isnil ())\n"
          "assert (tl:front ():add_processor_by_index (p, 0, nil, true) == 0)\n"
          "assert (s:save_state (\"\", false, false, false, false, false) == 0)\n"
          "close_session ()\n"
          "print (\"created\")\n");
    const auto reopen = home.folder.getChildFile ("reopen.lua");
    reopen.replaceWithText (begin
        + "local s = load_session (\"" + session.getFullPathName() + "\", \"organ\")\n"
          "assert (s)\n"
          "local p = s:route_by_name (\"Organ\"):nth_plugin (0)\n"
          "assert (not p:isnil ())\n"
          "print (\"plug-in \" .. p:to_insert ():plugin (0):name ())\n"
          "assert (s:save_state (\"\", false, false, false, false, false) == 0)\n"
          "close_session ()\n");

    juce::String created;
    ASSERT_EQ (runToEnd ({ "ardour7-lua", create.getFullPathName().toStdString() }, environment, home.folder.getChildFile ("ardour.log"), created), 0)
        << created;
    ASSERT_TRUE (created.contains ("created")) << created;

    // The newest state of the organ that Ardour wrote into the session: it numbers the
    // folders of a plug-in's states ("state1", "state2", ...).
    const auto newestState = [&session]
    {
        juce::File newest;
        for (const auto& f : session.getChildFile ("plugins").findChildFiles (juce::File::findFiles, true, "state.ttl"))
            if (newest == juce::File()
                || f.getParentDirectory().getFileName().getTrailingIntValue() > newest.getParentDirectory().getFileName().getTrailingIntValue())
                newest = f;
        return newest;
    };
    const auto saved = newestState();
    ASSERT_TRUE (saved.existsAsFile());
    const auto turtle = saved.loadFileAsString();
    ASSERT_TRUE (stateStringIn (turtle).isNotEmpty()) << turtle.substring (0, 2000);

    // The project's organ, written into the session as Ardour keeps it: another program,
    // a typed script. What Ardour keeps after opening it is what our host keeps of it.
    Lv2Direct::Instance ours;
    ASSERT_TRUE (ours.isValid());
    ours.activate();
    auto document = Lv2Organ::storedDocument (ours);
    ASSERT_NE (document, nullptr);
    document->getChildByName ("Program")->setAttribute ("ProgramIndex", 9);
    document->createNewChildElement ("UnsavedScripts")->createNewChildElement ("Script")->setAttribute ("Text", "ZW6.fromCC(7).toCC(11);");
    juce::MemoryBlock project;
    juce::AudioProcessor::copyXmlToBinary (*document, project);
    const auto projectText = project.toBase64Encoding();
    ASSERT_TRUE (saved.replaceWithText (turtle.replace (stateStringIn (turtle), projectText)));

    std::vector<char> value (projectText.toRawUTF8(), projectText.toRawUTF8() + projectText.getNumBytesAsUTF8() + 1);
    ASSERT_EQ (ours.retrieve ({ { Lv2Direct::stateKeyUri(), value, LV2_ATOM__String, LV2_STATE_IS_POD } }), LV2_STATE_SUCCESS);
    const auto expected = ours.storedStateText();

    juce::String reopened;
    ASSERT_EQ (runToEnd ({ "ardour7-lua", reopen.getFullPathName().toStdString() }, environment, home.folder.getChildFile ("ardour.log"), reopened), 0)
        << reopened;
    EXPECT_TRUE (reopened.contains ("plug-in ZW6-II")) << reopened;
    EXPECT_EQ (stateStringIn (newestState().loadFileAsString()), juce::String (expected));
    EXPECT_TRUE (juce::String (expected).isNotEmpty());
}

// The standalone program's holder and window in this process, on a real JACK server (the
// dummy driver, under a private name), with a probe client of the test's own: a server
// that goes away is told in the window and a new choice of output plays again.

#include "standalone/JackProbe.h"
#include "standalone/ProgramRunner.h"
#include "standalone/StandaloneFilterApp.h"
#include "standalone/StandaloneFilterWindow.h"
#include "support/MessagePump.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <optional>

using ProgramRunner::JackServer;

namespace
{
constexpr int sampleRate = 48000;
constexpr int period = 256;
constexpr const char* midiPort = "ZW6-II MIDI:midi_in";

/** Points this process's JACK clients (the framework's device, the holder's MIDI port) at
    a server, as the environment of the program would. */
class JackEnvironment
{
public:
    explicit JackEnvironment (const juce::String& serverName)
    {
        for (const auto* name : { "JACK_DEFAULT_SERVER", "JACK_NO_START_SERVER" })
            if (const auto* value = std::getenv (name))
                saved[name] = value;
        setenv ("JACK_DEFAULT_SERVER", serverName.toRawUTF8(), 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);
    }

    ~JackEnvironment()
    {
        for (const auto* name : { "JACK_DEFAULT_SERVER", "JACK_NO_START_SERVER" })
        {
            if (const auto found = saved.find (name); found != saved.end())
                setenv (name, found->second.c_str(), 1);
            else
                unsetenv (name);
        }
    }

private:
    std::map<std::string, std::string> saved;
};

/** Whether the device manager plays through a JACK device that is open. */
bool playsThroughJack (juce::AudioDeviceManager& devices)
{
    auto* device = devices.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && device->getTypeName() == "JACK";
}

/** Chooses the first JACK output, as the settings panel does when the user picks it. */
void chooseJackOutput (juce::AudioDeviceManager& devices, int bufferSize = period)
{
    if (devices.getCurrentAudioDeviceType() != "JACK")
        devices.setCurrentAudioDeviceType ("JACK", true);

    auto* type = devices.getCurrentDeviceTypeObject();
    type->scanForDevices();
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = type->getDeviceNames (false)[0];
    setup.sampleRate = sampleRate;
    setup.bufferSize = bufferSize;
    (void) devices.setAudioDeviceSetup (setup, true);
}

/** Plays a note on the probe's MIDI output and waits for the organ to sound on its inputs. */
bool soundsWhenPlayed (JackProbe& probe)
{
    probe.takePeak();
    if (! probe.send (0x90, 60, 100))
        return false;
    const bool sounded = MessagePump::until ([&probe] { return probe.takePeak() > 0.02f; }, 20000);
    probe.send (0x80, 60, 0);
    return sounded;
}

/** The text of the window's notification strip while it shows, else empty. */
juce::String stripText (juce::Component& root)
{
    if (auto* label = dynamic_cast<juce::Label*> (&root); label != nullptr && label->getName() == "notification")
        return label->isShowing() ? label->getText() : juce::String();

    for (auto* child : root.getChildren())
        if (const auto text = stripText (*child); text.isNotEmpty())
            return text;

    return {};
}

juce::File freshFolder (const char* name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}
} // namespace

TEST (StandaloneJackDevice, AServerThatGoesAwayIsToldAndANewChoiceOfOutputPlaysAgain)
{
    ignoreXErrors();
    struct Case { const char* what; int signal; };
    const Case cases[] = { { "the server is stopped", SIGTERM }, { "the server crashes", SIGKILL } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::optional<JackServer> server (std::in_place, sampleRate, period);
        ASSERT_TRUE (server->isRunning());
        const auto serverName = server->getName();
        const JackEnvironment environment (serverName);

        const auto folder = freshFolder ("standalone-jack-device");
        juce::PropertiesFile settings (folder.getChildFile ("ZW6-II.settings"),
                                       QvoStandalone::StandaloneFilterApp::createSettingsOptions());
        QvoStandalone::StandaloneFilterWindow window ("ZW6-II", juce::Colours::darkgrey, &settings, false);
        window.setVisible (true);
        auto& holder = *window.getPluginHolder();
        auto& devices = holder.getDeviceManager();
        auto& content = *window.getContentComponent();

        chooseJackOutput (devices);
        ASSERT_TRUE (playsThroughJack (devices)) << devices.getCurrentAudioDeviceType();
        {
            JackProbe probe (serverName);
            ASSERT_TRUE (probe.isActive()) << "JACK status " << probe.getOpenStatus();
            ASSERT_TRUE (MessagePump::until ([&probe] { return probe.hasPort (midiPort); }));
            ASSERT_TRUE (probe.connect (probe.fullName ("midi_out").toRawUTF8(), midiPort));
            ASSERT_TRUE (probe.connect ("ZW6-II:out_1", probe.fullName ("in_1").toRawUTF8()));
            EXPECT_TRUE (soundsWhenPlayed (probe)) << "the organ did not play through the server";
        }

        const auto playingHeight = content.getHeight();
        EXPECT_EQ (stripText (window), juce::String());

        server->stop (c.signal);
        server.reset();

        // Told in the window's strip, which stays until a device plays again.
        ASSERT_TRUE (MessagePump::until ([&holder] { return holder.getDeviceProblemValue().toString().isNotEmpty(); }, 20000))
            << "nothing was told";
        const auto told = holder.getDeviceProblemValue().toString();
        EXPECT_TRUE (told.startsWith ("The JACK audio device \"") && told.endsWith ("has gone away: nothing sounds until an output is chosen again."))
            << told;
        EXPECT_EQ (stripText (window), told);
        EXPECT_EQ (content.getHeight(), playingHeight + 30);
        EXPECT_EQ (devices.getCurrentAudioDevice(), nullptr) << "the closed device is still offered as playing";

        // The server is started again, and the user chooses its output.
        JackServer again (sampleRate, period, serverName);
        ASSERT_TRUE (again.isRunning());
        chooseJackOutput (devices);
        ASSERT_TRUE (playsThroughJack (devices));
        EXPECT_TRUE (MessagePump::until ([&window] { return stripText (window).isEmpty(); }));
        EXPECT_EQ (holder.getDeviceProblemValue().toString(), juce::String());
        EXPECT_EQ (content.getHeight(), playingHeight);

        JackProbe probe (serverName);
        ASSERT_TRUE (probe.isActive());
        ASSERT_TRUE (MessagePump::until ([&probe] { return probe.hasPort (midiPort); })) << "no MIDI port on the new server";
        ASSERT_TRUE (probe.connect (probe.fullName ("midi_out").toRawUTF8(), midiPort));
        ASSERT_TRUE (probe.connect ("ZW6-II:out_1", probe.fullName ("in_1").toRawUTF8()));
        EXPECT_TRUE (soundsWhenPlayed (probe)) << "no sound after the new choice";

        devices.closeAudioDevice();
        folder.deleteRecursively();
    }
}

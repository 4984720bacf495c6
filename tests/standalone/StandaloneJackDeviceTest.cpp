// The standalone program's holder and window in this process, on a real JACK server (the
// dummy driver, under a private name), with a probe client of the test's own: a server
// that goes away is told in the window and a new choice of output plays again; JACK MIDI
// sounds at the frames it was sent at, also across periods the audio device missed.

#include "processor/PluginProcessor.h"
#include "standalone/JackProbe.h"
#include "standalone/ProgramRunner.h"
#include "standalone/StandaloneFilterApp.h"
#include "standalone/StandaloneFilterWindow.h"
#include "support/MessagePump.h"
#include "support/XErrors.h"

#include "miditools/MidiSessionRecorder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <limits>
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

/** Plays a note on the probe's MIDI output and waits for the organ to sound on its inputs.
    JACK keeps no MIDI for a client that did not run in the period it was sent in, which
    a machine busy with other work now and then makes the organ's port miss: a note is
    sent again only after a period the port counted as irregular, never after a silence
    with every period in place. */
bool soundsWhenPlayed (JackProbe& probe, const QvoStandalone::StandalonePluginHolder& holder)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const auto irregularBefore = holder.getIrregularJackPeriods();
        probe.takePeak();
        if (! probe.send (0x90, 60, 100))
            return false;
        const bool sounded = MessagePump::until ([&probe] { return probe.takePeak() > 0.02f; }, 20000);
        probe.send (0x80, 60, 0);
        if (sounded || holder.getIrregularJackPeriods() == irregularBefore)
            return sounded;
    }
    return false;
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
            EXPECT_TRUE (soundsWhenPlayed (probe, holder)) << "the organ did not play through the server";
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
        EXPECT_TRUE (soundsWhenPlayed (probe, holder)) << "no sound after the new choice";

        devices.closeAudioDevice();
        folder.deleteRecursively();
    }
}

TEST (StandaloneJackDevice, MidiSoundsAtTheFramesItWasSentAtAlsoAcrossMissedPeriods)
{
    ignoreXErrors();
    // Long periods: a machine busy with other work makes fewer of them late.
    constexpr int period = 1024;
    JackServer server (sampleRate, period);
    ASSERT_TRUE (server.isRunning());
    const JackEnvironment environment (server.getName());

    const auto folder = freshFolder ("standalone-jack-timing");
    juce::PropertiesFile settings (folder.getChildFile ("ZW6-II.settings"), QvoStandalone::StandaloneFilterApp::createSettingsOptions());
    QvoStandalone::StandalonePluginHolder holder (&settings, false);
    auto* organ = dynamic_cast<PluginProjectAudioProcessor*> (holder.getProcessor());
    ASSERT_NE (organ, nullptr);

    // At this tempo a tick of the recording is one sample at 48 kHz: the recording tells
    // the sample each event reached the organ at. It takes effect when a device starts.
    auto& devices = holder.getDeviceManager();
    devices.closeAudioDevice();
    organ->sessionRecorder->tempo = 6000.0;
    chooseJackOutput (devices, period);
    ASSERT_TRUE (playsThroughJack (devices));
    ASSERT_EQ (devices.getCurrentAudioDevice()->getCurrentSampleRate(), (double) sampleRate);

    JackProbe probe (server.getName());
    ASSERT_TRUE (probe.isActive());
    ASSERT_TRUE (MessagePump::until ([&probe] { return probe.hasPort (midiPort); }));
    ASSERT_TRUE (probe.connect (probe.fullName ("midi_out").toRawUTF8(), midiPort));

    // Notes 1.5 s apart, then at odd distances within and across periods; between the
    // third and the fourth the audio device misses many periods.
    const int offsets[] = { 0, 72000, 72000 + 12345, 200000, 200000 + 1, 200000 + 257, 300000 - 3 };
    constexpr int stallAfter = 120000, stalledPeriods = 24, firstAfterStall = 3;
    const auto frameReached = [&probe] (jack_nframes_t frame) { return (int32_t) (probe.frameTime() - frame) >= 0; };

    const auto irregularBefore = holder.getIrregularJackPeriods();
    const auto probeIrregularBefore = probe.getIrregularPeriods();
    const auto xrunsBefore = devices.getXRunCount();
    organ->sessionRecorderOn = true;
    organ->setSessionRecorderEnabled (true);

    const auto start = probe.frameTime() + (jack_nframes_t) sampleRate;
    for (int i = 0; i < (int) std::size (offsets); ++i)
        probe.sendAt (start + (jack_nframes_t) offsets[i], 0x90, (juce::uint8) (40 + i), 100);

    // The organ's block waits for its lock, as a block that takes too long would.
    ASSERT_TRUE (MessagePump::until ([&] { return frameReached (start + stallAfter); }, 30000)) << "the server's clock at the stall, in 30 s";
    bool stallEnded = false;
    {
        const juce::ScopedLock stalled (organ->getCallbackLock());
        const auto stallStart = probe.frameTime();
        stallEnded = waitFor ([&] { return frameReached (stallStart + stalledPeriods * period); }, std::chrono::seconds (30));
    }
    ASSERT_TRUE (stallEnded) << "the server's clock past " << stalledPeriods << " periods of the stall, in 30 s";

    // Each note reaches the organ one period after its own; the recording then holds it.
    const auto last = start + (jack_nframes_t) offsets[std::size (offsets) - 1];
    ASSERT_TRUE (MessagePump::until ([&] { return frameReached (last + 4 * period); }, 30000)) << "the server's clock past the last note, in 30 s";

    std::map<int, double> heardAt;   // note -> recorded sample
    const auto& sequence = organ->sessionRecorder->getSequence();
    for (int e = 0; e < sequence.getNumEvents(); ++e)
        if (const auto& m = sequence.getEventPointer (e)->message; m.isNoteOn())
            heardAt[m.getNoteNumber() - 40] = m.getTimeStamp();

    const auto irregular = holder.getIrregularJackPeriods() - irregularBefore;
    const auto probeIrregular = probe.getIrregularPeriods() - probeIrregularBefore;
    EXPECT_GT (devices.getXRunCount() - xrunsBefore, 0) << "the device missed no period";

    // A period the probe or the organ's port missed loses its notes (JACK keeps no MIDI
    // for a client that did not run): every note heard was sent, and notes came from
    // both sides of the stall.
    for (const auto& [index, sample] : heardAt)
        EXPECT_EQ (probe.stateOf (index), JackProbe::sent) << "note " << index << " heard but not sent";
    ASSERT_TRUE (! heardAt.empty() && heardAt.begin()->first < firstAfterStall && heardAt.rbegin()->first >= firstAfterStall)
        << heardAt.size() << " notes heard";

    // Each note is heard at its frame, one period later. Measured from the note heard
    // soonest after its frame: to the sample when no period was late, for the organ and
    // for the probe. A late period holds its notes back by at most a period, and a
    // period the probe read late writes its notes a period off: within a few periods,
    // far less than the stall, which a recording that lost the missed periods would put
    // between the notes before it and those after.
    double reference = std::numeric_limits<double>::max();
    for (const auto& [index, sample] : heardAt)
        reference = std::min (reference, sample - offsets[index]);

    const bool noPeriodLate = irregular == 0 && probeIrregular == 0;
    const double bound = noPeriodLate ? 0.0 : 4.0 * period;
    for (const auto& [index, sample] : heardAt)
        EXPECT_LE (sample - offsets[index] - reference, bound)
            << "note " << index << " (sent at offset " << offsets[index] << "), with " << irregular << " late periods of the organ and "
            << probeIrregular << " of the probe";

    devices.closeAudioDevice();
    folder.deleteRecursively();
}

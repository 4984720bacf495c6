// The standalone program's holder and window in this process, on a real JACK server (the
// dummy driver, under a private name), with a probe client of the test's own: a server
// that goes away is told in the window and a new choice of output plays again; JACK MIDI
// sounds at the frames it was sent at, also across periods the audio device missed and
// after the server's period grew (which the settings page shows); the device lists offer
// only clients with audio ports, never the organ's own client.

#include "engine/chain/OrganSignalChain.h"
#include "processor/PluginProcessor.h"
#include "standalone/JackProbe.h"
#include "standalone/ProgramRunner.h"
#include "standalone/StandaloneFilterApp.h"
#include "standalone/StandaloneFilterWindow.h"
#include "support/MessagePump.h"
#include "support/XErrors.h"

#include "miditools/takes/MidiSessionRecorder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <thread>
#include <vector>

using ProgramRunner::JackServer;

namespace
{
constexpr int sampleRate = 48000;
constexpr int period = 256;
constexpr const char* midiPort = "ZW6-II:midi_in";

/** Points this process's JACK client (the holder's device: audio and MIDI) at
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

    // A scan asks the server for its clients through a client of its own, which a server
    // busy with other work may not let in at once: scanned again until one is listed.
    auto* type = devices.getCurrentDeviceTypeObject();
    waitFor ([type] { type->scanForDevices(); return ! type->getDeviceNames (false).isEmpty(); }, std::chrono::seconds (30));
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = type->getDeviceNames (false)[0];
    setup.sampleRate = sampleRate;
    setup.bufferSize = bufferSize;
    (void) devices.setAudioDeviceSetup (setup, true);
}

/** Plays a note on the probe's MIDI output and waits for the organ to sound on its inputs.
    JACK keeps no MIDI for a client that did not run in the period it was sent in, which
    a machine busy with other work now and then makes the organ's port miss: a note is
    sent again only after a period the port counted as irregular or the server reported
    late, never after a silence with every period in place. */
bool soundsWhenPlayed (JackProbe& probe, const QvoStandalone::StandalonePluginHolder& holder)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const auto irregularBefore = holder.getIrregularJackPeriods();
        const auto lateBefore = probe.getXruns();
        probe.takePeak();
        if (! probe.send (0x90, 60, 100))
            return false;
        const bool sounded = MessagePump::until ([&probe] { return probe.takePeak() > 0.02f; }, 20000);
        probe.send (0x80, 60, 0);
        if (sounded || (holder.getIrregularJackPeriods() == irregularBefore && probe.getXruns() == lateBefore))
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

/** The holder in this process, playing through a JACK server of its own at a period,
    with the probe's MIDI output connected to the organ's port. At the tempo set here a
    tick of the session recording is one sample at 48 kHz: the recording tells the
    sample each event reached the organ at. */
struct TimedJackRig
{
    explicit TimedJackRig (int periodSize)
        : server (sampleRate, periodSize),
          environment (server.getName()),
          folder (freshFolder ("standalone-jack-timing")),
          settings (folder.getChildFile ("ZW6-II.settings"), QvoStandalone::StandaloneFilterApp::createSettingsOptions()),
          holder (&settings, false),
          organ (dynamic_cast<PluginProjectAudioProcessor*> (holder.getProcessor()))
    {
        if (! server.isRunning() || organ == nullptr)
        {
            problem = server.isRunning() ? "the holder has no organ" : "no JACK server: " + server.getLog();
            return;
        }

        // The tempo takes effect when a device starts.
        auto& devices = holder.getDeviceManager();
        devices.closeAudioDevice();
        organ->sessionRecorder->tempo = 6000.0;
        chooseJackOutput (devices, periodSize);
        if (! playsThroughJack (devices) || devices.getCurrentAudioDevice()->getCurrentSampleRate() != (double) sampleRate)
        {
            problem = "the organ does not play through the server: " + devices.getCurrentAudioDeviceType() + " \""
                    + devices.getAudioDeviceSetup().outputDeviceName + "\"";
            return;
        }

        probe.emplace (server.getName());
        if (! probe->isActive())
            problem = "the probe could not join the server, JACK status " + juce::String (probe->getOpenStatus());
        else if (! MessagePump::until ([this] { return probe->hasPort (midiPort); }))
            problem = "the organ's MIDI port did not appear";
        else if (! probe->connect (probe->fullName ("midi_out").toRawUTF8(), midiPort))
            problem = "the probe's output could not be connected to the organ's MIDI port";
        else
            ready = true;
    }

    ~TimedJackRig()
    {
        holder.getDeviceManager().closeAudioDevice();
        probe.reset();
        folder.deleteRecursively();
    }

    bool frameReached (jack_nframes_t frame) const { return (int32_t) (probe->frameTime() - frame) >= 0; }

    JackServer server;
    const JackEnvironment environment;
    juce::File folder;
    juce::PropertiesFile settings;
    QvoStandalone::StandalonePluginHolder holder;
    PluginProjectAudioProcessor* organ = nullptr;
    std::optional<JackProbe> probe;
    bool ready = false;
    juce::String problem;   // why the rig is not ready
};

/** Where the recording holds the notes of one run, and what the run met. */
struct HeardNotes
{
    int irregularPeriods = 0, probeIrregularPeriods = 0, xruns = 0;
    int uncertainFrames = 0;          // frames the organ's clock moved periods by after the fact
    jack_nframes_t start = 0;         // the frame of the notes' start
    std::map<int, double> atSample;   // note (from the first) -> recorded sample
    bool completed = false;           // the server's clock reached each frame waited for
};

/** Sends notes at the frames `offsets` after a start a second ahead, waits until the last
    has reached the organ (a period after its own) and reads the recording. `meanwhile`
    runs once the frame `meanwhileAfter` past the start has come. One run, whatever the
    machine's load: what a late period may change, the checks allow for. */
HeardNotes recordNotesAtFrames (TimedJackRig& rig, const std::vector<int>& offsets, int periodSize,
                                const std::function<void()>& meanwhile = {}, int meanwhileAfter = 0)
{
    auto& devices = rig.holder.getDeviceManager();
    HeardNotes heard;
    constexpr int firstNote = 40;
    const auto irregularBefore = rig.holder.getIrregularJackPeriods();
    const auto uncertainBefore = rig.holder.getUncertainJackFrames();
    const auto probeIrregularBefore = rig.probe->getIrregularPeriods();
    const auto xrunsBefore = devices.getXRunCount();
    rig.organ->sessionRecorderOn = true;
    rig.organ->setSessionRecorderEnabled (true);

    const auto start = rig.probe->frameTime() + (jack_nframes_t) sampleRate;
    heard.start = start;
    for (size_t i = 0; i < offsets.size(); ++i)
        rig.probe->sendAt (start + (jack_nframes_t) offsets[i], 0x90, (juce::uint8) (firstNote + (int) i), 100);

    if (meanwhile)
    {
        if (! MessagePump::until ([&] { return rig.frameReached (start + (jack_nframes_t) meanwhileAfter); }, 30000))
            return heard;
        meanwhile();
    }

    const auto last = start + (jack_nframes_t) offsets.back();
    if (! MessagePump::until ([&] { return rig.frameReached (last + 4 * (jack_nframes_t) periodSize); }, 30000))
        return heard;

    const auto& sequence = rig.organ->sessionRecorder->getSequence();
    for (int e = 0; e < sequence.getNumEvents(); ++e)
        if (const auto& m = sequence.getEventPointer (e)->message; m.isNoteOn())
            heard.atSample[m.getNoteNumber() - firstNote] = m.getTimeStamp();

    heard.irregularPeriods = rig.holder.getIrregularJackPeriods() - irregularBefore;
    heard.uncertainFrames = rig.holder.getUncertainJackFrames() - uncertainBefore;
    heard.probeIrregularPeriods = rig.probe->getIrregularPeriods() - probeIrregularBefore;
    heard.xruns = devices.getXRunCount() - xrunsBefore;
    heard.completed = true;
    return heard;
}

/** A period the probe or the organ's port missed loses its notes (JACK keeps no MIDI for
    a client that did not run): every note heard was sent; when no period was late (the
    server reported none, and neither the organ nor the probe met one) every note came.
    A machine busy with other work makes periods late in runs, and a run of late periods
    loses the notes of all of them: then at most `offsets.size() - atLeast` of the notes
    the probe sent may be lost on the organ's side (a note the probe itself could not
    send, its period missed, tells nothing of the organ).
    Each is heard at its frame, measured from the note heard soonest after its own: to
    the sample when no period was late (a late period the server reports, of any
    client, has been seen to move a note by part of a period). A callback that
    runs late on a machine busy with other work leaves its period's start uncertain
    until the next one: a period the probe read late writes its notes a period off, and
    the organ's clock places a period where the last one ended until the next tells
    whether periods were missed before it, then moving it by the frames it reports
    (uncertainFrames, as it does for a start read behind the last period's end): so then
    each note lies within `lateBound` frames and those. (The note heard soonest may be
    one placed early: every other then seems late by as much.) */
void expectAtTheirFrames (const TimedJackRig& rig, const HeardNotes& heard, const std::vector<int>& offsets,
                          size_t atLeast, int lateBound)
{
    ASSERT_TRUE (heard.completed) << "the server's clock did not reach the notes' frames in 30 s";
    for (const auto& [index, sample] : heard.atSample)
        EXPECT_EQ (rig.probe->stateOf (index), JackProbe::sent) << "note " << index << " heard but not sent";

    juce::String lost;
    size_t sentAndLost = 0;
    for (size_t i = 0; i < offsets.size(); ++i)
        if (heard.atSample.count ((int) i) == 0)
        {
            const bool sent = rig.probe->stateOf ((int) i) == JackProbe::sent;
            sentAndLost += sent ? 1 : 0;
            lost << " " << (int) i << (sent ? " (sent)" : " (not sent)");
        }
    const auto lateness = juce::String (heard.xruns) + " late periods reported by the server, " + juce::String (heard.irregularPeriods)
                        + " met by the organ (its clock moving them by " + juce::String (heard.uncertainFrames) + " frames after the fact) and "
                        + juce::String (heard.probeIrregularPeriods) + " by the probe";

    const bool anyPeriodLate = heard.xruns > 0 || heard.irregularPeriods > 0 || heard.probeIrregularPeriods > 0;
    if (! anyPeriodLate)
    {
        ASSERT_EQ (heard.atSample.size(), offsets.size()) << "notes lost:" << lost << ", with every period in time";
    }
    ASSERT_FALSE (heard.atSample.empty()) << "notes lost:" << lost << ", with " << lateness;
    ASSERT_LE (sentAndLost, offsets.size() - atLeast) << "notes lost:" << lost << ", with " << lateness;

    double reference = std::numeric_limits<double>::max();
    for (const auto& [index, sample] : heard.atSample)
        reference = std::min (reference, sample - offsets[(size_t) index]);

    const double bound = anyPeriodLate ? (double) (lateBound + heard.uncertainFrames) : 0.0;
    for (const auto& [index, sample] : heard.atSample)
        EXPECT_LE (sample - offsets[(size_t) index] - reference, bound)
            << "note " << index << " (sent at offset " << offsets[(size_t) index] << "), with " << lateness;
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

namespace
{
/** An audio callback that holds the audio thread up until it is let go. */
struct HoldingCallback : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        while (held.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<bool> held { true };
};
} // namespace

TEST (StandaloneJackDevice, MidiSoundsAtTheFramesItWasSentAtAlsoAcrossMissedPeriods)
{
    ignoreXErrors();
    // Long periods: a machine busy with other work makes fewer of them late.
    constexpr int period = 1024;

    // Notes 1.5 s apart, then at odd distances within and across periods; between the
    // third and the fourth the audio device misses many periods: a second audio callback
    // of the test's own holds the audio thread up after the organ's block, as a block that
    // takes too long would (the organ's road takes no lock a test could hold).
    const std::vector<int> offsets { 0, 72000, 72000 + 12345, 200000, 200000 + 1, 200000 + 257, 300000 - 3 };
    constexpr int stallAfter = 120000, stalledPeriods = 16, firstAfterStall = 3, rounds = 3;

    // The notes on one side of the stall lie in two or three periods, which a run of late
    // periods on a machine busy with other work can all lose (JACK keeps no MIDI for a
    // client that missed its period): then the time across the stall is not shown, and
    // the run is played again on a fresh server, only when the server reported a late
    // period outside the stall, never after notes lost with every other period in time.
    for (int round = 1; round <= rounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        TimedJackRig rig (period);
        ASSERT_TRUE (rig.ready) << rig.problem;

        bool stallEnded = false;
        const int lateAtStart = rig.probe->getXruns();
        int lateBeforeStall = 0, lateAfterStall = 0;
        const auto stall = [&]
        {
            lateBeforeStall = rig.probe->getXruns();
            {
                HoldingCallback holding;
                auto& devices = rig.holder.getDeviceManager();
                devices.addAudioCallback (&holding);
                const auto stallStart = rig.probe->frameTime();
                stallEnded = waitFor ([&] { return rig.frameReached (stallStart + stalledPeriods * period); }, std::chrono::seconds (30));
                holding.held.store (false);
                devices.removeAudioCallback (&holding);
            }
            // The organ's first periods after the stall are late as well: the stall's own
            // reports are counted until a few periods after it.
            const auto settled = rig.probe->frameTime() + 8 * period;
            waitFor ([&] { return rig.frameReached (settled); }, std::chrono::seconds (30));
            lateAfterStall = rig.probe->getXruns();
        };
        const auto heard = recordNotesAtFrames (rig, offsets, period, stall, stallAfter);
        ASSERT_TRUE (stallEnded) << "the server's clock past " << stalledPeriods << " periods of the stall, in 30 s";
        EXPECT_GT (heard.xruns, 0) << "the device missed no period";
        const int lateOutsideStall = (lateBeforeStall - lateAtStart) + (rig.probe->getXruns() - lateAfterStall);

        // Notes came from both sides of the stall. A late period moves a note by a few
        // periods at most: far less than the stall, which a recording that lost the missed
        // periods would put between the notes before it and those after.
        const bool bothSides = ! heard.atSample.empty() && heard.atSample.begin()->first < firstAfterStall
                            && heard.atSample.rbegin()->first >= firstAfterStall;
        if (! bothSides && heard.completed && lateOutsideStall > 0 && round < rounds)
            continue;

        ASSERT_TRUE (bothSides) << heard.atSample.size() << " notes heard, " << lateOutsideStall
                                << " late periods reported outside the stall";
        expectAtTheirFrames (rig, heard, offsets, 4, 4 * period);
        break;
    }
}

namespace
{
/** What the settings page shows as the audio buffer size. */
juce::String bufferSizeShown (juce::Component& root)
{
    if (auto* label = dynamic_cast<juce::Label*> (&root); label != nullptr && label->getText() == "Audio buffer size:")
        if (auto* choice = dynamic_cast<juce::ComboBox*> (label->getAttachedComponent()))
            return choice->getText();

    for (auto* child : root.getChildren())
        if (const auto text = bufferSizeShown (*child); text.isNotEmpty())
            return text;

    return {};
}
} // namespace

TEST (StandaloneJackDevice, APeriodThatGrowsWhileTheProgramPlaysIsShownAndKeepsEachEventAtItsFrame)
{
    // The server's period grows while the program plays (as jack_bufsize makes it): the
    // settings page, open meanwhile, shows the length the device now plays; the organ,
    // prepared for a shorter length, plays each period in pieces, and a note sounds at
    // its own frame, not at one of the period's first piece.
    ignoreXErrors();
    constexpr int firstPeriod = 256, shownPeriod = 512, longPeriod = 2048;
    TimedJackRig rig (firstPeriod);
    ASSERT_TRUE (rig.ready) << rig.problem;

    {
        auto page = rig.holder.createSettingsComponent();
        page->setSize (500, 550);
        ASSERT_TRUE (MessagePump::drain (3));
        EXPECT_TRUE (bufferSizeShown (*page).startsWith ("256 samples")) << bufferSizeShown (*page);

        ASSERT_TRUE (rig.probe->setBufferSize (shownPeriod));
        EXPECT_TRUE (MessagePump::until ([&page] { return bufferSizeShown (*page).startsWith ("512 samples"); }, 20000))
            << "the page shows " << bufferSizeShown (*page);
    }
    ASSERT_TRUE (MessagePump::drain (3));

    ASSERT_TRUE (rig.probe->setBufferSize (longPeriod));
    ASSERT_EQ (rig.probe->getBufferSize(), longPeriod);
    ASSERT_LT (rig.organ->getBlockSize(), longPeriod) << "the organ was prepared for the long period: no pieces to play";

    // Notes inside the long periods, on both sides of the organ's prepared length, and
    // across periods.
    const std::vector<int> offsets { 0, 100, 300, 700, 1023, 2047, 2048 + 257, 5000, 5000 + 768, 9000 - 1 };
    // Five periods hold the notes: late ones lose theirs, and two heard still show the
    // distance between them.
    expectAtTheirFrames (rig, recordNotesAtFrames (rig, offsets, longPeriod), offsets, 2, 2 * longPeriod);
}

TEST (StandaloneJackDevice, TheDeviceListsOfferOnlyClientsWithAudioPortsAndNeverTheOrgansOwnClient)
{
    ignoreXErrors();
    JackServer server (sampleRate, period);
    ASSERT_TRUE (server.isRunning());
    const JackEnvironment environment (server.getName());

    const auto folder = freshFolder ("standalone-jack-lists");
    juce::PropertiesFile settings (folder.getChildFile ("ZW6-II.settings"), QvoStandalone::StandaloneFilterApp::createSettingsOptions());
    QvoStandalone::StandalonePluginHolder holder (&settings, false);
    auto& devices = holder.getDeviceManager();
    chooseJackOutput (devices);
    ASSERT_TRUE (playsThroughJack (devices));

    // The probe has audio inputs and a MIDI output; the organ's own client has its audio
    // outputs and its MIDI input.
    JackProbe probe (server.getName());
    ASSERT_TRUE (probe.isActive()) << "JACK status " << probe.getOpenStatus();
    ASSERT_TRUE (MessagePump::until ([&probe] { return probe.hasPort (midiPort); }));

    auto* type = devices.getCurrentDeviceTypeObject();
    type->scanForDevices();
    const auto outputs = type->getDeviceNames (false);
    const auto inputs = type->getDeviceNames (true);
    EXPECT_TRUE (outputs.contains ("system") && outputs.contains ("zw6-probe")) << outputs.joinIntoString (", ");
    EXPECT_TRUE (inputs.contains ("system")) << inputs.joinIntoString (", ");
    EXPECT_FALSE (inputs.contains ("zw6-probe")) << "a client whose only output is MIDI is offered as an audio input";
    EXPECT_FALSE (inputs.contains ("ZW6-II") || outputs.contains ("ZW6-II")) << "the organ is offered as its own device";

    // A setup that names the MIDI client of an older version opens no device; the user's
    // choice of an offered output plays again.
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = "ZW6-II MIDI";
    EXPECT_TRUE (devices.setAudioDeviceSetup (setup, true).isNotEmpty()) << "a device was opened on a MIDI port";
    EXPECT_FALSE (playsThroughJack (devices));
    chooseJackOutput (devices);
    EXPECT_TRUE (playsThroughJack (devices));
    EXPECT_EQ (devices.getAudioDeviceSetup().outputDeviceName, outputs[0]);

    devices.closeAudioDevice();
    folder.deleteRecursively();
}

namespace
{
/** A change of the server's period (as jack_bufsize makes it) while the program plays,
    with the device page built, as the program's surface always has it. */
struct PeriodChange
{
    int from, to;
    juce::String describe() const { return juce::String (from) + " to " + juce::String (to) + " frames"; }
};

const PeriodChange periodChanges[] { { 256, 1024 }, { 1024, 256 } };

/** Changes the server's period and waits until the device page shows the new one and
    what its change posted has run. */
bool changePeriod (TimedJackRig& rig, juce::Component& page, int frames)
{
    if (! rig.probe->setBufferSize (frames))
        return false;
    const auto shown = juce::String (frames) + " samples";
    const bool seen = MessagePump::until ([&page, &shown] { return bufferSizeShown (page).startsWith (shown); }, 20000);
    return MessagePump::drain (3) && seen;
}
} // namespace

TEST (StandaloneJackDevice, APeriodChangeKeepsEveryConnectionAndTheKeysHeld)
{
    // JACK programs take a new period in the client they have: nothing connected to the
    // organ (here a recorder of the test's own) is lost, and a key held across the change
    // goes on sounding.
    ignoreXErrors();
    for (const auto& change : periodChanges)
    {
        SCOPED_TRACE (change.describe());
        TimedJackRig rig (change.from);
        ASSERT_TRUE (rig.ready) << rig.problem;
        auto page = rig.holder.createSettingsComponent();
        page->setSize (500, 550);

        auto& probe = *rig.probe;
        const auto in1 = probe.fullName ("in_1"), in2 = probe.fullName ("in_2"), out = probe.fullName ("midi_out");
        ASSERT_TRUE (probe.connect ("ZW6-II:out_1", in1.toRawUTF8()));
        ASSERT_TRUE (probe.connect ("ZW6-II:out_2", in2.toRawUTF8()));
        ASSERT_TRUE (probe.sendUntilHeard ({ { 0x90, 60, 100 } }, [&probe]
        {
            return MessagePump::until ([&probe] { return probe.takePeak() > 0.02f; }, 20000);
        })) << "the key held did not sound before the change";

        ASSERT_TRUE (changePeriod (rig, *page, change.to)) << "the page shows " << bufferSizeShown (*page);

        EXPECT_TRUE (probe.isConnected ("ZW6-II:out_1", in1.toRawUTF8())) << "the organ's left output lost its connection";
        EXPECT_TRUE (probe.isConnected ("ZW6-II:out_2", in2.toRawUTF8())) << "the organ's right output lost its connection";
        EXPECT_TRUE (probe.isConnected (out.toRawUTF8(), midiPort)) << "the organ's MIDI input lost its connection";
        const auto irregularBefore = rig.holder.getIrregularJackPeriods();
        const auto xrunsBefore = probe.getXruns();
        EXPECT_GT (probe.peakOverPeriods (16), 0.02f) << "the key held across the change no longer sounds; the engine "
            << (rig.organ->signalChain->engine.areKeysHeld() ? "holds" : "holds no") << " key; late periods "
            << probe.getXruns() - xrunsBefore << ", irregular periods of the organ " << rig.holder.getIrregularJackPeriods() - irregularBefore;
        EXPECT_EQ (rig.organ->getBlockSize(), change.from) << "the organ was prepared again, as for a new device";
    }
}

TEST (StandaloneJackDevice, NotesAcrossAPeriodChangeSoundAtTheirFramesAndTheTakeKeepsTheirDistance)
{
    // Notes before and after the change, the change a second before the first note
    // after it: each reaches the organ (and the take) at the sample of its frame.
    ignoreXErrors();
    for (const auto& change : periodChanges)
    {
        SCOPED_TRACE (change.describe());
        TimedJackRig rig (change.from);
        ASSERT_TRUE (rig.ready) << rig.problem;
        auto page = rig.holder.createSettingsComponent();
        page->setSize (500, 550);

        const std::vector<int> offsets { 0, 5000, 9001, 60000, 65123, 70000 - 1 };
        bool changed = false;
        const auto heard = recordNotesAtFrames (rig, offsets, juce::jmax (change.from, change.to),
                                                [&] { changed = changePeriod (rig, *page, change.to); }, 12000);
        ASSERT_TRUE (changed) << "the page shows " << bufferSizeShown (*page);
        expectAtTheirFrames (rig, heard, offsets, 4, 2 * juce::jmax (change.from, change.to));
    }
}

TEST (StandaloneJackDevice, ATakeKeepsTheTimeDuringWhichNoOutputWasChosen)
{
    // A musician records, closes the output (a change of device on the settings page
    // goes through this too) and chooses it again a while later: the take holds that
    // while as the silence it was, between the note before and the note after.
    ignoreXErrors();
    TimedJackRig rig (period);
    ASSERT_TRUE (rig.ready) << rig.problem;
    auto& devices = rig.holder.getDeviceManager();
    rig.organ->sessionRecorderOn = true;
    rig.organ->setSessionRecorderEnabled (true);

    std::map<int, double> heardAt;
    const auto heard = [&] (int note)
    {
        return MessagePump::until ([&]
        {
            const auto& sequence = rig.organ->sessionRecorder->getSequence();
            for (int e = 0; e < sequence.getNumEvents(); ++e)
                if (const auto& m = sequence.getEventPointer (e)->message; m.isNoteOn() && m.getNoteNumber() == note)
                    heardAt[note] = m.getTimeStamp();
            return heardAt.count (note) != 0;
        }, 20000);
    };

    const auto firstSent = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (rig.probe->sendUntilHeard ({ { 0x90, 40, 100 } }, [&] { return heard (40); })) << "the first note was not recorded";

    devices.closeAudioDevice();
    const auto closedAt = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (MessagePump::until ([&] { return juce::Time::getMillisecondCounterHiRes() - closedAt >= 1500.0; }, 20000));
    const auto closedFor = juce::Time::getMillisecondCounterHiRes() - closedAt;

    chooseJackOutput (devices);
    ASSERT_TRUE (playsThroughJack (devices));
    ASSERT_TRUE (MessagePump::until ([&rig] { return rig.probe->hasPort (midiPort); }));
    ASSERT_TRUE (rig.probe->connect (rig.probe->fullName ("midi_out").toRawUTF8(), midiPort));
    ASSERT_TRUE (rig.probe->sendUntilHeard ({ { 0x90, 41, 100 } }, [&] { return heard (41); })) << "the second note was not recorded";
    const auto secondHeard = juce::Time::getMillisecondCounterHiRes();

    // One tick is one sample: the distance is at least the time no output played, and
    // no more than the time between sending the first note and hearing the second.
    const auto distance = heardAt[41] - heardAt[40];
    EXPECT_GE (distance, closedFor * 0.001 * sampleRate) << "the take lost the time no output played";
    EXPECT_LE (distance, (secondHeard - firstSent) * 0.001 * sampleRate + 2 * period);
}

TEST (StandaloneJackDevice, MidiSentWhileTheDeviceManagerIsBusyIsPlayedInTheNextBlock)
{
    // The device manager's list of callbacks is held by the message thread (as while a
    // callback is added or removed, or the test sound starts) for about a second: its
    // periods play silent, and the notes sent meanwhile reach the organ in the first
    // block after, the take keeping the time that passed. The notes before and after
    // are heard at their frames.
    ignoreXErrors();
    constexpr int period = 1024;
    // Every measure is taken from the first note: when a late period the server reported
    // lost it, the run is played again on a fresh server, never after a loss with every
    // period in time.
    constexpr int rounds = 3;
    for (int round = 1; round <= rounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        TimedJackRig rig (period);
        ASSERT_TRUE (rig.ready) << rig.problem;

        // The second note is the last before the busy second: once the take holds it, the
        // organ has played its period, and whatever it plays next comes after that note.
        const std::vector<int> offsets { 0, 23000, 48000, 48000 + 300, 60000 + 7, 120000 };
        constexpr int fence = 1, last = 5, busyFrom = 24000, busyFor = 60000;
        const auto takeHolds = [&rig] (int note)
        {
            const auto& sequence = rig.organ->sessionRecorder->getSequence();
            for (int e = 0; e < sequence.getNumEvents(); ++e)
                if (const auto& m = sequence.getEventPointer (e)->message; m.isNoteOn() && m.getNoteNumber() == note)
                    return true;
            return false;
        };

        jack_nframes_t lockedAt = 0;
        bool fenceBeforeBusy = false, busyEnded = false;
        const auto uncertainAtStart = rig.holder.getUncertainJackFrames();
        int uncertainBeforeBusy = 0;
        const auto heard = recordNotesAtFrames (rig, offsets, period, [&]
        {
            // (The fence may be lost to a late period: then the wait ends a few periods on,
            // long before the notes of the busy second.)
            const auto givenUpAt = rig.probe->frameTime() + 8 * (jack_nframes_t) period;
            waitFor ([&]
            {
                fenceBeforeBusy = takeHolds (40 + fence);
                return fenceBeforeBusy || rig.probe->stateOf (fence) == JackProbe::missed || rig.frameReached (givenUpAt);
            }, std::chrono::seconds (30));

            const juce::ScopedLock busy (rig.holder.getDeviceManager().getAudioCallbackLock());
            lockedAt = rig.probe->periodStart();
            uncertainBeforeBusy = rig.holder.getUncertainJackFrames() - uncertainAtStart;
            busyEnded = waitFor ([&] { return rig.frameReached (lockedAt + (jack_nframes_t) busyFor); }, std::chrono::seconds (30));
        }, busyFrom);
        ASSERT_TRUE (busyEnded) << "the server's clock did not pass the busy second in 30 s";
        ASSERT_TRUE (heard.completed) << "the server's clock did not reach the notes' frames in 30 s";

        // Every note the probe sent is heard, those of the busy second too, unless the server
        // reported a late period or the probe met one (JACK keeps no MIDI for a client that
        // did not run in the period it was sent in). The organ's own irregular periods do not
        // count: the busy second always makes one.
        const bool lossExplained = heard.xruns > 0 || heard.probeIrregularPeriods > 0;
        for (size_t i = 0; i < offsets.size(); ++i)
        {
            if (rig.probe->stateOf ((int) i) == JackProbe::sent && ! lossExplained)
            {
                EXPECT_EQ (heard.atSample.count ((int) i), 1u) << "note " << i << " lost, with every period in time";
            }
        }
        if (heard.atSample.count (0) == 0 && lossExplained && round < rounds)
            continue;
        ASSERT_EQ (heard.atSample.count (0), 1u) << "the first note lost, with " << heard.xruns << " late periods reported by the server";

        // The notes of the busy second: a period after the start of the server's period in
        // which it began (the organ may have played up to that period's end), and well
        // before its end.
        const auto lockOffset = (int) (int32_t) (lockedAt - heard.start);
        std::vector<int> held;
        for (int i = 0; i < (int) offsets.size(); ++i)
            if (offsets[(size_t) i] >= lockOffset + period && offsets[(size_t) i] < lockOffset + busyFor - 8 * period)
                held.push_back (i);
        ASSERT_FALSE (held.empty()) << "the busy second began at " << lockOffset << " frames, after the notes it was to hold";

        // Measured from the first note, which the take holds at its frame: the fence and the
        // last note at their own (the take kept the busy second; a late period moves a note
        // by a few periods at most, and by what the organ's clock moved periods by after the
        // fact before the busy second), and the held notes all at one sample of the first
        // block after the busy second, before it: where the organ's last block before it
        // ended, after the fence (when the take held it before the busy second began) and no
        // later than the end of the server's period in which it began. (The take counts the busy second once the
        // block after tells the missed periods apart: the held notes sit where it began.)
        const auto reference = heard.atSample.at (0);
        const bool anyPeriodLate = heard.xruns > 0 || heard.irregularPeriods > 0 || heard.probeIrregularPeriods > 0;
        const double lateBound = 4.0 * period + uncertainBeforeBusy;
        for (const auto index : { fence, last })
        {
            if (const auto found = heard.atSample.find (index); found != heard.atSample.end())
            {
                EXPECT_NEAR (found->second - reference, (double) offsets[(size_t) index], anyPeriodLate ? lateBound : 0.0) << "note " << index;
            }
        }
        const auto earliest = fenceBeforeBusy ? heard.atSample.at (fence) : reference;
        std::optional<double> heldAt;
        for (const auto index : held)
        {
            if (const auto found = heard.atSample.find (index); found != heard.atSample.end())
            {
                EXPECT_GT (found->second, earliest) << "note " << index << (fenceBeforeBusy ? ", before the fence" : ", before the first note");
                EXPECT_LE (found->second - reference, (double) (lockOffset + period + uncertainBeforeBusy))
                    << "note " << index << ", after the busy second began";
                EXPECT_EQ (found->second, heldAt.value_or (found->second)) << "note " << index << " not in the same block";
                heldAt = found->second;
            }
        }
        break;
    }
}

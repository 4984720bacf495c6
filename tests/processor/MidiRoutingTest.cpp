// MIDI routing on its own: a recording target stands in for the processor.

#include "processor/MidiRouting.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

namespace
{
using Pedal = MidiRouting::SustainPedalFunction;

/** Writes down every call as a short line. */
struct RecordingTarget : MidiRouting::Target
{
    // prepareNote returns this for each note, so a test sets the split and transpose that the
    // router applies.
    MidiRouting::KeyboardLayout layout;
    // Returned by isLogging; when false the router writes no log lines, which keeps them out of
    // the expected calls.
    bool logging = true;
    std::vector<std::string> calls;
    // Keeps each rotary value as a float, while the call line shows it times ten, truncated: 1.0
    // prints as 10 and 0.5 as 5.
    std::vector<float> rotary;
    // Counts prepareNote calls, one for each note message that reached a manual.
    int preparedNotes = 0;

    // Formats up to three integers into one line; snprintf cuts anything past 95 characters, and
    // arguments that are not passed are zero.
    void add (const char* format, int a = 0, int b = 0, int c = 0)
    {
        char text[96];
        std::snprintf (text, sizeof (text), format, a, b, c);
        calls.emplace_back (text);
    }

    MidiRouting::KeyboardLayout prepareNote() override { ++preparedNotes; return layout; }
    void engineNoteOn (int manual, int key) override { add ("on %d %d", manual, key); }
    void engineNoteOff (int manual, int key, int velocity) override { add ("off %d %d %d", manual, key, velocity); }
    // %02x prints each byte as two hex digits, so note 55 appears as 37 and a channel-1 note-on
    // status as 90.
    void legacyEngineMessage (std::uint8_t s, std::uint8_t n, std::uint8_t v) override { add ("legacy %02x %02x %02x", s, n, v); }
    void selectDrawbarPreset (bool upper, int preset) override { add (upper ? "preset upper %d" : "preset lower %d", preset); }
    void markActivity (int manual) override { add ("activity %d", manual); }
    void showNote (bool noteOn, int manual, int note) override { add ("show %d %d %d", noteOn ? 1 : 0, manual, note); }
    void setRotarySwitch (float value) override { rotary.push_back (value); add ("rotary %d", (int) (value * 10.0f)); }
    void setSustain (int manual, bool down) override { add ("sustain %d %d", manual, down ? 1 : 0); }
    void allNotesOff() override { add ("all notes off"); }
    void mapController (const juce::MidiMessage& m) override { add ("map %d %d %d", m.getChannel(), m.getControllerNumber(), m.getControllerValue()); }
    void requestProgram (int program) override { add ("program %d", program); }
    void machineControl (int command) override { add ("mmc %d", command); }
    bool isLogging() const override { return logging; }
    // Log lines stay among the other calls with a log prefix, so their order against those calls
    // is checked too.
    void log (const char* line) override { calls.push_back (std::string ("log ") + line); }
};

/** Routes each message in order, as one block would. */
std::vector<std::string> route (MidiRouting& routing, RecordingTarget& target, const MidiRouting::Settings& settings,
                                std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer buffer;
    // Each message gets the next sample position, so the buffer keeps the order given.
    int position = 0;
    for (const auto& m : messages)
        buffer.addEvent (m, position++);
    // Only this call's lines are returned; earlier ones are cleared first, while the router keeps
    // its own state from call to call.
    target.calls.clear();
    for (const auto metadata : buffer)
        routing.route (metadata, settings, target);
    return target.calls;
}

using Calls = std::vector<std::string>;
} // namespace

TEST (MidiRoutingTest, ChannelsChooseTheManualInUpperLowerPedalOrder)
{
    // Manual 1 is upper, 2 lower and 3 pedal, and 0 means the channel plays no manual; where
    // channels coincide, upper is checked before lower and lower before pedal.
    struct Case { int upper, lower, pedal, channel, manual; };
    const Case cases[] = {
        { 1, 2, 3, 1, 1 }, { 1, 2, 3, 2, 2 }, { 1, 2, 3, 3, 3 }, { 1, 2, 3, 4, 0 }, { 1, 2, 3, 16, 0 },
        { 5, 5, 5, 5, 1 },   // one channel on every manual: the upper wins
        { 1, 4, 4, 4, 2 },   // lower before pedal
        { 16, 9, 10, 16, 1 }, { 16, 9, 10, 10, 3 },
    };
    for (const auto& c : cases)
    {
        MidiRouting::Settings settings;
        settings.upperChannel = c.upper;
        settings.lowerChannel = c.lower;
        settings.pedalChannel = c.pedal;
        EXPECT_EQ (MidiRouting::manualForChannel (settings, c.channel), c.manual)
            << c.upper << "/" << c.lower << "/" << c.pedal << " channel " << c.channel;
    }
}

TEST (MidiRoutingTest, SplitAndOctaveMoveUpperAndLowerNotesOnly)
{
    // With the split on, an upper-channel note below splitNote moves to the lower manual and takes
    // the lower transpose: 55 with -12 gives 43, 59 gives 47, and 60 stays upper and with +12
    // gives 72.
    struct Case { bool split; int splitNote, upperTranspose, lowerTranspose, manual, note, playedManual, playedKey; };
    const Case cases[] = {
        { false, 60, 0, 0, 1, 55, 1, 55 },
        { false, 60, 12, -12, 1, 55, 1, 67 },     // no split: the upper octave
        { true, 60, 12, -12, 1, 55, 2, 43 },      // below the split: lower manual, lower octave
        { true, 60, 12, -12, 1, 60, 1, 72 },      // the split key itself stays upper
        { true, 60, 12, -12, 1, 59, 2, 47 },
        { true, 60, 12, -12, 2, 80, 2, 68 },      // the lower channel is never split
        { true, 60, 12, -12, 3, 40, 3, 40 },      // pedal notes stay as received
        { false, 60, -24, 24, 2, 30, 2, 54 },
    };
    for (const auto& c : cases)
    {
        MidiRouting::KeyboardLayout layout;
        layout.splitOn = c.split;
        layout.splitNote = c.splitNote;
        layout.upperTranspose = c.upperTranspose;
        layout.lowerTranspose = c.lowerTranspose;
        const auto played = MidiRouting::engineKeyFor (layout, c.manual, c.note);
        EXPECT_EQ (played.manual, c.playedManual) << "manual " << c.manual << " note " << c.note;
        EXPECT_EQ (played.key, c.playedKey) << "manual " << c.manual << " note " << c.note;
    }
}

TEST (MidiRoutingTest, EachPedalFunctionActsOnPressAndRelease)
{
    // Press, release, press, release: what each function does at each step.
    struct Case { Pedal function; std::vector<std::string> calls; };
    // A value of 64 or more is a press and 63 or less a release, so 127, 0, 64, 63 are press,
    // release, press, release. Momentary functions follow the pedal, and latched ones toggle on
    // each press and repeat the held state on release: 10, 10, 0, 0. Stop-fast sends 0.5 where
    // slow-fast sends 0, and upper-and-lower sustain sends the upper manual first.
    const Case cases[] = {
        { Pedal::off, {} },
        { Pedal::rotarySlowFastLatched, { "rotary 10", "rotary 10", "rotary 0", "rotary 0" } },
        { Pedal::rotarySlowFastMomentary, { "rotary 10", "rotary 0", "rotary 10", "rotary 0" } },
        { Pedal::upperSustain, { "sustain 1 1", "sustain 1 0", "sustain 1 1", "sustain 1 0" } },
        { Pedal::lowerSustain, { "sustain 2 1", "sustain 2 0", "sustain 2 1", "sustain 2 0" } },
        { Pedal::upperAndLowerSustain, { "sustain 1 1", "sustain 2 1", "sustain 1 0", "sustain 2 0",
                                         "sustain 1 1", "sustain 2 1", "sustain 1 0", "sustain 2 0" } },
        { Pedal::rotaryStopFastLatched, { "rotary 10", "rotary 10", "rotary 5", "rotary 5" } },
        { Pedal::rotaryStopFastMomentary, { "rotary 10", "rotary 5", "rotary 10", "rotary 5" } },
        { (Pedal) 0, {} },
        { (Pedal) 9, {} },
    };
    for (const auto& c : cases)
    {
        MidiRouting routing;
        RecordingTarget target;
        target.logging = false;
        MidiRouting::Settings settings;
        // The function is stored as an int, so the raw values 0 and 9 reach the router as well;
        // like off, they produce no call.
        settings.sustainPedalFunction = (int) c.function;
        const auto calls = route (routing, target, settings,
                                  { juce::MidiMessage::controllerEvent (1, 64, 127), juce::MidiMessage::controllerEvent (1, 64, 0),
                                    juce::MidiMessage::controllerEvent (1, 64, 64), juce::MidiMessage::controllerEvent (1, 64, 63) });
        EXPECT_EQ (calls, c.calls) << "function " << (int) c.function;
    }
}

TEST (MidiRoutingTest, PedalRepeatsDoNothingAndLatchesSurviveAFunctionChange)
{
    MidiRouting routing;
    RecordingTarget target;
    target.logging = false;
    MidiRouting::Settings settings;
    settings.sustainPedalFunction = (int) Pedal::rotarySlowFastMomentary;

    // A second press at the same value is no change and sends nothing, so the momentary rotary
    // sends 10 only once.
    EXPECT_EQ (route (routing, target, settings, { juce::MidiMessage::controllerEvent (1, 64, 100),
                                                   juce::MidiMessage::controllerEvent (1, 64, 100) }),
               (Calls { "rotary 10" }));
    EXPECT_TRUE (routing.isSustainPedalDown());

    // The pedal state is kept across the change of function: the release is a change.
    settings.sustainPedalFunction = (int) Pedal::rotaryStopFastLatched;
    // The release is a change from the pressed state kept across the switch, and the latched
    // stop-fast function starts from 0.5: release sends 5, the press toggles to 10, the release
    // repeats 10 and the next press toggles back to 5.
    EXPECT_EQ (route (routing, target, settings, { juce::MidiMessage::controllerEvent (1, 64, 0),
                                                   juce::MidiMessage::controllerEvent (1, 64, 127),
                                                   juce::MidiMessage::controllerEvent (1, 64, 0),
                                                   juce::MidiMessage::controllerEvent (1, 64, 127) }),
               (Calls { "rotary 5", "rotary 10", "rotary 10", "rotary 5" }));
}

TEST (MidiRoutingTest, NotesGoToTheCurrentEngineWithSplitActivityAndDisplay)
{
    MidiRouting routing;
    RecordingTarget target;
    target.logging = false;
    // The split applies to note-on and note-off alike, so both 55s play lower key 43, while
    // activity and the LED use the received manual 1; activity is marked only for the note-on.
    target.layout.splitOn = true;
    target.layout.splitNote = 60;
    target.layout.lowerTranspose = -12;
    MidiRouting::Settings settings;

    EXPECT_EQ (route (routing, target, settings, { juce::MidiMessage::noteOn (1, 55, (juce::uint8) 100),
                                                   juce::MidiMessage::noteOff (1, 55, (juce::uint8) 45),
                                                   juce::MidiMessage::noteOn (1, 55, (juce::uint8) 0),
                                                   juce::MidiMessage::noteOn (3, 36, (juce::uint8) 90),
                                                   juce::MidiMessage::noteOn (7, 36, (juce::uint8) 90) }),
               (Calls { "on 2 43", "activity 1", "show 1 1 55",      // split to the lower manual, upper LED
                        "off 2 43 45", "show 0 1 55",                // release velocity from the note-off
                        "off 2 43 0", "show 0 1 55",                 // a note-on with velocity 0 releases at 0
                        "on 3 36", "show 1 3 36" }));                // the pedal lights no LED; channel 7 plays nothing
    // prepareNote runs for the four notes on a manual but not for the one on channel 7.
    EXPECT_EQ (target.preparedNotes, 4);
}

TEST (MidiRoutingTest, TheLegacyEngineGetsTheManualsChannelWithoutSplit)
{
    MidiRouting routing;
    RecordingTarget target;
    target.logging = false;
    // The legacy call gets the raw bytes, and neither the split nor the +12 transpose changes the
    // note: 55 goes out as 37 hex, and the channel-2 note-off keeps status 81, with 70 as 46 and
    // velocity 33 as 21.
    target.layout.useLegacyEngine = true;
    target.layout.splitOn = true;
    target.layout.splitNote = 60;
    target.layout.upperTranspose = 12;
    MidiRouting::Settings settings;

    EXPECT_EQ (route (routing, target, settings, { juce::MidiMessage::noteOn (1, 55, (juce::uint8) 100),
                                                   juce::MidiMessage::noteOff (2, 70, (juce::uint8) 33) }),
               (Calls { "legacy 90 37 50", "activity 1", "show 1 1 55",
                        "legacy 81 46 21", "show 0 2 70" }));
}

TEST (MidiRoutingTest, TheLowestOctaveSelectsDrawbarPresetsAndStillPlays)
{
    // With drawbarPresetOctave on, upper or lower notes 24 to 35 also select preset number note
    // minus 24 (30 gives 6, 35 gives 11), after the note-on and before the activity mark; 23 and
    // 36 lie outside that range.
    struct Case { bool octave; int channel, note; std::vector<std::string> calls; };
    const Case cases[] = {
        { true, 1, 30, { "on 1 30", "preset upper 6", "activity 1", "show 1 1 30" } },
        { true, 2, 24, { "on 2 24", "preset lower 0", "activity 2", "show 1 2 24" } },
        { true, 2, 35, { "on 2 35", "preset lower 11", "activity 2", "show 1 2 35" } },
        { true, 1, 36, { "on 1 36", "activity 1", "show 1 1 36" } },
        { true, 1, 23, { "on 1 23", "activity 1", "show 1 1 23" } },
        { true, 3, 30, { "on 3 30", "show 1 3 30" } },       // the pedal channel has no presets
        { false, 1, 30, { "on 1 30", "activity 1", "show 1 1 30" } },
    };
    for (const auto& c : cases)
    {
        MidiRouting routing;
        RecordingTarget target;
        MidiRouting::Settings settings;
        settings.drawbarPresetOctave = c.octave;
        EXPECT_EQ (route (routing, target, settings, { juce::MidiMessage::noteOn (c.channel, c.note, (juce::uint8) 100) }), c.calls)
            << "channel " << c.channel << " note " << c.note;
    }
}

TEST (MidiRoutingTest, ControllersPressureProgramsAndMachineControl)
{
    MidiRouting routing;
    RecordingTarget target;
    MidiRouting::Settings settings;
    // Aftertouch is on, so channel pressure switches the rotary: 64 gives 1.0 and 63 gives 0.
    settings.useAftertouch = true;
    // Of these three system-exclusive messages only the first yields a machine-control call; the
    // shorter one and the one whose second byte differs yield nothing.
    const juce::uint8 play[] = { 0xf0, 0x7f, 0x7f, 0x06, 0x02, 0xf7 };
    const juce::uint8 shortSysex[] = { 0xf0, 0x7f, 0x7f, 0x06, 0xf7 };
    const juce::uint8 otherSysex[] = { 0xf0, 0x7e, 0x7f, 0x06, 0x02, 0xf7 };

    // CC 123 with value 0 becomes all notes off, while value 5 goes to the map like any
    // controller; the program change on channel 2 and the pitch wheel produce no call with these
    // settings.
    EXPECT_EQ (route (routing, target, settings,
                      { juce::MidiMessage::controllerEvent (5, 123, 0), juce::MidiMessage::controllerEvent (5, 123, 5),
                        juce::MidiMessage::controllerEvent (2, 7, 99), juce::MidiMessage::channelPressureChange (9, 64),
                        juce::MidiMessage::channelPressureChange (9, 63), juce::MidiMessage::programChange (1, 12),
                        juce::MidiMessage::programChange (2, 13), juce::MidiMessage (play, 6), juce::MidiMessage (shortSysex, 5),
                        juce::MidiMessage (otherSysex, 6), juce::MidiMessage::pitchWheel (1, 9000) }),
               (Calls { "log Received MIDI CC# 123 Value = 0", "all notes off",
                        "log Received MIDI CC# 123 Value = 5", "map 5 123 5",
                        "log Received MIDI CC# 7 Value = 99", "map 2 7 99",
                        "rotary 10", "rotary 0",
                        "log Received MIDI PC# 12", "program 12",
                        "mmc 2" }));

    // Each switch off: controllers, pressure, programs and machine control do nothing more
    // than the log of the controller; the sustain pedal never reaches the map.
    settings = {};
    // settings = {} restores the defaults before receiving is switched off, and logging is off
    // too, so not even the controller's log line appears.
    settings.receiveControllers = false;
    settings.receiveProgramChanges = false;
    settings.machineControl = false;
    target.logging = false;
    EXPECT_EQ (route (routing, target, settings,
                      { juce::MidiMessage::controllerEvent (1, 7, 99), juce::MidiMessage::channelPressureChange (1, 100),
                        juce::MidiMessage::programChange (1, 12), juce::MidiMessage (play, 6) }),
               Calls {});
    // With controllers received again, CC 64 is taken as the pedal and not mapped; with the
    // default pedal function it yields no call at all.
    settings.receiveControllers = true;
    EXPECT_EQ (route (routing, target, settings, { juce::MidiMessage::controllerEvent (1, 64, 99) }), Calls {});
}

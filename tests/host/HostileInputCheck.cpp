// What a host hands the framework's VST3 wrapper before any code of ours runs: a stored
// state whose private-data trailer is damaged, a one-byte system-exclusive event, a
// query for the controller assignment of a number past the wrapper's table, a
// system-exclusive message too large for the framework's MIDI buffer. Each was met with
// a read outside a buffer inside the wrapper, or a loop that never ended; the build
// carries the mends (cmake/patches/README.md). A crash here ends the whole check,
// which fails it; a hang is ended by a watchdog, which fails it too. Values that are not
// numbers on the wrapper's own parameters (its bypass, the stand-ins for MIDI
// controllers), and blocks before the instance is active, reached the sound and the
// stored state; they are refused too. So are a block of a negative length and a block
// that begins while another thread sets the instance up, which crashed the host.

#include "host/BundleInstance.h"
#include "host/Vst3Direct.h"
#include "core/ControlTable.h"
#include "support/HangWatchdog.h"
#include "support/WaitFor.h"

#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace
{
juce::AudioProcessorParameter& volumeOf (juce::AudioPluginInstance& plugin)
{
    // Our parameters come first, in the table's order.
    return *plugin.getParameters()[findControlIndex ("sld_Volume")];
}

/** The bytes the plug-in's component stores, as the host keeps them inside its own
    state document. */
juce::MemoryBlock componentState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState, component;
    plugin.getStateInformation (hostState);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

void setComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& component)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

/** The plug-in still plays: a held chord gives finite, audible output. */
float peakOfAChord (juce::AudioPluginInstance& plugin, const juce::MidiBuffer& extra)
{
    plugin.prepareToPlay (44100.0, 512);
    float peak = 0.0f;
    for (int block = 0; block < 30; ++block)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), 512);
        buffer.clear();
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        if (block < 3)
            midi.addEvents (extra, 0, 512, 0);
        plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return -1.0f;
        peak = std::max (peak, buffer.getMagnitude (0, 0, 512));
    }
    plugin.releaseResources();
    return peak;
}

constexpr const char* trailerMagic = "JUCEPrivateData";
constexpr size_t magicSize = 15;
} // namespace

TEST (Vst3HostileInput, AStateWithADamagedPrivateDataTrailerIsReadWithoutIt)
{
    auto plugin = newBundleInstance();
    ASSERT_NE (plugin, nullptr) << "could not load " << ZW6_VST3_BUNDLE;

    volumeOf (*plugin).setValueNotifyingHost (0.7f);
    const auto stored = componentState (*plugin);
    ASSERT_GT (stored.getSize(), magicSize + 16);

    // [plug-in state][int64 0][private data][int64 its size]["JUCEPrivateData"]
    const auto* bytes = static_cast<const char*> (stored.getData());
    const auto size = stored.getSize();
    ASSERT_EQ (juce::String (juce::CharPointer_UTF8 (bytes + size - magicSize), juce::CharPointer_UTF8 (bytes + size)),
               juce::String (trailerMagic));
    const auto privateSize = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + size - magicSize - 8);
    ASSERT_LT (privateSize, size);
    const juce::MemoryBlock pluginPart (bytes, size - magicSize - 16 - privateSize);

    auto withTrailer = [&pluginPart] (const juce::MemoryBlock& privateData, juce::uint64 claimedSize)
    {
        juce::MemoryOutputStream out;
        out << pluginPart;
        out.writeInt64 (0);
        out << privateData;
        out.writeInt64 ((juce::int64) claimedSize);
        out << trailerMagic;
        return out.getMemoryBlock();
    };

    // A private tree nested far deeper than the framework's recursive reader survives:
    // per level a type name, no properties and one child.
    juce::MemoryOutputStream nested;
    const int depth = 500000;
    for (int level = 0; level < depth; ++level)
    {
        nested.writeString ("a");
        nested.writeCompressedInt (0);
        nested.writeCompressedInt (level + 1 < depth ? 1 : 0);
    }
    const auto nestedTree = nested.getMemoryBlock();
    const juce::MemoryBlock noPrivateData;

    struct Case { const char* what; juce::MemoryBlock state; };
    const Case cases[] = {
        { "a size far beyond the state", withTrailer (noPrivateData, 0x7fffffffffffffffull) },
        { "a size one byte beyond the state", withTrailer (noPrivateData, pluginPart.getSize() + 1) },
        { "a private tree nested 500,000 levels", withTrailer (nestedTree, nestedTree.getSize()) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        volumeOf (*plugin).setValueNotifyingHost (0.2f);
        setComponentState (*plugin, c.state);
        EXPECT_NEAR (volumeOf (*plugin).getValue(), 0.7f, 1.0e-3f) << "the plug-in's own state was read";
        EXPECT_GT (peakOfAChord (*plugin, {}), 0.01f);
    }

    // The trailer as the framework writes it still carries the bypass.
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
    const auto bypassed = componentState (*plugin);
    plugin->getBypassParameter()->setValueNotifyingHost (0.0f);
    setComponentState (*plugin, bypassed);
    EXPECT_GE (plugin->getBypassParameter()->getValue(), 0.5f);
}

TEST (Vst3HostileInput, ALoneSystemExclusiveByteFromTheHostIsDropped)
{
    auto plugin = newBundleInstance();
    ASSERT_NE (plugin, nullptr) << "could not load " << ZW6_VST3_BUNDLE;

    // The host's own conversion hands the wrapper a data event of 0xffffffff bytes for it.
    const juce::uint8 loneF0[] = { 0xf0 };
    juce::MidiBuffer hostile;
    hostile.addEvent (loneF0, 1, 0);
    hostile.addEvent (loneF0, 1, 200);

    // A complete message beside it still passes.
    const juce::uint8 complete[] = { 0xf0, 0x7d, 0x01, 0xf7 };
    hostile.addEvent (complete, 4, 300);

    EXPECT_GT (peakOfAChord (*plugin, hostile), 0.01f);
}

TEST (Vst3HostileInput, AControllerAssignmentPastTheTableIsNone)
{
    auto plugin = newBundleInstance();
    ASSERT_NE (plugin, nullptr) << "could not load " << ZW6_VST3_BUNDLE;
    Vst3Direct::Controller controller (*plugin);
    ASSERT_NE (controller.midiMapping, nullptr);

    // The framework's controller emulation maps 16 channels of controllers 0 to 129
    // (after touch and pitch bend last). Hosts also ask for the numbers after those.
    namespace Vst = Steinberg::Vst;
    struct Case { const char* what; Steinberg::int16 channel; Vst::CtrlNumber number; bool assigned; };
    const Case cases[] = {
        { "channel 1, modulation wheel",   0,     1,                        true },
        { "channel 16, pitch bend",        15,    Vst::kPitchBend,          true },
        { "channel 16, program change",    15,    Vst::kCtrlProgramChange,  false },
        { "channel 1, quarter frame",      0,     Vst::kCtrlQuarterFrame,   false },
        { "channel 1, controller 32767",   0,     32767,                    false },
        { "channel 1, controller -1",      0,     -1,                       false },
        { "channel 17",                    16,    7,                        false },
        { "channel 0 less one",            -1,    7,                        false },
        { "channel 32767",                 32767, 7,                        false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Vst::ParamID id = Vst::kNoParamId;
        const auto result = controller.midiMapping->getMidiControllerAssignment (0, c.channel, c.number, id);
        if (c.assigned)
        {
            EXPECT_EQ (result, Steinberg::kResultTrue);
            EXPECT_TRUE (controller.hasParameter (id)) << "ID " << id;
        }
        else
        {
            EXPECT_EQ (result, Steinberg::kResultFalse) << "answered ID " << id;
        }
    }
}

namespace
{
/** The plug-in's own state document inside the component's stored bytes. */
std::unique_ptr<juce::XmlElement> processorState (juce::AudioPluginInstance& plugin)
{
    const auto component = componentState (plugin);
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

/** The stored texts of the parameter values, by control ID. */
std::map<juce::String, juce::String> storedValues (const juce::XmlElement& state)
{
    std::map<juce::String, juce::String> values;
    std::function<void (const juce::XmlElement&)> collect = [&] (const juce::XmlElement& e)
    {
        if (e.hasAttribute ("ID") && e.hasAttribute ("Value"))
            values[e.getStringAttribute ("ID")] = e.getStringAttribute ("Value");
        for (auto* child : e.getChildIterator())
            collect (*child);
    };
    collect (state);
    return values;
}

Steinberg::Vst::ParamID vst3IdOf (juce::AudioPluginInstance& plugin, const char* controlId)
{
    auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (plugin.getParameters()[findControlIndex (controlId)]);
    return hosted != nullptr ? (Steinberg::Vst::ParamID) hosted->getParameterID().getLargeIntValue() : 0;
}
} // namespace

TEST (Vst3HostileInput, ParameterChangesThatAreNotNumbersLeaveTheValuesAsTheyWere)
{
    auto plugin = newBundleInstance();
    ASSERT_NE (plugin, nullptr) << "could not load " << ZW6_VST3_BUNDLE;
    plugin->prepareToPlay (44100.0, 512);
    Vst3Direct::Processing processing (*plugin);
    ASSERT_NE (processing.processor, nullptr);

    const auto volume = vst3IdOf (*plugin, "sld_Volume");
    const auto generator = vst3IdOf (*plugin, "cmb_Generator");
    ASSERT_NE (volume, 0u);
    ASSERT_NE (generator, 0u);

    Vst3Direct::ParameterChanges start;
    start.set (volume, 0.6);
    start.set (generator, 13.0 / 22.0);
    ASSERT_EQ (processing.run (512, nullptr, &start), Steinberg::kResultTrue);
    auto state = processorState (*plugin);
    ASSERT_NE (state, nullptr);
    const auto before = storedValues (*state);
    ASSERT_NEAR (before.at ("sld_Volume").getFloatValue(), 0.6f, 1.0e-3f);
    ASSERT_NEAR (before.at ("cmb_Generator").getFloatValue(), 13.0f / 22.0f, 1.0e-3f);

    for (const double given : { std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (juce::String (given));
        Vst3Direct::ParameterChanges changes;
        changes.set (volume, given);
        changes.set (generator, given);
        Vst3Direct::EventList events;
        events.addNoteOn (0, 60, 0);
        ASSERT_EQ (processing.run (512, &events, &changes), Steinberg::kResultTrue);
        EXPECT_GT (processing.peak(), 0.0f) << "the organ still plays";
        EXPECT_LT (processing.peak(), 1.0e9f) << "and its output is finite";

        state = processorState (*plugin);
        ASSERT_NE (state, nullptr);
        const auto after = storedValues (*state);
        EXPECT_EQ (after.size(), (size_t) numControls);
        EXPECT_EQ (after.at ("sld_Volume"), before.at ("sld_Volume"));
        EXPECT_EQ (after.at ("cmb_Generator"), before.at ("cmb_Generator"));
        for (const auto& [id, text] : after)
            EXPECT_TRUE (text.isNotEmpty() && text.containsOnly ("0123456789.-+eE")) << id << " = " << text;
    }
    plugin->releaseResources();
}

TEST (Vst3HostileInput, SystemExclusiveMessagesTooLargeForABlockAreDroppedAndTheNoteBesideThemPlays)
{
    // The framework's MIDI buffer keeps each event's size in 16 bits beside its 6-byte
    // head: 65,529 bytes is the largest message it can walk past. The note comes after
    // the message in the block, so the buffer walks past it to place the note. Larger
    // messages are dropped; the largest that fits passes as before.
    for (const int messageBytes : { 65529, 65530, 65533, 70000 })
    {
        SCOPED_TRACE (juce::String (messageBytes) + " bytes");
        auto plugin = newBundleInstance();
        ASSERT_NE (plugin, nullptr) << "could not load " << ZW6_VST3_BUNDLE;
        plugin->prepareToPlay (44100.0, 512);
        Vst3Direct::Processing processing (*plugin);
        ASSERT_NE (processing.processor, nullptr);

        // A host sends the bytes between F0 and F7: a non-commercial ID, then data.
        std::vector<Steinberg::uint8> payload ((size_t) messageBytes - 2, 0x2a);
        payload[0] = 0x7d;
        Vst3Direct::EventList events;
        events.addSysEx (payload, 0);
        events.addNoteOn (0, 60, 10);

        float peak = 0.0f;
        {
            const HangWatchdog watchdog ("a block with a large system-exclusive message and a note");
            ASSERT_EQ (processing.run (512, &events, nullptr), Steinberg::kResultTrue);
            peak = processing.peak();
            for (int block = 0; block < 10; ++block)
            {
                ASSERT_EQ (processing.run (512, nullptr, nullptr), Steinberg::kResultTrue);
                peak = std::max (peak, processing.peak());
            }
        }
        EXPECT_GT (peak, 0.01f) << "the note beside the message plays";
        EXPECT_LT (peak, 1.0e9f) << "and the output is finite";
        plugin->releaseResources();
    }
}

namespace
{
/** The wrapper's bypass as the component stores it: the "Bypass" property of the
    private-data trailer. */
bool storedBypass (const juce::MemoryBlock& component)
{
    const auto* bytes = static_cast<const char*> (component.getData());
    const auto size = component.getSize();
    if (size < magicSize + 8 || std::memcmp (bytes + size - magicSize, trailerMagic, magicSize) != 0)
        return false;
    const auto privateSize = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + size - magicSize - 8);
    if (privateSize > size - magicSize - 8)
        return false;
    const auto tree = juce::ValueTree::readFromData (bytes + size - magicSize - 8 - privateSize, privateSize);
    return (bool) tree.getProperty ("Bypass", false);
}

/** What the component holds: the organ's stored values and the wrapper's bypass. */
struct HeldState
{
    std::map<juce::String, juce::String> values;
    bool bypassed = false;
    bool operator== (const HeldState& other) const { return values == other.values && bypassed == other.bypassed; }
};

HeldState heldState (const juce::MemoryBlock& component)
{
    HeldState held;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize()))
        held.values = storedValues (*xml);
    held.bypassed = storedBypass (component);
    return held;
}

Steinberg::Vst::ParamID bypassIdOf (juce::AudioPluginInstance& plugin)
{
    auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (plugin.getBypassParameter());
    return hosted != nullptr ? (Steinberg::Vst::ParamID) hosted->getParameterID().getLargeIntValue() : 0;
}

/** The largest output of a few blocks with the held notes sounding. */
float peakOfBlocks (Vst3Direct::Processing& processing, int count)
{
    float peak = 0.0f;
    for (int block = 0; block < count; ++block)
    {
        processing.run (512, nullptr, nullptr);
        peak = std::max (peak, processing.peak());
    }
    return peak;
}

const double nonFinite[] = { std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity() };
} // namespace

TEST (Vst3HostileInput, ValuesThatAreNotNumbersOnTheWrappersOwnParametersLeaveTheSoundAndTheStateAsTheyWere)
{
    namespace Vst = Steinberg::Vst;
    auto plugin = newBundleInstance();
    ASSERT_NE (plugin, nullptr) << "could not load " << ZW6_VST3_BUNDLE;
    plugin->prepareToPlay (44100.0, 512);
    Vst3Direct::Controller controller (*plugin);
    ASSERT_NE (controller.midiMapping, nullptr);
    Vst3Direct::Processing processing (*plugin);
    ASSERT_NE (processing.processor, nullptr);

    const auto bypass = bypassIdOf (*plugin);
    ASSERT_NE (bypass, 0u);
    std::vector<Vst::ParamID> standIns;
    for (Steinberg::int16 channel = 0; channel < 16; ++channel)
    {
        for (Vst::CtrlNumber number = 0; number < Vst::kCountCtrlNumber; ++number)
        {
            Vst::ParamID id = Vst::kNoParamId;
            ASSERT_EQ (controller.midiMapping->getMidiControllerAssignment (0, channel, number, id), Steinberg::kResultTrue);
            standIns.push_back (id);
        }
    }
    const auto volumeController = standIns[7];   // "MIDI CC 0|7": controller 7 on the first channel

    // A chord held through the whole test, the volume set through its controller.
    Vst3Direct::ParameterChanges start;
    start.set (volumeController, 0.6);
    Vst3Direct::EventList chord;
    chord.addNoteOn (0, 60, 0);
    chord.addNoteOn (0, 67, 0);
    ASSERT_EQ (processing.run (512, &chord, &start), Steinberg::kResultTrue);
    const auto soundBefore = peakOfBlocks (processing, 20);
    ASSERT_GT (soundBefore, 0.01f);
    const auto before = heldState (componentState (*plugin));
    ASSERT_FALSE (before.bypassed);
    ASSERT_NEAR (before.values.at ("sld_Volume").getFloatValue(), 76.0f / 127.0f, 1.0e-3f);

    struct Target { const char* what; std::vector<Vst::ParamID> ids; };
    const Target targets[] = {
        { "the wrapper's Bypass", { bypass } },
        { "MIDI CC 0|7", { volumeController } },
        { "all 2,080 stand-ins", standIns },
    };

    for (const auto& target : targets)
    {
        for (const double given : nonFinite)
        {
            SCOPED_TRACE (juce::String (target.what) + " at " + juce::String (given));
            Vst3Direct::ParameterChanges changes;
            for (auto id : target.ids)
                changes.set (id, given);
            ASSERT_EQ (processing.run (512, nullptr, &changes), Steinberg::kResultTrue);
            EXPECT_GT (peakOfBlocks (processing, 10), 0.5f * soundBefore) << "the chord still sounds";
            EXPECT_TRUE (heldState (componentState (*plugin)) == before) << "the stored state changed";
        }
    }

    // A finite value past an end is that end.
    struct Past { const char* what; Vst::ParamID id; double given; float volume; bool bypassed; };
    const Past pastTheEnds[] = {
        { "controller 7 at 1e300",  volumeController,  1.0e300, 1.0f, false },
        { "controller 7 at -1e300", volumeController, -1.0e300, 0.0f, false },
        { "Bypass at 1e300",        bypass,            1.0e300, 0.0f, true },
        { "Bypass at -1e300",       bypass,           -1.0e300, 0.0f, false },
    };
    for (const auto& c : pastTheEnds)
    {
        SCOPED_TRACE (c.what);
        Vst3Direct::ParameterChanges changes;
        changes.set (c.id, c.given);
        ASSERT_EQ (processing.run (512, nullptr, &changes), Steinberg::kResultTrue);
        const auto held = heldState (componentState (*plugin));
        EXPECT_NEAR (held.values.at ("sld_Volume").getFloatValue(), c.volume, 1.0e-3f);
        EXPECT_EQ (held.bypassed, c.bypassed);
    }
    plugin->releaseResources();
}

TEST (Vst3HostileInput, TheControllerKeepsItsLastValueForValuesThatAreNotNumbers)
{
    namespace Vst = Steinberg::Vst;
    auto plugin = newBundleInstance();
    ASSERT_NE (plugin, nullptr) << "could not load " << ZW6_VST3_BUNDLE;
    plugin->prepareToPlay (44100.0, 512);
    Vst3Direct::Controller controller (*plugin);
    ASSERT_NE (controller.editController, nullptr);
    Vst3Direct::Processing processing (*plugin);

    Vst::ParamID volumeController = Vst::kNoParamId;
    ASSERT_EQ (controller.midiMapping->getMidiControllerAssignment (0, 0, 7, volumeController), Steinberg::kResultTrue);

    // An organ parameter, the wrapper's bypass and a stand-in, each at a value of its own.
    struct Case { const char* what; Vst::ParamID id; double value; };
    const Case cases[] = {
        { "Volume",      vst3IdOf (*plugin, "sld_Volume"), 0.4 },
        { "Bypass",      bypassIdOf (*plugin),             0.0 },
        { "MIDI CC 0|7", volumeController,                 0.3 },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (controller.hasParameter (c.id)) << c.what;
        ASSERT_EQ (controller.editController->setParamNormalized (c.id, c.value), Steinberg::kResultOk) << c.what;
    }

    Vst3Direct::EventList chord;
    chord.addNoteOn (0, 60, 0);
    ASSERT_EQ (processing.run (512, &chord, nullptr), Steinberg::kResultTrue);
    const auto soundBefore = peakOfBlocks (processing, 20);
    ASSERT_GT (soundBefore, 0.01f);
    const auto before = heldState (componentState (*plugin));

    for (const auto& c : cases)
    {
        for (const double given : nonFinite)
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (given));
            EXPECT_EQ (controller.editController->setParamNormalized (c.id, given), Steinberg::kResultFalse);
            const auto shown = controller.editController->getParamNormalized (c.id);
            EXPECT_TRUE (std::isfinite (shown) && std::abs (shown - c.value) < 1.0e-6) << "the host is shown " << shown;
        }
    }
    EXPECT_GT (peakOfBlocks (processing, 10), 0.5f * soundBefore) << "the chord still sounds";
    EXPECT_TRUE (heldState (componentState (*plugin)) == before) << "the stored state changed";
    plugin->releaseResources();
}

TEST (Vst3HostileInput, ABlockBeforeActivationIsSilentAndChangesNothing)
{
    namespace Vst = Steinberg::Vst;
    Steinberg::Vst::ParamID volume = 0;
    {
        auto plugin = newBundleInstance();
        ASSERT_NE (plugin, nullptr) << "could not load " << ZW6_VST3_BUNDLE;
        volume = vst3IdOf (*plugin, "sld_Volume");
    }
    ASSERT_NE (volume, 0u);

    // A host that processes before it has set the instance up, between setting it up and
    // activating it, or after deactivating it: as a deactivated instance, the block's
    // output is silent and nothing in it is taken, neither the notes nor the changes.
    enum class Before { setUp, activation, afterDeactivation };
    struct Case { const char* what; Before when; };
    const Case cases[] = {
        { "before setupProcessing",             Before::setUp },
        { "after setupProcessing, not active",  Before::activation },
        { "after setActive (false)",            Before::afterDeactivation },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Vst3Direct::DirectInstance instance;
        ASSERT_TRUE (instance.isValid());
        Vst3Direct::Processing processing (instance.component);

        if (c.when == Before::activation)
        {
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 44100.0 };
            ASSERT_EQ (instance.processor->setupProcessing (setup), Steinberg::kResultOk);
        }
        if (c.when == Before::afterDeactivation)
        {
            ASSERT_TRUE (instance.start (44100.0, 512));
            ASSERT_EQ (processing.run (512, nullptr, nullptr), Steinberg::kResultTrue);
            instance.stop();
        }

        ASSERT_EQ (instance.controller->setParamNormalized (volume, 0.7), Steinberg::kResultOk);
        const auto before = heldState (instance.state());
        ASSERT_NEAR (before.values.at ("sld_Volume").getFloatValue(), 0.7f, 1.0e-3f);

        Vst3Direct::ParameterChanges changes;
        changes.set (volume, 0.05);
        Vst3Direct::EventList chord;
        chord.addNoteOn (0, 60, 0);
        chord.addNoteOn (0, 67, 0);
        EXPECT_EQ (processing.run (512, &chord, &changes, 0.7f), Steinberg::kResultFalse);
        EXPECT_EQ (processing.peakOfAllChannels(), 0.0f) << "the host's buffers were left as they were";
        EXPECT_TRUE (heldState (instance.state()) == before) << "the stored state changed";

        // Started now, the instance plays nothing it was given before; given now, the
        // chord sounds far above the organ at rest.
        ASSERT_TRUE (instance.start (44100.0, 512));
        const auto atRest = peakOfBlocks (processing, 20);
        EXPECT_TRUE (heldState (instance.state()) == before) << "the stored state changed";
        ASSERT_EQ (processing.run (512, &chord, nullptr), Steinberg::kResultTrue);
        EXPECT_GT (peakOfBlocks (processing, 20), 10.0f * atRest) << "the chord given before was played";
    }
}

TEST (Vst3HostileInput, ABlockOfANegativeLengthIsRefusedAndTouchesNothing)
{
    // The count of samples is a signed number in the block a host hands over; a negative
    // one was taken as a length. The host's buffers, the notes given with it and the
    // instance stay as they were, and the next block plays.
    for (const int claimed : { -1, -5, std::numeric_limits<int>::min() })
    {
        SCOPED_TRACE (claimed);
        Vst3Direct::DirectInstance instance;
        ASSERT_TRUE (instance.isValid()) << "could not load " << ZW6_VST3_BUNDLE;
        ASSERT_TRUE (instance.start (44100.0, 512));
        Vst3Direct::Processing processing (instance.component);

        Vst3Direct::EventList chord;
        chord.addNoteOn (0, 60, 0);
        chord.addNoteOn (0, 67, 0);
        {
            const HangWatchdog watchdog ("a block of a negative length");
            EXPECT_EQ (processing.runClaiming (claimed, 512, &chord, nullptr, 0.7f), Steinberg::kResultFalse);
        }
        for (const auto* channel : { &processing.left, &processing.right, &processing.dryLeft, &processing.dryRight })
            EXPECT_TRUE (std::all_of (channel->begin(), channel->end(), [] (float s) { return s == 0.7f; }))
                << "the host's buffers were written";

        const auto atRest = peakOfBlocks (processing, 20);
        ASSERT_EQ (processing.run (512, &chord, nullptr), Steinberg::kResultTrue);
        EXPECT_GT (peakOfBlocks (processing, 20), 10.0f * atRest) << "the chord given with the refused block was played, or nothing plays";
    }
}

TEST (Vst3HostileInput, SettingUpOnAnotherThreadWhileBlocksRunLeavesTheBlocksWhole)
{
    // Hosts must not, but some do: the audio thread plays blocks while another thread
    // deactivates the instance, sets it up for another block length and rate and
    // activates it again. The wrapper's scratch buffers were freed and made anew under the running
    // block (a corrupted heap, then a crash). Every block is now played whole or
    // refused whole, and the instance plays on afterwards.
    namespace Vst = Steinberg::Vst;
    Vst3Direct::DirectInstance instance;
    ASSERT_TRUE (instance.isValid()) << "could not load " << ZW6_VST3_BUNDLE;
    ASSERT_TRUE (instance.start (44100.0, 2048));
    Vst3Direct::Processing processing (instance.component);

    std::atomic<bool> stopBlocks { false };
    std::atomic<int> played { 0 }, refused { 0 }, notFinite { 0 };
    std::thread audio ([&]
    {
        Vst3Direct::EventList chord;
        chord.addNoteOn (0, 60, 0);
        chord.addNoteOn (0, 67, 100);
        while (! stopBlocks.load())
        {
            const auto result = processing.run (2048, &chord, nullptr);
            (result == Steinberg::kResultTrue ? played : refused).fetch_add (1);
            if (processing.peakOfAllChannels() >= 1.0e9f)
                notFinite.fetch_add (1);
        }
    });

    {
        // The audio thread stops however the checks below end.
        const AtScopeEnd stopAudio { [&] { stopBlocks = true; audio.join(); } };
        for (int cycle = 0; cycle < 1000; ++cycle)
        {
            // A hang is one set-up that never ends; the thousand of them together take
            // seconds, and most of a minute on a busy machine.
            const HangWatchdog watchdog ("one set-up while blocks run");
            ASSERT_EQ (instance.component->setActive (false), Steinberg::kResultOk);
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, cycle % 2 == 0 ? 32 : 4096, cycle % 4 < 2 ? 44100.0 : 48000.0 };
            ASSERT_EQ (instance.processor->setupProcessing (setup), Steinberg::kResultOk);
            ASSERT_EQ (instance.component->setActive (true), Steinberg::kResultOk);
        }
        // Blocks ran beside the changes, and after them.
        const auto playedBefore = played.load();
        ASSERT_TRUE (waitFor ([&] { return played.load() >= playedBefore + 10; }, std::chrono::seconds (20)))
            << "ten blocks played after the changes, in 20 s: " << played.load() - playedBefore;
    }
    EXPECT_EQ (notFinite.load(), 0);
    EXPECT_GT (peakOfBlocks (processing, 20), 0.01f) << "the chord does not sound after the changes";
}

TEST (Vst3HostileInput, AnEmptyOrOversizedStateIsRefusedAndTold)
{
    // The wrapper read a state stream of unknown size to its end, however long, and an
    // empty one restored nothing without a word (hosts do not show setState's result).
    // Each is refused now, before the organ reads it, and told where the organ tells
    // every refusal (its log on the standard error, among others); the organ keeps its
    // sound, and a state of its own still restores.
    Vst3Direct::DirectInstance instance;
    ASSERT_TRUE (instance.isValid()) << "could not load " << ZW6_VST3_BUNDLE;
    const auto stored = instance.state();
    ASSERT_GT (stored.getSize(), 8u);

    juce::MemoryBlock oversized (40 * 1024 * 1024, true);
    const struct { const char* what; juce::MemoryBlock state; const char* told; } cases[] = {
        { "an empty state", {}, "ZW6-II: The state the host gave back could not be read (it is empty): nothing of it was restored." },
        { "a state of 40 MB", oversized, "ZW6-II: The state the host gave back could not be read (it is more than " },
    };

    const auto errors = juce::File::createTempFile (".log");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::fflush (stderr);
        const int original = ::dup (2);
        const int file = ::open (errors.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_TRUE (original >= 0 && file >= 0 && ::dup2 (file, 2) >= 0);
        const auto result = instance.restore (c.state);
        std::fflush (stderr);
        ::dup2 (original, 2);
        ::close (original);
        ::close (file);

        EXPECT_NE (result, Steinberg::kResultTrue);
        EXPECT_TRUE (errors.loadFileAsString().contains (c.told)) << errors.loadFileAsString();
        EXPECT_EQ (instance.state(), stored) << "nothing of it was restored";
    }
    errors.deleteFile();
    EXPECT_EQ (instance.restore (stored), Steinberg::kResultTrue);
}

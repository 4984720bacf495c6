// Loads the built VST3 bundle through the framework's own VST3 hosting, as a host
// does, and checks what a host sees: identity, parameters and bus layouts.

#include "core/ControlTable.h"
#include "host/BundleInstance.h"
#include "host/Vst3Direct.h"
#include "support/ScopedTestHome.h"
#include "support/XAtoms.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <map>

namespace
{
struct HostedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

HostedPlugin& hosted()
{
    static HostedPlugin plugin = []
    {
        HostedPlugin result;
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, ZW6_VST3_BUNDLE);
        if (found.isEmpty())
            return result;

        result.description = *found[0];
        juce::String error;
        result.instance = format.createInstanceFromDescription (result.description, 44100.0, 512, error);
        return result;
    }();
    return plugin;
}

/** The host's parameters of our own, without the framework's controller emulation. */
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& p)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* param : p.getParameters())
        if (! param->getName (100).startsWith ("MIDI CC "))
            result.add (param);
    return result;
}

/** The values of the bank's first program, by control ID, as a new instance applies them. */
std::map<juce::String, float> firstProgramValues()
{
    std::map<juce::String, float> values;
    const auto bank = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Velstrand/ZW6-II/ZW6II.programs");
    auto root = juce::parseXML (bank);
    if (root == nullptr)
        return values;

    const juce::XmlElement* first = nullptr;
    for (auto* program : root->getChildWithTagNameIterator ("Program"))
        if (first == nullptr || program->getIntAttribute ("ID") < first->getIntAttribute ("ID"))
            first = program;
    if (first != nullptr)
        for (auto* row : first->getChildWithTagNameIterator ("Parameter"))
            values[row->getStringAttribute ("ID")] = (float) row->getDoubleAttribute ("Value");
    return values;
}

juce::String vst3IdFor (const juce::String& controlId)
{
    // The VST3 client numbers parameters by the hash of their ID, kept positive.
    return juce::String ((juce::uint32) controlId.hashCode() & 0x7fffffffu);
}
} // namespace

TEST (Vst3Bundle, LoadsWithItsIdentity)
{
    auto& p = hosted();
    ASSERT_NE (p.instance, nullptr) << "could not load " << ZW6_VST3_BUNDLE;

    EXPECT_EQ (p.description.name, juce::String ("ZW6-II"));
    EXPECT_EQ (p.description.manufacturerName, juce::String ("Velstrand"));
    EXPECT_EQ (p.description.version, juce::String ("2.3.0"));
    EXPECT_TRUE (p.description.isInstrument);
    EXPECT_EQ (p.description.category, juce::String ("Instrument|Synth"));
    EXPECT_EQ (p.description.numInputChannels, 0);
    EXPECT_EQ (p.instance->getName(), juce::String ("ZW6-II"));
    EXPECT_TRUE (p.instance->acceptsMidi());
    EXPECT_TRUE (p.instance->producesMidi());
}

TEST (Vst3Bundle, ParametersAsTheTableSaysPlusBypass)
{
    auto& p = hosted();
    ASSERT_NE (p.instance, nullptr);

    auto params = ownParameters (*p.instance);
    ASSERT_EQ (params.size(), numControls + 1);

    auto* bypass = p.instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (params.getLast(), bypass);

    const auto firstProgram = firstProgramValues();
    ASSERT_FALSE (firstProgram.empty());

    for (int i = 0; i < numControls; ++i)
    {
        auto& row = controlInfoTable[(size_t) i];
        auto* param = params[i];
        EXPECT_EQ (param->getName (100), row.name) << i;

        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
            EXPECT_EQ (withId->getParameterID(), vst3IdFor (row.id)) << row.id;
        else
            ADD_FAILURE() << "hosted parameter without an ID: " << row.id;

        // The declared default is what a new instance plays: the first program's value,
        // the table's default where that program leaves the control alone.
        const bool discrete = isDiscreteControl (row);
        const float normalisedDefault = discrete ? (row.defaultValue - row.minValue) / (row.maxValue - row.minValue)
                                                 : row.defaultValue;
        const auto fromProgram = firstProgram.find (row.id);
        EXPECT_NEAR (param->getDefaultValue(), fromProgram != firstProgram.end() ? fromProgram->second : normalisedDefault, 1.0e-4f)
            << row.id;

        // The VST3 client reports the steps of discrete parameters only; continuous
        // ones reach the host as plain continuous values. The rotary speed switch runs
        // from 0 to 1 in the three steps it plays (slow, stop, fast).
        const bool rotarySwitch = row.id == "sld_RotarySwitch";
        EXPECT_EQ (param->isDiscrete(), discrete || rotarySwitch) << row.id;
        if (rotarySwitch)
            EXPECT_EQ (param->getNumSteps(), 3) << row.id;
        else if (discrete)
            EXPECT_EQ (param->getNumSteps(), (int) (row.maxValue - row.minValue) + 1) << row.id;
        else
            EXPECT_EQ (param->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps()) << row.id;
    }
}

TEST (Vst3Bundle, AHostSeesWhatANewInstancePlays)
{
    // A host takes a new instance's values from what the plug-in declares (the parameter
    // information's defaults, which a VST3 host such as Ardour shows until told that the
    // values changed) or from the controller's values: both must be what sounds, the
    // first program's values.
    auto& p = hosted();
    ASSERT_NE (p.instance, nullptr);
    juce::VST3PluginFormat format;
    juce::String error;
    auto fresh = format.createInstanceFromDescription (p.description, 44100.0, 512, error);
    ASSERT_NE (fresh, nullptr) << error;

    const auto firstProgram = firstProgramValues();
    const auto volume = firstProgram.find ("sld_Volume");
    ASSERT_NE (volume, firstProgram.end());
    ASSERT_GT (std::abs (volume->second - controlInfoTable[(size_t) findControlIndex ("sld_Volume")].defaultValue), 0.05f)
        << "the first program plays another volume than the table's default";

    auto params = ownParameters (*fresh);
    auto* hostVolume = params[findControlIndex ("sld_Volume")];
    EXPECT_NEAR (hostVolume->getValue(), volume->second, 1.0e-3f) << "the controller's value";
    EXPECT_NEAR (hostVolume->getDefaultValue(), volume->second, 1.0e-3f) << "the declared default";

    for (int i = 0; i < numControls; ++i)
        EXPECT_NEAR (params[i]->getDefaultValue(), params[i]->getValue(), 1.0e-3f) << controlInfoTable[(size_t) i].id;
}

TEST (Vst3Bundle, BusLayouts)
{
    auto& p = hosted();
    ASSERT_NE (p.instance, nullptr);
    auto& plugin = *p.instance;

    ASSERT_EQ (plugin.getBusCount (false), 2);
    EXPECT_EQ (plugin.getBusCount (true), 0);
    EXPECT_EQ (plugin.getBus (false, 0)->getName(), juce::String ("ZW6-II"));
    EXPECT_EQ (plugin.getBus (false, 1)->getName(), juce::String ("Dry Organ"));

    auto layoutWithMain = [] (juce::AudioChannelSet main)
    {
        juce::AudioProcessor::BusesLayout l;
        l.outputBuses.add (main);
        l.outputBuses.add (juce::AudioChannelSet::stereo());
        return l;
    };

    EXPECT_TRUE (plugin.checkBusesLayoutSupported (layoutWithMain (juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (plugin.checkBusesLayoutSupported (layoutWithMain (juce::AudioChannelSet::createLCR())));
    EXPECT_FALSE (plugin.checkBusesLayoutSupported (layoutWithMain (juce::AudioChannelSet::mono())));

    // A four-channel main bus carries the dry organ itself: only with the dry bus off.
    // (A VST3 host sends every bus's arrangement whether the bus is active or not, and
    // the framework's client asks with the dry bus's arrangement as given, so through
    // VST3 a four-channel main bus always comes with a stereo dry bus and is refused.)
    // A dry bus of another shape than stereo would get no dry signal at all.
    EXPECT_FALSE (plugin.checkBusesLayoutSupported (layoutWithMain (juce::AudioChannelSet::quadraphonic())));
    for (auto dry : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create7point1() })
    {
        juce::AudioProcessor::BusesLayout odd;
        odd.outputBuses.add (juce::AudioChannelSet::stereo());
        odd.outputBuses.add (dry);
        EXPECT_FALSE (plugin.checkBusesLayoutSupported (odd)) << dry.getDescription();
    }
}

TEST (Vst3Bundle, BusArrangementsAreTakenByTheirSpeakers)
{
    // A fresh, inactive instance: a host sets arrangements before it activates one.
    auto plugin = newBundleInstance();
    ASSERT_NE (plugin, nullptr) << "could not load " << ZW6_VST3_BUNDLE;
    auto* processor = Vst3Direct::query<Steinberg::Vst::IAudioProcessor> (Vst3Direct::componentOf (*plugin));
    ASSERT_NE (processor, nullptr);

    namespace Arr = Steinberg::Vst::SpeakerArr;
    // The organ's left and right belong on left and right speakers on either bus; a
    // two-channel arrangement of other speakers is refused, not served by count. (A
    // four-channel main bus always comes with the dry bus's stereo arrangement here,
    // which the organ cannot serve beside it: refused, see BusLayouts.)
    struct Case { const char* what; Steinberg::Vst::SpeakerArrangement main, dry; bool accepted; };
    const Case cases[] = {
        { "stereo, dry organ stereo",          Arr::kStereo,         Arr::kStereo,         true },
        { "centre and LFE on both",            Arr::kStereoCLfe,     Arr::kStereoCLfe,     false },
        { "centre and LFE, dry organ stereo",  Arr::kStereoCLfe,     Arr::kStereo,         false },
        { "stereo, dry organ centre and LFE",  Arr::kStereo,         Arr::kStereoCLfe,     false },
        { "surround pair, dry organ stereo",   Arr::kStereoSurround, Arr::kStereo,         false },
        { "stereo, dry organ surround pair",   Arr::kStereo,         Arr::kStereoSurround, false },
        { "stereo, dry organ side pair",       Arr::kStereo,         Arr::kStereoSide,     false },
        { "centre pair, dry organ stereo",     Arr::kStereoCenter,   Arr::kStereo,         false },
        { "quadraphonic, dry organ stereo",    Arr::k40Music,        Arr::kStereo,         false },
        { "mono, dry organ stereo",            Arr::kMono,           Arr::kStereo,         false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Steinberg::Vst::SpeakerArrangement outputs[] = { c.main, c.dry };
        Steinberg::Vst::SpeakerArrangement noInput = 0;
        const auto result = processor->setBusArrangements (&noInput, 0, outputs, 2);
        EXPECT_EQ (result, c.accepted ? Steinberg::kResultTrue : Steinberg::kResultFalse);

        if (c.accepted)
        {
            Steinberg::Vst::SpeakerArrangement main = 0, dry = 0;
            EXPECT_EQ (processor->getBusArrangement (Steinberg::Vst::kOutput, 0, main), Steinberg::kResultTrue);
            EXPECT_EQ (processor->getBusArrangement (Steinberg::Vst::kOutput, 1, dry), Steinberg::kResultTrue);
            EXPECT_EQ (main, c.main);
            EXPECT_EQ (dry, c.dry);
        }
    }

    // The framework's hosting asks the same question through the plug-in's layouts.
    using Set = juce::AudioChannelSet;
    const auto centreAndLfe = Set::channelSetWithChannels ({ Set::centre, Set::LFE });
    juce::AudioProcessor::BusesLayout bothCentreAndLfe;
    bothCentreAndLfe.outputBuses.add (centreAndLfe);
    bothCentreAndLfe.outputBuses.add (centreAndLfe);
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (bothCentreAndLfe));

    juce::AudioProcessor::BusesLayout stereoPair;
    stereoPair.outputBuses.add (Set::stereo());
    stereoPair.outputBuses.add (Set::stereo());
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (stereoPair));
    processor->release();
}

TEST (Vst3Bundle, PlaysMidiOnThreeChannelsAndFollowsAutomation)
{
    auto& p = hosted();
    ASSERT_NE (p.instance, nullptr);
    auto& plugin = *p.instance;

    plugin.prepareToPlay (44100.0, 512);

    auto renderPeak = [&plugin] (juce::MidiBuffer first, int blocks)
    {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), 512);
            buffer.clear();
            juce::MidiBuffer midi;
            if (b == 0)
                midi = first;
            plugin.processBlock (buffer, midi);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        return -1.0f;
            if (b >= blocks / 2)
                peak = std::max (peak, buffer.getMagnitude (0, 0, 512));
        }
        return peak;
    };

    EXPECT_LT (renderPeak ({}, 20), 0.01f) << "silence without notes";

    juce::MidiBuffer chord;
    chord.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    chord.addEvent (juce::MidiMessage::noteOn (2, 48, (juce::uint8) 100), 0);
    chord.addEvent (juce::MidiMessage::noteOn (3, 36, (juce::uint8) 100), 0);
    const float loud = renderPeak (chord, 40);
    EXPECT_GT (loud, 0.02f) << "the organ sounds";

    // Host automation of the volume reaches the engine.
    auto params = ownParameters (plugin);
    params[0]->setValueNotifyingHost (0.1f);
    const float quiet = renderPeak ({}, 40);
    EXPECT_GT (quiet, 0.0f);
    EXPECT_LT (quiet, loud * 0.5f);
    plugin.releaseResources();
}

TEST (Vst3Bundle, StateSurvivesANewInstanceAndOneProgramIsShown)
{
    auto& p = hosted();
    ASSERT_NE (p.instance, nullptr);
    // The processor reports one program to a VST3 host, which JUCE's client then shows
    // as no program list at all.
    EXPECT_LE (p.instance->getNumPrograms(), 1);

    auto params = ownParameters (*p.instance);
    params[findControlIndex ("sld_Drive")]->setValueNotifyingHost (0.8f);
    params[findControlIndex ("cmb_Generator")]->setValueNotifyingHost (13.0f / 22.0f);
    juce::MemoryBlock state;
    p.instance->getStateInformation (state);
    EXPECT_GT (state.getSize(), 8u);

    juce::VST3PluginFormat format;
    juce::String error;
    auto second = format.createInstanceFromDescription (p.description, 44100.0, 512, error);
    ASSERT_NE (second, nullptr) << error;
    second->setStateInformation (state.getData(), (int) state.getSize());

    auto restored = ownParameters (*second);
    for (int i = 0; i < numControls; ++i)
    {
        if (controlInfoTable[(size_t) i].id == "btn_RotaryBrake")
            continue;   // follows the speed switch, not stored
        EXPECT_NEAR (restored[i]->getValue(), params[i]->getValue(), 1.0e-3f) << controlInfoTable[(size_t) i].id;
    }
}

int main (int argc, char** argv)
{
    ScopedTestHome home;
    internWindowManagerAtoms();
    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        hosted().instance.reset();
    }
    return result;
}

#include "core/ControlTable.h"
#include "processor/HostParameters.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramBank.h"
#include "processor/SettingsLocation.h"
#include "ProcessorSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/** The "Value" texts of every element below the given one that has one. */
void collectValueTexts (const juce::XmlElement& e, juce::StringArray& values)
{
    if (e.hasAttribute ("Value"))
        values.add (e.getStringAttribute ("Value"));
    for (auto* child : e.getChildIterator())
        collectValueTexts (*child, values);
}

/** The value texts that are not plain finite numbers ("nan", "inf", "-inf"). */
juce::StringArray valuesThatAreNotNumbers (const juce::XmlElement& root)
{
    juce::StringArray values, odd;
    collectValueTexts (root, values);
    for (const auto& v : values)
        if (v.isEmpty() || ! v.containsOnly ("0123456789.-+eE"))
            odd.add (v);
    return odd;
}
} // namespace

TEST (ProcessorIdentity, NameBusesAndMidi)
{
    PluginProjectAudioProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("ZW6-II"));
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);

    ASSERT_EQ (p.getBusCount (false), 2);
    EXPECT_EQ (p.getBusCount (true), 0);
    EXPECT_EQ (p.getBus (false, 0)->getName(), juce::String ("ZW6-II"));
    EXPECT_EQ (p.getBus (false, 1)->getName(), juce::String ("Dry Organ"));
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 1)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST (ProcessorIdentity, BusLayoutsAreAcceptedOnlyWhereTheDryOrganIsServed)
{
    PluginProjectAudioProcessor p;
    using Set = juce::AudioChannelSet;
    const auto off = Set::disabled();

    // Two-channel arrangements of other speakers than left and right: the organ's left
    // and right would land on them.
    const auto centreAndLfe = Set::channelSetWithChannels ({ Set::centre, Set::LFE });
    const auto surroundPair = Set::channelSetWithChannels ({ Set::leftSurround, Set::rightSurround });
    const auto centrePair = Set::channelSetWithChannels ({ Set::leftCentre, Set::rightCentre });
    const auto sidePair = Set::channelSetWithChannels ({ Set::leftSurroundSide, Set::rightSurroundSide });

    // Accepted: what the block processing fills (organ on 1-2, dry organ on 3-4 when the
    // block has four channels), by speaker: the organ's left and right on left and
    // right, a four-channel main bus as two pairs. Everything else would be accepted and
    // left unserved or put where the host does not expect it.
    struct Case { const char* what; Set main, dry; bool accepted; };
    const Case cases[] = {
        { "stereo, dry organ stereo",           Set::stereo(),               Set::stereo(),                  true },
        { "stereo, dry organ off",              Set::stereo(),               off,                            true },
        { "quad alone",                         Set::quadraphonic(),         off,                            true },
        { "four discrete alone",                Set::discreteChannels (4),   off,                            true },
        { "quad with the dry organ on",         Set::quadraphonic(),         Set::stereo(),                  false },
        { "four discrete with the dry organ on", Set::discreteChannels (4),  Set::stereo(),                  false },
        { "stereo, dry organ mono",             Set::stereo(),               Set::mono(),                    false },
        { "stereo, dry organ 5.1",              Set::stereo(),               Set::create5point1(),           false },
        { "stereo, dry organ 7.1",              Set::stereo(),               Set::create7point1(),           false },
        { "stereo, dry organ quad",             Set::stereo(),               Set::quadraphonic(),            false },
        { "mono, dry organ stereo",             Set::mono(),                 Set::stereo(),                  false },
        { "mono alone",                         Set::mono(),                 off,                            false },
        { "LCR, dry organ stereo",              Set::createLCR(),            Set::stereo(),                  false },
        { "5.1 alone",                          Set::create5point1(),        off,                            false },
        { "main off, dry organ stereo",         off,                         Set::stereo(),                  false },
        { "centre and LFE on both",             centreAndLfe,                centreAndLfe,                   false },
        { "centre and LFE, dry organ stereo",   centreAndLfe,                Set::stereo(),                  false },
        { "centre and LFE, dry organ off",      centreAndLfe,                off,                            false },
        { "stereo, dry organ centre and LFE",   Set::stereo(),               centreAndLfe,                   false },
        { "surround pair, dry organ stereo",    surroundPair,                Set::stereo(),                  false },
        { "stereo, dry organ surround pair",    Set::stereo(),               surroundPair,                   false },
        { "centre pair, dry organ stereo",      centrePair,                  Set::stereo(),                  false },
        { "stereo, dry organ side pair",        Set::stereo(),               sidePair,                       false },
        { "two discrete, dry organ stereo",     Set::discreteChannels (2),   Set::stereo(),                  false },
        { "stereo, dry organ two discrete",     Set::stereo(),               Set::discreteChannels (2),      false },
        { "LCRS alone",                         Set::createLCRS(),           off,                            false },
        { "L R C LFE alone",                    Set::channelSetWithChannels ({ Set::left, Set::right, Set::centre, Set::LFE }), off, false },
        { "first-order ambisonics alone",       Set::ambisonic (1),          off,                            false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.main);
        layout.outputBuses.add (c.dry);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }

    EXPECT_FALSE (p.checkBusesLayoutSupported (juce::AudioProcessor::BusesLayout {}));

    // A layout the host then sets is the one the block sees: a stereo main bus with the
    // dry organ off gives two-channel blocks.
    juce::AudioProcessor::BusesLayout stereoAlone;
    stereoAlone.outputBuses.add (Set::stereo());
    stereoAlone.outputBuses.add (off);
    ASSERT_TRUE (p.setBusesLayout (stereoAlone));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorParameters, OnePerRowInTableOrder)
{
    PluginProjectAudioProcessor p;
    auto& params = p.getParameters();
    ASSERT_EQ (params.size(), numControls);

    for (int i = 0; i < numControls; ++i)
    {
        auto& row = controlInfoTable[(size_t) i];
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr) << row.id;
        EXPECT_EQ (param->getParameterIndex(), i);
        EXPECT_EQ (param->getParameterID(), row.id);
        EXPECT_EQ (param->getVersionHint(), 0);
        EXPECT_EQ (param->getName (100), row.name);
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_FALSE (param->isBoolean()) << row.id;
        EXPECT_TRUE (param->getLabel().isEmpty());

        auto& range = param->getNormalisableRange();
        if (isDiscreteControl (row))
        {
            EXPECT_TRUE (param->isDiscrete()) << row.id;
            EXPECT_EQ (range.start, row.minValue) << row.id;
            EXPECT_EQ (range.end, row.maxValue) << row.id;
            EXPECT_EQ (range.interval, 1.0f) << row.id;
            EXPECT_EQ (param->getNumSteps(), (int) (row.maxValue - row.minValue) + 1) << row.id;
        }
        else if (row.id == "sld_RotarySwitch")
        {
            // The three positions it plays: slow, stop, fast.
            EXPECT_TRUE (param->isDiscrete());
            EXPECT_EQ (range.start, 0.0f);
            EXPECT_EQ (range.end, 1.0f);
            EXPECT_EQ (range.interval, 0.5f);
            EXPECT_EQ (param->getNumSteps(), 3);
            EXPECT_EQ (param->getText (0.0f, 100), juce::String ("Slow"));
            EXPECT_EQ (param->getText (0.3f, 100), juce::String ("Stop"));
            EXPECT_EQ (param->getText (1.0f, 100), juce::String ("Fast"));
            EXPECT_EQ (param->getValueForText ("Stop"), 0.5f);
        }
        else
        {
            EXPECT_FALSE (param->isDiscrete()) << row.id;
            EXPECT_EQ (range.start, 0.0f);
            EXPECT_EQ (range.end, 1.0f);
            EXPECT_FLOAT_EQ (range.interval, 0.001f);
        }
        // A new instance declares what it plays: the first program's values, and the
        // table's default where that program leaves a control alone.
        EXPECT_FLOAT_EQ (param->getDefaultValue(), param->getValue()) << row.id;
        EXPECT_FLOAT_EQ (makeHostParameter (row)->convertFrom0to1 (makeHostParameter (row)->getDefaultValue()), row.defaultValue) << row.id;
    }
}

TEST (ProcessorParameters, ANewInstanceDeclaresTheSoundOfItsFirstProgramAsDefaults)
{
    // The factory's first program plays the volume at 0.7, the table declares 0.5: a host
    // that takes the declared defaults for a new instance's values (a VST3 host reads them
    // from the parameter information) must see 0.7, the value that sounds.
    const juce::File settings (SettingsLocation::settingsFolderPath());
    settings.deleteRecursively();
    PluginProjectAudioProcessor p;
    auto& volume = *p.getParameters()[findControlIndex ("sld_Volume")];
    const auto& row = controlInfoTable[(size_t) findControlIndex ("sld_Volume")];
    ASSERT_NE (volume.getValue(), row.defaultValue) << "the first program sets its own volume";
    EXPECT_FLOAT_EQ (volume.getDefaultValue(), volume.getValue());

    int differing = 0;
    for (auto* parameter : p.getParameters())
    {
        auto* hosted = dynamic_cast<HostParameter*> (parameter);
        ASSERT_NE (hosted, nullptr);
        EXPECT_FLOAT_EQ (parameter->getDefaultValue(), parameter->getValue()) << hosted->getParameterID();
        differing += hosted->getTableDefault() != parameter->getValue() ? 1 : 0;
    }
    EXPECT_GT (differing, 1);

    // Later changes (a host's automation, a restored state) leave the declared defaults
    // alone: they stay what a new instance plays.
    volume.setValueNotifyingHost (0.1f);
    EXPECT_NE (volume.getDefaultValue(), 0.1f);
}

TEST (ProcessorParameters, TellingRanges)
{
    PluginProjectAudioProcessor p;
    auto find = [&p] (const char* id)
    {
        return dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[findControlIndex (id)]);
    };

    EXPECT_EQ (find ("cmb_Generator")->getNumSteps(), 23);
    EXPECT_EQ (find ("cmb_LowerOctave")->getNormalisableRange().start, -1.0f);
    EXPECT_EQ (find ("cmb_LowerOctave")->getNumSteps(), 3);
    EXPECT_EQ (find ("sld_AmpSelection")->getNumSteps(), 4);
    EXPECT_EQ (find ("sld_VibratoChorus")->getNumSteps(), 6);
    EXPECT_FALSE (find ("sld_Volume")->isDiscrete());
    EXPECT_FLOAT_EQ (find ("sld_Volume")->convertFrom0to1 (find ("sld_Volume")->convertTo0to1 (0.3337f)), 0.334f);
}

TEST (ProcessorParameters, AValueThatIsNotANumberIsRefusedAndTheLastOneKept)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // A continuous and a discrete row, set by the host's road (which tells the listeners)
    // and by the plain road (a state or a program that sets values quietly).
    struct Case { const char* id; float before; float refused; bool notifying; };
    const Case cases[] = {
        { "sld_Volume",    0.3f,          nan,  true },
        { "sld_Volume",    0.3f,          inf,  true },
        { "sld_Volume",    0.3f,          -inf, false },
        { "cmb_Generator", 13.0f / 22.0f, nan,  false },
        { "cmb_Generator", 13.0f / 22.0f, inf,  true },
        { "cmb_Generator", 13.0f / 22.0f, -inf, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " given " + juce::String (c.refused) + (c.notifying ? ", notifying" : ""));
        auto& param = parameterOf (p, c.id);
        param.setValueNotifyingHost (c.before);
        const float kept = param.getValue();
        ASSERT_NEAR (kept, c.before, 1.0e-3f);

        if (c.notifying)
            param.setValueNotifyingHost (c.refused);
        else
            param.setValue (c.refused);

        EXPECT_EQ (param.getValue(), kept);
        EXPECT_TRUE (std::isfinite (dynamic_cast<HostParameter&> (param).get()));
        EXPECT_EQ (param.getCurrentValueAsText(), param.getText (kept, 0));
    }

    // Neither the host's state nor a program stored afterwards carries anything that is
    // not a number.
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (nan);

    juce::MemoryBlock state;
    p.getStateInformation (state);
    const auto stateXml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (stateXml, nullptr);
    juce::StringArray stateValues;
    collectValueTexts (*stateXml, stateValues);
    EXPECT_EQ (stateValues.size(), numControls);
    EXPECT_EQ (valuesThatAreNotNumbers (*stateXml).joinIntoString (" "), juce::String()) << "in the host's state";

    ASSERT_GE (p.programManager->storeProgram ("Not a number"), 0);
    const auto bank = juce::parseXML (CleanSettingsFolder::folder().getChildFile ("ZW6II.programs"));
    ASSERT_NE (bank, nullptr);
    ASSERT_TRUE (bank->toString().contains ("Not a number"));
    EXPECT_EQ (valuesThatAreNotNumbers (*bank).joinIntoString (" "), juce::String()) << "in the bank on disk";
}

#include "core/ControlTable.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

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

TEST (ProcessorIdentity, BusLayouts)
{
    PluginProjectAudioProcessor p;
    auto layoutWithMain = [] (juce::AudioChannelSet main)
    {
        juce::AudioProcessor::BusesLayout l;
        l.outputBuses.add (main);
        l.outputBuses.add (juce::AudioChannelSet::stereo());
        return l;
    };

    EXPECT_TRUE (p.checkBusesLayoutSupported (layoutWithMain (juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layoutWithMain (juce::AudioChannelSet::discreteChannels (4))));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layoutWithMain (juce::AudioChannelSet::createLCR())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layoutWithMain (juce::AudioChannelSet::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (juce::AudioProcessor::BusesLayout {}));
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
        else
        {
            EXPECT_FALSE (param->isDiscrete()) << row.id;
            EXPECT_EQ (range.start, 0.0f);
            EXPECT_EQ (range.end, 1.0f);
            EXPECT_FLOAT_EQ (range.interval, 0.001f);
        }
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getDefaultValue()), row.defaultValue) << row.id;
    }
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

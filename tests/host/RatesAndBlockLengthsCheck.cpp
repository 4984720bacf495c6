// What a host may do with the sample rate and the block length through the built VST3
// module's own interfaces: prepare again at another rate after blocks that ended inside
// a hold group, and hand over a block longer than it announced. Both were met with
// writes outside a buffer (a crash, a corrupted heap) or a block that never returned. A
// crash here ends the whole check, which fails it; a hang is ended by a watchdog.

#include "core/ControlTable.h"
#include "engine/RenderedSignal.h"
#include "host/Vst3Direct.h"
#include "support/HangWatchdog.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace Vst = Steinberg::Vst;

/** The controller's ID of one of the organ's parameters, found by the title the host shows. */
Vst::ParamID parameterId (Vst::IEditController& controller, const char* controlId)
{
    const auto title = controlInfoTable[(size_t) findControlIndex (controlId)].name;
    for (Steinberg::int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller.getParameterInfo (i, info) == Steinberg::kResultOk
            && juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.title)) == title)
            return info.id;
    }
    return Vst::kNoParamId;
}

/** setupProcessing for real-time blocks at the rate, then setActive (true). */
bool activate (Vst3Direct::DirectInstance& instance, double rate, int maxSamplesPerBlock)
{
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxSamplesPerBlock, rate };
    return instance.processor->setupProcessing (setup) == Steinberg::kResultOk
        && instance.component->setActive (true) == Steinberg::kResultOk;
}

/** Runs one block and keeps what every channel of both buses gave. */
void runAndKeep (Vst3Direct::Processing& processing, int numSamples, Vst3Direct::EventList* events,
                 Vst3Direct::ParameterChanges* changes, std::vector<float> (&kept)[4])
{
    ASSERT_EQ (processing.run (numSamples, events, changes), Steinberg::kResultTrue);
    const std::vector<float>* channels[] = { &processing.left, &processing.right, &processing.dryLeft, &processing.dryRight };
    for (size_t ch = 0; ch < 4; ++ch)
        kept[ch].insert (kept[ch].end(), channels[ch]->begin(), channels[ch]->end());
}
} // namespace

TEST (Vst3RateChange, EveryBlockSizeAfterAnyRateChangePlaysAtTheNewRate)
{
    // Three blocks of 37 samples leave the first rate's hold group unfinished; the host
    // then deactivates, sets up the second rate and plays blocks of one size.
    struct Change { double from, to; };
    const Change changes[] = {
        { 384000.0, 48000.0 }, { 352800.0, 44100.0 }, { 384000.0, 96000.0 }, { 192000.0, 48000.0 },
        { 176400.0, 44100.0 }, { 384000.0, 192000.0 }, { 8000.0, 384000.0 },
    };
    const int blockSizesAfter[] = { 1, 16, 37, 8192 };

    for (const auto& change : changes)
    {
        Vst3Direct::DirectInstance instance;
        ASSERT_TRUE (instance.isValid()) << "could not load " << ZW6_VST3_BUNDLE;
        Vst3Direct::Processing processing (instance.component);

        // One clear tone on the dry bus: only the 8' drawbars, no vibrato.
        Vst3Direct::ParameterChanges registration;
        for (int d = 1; d <= 9; ++d)
            for (const char* set : { "sld_db_up_a", "sld_db_up_b" })
                registration.set (parameterId (*instance.controller, (juce::String (set) + juce::String (d)).toRawUTF8()), d == 3 ? 1.0 : 0.0);
        registration.set (parameterId (*instance.controller, "btn_TabVibratoUpper"), 0.0);

        for (const int blockSize : blockSizesAfter)
        {
            const auto what = "blocks of " + juce::String (blockSize) + " after a change from " + juce::String (change.from)
                            + " Hz to " + juce::String (change.to) + " Hz";
            SCOPED_TRACE (what);
            const HangWatchdog watchdog (what.toRawUTF8());

            ASSERT_TRUE (activate (instance, change.from, 128));
            for (int b = 0; b < 3; ++b)
                ASSERT_EQ (processing.run (37, nullptr, b == 0 ? &registration : nullptr), Steinberg::kResultTrue);
            ASSERT_EQ (instance.component->setActive (false), Steinberg::kResultOk);

            ASSERT_TRUE (activate (instance, change.to, blockSize));
            Vst3Direct::EventList note;
            note.addNoteOn (0, 69, 0);
            std::vector<float> kept[4];
            const auto total = (size_t) (change.to * 0.35);
            while (kept[2].size() < total)
                runAndKeep (processing, blockSize, kept[2].empty() ? &note : nullptr, nullptr, kept);
            ASSERT_EQ (instance.component->setActive (false), Steinberg::kResultOk);

            for (const auto& channel : kept)
                EXPECT_LT (rendered::peak (channel, 0, channel.size()), 1.0e9f) << "a sample is not finite";
            // A4, measured on the dry organ well after the key's contacts have closed.
            EXPECT_NEAR (rendered::strongestFrequency (kept[2], (size_t) (change.to * 0.1), kept[2].size(), change.to, 380.0, 500.0),
                         440.0, 3.0);
        }
    }
}

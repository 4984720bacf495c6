// What a host may do with the sample rate and the block length through the built VST3
// module's own interfaces: prepare again at another rate after blocks that ended inside
// a hold group, and hand over a block longer than it announced. Both were met with
// writes outside a buffer (a crash, a corrupted heap) or a block that never returned. A
// rate the organ cannot play is refused. A crash here ends the whole check, which fails
// it; a hang is ended by a watchdog.

#include "core/ControlTable.h"
#include "engine/RenderedSignal.h"
#include "host/Vst3Direct.h"
#include "support/HangWatchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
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

/** setupProcessing for blocks at the rate (real-time or offline), then setActive (true). */
bool activate (Vst3Direct::DirectInstance& instance, double rate, int maxSamplesPerBlock, Steinberg::int32 mode)
{
    Vst::ProcessSetup setup { mode, Vst::kSample32, maxSamplesPerBlock, rate };
    return instance.processor->setupProcessing (setup) == Steinberg::kResultOk
        && instance.component->setActive (true) == Steinberg::kResultOk;
}

/** Adds a point to the block's changes of a parameter, in the parameter's own queue. */
void addPoint (Vst3Direct::ParameterChanges& changes, Vst::ParamID id, int offset, double value)
{
    Steinberg::int32 index = 0;
    auto found = std::find_if (changes.queues.begin(), changes.queues.end(), [id] (const auto& q) { return q.id == id; });
    auto* queue = found != changes.queues.end() ? &*found : changes.addParameterData (id, index);
    queue->addPoint (offset, value, index);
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
    // then deactivates, sets up the second rate and plays blocks of one size, in real
    // time or offline.
    struct Change { double from, to; Steinberg::int32 mode; };
    const Change changes[] = {
        { 384000.0, 48000.0, Vst::kRealtime },  { 352800.0, 44100.0, Vst::kOffline },
        { 384000.0, 96000.0, Vst::kOffline },   { 192000.0, 48000.0, Vst::kRealtime },
        { 176400.0, 44100.0, Vst::kRealtime },  { 384000.0, 192000.0, Vst::kRealtime },
        { 8000.0, 384000.0, Vst::kRealtime },
    };
    const int blockSizesAfter[] = { 1, 16, 37, 8192 };

    for (const auto& change : changes)
    {
        Vst3Direct::DirectInstance instance;
        ASSERT_TRUE (instance.isValid()) << "could not load " << ZW6_VST3_BUNDLE;
        Vst3Direct::Processing processing (instance.component);
        processing.processMode = change.mode;

        // One clear tone on the dry bus: only the 8' drawbars, no vibrato.
        Vst3Direct::ParameterChanges registration;
        for (int d = 1; d <= 9; ++d)
            for (const char* set : { "sld_db_up_a", "sld_db_up_b" })
                registration.set (parameterId (*instance.controller, (juce::String (set) + juce::String (d)).toRawUTF8()), d == 3 ? 1.0 : 0.0);
        registration.set (parameterId (*instance.controller, "btn_TabVibratoUpper"), 0.0);

        for (const int blockSize : blockSizesAfter)
        {
            const auto what = "blocks of " + juce::String (blockSize) + " after a change from " + juce::String (change.from)
                            + " Hz to " + juce::String (change.to) + " Hz" + (change.mode == Vst::kOffline ? ", offline" : "");
            SCOPED_TRACE (what);
            const HangWatchdog watchdog (what.toRawUTF8());

            ASSERT_TRUE (activate (instance, change.from, 128, change.mode));
            for (int b = 0; b < 3; ++b)
                ASSERT_EQ (processing.run (37, nullptr, b == 0 ? &registration : nullptr), Steinberg::kResultTrue);
            ASSERT_EQ (instance.component->setActive (false), Steinberg::kResultOk);

            ASSERT_TRUE (activate (instance, change.to, blockSize, change.mode));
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

TEST (Vst3LongBlock, ABlockLongerThanAnnouncedPlaysAsBlocksOfTheAnnouncedLength)
{
    // One block of `length` samples, with notes struck and parameters moved inside its
    // later parts, against the same in blocks of the announced length; then a few
    // ordinary blocks, so that what the long block left behind is heard too. A parameter
    // takes the last of its points in each block of the announced length; the stand-in
    // for controller 7 reaches the organ as the controller, at its sample.
    struct Case { int announced, length; };
    const Case cases[] = { { 512, 1024 }, { 512, 4096 }, { 512, 16384 }, { 64, 1001 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.length) + " samples after announcing " + juce::String (c.announced));
        const HangWatchdog watchdog ("a block longer than announced");
        const int notesAt[] = { 0, c.announced - 1, c.announced, c.length / 2 + 3, c.length - 1 };
        const int pitches[] = { 60, 64, 67, 71, 74 };

        std::vector<float> whole[4], pieces[4];
        for (const bool inPieces : { false, true })
        {
            Vst3Direct::DirectInstance instance;
            ASSERT_TRUE (instance.isValid()) << "could not load " << ZW6_VST3_BUNDLE;
            ASSERT_TRUE (instance.start (44100.0, c.announced));
            Vst3Direct::Processing processing (instance.component);
            auto& kept = inPieces ? pieces : whole;

            const auto volume = parameterId (*instance.controller, "sld_Volume");
            const auto percussion = parameterId (*instance.controller, "btn_TabPercussion");
            const auto controller7 = instance.standIn (0, 7);
            struct Point { Vst::ParamID id; int offset; double value; };
            const Point points[] = {
                { volume, c.announced + 5, 0.4 },        { volume, c.length * 3 / 4, 0.25 },
                { percussion, c.length / 2 - 1, 1.0 },   { controller7, c.length - c.announced / 2, 0.9 },
            };

            for (int start = 0; start < c.length; start += inPieces ? c.announced : c.length)
            {
                const int numSamples = inPieces ? std::min (c.announced, c.length - start) : c.length;
                Vst3Direct::EventList notes;
                for (size_t n = 0; n < std::size (notesAt); ++n)
                    if (notesAt[n] >= start && notesAt[n] < start + numSamples)
                        notes.addNoteOn (0, pitches[n], notesAt[n] - start);
                Vst3Direct::ParameterChanges changes;
                for (const auto& point : points)
                    if (point.offset >= start && point.offset < start + numSamples)
                        addPoint (changes, point.id, point.offset - start, point.value);
                runAndKeep (processing, numSamples, &notes, &changes, kept);
            }
            for (int b = 0; b < 8; ++b)
                runAndKeep (processing, c.announced, nullptr, nullptr, kept);
        }

        for (size_t ch = 0; ch < 4; ++ch)
        {
            SCOPED_TRACE ("channel " + juce::String ((int) ch));
            ASSERT_EQ (whole[ch].size(), pieces[ch].size());
            EXPECT_TRUE (whole[ch] == pieces[ch]) << "largest difference " << rendered::maxDifference (whole[ch], pieces[ch], 0, whole[ch].size());
            EXPECT_GT (rendered::peak (whole[ch], (size_t) c.length - 1, whole[ch].size()), 0.01f) << "the notes sound on after the long block";
        }
    }
}

TEST (Vst3RateChange, ARateTheOrganCannotPlayIsRefusedAndNoRatePassesFullScale)
{
    // A host that goes on after its set-up was refused activates the instance and plays
    // it anyway, which then keeps the set-up it had (the framework's first, 44.1 kHz).
    // A wide chord on both manuals and the pedal, on the organ as it starts, stays below
    // full scale at every rate, as it does at 44.1 kHz (it peaked at +38 dBFS at 1 Hz).
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case { double rate; bool accepted; };
    const Case cases[] = {
        { 1.0, false },      { 100.0, false },   { 4000.0, false },    { 7999.0, false },
        { 0.0, false },      { -44100.0, false }, { notANumber, false }, { infinity, false },
        { 8000.0, true },    { 11025.0, true },  { 44100.0, true },    { 384000.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz");
        const HangWatchdog watchdog ("a rate the organ cannot play");
        Vst3Direct::DirectInstance instance;
        ASSERT_TRUE (instance.isValid()) << "could not load " << ZW6_VST3_BUNDLE;
        Vst3Direct::Processing processing (instance.component);

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, c.rate };
        EXPECT_EQ (instance.processor->setupProcessing (setup), c.accepted ? Steinberg::kResultOk : Steinberg::kResultFalse);
        ASSERT_EQ (instance.component->setActive (true), Steinberg::kResultOk);
        instance.processor->setProcessing (true);

        Vst3Direct::EventList chord;
        for (int pitch : { 60, 64, 67, 70, 72, 76, 79, 84 })
            chord.addNoteOn (0, pitch, 0);
        for (int pitch : { 48, 52, 55, 58 })
            chord.addNoteOn (1, pitch, 0);
        chord.addNoteOn (2, 36, 0);

        float peak = 0.0f;
        for (int block = 0; block < 200; ++block)
        {
            ASSERT_EQ (processing.run (512, block == 0 ? &chord : nullptr, nullptr), Steinberg::kResultTrue);
            peak = std::max (peak, processing.peakOfAllChannels());
        }
        EXPECT_GT (peak, 0.01f) << "nothing sounded";
        EXPECT_LE (peak, 1.0f) << "past full scale";
        instance.processor->setProcessing (false);
        instance.component->setActive (false);
    }
}

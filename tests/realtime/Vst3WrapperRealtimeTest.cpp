// The built VST3 module on the audio thread, through its own process(): the framework's
// wrapper turns the host's changes of the parameters that stand in for MIDI controllers
// into MIDI events for the block, and must do so without the heap, however many there are;
// the host's changes of the organ's own parameters reach it without a lock.

#include "AudioThreadGuard.h"
#include "core/ControlTable.h"
#include "host/Vst3Direct.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

TEST (RealtimeSafety, Vst3BlockWithEveryControllerStandInChangingNeitherAllocatesNorWaits)
{
    namespace Vst = Steinberg::Vst;
    Vst3Direct::DirectInstance instance;
    ASSERT_TRUE (instance.isValid()) << "could not load " << ZW6_VST3_BUNDLE;
    constexpr int blockSize = 512;
    ASSERT_TRUE (instance.start (44100.0, blockSize));
    Vst3Direct::Processing processing (instance.component);
    for (auto* channel : { &processing.left, &processing.right, &processing.dryLeft, &processing.dryRight })
        channel->reserve (blockSize);   // the host's own buffers, made beforehand

    // Every stand-in the wrapper offers changes in the same block: 16 channels of
    // controllers 0 to 127, after touch and pitch bend.
    Vst3Direct::ParameterChanges changes;
    changes.queues.reserve (16 * Vst::kCountCtrlNumber);
    for (int channel = 0; channel < 16; ++channel)
    {
        for (Vst::CtrlNumber number = 0; number < Vst::kCountCtrlNumber; ++number)
        {
            const auto id = instance.standIn (channel, number);
            ASSERT_NE (id, Vst::kNoParamId) << "channel " << channel << ", controller " << number;
            changes.set (id, number == Vst::kPitchBend ? 0.5 : 0.6);
        }
    }
    ASSERT_EQ (changes.getParameterCount(), 2080);

    Vst3Direct::EventList chord;
    chord.addNoteOn (0, 60, 0);
    chord.addNoteOn (0, 64, 0);

    // One audio thread for the whole session, as a host has, new to the module: its
    // first block counts too (the module's thread-local data is there for every thread
    // without a call to the heap). The first block with the changes is the one that
    // found the wrapper's MIDI buffer too small; the notes follow them.
    constexpr int numBlocks = 12;
    std::array<Steinberg::tresult, numBlocks> results {};
    float idlePeak = 0.0f, peak = 0.0f;
    AudioThreadGuard::Counts counts;
    AudioThreadGuard::resetCounts();
    std::thread audio ([&]
    {
        const AudioThreadGuard::Scope audioThread;
        for (int block = 0; block < numBlocks; ++block)
        {
            results[(size_t) block] = processing.run (blockSize, block == 2 ? &chord : nullptr,
                                                      block < 2 ? &changes : nullptr);
            (block < 2 ? idlePeak : peak) = std::max (block < 2 ? idlePeak : peak, processing.peak());
        }
        counts = AudioThreadGuard::counts();
    });
    audio.join();

    for (auto result : results)
        EXPECT_EQ (result, Steinberg::kResultTrue);
    EXPECT_GT (peak, 0.01f) << "the notes never reached the organ";
    EXPECT_GT (peak, 4.0f * idlePeak);
    EXPECT_LT (peak, 1.0e9f);
    EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.frees, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
}

TEST (RealtimeSafety, Vst3BlockLongerThanAnnouncedNeitherAllocatesNorWaits)
{
    // Announced 512, handed 4,096: the wrapper plays it in pieces of 512, each with the
    // room it made at set-up for a block's events. With notes in its later parts; and
    // with 6,000 events, more than that room holds, but no more in each piece than a
    // block of 512 may carry.
    constexpr int announced = 512, longBlock = 4096, manyEvents = 6000;

    Vst3Direct::EventList fewNotes;
    fewNotes.addNoteOn (0, 60, 100);
    fewNotes.addNoteOn (0, 64, announced + 7);
    fewNotes.addNoteOn (1, 48, longBlock - 1);

    // Keys struck and let go across the block, the last ones held.
    Vst3Direct::EventList crowded;
    for (int i = 0; i < manyEvents; ++i)
    {
        const int offset = (int) ((long long) i * longBlock / manyEvents);
        const int pitch = 48 + (i / 2) % 36;
        if (i % 2 == 1 && i < manyEvents - 8)
            crowded.addNoteOff (0, pitch, offset);
        else
            crowded.addNoteOn (0, pitch, offset);
    }

    struct Case { const char* what; Vst3Direct::EventList* events; };
    const Case cases[] = { { "three notes", &fewNotes }, { "6,000 events", &crowded } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Vst3Direct::DirectInstance instance;
        ASSERT_TRUE (instance.isValid()) << "could not load " << ZW6_VST3_BUNDLE;
        ASSERT_TRUE (instance.start (44100.0, announced));
        Vst3Direct::Processing processing (instance.component);
        for (auto* channel : { &processing.left, &processing.right, &processing.dryLeft, &processing.dryRight })
            channel->reserve (longBlock);   // the host's own buffers, made beforehand

        Steinberg::tresult result = Steinberg::kResultFalse;
        float peak = 0.0f;
        AudioThreadGuard::Counts counts;
        AudioThreadGuard::resetCounts();
        std::thread audio ([&]
        {
            const AudioThreadGuard::Scope audioThread;
            result = processing.run (longBlock, c.events, nullptr);
            peak = processing.peak();
            for (int block = 0; block < 4; ++block)
            {
                processing.run (announced, nullptr, nullptr);
                peak = std::max (peak, processing.peak());
            }
            counts = AudioThreadGuard::counts();
        });
        audio.join();

        EXPECT_EQ (result, Steinberg::kResultTrue);
        EXPECT_GT (peak, 0.01f) << "the notes never reached the organ";
        EXPECT_LT (peak, 1.0e9f);
        EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (counts.frees, 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
    }
}

TEST (RealtimeSafety, Vst3BlocksWithEveryParameterChangingNeitherAllocateNorWaitNorLock)
{
    // Every one of the organ's parameters from one end of its range to the other and
    // back, block after block, through process()'s parameter changes, with notes; the
    // rotary brake among them moves the speed switch, and the wrapper's own bypass
    // parameter goes on and off once.
    namespace Vst = Steinberg::Vst;
    Vst3Direct::DirectInstance instance;
    ASSERT_TRUE (instance.isValid()) << "could not load " << ZW6_VST3_BUNDLE;

    Vst::ParamID bypass = Vst::kNoParamId;
    for (Steinberg::int32 i = 0; i < instance.controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (instance.controller->getParameterInfo (i, info) == Steinberg::kResultOk && (info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            bypass = info.id;
    }
    ASSERT_NE (bypass, Vst::kNoParamId);

    struct Case { int blockSize; int numBlocks; };
    for (const auto& c : { Case { 256, 375 }, Case { 64, 200 } })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (c.blockSize));
        ASSERT_TRUE (instance.start (44100.0, c.blockSize));
        Vst3Direct::Processing processing (instance.component);
        for (auto* channel : { &processing.left, &processing.right, &processing.dryLeft, &processing.dryRight })
            channel->reserve ((size_t) c.blockSize);   // the host's own buffers, made beforehand

        // The host's changes of each block, made beforehand: two sets in turn.
        Vst3Direct::ParameterChanges changes[2];
        for (int set = 0; set < 2; ++set)
        {
            changes[set].queues.reserve (controlInfoTable.size() + 1);
            for (const auto& row : controlInfoTable)
            {
                // The volume stays up, so that what the organ plays is heard.
                const double value = row.id == "sld_Volume" ? 0.7 : ((set + (int) row.id.length()) % 2 == 0 ? 0.2 : 0.8);
                changes[set].set (Vst3Direct::organParameterId (row.id), value);
            }
        }
        Vst3Direct::ParameterChanges bypassOn, bypassOff;
        bypassOn.set (bypass, 1.0);
        bypassOff.set (bypass, 0.0);
        Vst3Direct::EventList chord;
        for (int key : { 60, 64, 67 })
            chord.addNoteOn (0, key, c.blockSize / 2);

        float peak = 0.0f;
        AudioThreadGuard::Counts counts;
        AudioThreadGuard::resetCounts();
        std::thread audio ([&]
        {
            const AudioThreadGuard::Scope audioThread;
            for (int block = 0; block < c.numBlocks; ++block)
            {
                auto* blockChanges = block == 10 ? &bypassOn : block == 11 ? &bypassOff : &changes[block % 2];
                processing.run (c.blockSize, block % 50 == 1 ? &chord : nullptr, blockChanges);
                peak = std::max (peak, processing.peakOfAllChannels());
            }
            counts = AudioThreadGuard::counts();
        });
        audio.join();
        instance.stop();

        EXPECT_GT (peak, 0.01f) << "the organ did not play";
        EXPECT_LT (peak, 1.0e9f);
        EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (counts.frees, 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (counts.locksTaken, 0u) << AudioThreadGuard::describeFirstOffences();
    }
}

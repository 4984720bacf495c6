// The built LV2 plug-in played through our own lilv host: notes at the frames the atom
// events give, in tune, at every rate from 8 kHz to 384 kHz, in blocks of any length
// (also longer than announced, and when the host announces none), silent outside
// activate() and deactivate(), and hundreds of instances in a row.

#include "core/ControlTable.h"
#include "engine/RenderedSignal.h"
#include "host/lv2/Lv2Organ.h"
#include "support/HangWatchdog.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
using Lv2Organ::Rendered;

/** A new, active instance with the clear tone set in a first block of its own. */
std::unique_ptr<Lv2Direct::Instance> activeInstance (const Lv2Direct::Setup& setup)
{
    auto instance = std::make_unique<Lv2Direct::Instance> (setup);
    if (! instance->isValid())
        return nullptr;
    instance->activate();
    Lv2Organ::setClearTone (*instance);
    instance->run (1);
    return instance;
}

/** Plays A4 on the upper manual at the first frame of the run and keeps the given time
    in blocks of one length. */
Rendered playA4 (Lv2Direct::Instance& instance, double rate, int blockSize, double seconds)
{
    Rendered kept;
    const auto total = (size_t) (rate * seconds);
    instance.noteOn (0, 1, 69);
    while (kept.channels[0].size() < total)
    {
        instance.run ((uint32_t) blockSize);
        kept.keep (instance);
    }
    return kept;
}

/** The pitch of the held note on the dry organ, well after the key's contacts closed. */
double pitchOf (const Rendered& kept, double rate)
{
    const auto& dry = kept.channels[2];
    return rendered::strongestFrequency (dry, (size_t) (rate * 0.2), dry.size(), rate, 380.0, 500.0);
}

/** This process's threads, by ID, with their names. */
std::map<juce::String, juce::String> threadsOfThisProcess()
{
    std::map<juce::String, juce::String> threads;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        threads[task.getFileName()] = task.getChildFile ("comm").loadFileAsString().trim();
    return threads;
}

/** The threads of `now` that `before` did not have. */
juce::String newThreads (const std::map<juce::String, juce::String>& before, const std::map<juce::String, juce::String>& now)
{
    juce::String found;
    for (const auto& [id, name] : now)
        if (before.count (id) == 0)
            found << " " << id << " \"" << name << "\"";
    return found;
}

/** Two cents at A4. */
const double twoCents = 440.0 * (std::pow (2.0, 2.0 / 1200.0) - 1.0);
} // namespace

TEST (Lv2Playing, NotesSoundAtTheirOwnFrameWithinABlock)
{
    // A note at a frame inside a block against the same note at the start of a block
    // that a host split there: the organ plays both alike only if it took the event at
    // its frame.
    for (const int frame : { 1, 37, 255, 511 })
    {
        SCOPED_TRACE ("note at frame " + std::to_string (frame));
        Rendered within, split;
        for (const bool splitThere : { false, true })
        {
            auto instance = activeInstance ({});
            ASSERT_NE (instance, nullptr) << "could not load " << ZW6_LV2_BUNDLE;
            auto& kept = splitThere ? split : within;
            for (int block = 0; block < 40; ++block)
            {
                if (block == 2 && splitThere)
                {
                    instance->run ((uint32_t) frame);
                    kept.keep (*instance);
                    instance->noteOn (0, 1, 60 + frame % 12);
                    instance->run ((uint32_t) (512 - frame));
                }
                else
                {
                    if (block == 2)
                        instance->noteOn (frame, 1, 60 + frame % 12);
                    instance->run (512);
                }
                kept.keep (*instance);
            }
        }
        EXPECT_GT (rendered::peak (within.channels[2], 0, within.channels[2].size()), 0.01f) << "the note sounds";
        EXPECT_TRUE (within == split) << "largest difference "
                                      << rendered::maxDifference (within.channels[0], split.channels[0], 0, within.channels[0].size());
    }
}

TEST (Lv2Playing, A4IsInTuneWithinTwoCents)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto instance = activeInstance ({ rate, 512 });
        ASSERT_NE (instance, nullptr);
        const auto kept = playA4 (*instance, rate, 512, 0.7);
        EXPECT_NEAR (pitchOf (kept, rate), 440.0, twoCents);
    }
}

TEST (Lv2Playing, EveryRateFrom8To384kHzInstantiatesAndPlaysInTune)
{
    const double rates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 64000.0,
                             88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        auto instance = activeInstance ({ rate, 1024 });
        ASSERT_NE (instance, nullptr);
        const auto kept = playA4 (*instance, rate, 1024, 0.7);
        EXPECT_TRUE (kept.allFinite());
        EXPECT_GT (rendered::peak (kept.channels[0], 0, kept.channels[0].size()), 0.01f) << "the organ sounds";
        // In tune within two cents where musicians play; at rates below 32 kHz, which only
        // a host's odd set-up gives, within a few.
        EXPECT_NEAR (pitchOf (kept, rate), 440.0, rate >= 32000.0 ? twoCents : 3.0 * twoCents);
    }
}

TEST (Lv2Blocks, AnyLengthFromOneToTheLargestPlaysAsOneRun)
{
    // The same notes, in blocks of one length throughout and in blocks of lengths from 1
    // to the largest a host may send: a host that announced 512, and one that announced
    // nothing (no options at all), which may send any length.
    struct Case { const char* what; Lv2Direct::Setup setup; std::vector<uint32_t> lengths; };
    const Case cases[] = {
        { "announced 512", { 44100.0, 512 }, { 1, 2, 3, 17, 64, 100, 511, 512, 256, 1, 512 } },
        { "announced nothing", { 44100.0, std::nullopt, false }, { 1, 512, 4096, 8192, 20000, 3, 777 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const HangWatchdog watchdog (c.what);
        const uint32_t total = 44100;
        const uint32_t notesAt[] = { 0, 5, 700, 9000, 30001 };

        Rendered steady, varied;
        for (const bool vary : { false, true })
        {
            auto instance = activeInstance (c.setup);
            ASSERT_NE (instance, nullptr);
            auto& kept = vary ? varied : steady;
            uint32_t start = 0;
            for (size_t block = 0; start < total; ++block)
            {
                const uint32_t length = std::min (total - start, vary ? c.lengths[block % c.lengths.size()] : 512u);
                for (size_t n = 0; n < std::size (notesAt); ++n)
                    if (notesAt[n] >= start && notesAt[n] < start + length)
                        instance->noteOn (notesAt[n] - start, 1 + (int) n % 3, 48 + 5 * (int) n);
                instance->run (length);
                kept.keep (*instance);
                start += length;
            }
        }
        EXPECT_TRUE (varied.allFinite());
        EXPECT_GT (rendered::peak (varied.channels[0], 30001, total), 0.01f) << "the last note sounds";
        EXPECT_TRUE (steady == varied) << "largest difference "
                                       << rendered::maxDifference (steady.channels[0], varied.channels[0], 0, total);
    }
}

TEST (Lv2Blocks, OutputsLeftUnconnectedLeaveTheOthersAsTheyPlay)
{
    // The plug-in renders straight into the host's outputs when all are connected, and
    // through a buffer of its own when one is not: the connected ones carry the same
    // samples either way, in blocks of one sample and of many; an unconnected output's
    // buffer is never written.
    struct Case { const char* what; std::vector<int> unconnected; };
    const Case cases[] = { { "dry pair unconnected", { 2, 3 } }, { "right unconnected", { 1 } }, { "one dry unconnected", { 3 } } };

    for (const uint32_t blockSize : { 1u, 64u, 512u })
    {
        const uint32_t total = 8192;
        auto play = [&] (const std::vector<int>& unconnected)
        {
            Rendered kept;
            auto instance = activeInstance ({ 44100.0, 512 });
            if (instance == nullptr)
                return kept;
            for (int ch : unconnected)
                instance->disconnectOutput (ch);
            for (uint32_t start = 0; start < total; start += blockSize)
            {
                if (start == 0)
                    for (int note : { 60, 64, 67 })
                        instance->noteOn (0, 1, note);
                instance->run (blockSize, 7.0f);   // what a host's buffers held before
                kept.keep (*instance);
            }
            return kept;
        };

        const auto all = play ({});
        ASSERT_EQ (all.channels[0].size(), (size_t) total);
        EXPECT_GT (rendered::peak (all.channels[0], 0, total), 0.01f);
        EXPECT_GT (rendered::peak (all.channels[2], 0, total), 0.01f);
        for (const auto& c : cases)
        {
            const auto some = play (c.unconnected);
            for (int ch = 0; ch < 4; ++ch)
            {
                const bool connected = std::find (c.unconnected.begin(), c.unconnected.end(), ch) == c.unconnected.end();
                if (connected)
                    EXPECT_TRUE (some.channels[ch] == all.channels[ch])
                        << c.what << ", blocks of " << blockSize << ": channel " << ch + 1 << " differs by up to "
                        << rendered::maxDifference (some.channels[ch], all.channels[ch], 0, total);
                else
                    EXPECT_EQ (rendered::peak (some.channels[ch], 0, total), 7.0f)
                        << c.what << ", blocks of " << blockSize << ": the unconnected channel " << ch + 1 << " was written";
            }
        }
    }
}

TEST (Lv2Blocks, ABlockLongerThanAnnouncedPlaysAsBlocksOfTheAnnouncedLength)
{
    struct Case { int32_t announced; uint32_t length; };
    const Case cases[] = { { 512, 1024 }, { 512, 4096 }, { 64, 1001 }, { 512, 16384 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.length) + " samples after announcing " + std::to_string (c.announced));
        const HangWatchdog watchdog ("a block longer than announced");
        const uint32_t notesAt[] = { 0, (uint32_t) c.announced - 1, (uint32_t) c.announced, c.length / 2 + 3, c.length - 1 };

        Rendered whole, pieces;
        for (const bool inPieces : { false, true })
        {
            auto instance = activeInstance ({ 44100.0, c.announced });
            ASSERT_NE (instance, nullptr);
            auto& kept = inPieces ? pieces : whole;
            const uint32_t step = inPieces ? (uint32_t) c.announced : c.length;
            for (uint32_t start = 0; start < c.length; start += step)
            {
                const uint32_t length = std::min (step, c.length - start);
                for (size_t n = 0; n < std::size (notesAt); ++n)
                    if (notesAt[n] >= start && notesAt[n] < start + length)
                        instance->noteOn (notesAt[n] - start, 1, 60 + 4 * (int) n);
                instance->run (length);
                kept.keep (*instance);
            }
            for (int b = 0; b < 8; ++b)
            {
                instance->run ((uint32_t) c.announced);
                kept.keep (*instance);
            }
        }
        EXPECT_TRUE (whole == pieces);
        EXPECT_GT (rendered::peak (whole.channels[0], c.length - 1, whole.channels[0].size()), 0.01f) << "the notes sound on";
    }
}

TEST (Lv2Activation, SilentAndUnchangedBeforeActivateAndAfterDeactivate)
{
    // What an organ plays when nothing was asked of it: a fresh instance, activated at once.
    Rendered untouched;
    {
        Lv2Direct::Instance fresh;
        ASSERT_TRUE (fresh.isValid());
        fresh.activate();
        for (int block = 0; block < 40; ++block)
        {
            fresh.run (512);
            untouched.keep (fresh);
        }
    }

    Lv2Direct::Instance instance;
    ASSERT_TRUE (instance.isValid());
    const auto before = Lv2Organ::storedValues (instance);
    ASSERT_EQ (before.count ("sld_Volume"), 1u);

    // Blocks before activate(), into buffers that held something: silence, and neither
    // the notes nor the value reach the organ.
    for (int block = 0; block < 10; ++block)
    {
        instance.noteOn (3, 1, 60);
        instance.noteOn (4, 2, 48);
        instance.set ("sld_Volume", 0.1f);
        instance.run (512, 0.5f);
        EXPECT_EQ (instance.peak(), 0.0f) << "block " << block;
    }
    EXPECT_EQ (Lv2Organ::storedValues (instance), before);

    // Active: it plays what the untouched organ plays; a new note sounds.
    instance.activate();
    Rendered afterActivate;
    for (int block = 0; block < 40; ++block)
    {
        instance.run (512);
        afterActivate.keep (instance);
    }
    EXPECT_TRUE (afterActivate == untouched) << "what was sent before activate() is heard";
    const float idle = rendered::peak (untouched.channels[0], 0, untouched.channels[0].size());

    float peak = 0.0f;
    instance.noteOn (0, 1, 60);
    for (int block = 0; block < 40; ++block)
    {
        instance.run (512);
        peak = std::max (peak, instance.peak());
    }
    EXPECT_GT (peak, std::max (0.01f, 20.0f * idle));
    EXPECT_LT (peak, 1.0e9f);

    // Deactivated with the key held: silence; activated again, the organ starts afresh
    // and the key is up.
    instance.deactivate();
    instance.noteOn (0, 1, 64);
    instance.run (512, 0.5f);
    EXPECT_EQ (instance.peak(), 0.0f);
    instance.activate();
    std::vector<float> dry;
    for (int block = 0; block < 40; ++block)
    {
        instance.run (512);
        dry.insert (dry.end(), instance.out[2].begin(), instance.out[2].end());
    }
    EXPECT_LT (rendered::peak (dry, dry.size() / 2, dry.size()), 2.0f * idle + 1.0e-4f) << "the key held before deactivate() still sounds";
}

TEST (Lv2Values, NotANumberFromAnyControlReachesNeitherTheSoundNorTheState)
{
    auto instance = activeInstance ({});
    ASSERT_NE (instance, nullptr);
    const auto before = Lv2Organ::storedValues (*instance);
    ASSERT_EQ ((int) before.size(), numControls);

    const float notNumbers[] = { std::nanf (""), INFINITY, -INFINITY };
    float peak = 0.0f;
    instance->noteOn (0, 1, 60);
    instance->noteOn (0, 2, 48);
    instance->noteOn (0, 3, 36);
    for (int block = 0; block < 60; ++block)
    {
        const float value = notNumbers[block % 3];
        // The control ports, and every parameter the plug-in lets a host write.
        instance->enabled = value;
        instance->freeWheeling = notNumbers[(block + 1) % 3];
        for (const auto& [id, stored] : before)
            instance->set (id.toStdString(), value, block % 7);
        instance->run (512);
        ASSERT_LT (instance->peak(), 1.0e9f) << "block " << block;
        peak = std::max (peak, instance->peak());
    }
    EXPECT_GT (peak, 0.01f) << "the organ stopped playing";
    EXPECT_EQ (Lv2Organ::storedValues (*instance), before);

    // A finite value past an end of a range is that end.
    instance->set ("sld_Volume", 5.0f);
    instance->set ("cmb_Generator", -40.0f);
    instance->run (64);
    const auto after = Lv2Organ::storedValues (*instance);
    EXPECT_EQ (after.at ("sld_Volume"), 1.0f);
    EXPECT_EQ (after.at ("cmb_Generator"), 0.0f);
}

TEST (Lv2Lifetime, HundredsOfInstancesAreCreatedPlayedAndDestroyed)
{
    constexpr int instances = 200;
    for (int n = 0; n < instances; ++n)
    {
        Lv2Direct::Instance instance ({ 44100.0, 256 });
        ASSERT_TRUE (instance.isValid()) << "instance " << n;
        instance.activate();
        instance.noteOn (0, 1, 60 + n % 12);
        instance.noteOn (10, 2, 48);
        instance.noteOn (20, 3, 36);
        instance.midi (30, { 0xb0, 1, 64 });
        float peak = 0.0f;
        for (int block = 0; block < 4; ++block)
        {
            if (block == 3)
                instance.midi (0, { 0xb0, 123, 0 });
            instance.run (256);
            peak = std::max (peak, instance.peak());
        }
        ASSERT_LT (peak, 1.0e9f) << "instance " << n;
        if (n % 50 == 0)
        {
            EXPECT_GT (peak, 0.0f) << "instance " << n;
        }
        instance.deactivate();
    }
}

TEST (Lv2Lifetime, NoThreadOfThePlugInOutlivesItsLastInstance)
{
    // A host unloads the plug-in's library once its last instance is freed (lilv does, in
    // lilv_instance_free): a thread of the plug-in still running there would run into code
    // that is gone, and take the host down.
    const auto before = threadsOfThisProcess();
    {
        Lv2Direct::Instance instance ({ 48000.0, 256 });
        ASSERT_TRUE (instance.isValid());
        instance.activate();
        instance.noteOn (0, 1, 60);
        for (int block = 0; block < 8; ++block)
            instance.run (256);
        instance.deactivate();

        // The check sees the plug-in's threads: the one that posts the audio thread's
        // updates runs while an instance lives.
        EXPECT_TRUE (newThreads (before, threadsOfThisProcess()).contains ("\"ZW6 updates\""))
            << "threads the instance started:" << newThreads (before, threadsOfThisProcess());
    }

    EXPECT_TRUE (waitFor ([&before] { return newThreads (before, threadsOfThisProcess()).isEmpty(); }, std::chrono::seconds (20)))
        << "threads left running after the last instance was freed:" << newThreads (before, threadsOfThisProcess());
}

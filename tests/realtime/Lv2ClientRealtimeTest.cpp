// The built LV2 plug-in on the audio thread, through its own run() as our lilv host calls
// it: every parameter changing in every block, notes, blocks longer than announced and a
// host that announced no length. Whatever run() asks of the heap, the file system or a
// lock is counted (the host's own part of each block, writing the events and reading
// what came out, is not).

#include "AudioThreadGuard.h"
#include "core/ControlTable.h"
#include "host/lv2/Lv2Direct.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** What run() asked for over the blocks, and what the organ played. */
struct Session
{
    AudioThreadGuard::Counts counts;
    float peak = 0.0f;
};

/** One audio thread for the whole session, as a host has, new to the plug-in: its first
    block counts too. `prepare` queues the events of a block on the host's side. */
template <typename Prepare>
Session play (Lv2Direct::Instance& instance, int numBlocks, uint32_t blockLength, Prepare&& prepare)
{
    // The host's buffers, made beforehand.
    instance.beginBlock (blockLength);

    Session session;
    AudioThreadGuard::resetCounts();
    std::thread audio ([&]
    {
        for (int block = 0; block < numBlocks; ++block)
        {
            prepare (block);
            instance.beginBlock (blockLength);
            {
                const AudioThreadGuard::Scope audioThread;
                instance.process (blockLength);
            }
            instance.endBlock();
            session.peak = std::max (session.peak, instance.peak());
        }
        session.counts = AudioThreadGuard::counts();
    });
    audio.join();
    return session;
}

/** run() takes no lock either: a parameter the host moves reaches the organ on the
    parameters' own road, without the framework's listener lock. */
void expectNothingAsked (const Session& session)
{
    EXPECT_EQ (session.counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (session.counts.frees, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (session.counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (session.counts.fileCalls, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (session.counts.locksTaken, 0u) << AudioThreadGuard::describeFirstOffences();
}
} // namespace

TEST (RealtimeSafety, Lv2RunWithEveryParameterChangingEveryBlockNeitherAllocatesNorWaitsNorLocks)
{
    // Every parameter the description offers, from one end of its range to the other
    // and back, block after block (patch:Set), with the three manuals playing; the rotary
    // brake among them moves the speed switch. Short blocks and long ones.
    struct Case { double rate; uint32_t blockLength; int numBlocks; };
    const Case cases[] = { { 44100.0, 512, 24 }, { 44100.0, 256, 375 }, { 48000.0, 64, 200 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("blocks of " + std::to_string (c.blockLength));
        Lv2Direct::Instance instance ({ c.rate, (std::int32_t) c.blockLength });
        ASSERT_TRUE (instance.isValid()) << "could not load " << ZW6_LV2_BUNDLE;
        instance.activate();

        const auto session = play (instance, c.numBlocks, c.blockLength, [&instance, &c] (int block)
        {
            for (const auto& row : controlInfoTable)
            {
                const bool discrete = isDiscreteControl (row);
                const float low = discrete ? row.minValue : 0.2f, high = discrete ? row.maxValue : 0.8f;
                // The volume stays up, so that what the organ plays is heard.
                const float value = row.id == "sld_Volume" ? 0.7f : ((block + (int) row.id.length()) % 2 == 0 ? low : high);
                instance.set (row.id.toStdString(), value, block % c.blockLength);
            }
            if (block == 1)
            {
                instance.noteOn (0, 1, 60);
                instance.noteOn (c.blockLength / 3, 2, 48);
                instance.noteOn (c.blockLength / 2, 3, 36);
            }
        });

        EXPECT_GT (session.peak, 0.01f) << "the organ did not play";
        EXPECT_LT (session.peak, 1.0e9f);
        expectNothingAsked (session);
    }
}

TEST (RealtimeSafety, Lv2RunOfNotesTakesNoLockAndAsksNothing)
{
    Lv2Direct::Instance instance ({ 48000.0, 256 });
    ASSERT_TRUE (instance.isValid());
    instance.activate();

    const auto session = play (instance, 40, 256, [&instance] (int block)
    {
        // Notes on the three manuals, their releases and the bender; a controller that the
        // MIDI map gives a parameter moves it, which is a parameter moved.
        instance.noteOn (block * 5 % 256, 1 + block % 3, 40 + block);
        instance.midi (block * 3 % 256, { (uint8_t) (0x80 | ((block + 2) % 3)), (uint8_t) (38 + block), 0 });
        instance.midi (30, { 0xe0, 0, (uint8_t) (64 + block) });
    });

    EXPECT_GT (session.peak, 0.01f);
    EXPECT_LT (session.peak, 1.0e9f);
    expectNothingAsked (session);
}

TEST (RealtimeSafety, Lv2MappedControllersEveryBlockTakeNoLock)
{
    // The modulation wheel (the rotary switch, which moves the brake), the volume, the
    // expression pedal (the swell) and the upper drawbars move in every block, with notes:
    // the MIDI map moves the organ's parameters, and the host and the editor are told of
    // them from the message thread, so that run() takes no lock, not even a free one.
    Lv2Direct::Instance instance ({ 44100.0, 256 });
    ASSERT_TRUE (instance.isValid());
    instance.activate();

    const int controllers[] = { 1, 7, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 };
    const auto session = play (instance, 375, 256, [&] (int block)
    {
        // In the order of their frames, as a host's sequence holds them.
        if (block % 50 == 1)
            for (int key : { 60, 64, 67 })
                instance.noteOn (0, 1, key);
        int frame = block % 16;
        for (int cc : controllers)
        {
            // The volume stays up, so that what the organ plays is heard.
            const int value = cc == 7 ? 90 + block % 30 : (block * 9 + cc * 13) % 128;
            instance.midi (frame, { 0xb0, (uint8_t) cc, (uint8_t) value });
            frame += 16;
        }
    });

    EXPECT_GT (session.peak, 0.01f) << "the organ did not play";
    EXPECT_LT (session.peak, 1.0e9f);
    expectNothingAsked (session);
}

TEST (RealtimeSafety, Lv2BlocksLongerThanPreparedNeitherAllocateNorWait)
{
    // Announced 512 and handed 4,096; announced nothing and handed 20,000: played in
    // pieces with the room made at activation.
    struct Case { const char* what; Lv2Direct::Setup setup; uint32_t length; };
    const Case cases[] = {
        { "4096 after announcing 512", { 44100.0, 512 }, 4096 },
        { "20000 after announcing nothing", { 44100.0, std::nullopt, false }, 20000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Lv2Direct::Instance instance (c.setup);
        ASSERT_TRUE (instance.isValid());
        instance.activate();

        const auto session = play (instance, 4, c.length, [&instance, &c] (int block)
        {
            if (block == 0)
            {
                instance.noteOn (100, 1, 60);
                instance.noteOn (600, 1, 64);
                instance.noteOn (c.length - 1, 2, 48);
            }
        });
        EXPECT_GT (session.peak, 0.01f);
        EXPECT_LT (session.peak, 1.0e9f);
        expectNothingAsked (session);
    }
}

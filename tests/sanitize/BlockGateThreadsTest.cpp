// A host that keeps calling processBlock after releaseResources while another thread
// changes parameters: the processor's block gate lets the block render only while blocks
// may run, and the changing thread apply its changes to the chain only while no block
// may run and none is inside. Under ThreadSanitizer the chain is then never touched by
// two threads at once, whichever way the host interleaves the calls.

#include "core/ControlRowData.h"
#include "engine/chain/OrganSignalChain.h"
#include "engine/chain/ParameterRoad.h"
#include "processor/BlockGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace
{
/** What the processor does with the gate: a block renders the chain only when the gate
    lets it in (otherwise it outputs silence), and a changing thread that finds no block
    may run applies the marks itself under the chain's lock when the gate is idle. */
struct GatedChain
{
    OrganSignalChain chain { 44100.0f };
    ParameterRoad road;
    BlockGate gate;
    std::mutex chainLock;

    /** One block of n samples; true when it rendered. */
    bool processBlock (float* left, float* right, float* dry, int n)
    {
        for (int i = 0; i < n; ++i)
            left[i] = right[i] = dry[i] = 0.0f;
        const bool mayRender = gate.enter();
        if (mayRender)
        {
            road.applyMarked (chain);
            chain.engine.noteOn (1, 60);
            chain.renderBlock (left, right, dry, n);
        }
        gate.leave();
        return mayRender;
    }

    void setParameter (int row, float value)
    {
        road.mark (row, value);
        if (gate.blocksAllowed())
            return;
        const std::lock_guard<std::mutex> lock (chainLock);
        if (gate.isIdle())
            road.applyMarked (chain);
    }

    void prepareToPlay()
    {
        const std::lock_guard<std::mutex> lock (chainLock);
        road.applyMarked (chain);
        gate.allowBlocks (true);
    }

    void releaseResources()
    {
        {
            const std::lock_guard<std::mutex> lock (chainLock);
            gate.allowBlocks (false);
        }
        setParameter (findControlRow ("sld_Volume"), 0.5f);
    }
};
} // namespace

TEST (BlockGateThreads, BlocksAfterReleaseResourcesLeaveTheChainToTheChangingThread)
{
    GatedChain organ;
    organ.prepareToPlay();

    std::atomic<bool> released { false }, done { false };
    std::atomic<int> rendered { 0 }, blocksAfterRelease { 0 }, renderedAfterRelease { 0 }, loudWhileStopped { 0 };

    // The host's audio thread, which goes on calling blocks whatever else happens.
    std::thread audio ([&]
    {
        float left[64], right[64], dry[64];
        while (! done.load())
        {
            const bool wasReleased = released.load();
            const bool ran = organ.processBlock (left, right, dry, 64);
            if (ran)
                rendered.fetch_add (1);
            if (wasReleased)
                blocksAfterRelease.fetch_add (1);
            if (ran && wasReleased)
                renderedAfterRelease.fetch_add (1);
            if (! ran)
            {
                for (int i = 0; i < 64; ++i)
                    if (left[i] != 0.0f || right[i] != 0.0f || dry[i] != 0.0f)
                        loudWhileStopped.fetch_add (1);
            }
        }
    });

    // The host's other thread automates while blocks run, stops playing in the middle
    // of them, and goes on automating.
    const int octave = findControlRow ("cmb_UpperOctave");
    std::thread host ([&]
    {
        for (int round = 0; round < 400; ++round)
        {
            if (round == 100)
            {
                // Stops in the middle of blocks that render.
                while (rendered.load() < 5)
                    std::this_thread::yield();
                organ.releaseResources();
                released = true;
            }
            organ.setParameter (octave, (float) (round % 3) / 2.0f);
            organ.setParameter (findControlRow ("sld_db_up_b3"), (float) (round % 9) / 8.0f);
            organ.setParameter (findControlRow ("sld_Reverb"), (float) (round % 5) / 4.0f);
            if (round % 8 == 0)
                std::this_thread::yield();
        }
    });

    host.join();
    while (blocksAfterRelease.load() < 10)
        std::this_thread::yield();
    done = true;
    audio.join();

    EXPECT_GT (rendered.load(), 0);
    EXPECT_EQ (renderedAfterRelease.load(), 0);
    EXPECT_EQ (loudWhileStopped.load(), 0);

    // With the blocks gone, the next change brings every waiting one into force.
    organ.setParameter (octave, 1.0f);
    EXPECT_EQ (organ.chain.upperTranspose, 12);
}

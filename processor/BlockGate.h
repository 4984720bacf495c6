#pragma once

#include <atomic>

/** Who may touch the signal chain: blocks, between prepareToPlay and releaseResources;
    otherwise the threads that change parameters, which then apply their changes to the
    chain themselves, one at a time (under the chain's lock).

    A host may still call processBlock while no block may run (after releaseResources,
    before prepareToPlay): such a block outputs silence and touches nothing. A block that
    was already inside the chain when blocks stopped keeps it until it leaves; until then
    a changing thread leaves its changes waiting for whoever takes the chain next.

    A block announces itself before it looks whether it may run, and a changing thread
    looks for a block inside after blocks were stopped: the flags are sequentially
    consistent, so of the two at least one sees the other.
*/
class BlockGate
{
public:
    /** prepareToPlay allows blocks, releaseResources stops them. */
    void allowBlocks (bool allowed) noexcept { blocksMayRun.store (allowed); }
    bool blocksAllowed() const noexcept { return blocksMayRun.load(); }

    /** The audio thread, first thing in a block: true when the block may render. Every
        enter is followed by a leave, whatever it returned. */
    bool enter() noexcept
    {
        blockInside.store (true);
        return blocksMayRun.load();
    }
    void leave() noexcept { blockInside.store (false); }

    /** A changing thread: true when it may apply its changes to the chain itself (no block
        may run, and none is inside). */
    bool isIdle() const noexcept { return ! blocksMayRun.load() && ! blockInside.load(); }

    /** True while a block is between enter and leave; others that take the chain over
        (an offline render) wait for it to clear. */
    std::atomic<bool> blockInside { false };

private:
    std::atomic<bool> blocksMayRun { false };
};

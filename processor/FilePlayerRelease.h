#pragma once

#include <atomic>

class OrganSignalChain;

/** How the MIDI file player's releases (stop, pause, seek, the end of its sequence) reach
    the signal chain. The notes belong to the thread that renders, and the player asks for
    a release on whatever thread stops or moves it: the message thread for the page's
    buttons and the voice monitor's seek, the render thread, or the renderer itself at the
    end of the sequence. While the renderer runs the player ahead of its render, the
    release waits for the render to reach the player's sample; otherwise the chain is
    asked to release before its next note or sample, and the renderer carries it out.
    Nothing here waits or allocates. */
class FilePlayerRelease
{
public:
    /** The thread that renders, around running the player ahead of its render. */
    void setRunningAhead (bool ahead) noexcept { runningAhead.store (ahead); }

    /** Any thread: true when the release now waits for the render (the player runs
        ahead); false when the caller asks the chain (askChain). */
    bool deferToRender() noexcept;

    /** Any thread: the chain releases every note before its next note or sample. */
    static void askChain (OrganSignalChain& chain) noexcept;

    /** The thread that renders: true, once, for a release that waited for its sample. */
    bool takeDue() noexcept { return due.load() && due.exchange (false); }   // (read first: no write per block)
    bool isDue() const noexcept { return due.load(); }

private:
    std::atomic<bool> runningAhead { false };
    std::atomic<bool> due { false };
};

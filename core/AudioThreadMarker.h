#pragma once

/** Marks the calling thread as rendering audio for the lifetime of a Scope, so that code
    shared with other threads can tell when it must not post, lock or allocate. */
namespace AudioThreadMarker
{
    inline thread_local bool rendering = false;

    inline bool isRendering() noexcept { return rendering; }

    struct Scope
    {
        Scope() noexcept : previous (rendering) { rendering = true; }
        ~Scope() { rendering = previous; }
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

        const bool previous;
    };
}

#pragma once

/** Marks the calling thread as rendering audio for the lifetime of a Scope, so that code
    shared with other threads can tell when it must not post, lock or allocate. */
namespace AudioThreadMarker
{
    // In the initial-exec model the flag lies in the storage every thread gets when it
    // starts (or when the plug-in's module is loaded): in the default model a module
    // loaded by a host asked the heap for it on the first block of each new audio thread.
    inline thread_local bool rendering __attribute__ ((tls_model ("initial-exec"))) = false;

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

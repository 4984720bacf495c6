#pragma once

#include <dlfcn.h>

/** The test program is no standalone application, so the framework leaves X errors to
    Xlib's default handler, which ends the process over the window-manager atoms that a
    bare virtual display lacks. Those errors are harmless here. */
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* lib = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (lib, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

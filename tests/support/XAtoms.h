#pragma once

#include <dlfcn.h>
#include <cstdlib>

/** A bare virtual display (Xvfb without a window manager) lacks the window-manager atoms
    that JUCE's windows look up with "only if exists" and then set on new windows, which
    makes the X server reject the request and end the program. Interning them once, as any
    window manager would, lets windows open under the test display. The connection stays
    open for the life of the program: a bare server forgets its atoms when its last client
    leaves. libX11 is opened at run time, like JUCE itself does, so nothing links to it. */
inline void internWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    auto* lib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto openDisplay = (OpenDisplay) dlsym (lib, "XOpenDisplay");
    auto internAtom = (InternAtom) dlsym (lib, "XInternAtom");

    if (openDisplay != nullptr && internAtom != nullptr)
    {
        if (auto* display = openDisplay (nullptr))
        {
            const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                    "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                    "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",
                                    "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION",
                                    "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_ALLOWED_ACTIONS",
                                    "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
                                    "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE", "_NET_WM_WINDOW_TYPE_COMBO",
                                    "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_PID",
                                    "_NET_WM_ICON", "_NET_WM_NAME", "UTF8_STRING", "_NET_ACTIVE_WINDOW",
                                    "_NET_SUPPORTED", "XdndAware", "XdndEnter", "XdndLeave", "XdndPosition",
                                    "XdndStatus", "XdndDrop", "XdndFinished", "XdndSelection", "XdndTypeList",
                                    "XdndActionList", "XdndActionDescription", "XdndActionCopy",
                                    "XdndActionPrivate", "JXSelectionWindowProperty", "CLIPBOARD", "TARGETS" };
            for (auto* name : names)
                internAtom (display, name, 0);
        }
    }
}

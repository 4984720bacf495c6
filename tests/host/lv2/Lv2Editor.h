#pragma once

// The plug-in's editor in a plain Xlib host of our own: the host opens a display
// connection of its own with Xlib, makes its top-level window and gives it to the
// plug-in's UI as the parent (ui:parent), with the instance itself (instance-access), and
// drives the UI by its idle calls (ui:idleInterface) from the thread that made it, the
// host's UI thread. The host leaves Xlib's error handlers as Xlib has them, so that an X
// error the plug-in leaves to Xlib ends the host, as it ends a plain host.

#include "host/lv2/Lv2Direct.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>

#include <dlfcn.h>

#include <cstdint>
#include <type_traits>

namespace Lv2Direct
{
/** Xlib's functions, from the library opened when a host window is first made: the
    program links no X library, so that its headless checks find none in their process. */
struct Xlib
{
    static const Xlib& get()
    {
        static const Xlib functions;
        return functions;
    }

    bool isLoaded() const noexcept { return closeDisplay != nullptr; }

    ::Display* (*openDisplay) (const char*) = nullptr;
    ::Window (*defaultRootWindow) (::Display*) = nullptr;
    ::Window (*createSimpleWindow) (::Display*, ::Window, int, int, unsigned, unsigned, unsigned, unsigned long, unsigned long) = nullptr;
    int (*mapWindow) (::Display*, ::Window) = nullptr;
    int (*sync) (::Display*, Bool) = nullptr;
    int (*destroyWindow) (::Display*, ::Window) = nullptr;
    int (*pending) (::Display*) = nullptr;
    int (*nextEvent) (::Display*, XEvent*) = nullptr;
    int (*closeDisplay) (::Display*) = nullptr;

private:
    Xlib()
    {
        auto* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (library == nullptr)
            return;
        const auto take = [library] (auto& function, const char* name)
        {
            function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (library, name));
            return function != nullptr;
        };
        if (! (take (openDisplay, "XOpenDisplay") && take (defaultRootWindow, "XDefaultRootWindow")
               && take (createSimpleWindow, "XCreateSimpleWindow") && take (mapWindow, "XMapWindow")
               && take (sync, "XSync") && take (destroyWindow, "XDestroyWindow") && take (pending, "XPending")
               && take (nextEvent, "XNextEvent")))
            return;
        take (closeDisplay, "XCloseDisplay");
    }
};

/** The host's own top-level window on a display connection of its own. */
class HostWindow
{
public:
    explicit HostWindow (const std::string& displayName)
    {
        const auto& x = Xlib::get();
        if (! x.isLoaded())
            return;
        display = x.openDisplay (displayName.c_str());
        if (display == nullptr)
            return;
        window = x.createSimpleWindow (display, x.defaultRootWindow (display), 0, 0, 1000, 800, 0, 0, 0);
        x.mapWindow (display, window);
        x.sync (display, False);
    }

    ~HostWindow()
    {
        if (display == nullptr)
            return;
        const auto& x = Xlib::get();
        if (window != 0)
            x.destroyWindow (display, window);
        x.closeDisplay (display);
    }

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    bool isOpen() const noexcept { return display != nullptr && window != 0; }
    ::Window id() const noexcept { return window; }

    /** The host's loop reading its own connection (it has nothing to do with what it reads). */
    void pump()
    {
        const auto& x = Xlib::get();
        while (x.pending (display) > 0)
        {
            XEvent event;
            x.nextEvent (display, &event);
        }
    }

private:
    ::Display* display = nullptr;
    ::Window window = 0;
};

/** The plug-in's UI for one instance, inside the host's window. */
class Editor
{
public:
    Editor (Instance& instance, HostWindow& parent)
    {
        using DescriptorFunction = const LV2UI_Descriptor* (*) (std::uint32_t);
        auto entry = reinterpret_cast<DescriptorFunction> (const_cast<void*> (World::get().uiDescriptorFunction()));
        if (entry == nullptr || instance.handle() == nullptr || ! parent.isOpen())
            return;
        descriptor = entry (0);
        if (descriptor == nullptr)
            return;

        mapFeature = { LV2_URID__map, &UridMap::get().mapFeature };
        parentFeature = { LV2_UI__parent, reinterpret_cast<void*> ((std::uintptr_t) parent.id()) };
        instanceFeature = { LV2_INSTANCE_ACCESS_URI, instance.handle() };
        idleFeature = { LV2_UI__idleInterface, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &parentFeature, &instanceFeature, &idleFeature, nullptr };

        handle = descriptor->instantiate (descriptor, pluginUri, World::get().bundlePath.c_str(),
                                          [] (LV2UI_Controller, std::uint32_t, std::uint32_t, std::uint32_t, const void*) {},
                                          this, &widget, features);
        if (descriptor->extension_data != nullptr)
            idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    }

    ~Editor() { close(); }

    Editor (const Editor&) = delete;
    Editor& operator= (const Editor&) = delete;

    bool isOpen() const noexcept { return handle != nullptr && widget != nullptr && idleInterface != nullptr; }

    /** One idle call of the host's UI thread: the UI handles what waits for it. */
    void idle()
    {
        if (handle != nullptr && idleInterface != nullptr)
            idleInterface->idle (handle);
    }

    /** The host closes the UI (before it frees the instance, as LV2 asks). */
    void close()
    {
        if (handle != nullptr)
            descriptor->cleanup (handle);
        handle = nullptr;
    }

private:
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2_Feature mapFeature {}, parentFeature {}, instanceFeature {}, idleFeature {};
};
} // namespace Lv2Direct

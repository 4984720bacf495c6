#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/editor/EditorXErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
namespace
{
    /** What the handler shares with the editors: the handler runs on whichever thread reads
        the connection when the error arrives, the editors come and go on the message thread. */
    struct Shared
    {
        std::mutex lock;
        std::vector<EditorXErrors*> editors;
        juce::StringArray untold;
        std::set<std::tuple<int, int, int>> kindsSeen;
        bool deliveryPosted = false;
        XErrorHandler previous = nullptr;
        bool installed = false;
        std::atomic<juce::uint64> numSeen { 0 };
    };

    Shared& shared()
    {
        static Shared s;
        return s;
    }

    ::Display* editorsDisplay()
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        return system != nullptr ? system->getDisplay() : nullptr;
    }

    juce::String describe (::Display* display, const XErrorEvent& event)
    {
        // Both texts come from Xlib's own tables: nothing here asks the server, which a
        // handler may not.
        auto* x = juce::X11Symbols::getInstance();
        char error[160] = {};
        char request[160] = {};
        x->xGetErrorText (display, event.error_code, error, (int) sizeof (error) - 1);
        x->xGetErrorDatabaseText (display, "XRequest", juce::String ((int) event.request_code).toRawUTF8(), "", request, (int) sizeof (request) - 1);

        const juce::String requestName = request[0] != 0 ? juce::String (request)
                                                         : "request " + juce::String ((int) event.request_code) + "." + juce::String ((int) event.minor_code);
        return "The display refused a request of the editor (" + juce::String (error) + " for " + requestName
             + ", value 0x" + juce::String::toHexString ((juce::int64) event.resourceid) + "); the editor goes on without it.";
    }
}

struct EditorXErrors::Delivery
{
    static int handle (::Display* display, XErrorEvent* event)
    {
        auto& s = shared();

        if (event == nullptr || display == nullptr || display != editorsDisplay())
            return s.previous != nullptr ? s.previous (display, event) : 0;

        s.numSeen.fetch_add (1, std::memory_order_relaxed);
        const auto line = describe (display, *event);
        bool post = false;
        {
            const std::lock_guard<std::mutex> guard (s.lock);
            // Told once per kind: a refusal repeated at every paint would fill the log.
            if (s.kindsSeen.size() < 64 && s.kindsSeen.insert ({ event->error_code, event->request_code, event->minor_code }).second)
            {
                s.untold.add (line);
                post = ! s.deliveryPosted;
                s.deliveryPosted = s.deliveryPosted || post;
            }
        }

        if (post)
            juce::MessageManager::callAsync ([] { deliver(); });

        return 0;
    }

    static void deliver()
    {
        auto& s = shared();
        juce::StringArray lines;
        std::vector<EditorXErrors*> editors;
        {
            const std::lock_guard<std::mutex> guard (s.lock);
            lines.swapWith (s.untold);
            editors = s.editors;
            s.deliveryPosted = false;
        }

        // With no editor left to tell, the process's log still hears of it.
        if (editors.empty())
            for (const auto& line : lines)
                juce::Logger::writeToLog ("ZW6-II: " + line);

        // The editors are removed on this thread, never while they are told.
        for (auto* editor : editors)
            for (const auto& line : lines)
                if (editor->tell)
                    editor->tell (line);
    }

    static void install()
    {
        auto& s = shared();
        if (s.installed)
            return;

        // The editor opens the display anyway; a process without one keeps Xlib as it was.
        auto* system = juce::XWindowSystem::getInstance();
        if (system == nullptr || ! system->isX11Available())
            return;

        s.previous = juce::X11Symbols::getInstance()->xSetErrorHandler (handle);
        s.installed = true;
    }
};

EditorXErrors::EditorXErrors (std::function<void (const juce::String& line)> tellIn)
    : tell (std::move (tellIn))
{
    Delivery::install();
    auto& s = shared();
    const std::lock_guard<std::mutex> guard (s.lock);
    s.editors.push_back (this);
}

EditorXErrors::~EditorXErrors()
{
    auto& s = shared();
    const std::lock_guard<std::mutex> guard (s.lock);
    s.editors.erase (std::remove (s.editors.begin(), s.editors.end(), this), s.editors.end());
}

juce::uint64 EditorXErrors::getNumErrorsSeen() noexcept
{
    return shared().numSeen.load (std::memory_order_relaxed);
}

#else

struct EditorXErrors::Delivery {};

EditorXErrors::EditorXErrors (std::function<void (const juce::String& line)> tellIn) : tell (std::move (tellIn)) {}
EditorXErrors::~EditorXErrors() = default;
juce::uint64 EditorXErrors::getNumErrorsSeen() noexcept { return 0; }

#endif

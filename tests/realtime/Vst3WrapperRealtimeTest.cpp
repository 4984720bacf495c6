// The built VST3 module on the audio thread, through its own process(): the framework's
// wrapper turns the host's changes of the parameters that stand in for MIDI controllers
// into MIDI events for the block, and must do so without the heap, however many there are;
// the host's changes of the organ's own parameters reach it without a lock.

#include "AudioThreadGuard.h"
#include "core/ControlTable.h"
#include "host/Vst3Direct.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
/** A host's window for the plug-in's editor, with the frame and the run loop a VST3 host
    on Linux hands the editor: the editor's events come by the file descriptors it
    registers, which the host's UI thread (the thread that calls runFor) looks at. */
struct EditorHost final : Steinberg::IPlugFrame, Steinberg::Linux::IRunLoop
{
    EditorHost()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 900, 700, 0, 0, 0);
        XMapWindow (display, window);
        XFlush (display);
    }

    ~EditorHost()
    {
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** obj) override
    {
        if (std::memcmp (queried, Steinberg::Linux::IRunLoop::iid, sizeof (Steinberg::TUID)) == 0)
        {
            *obj = static_cast<Steinberg::Linux::IRunLoop*> (this);
            return Steinberg::kResultOk;
        }
        if (std::memcmp (queried, Steinberg::IPlugFrame::iid, sizeof (Steinberg::TUID)) == 0
            || std::memcmp (queried, Steinberg::FUnknown::iid, sizeof (Steinberg::TUID)) == 0)
        {
            *obj = static_cast<Steinberg::IPlugFrame*> (this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override
    {
        return view != nullptr && newSize != nullptr ? view->onSize (newSize) : Steinberg::kInvalidArgument;
    }

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override
    {
        handlers.push_back ({ handler, fd });
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.first == handler; }),
                        handlers.end());
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler*, Steinberg::Linux::TimerInterval) override
    {
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler*) override { return Steinberg::kNotImplemented; }

    /** The host's UI thread: runs the editor's events until the condition holds or the
        bound passes. */
    template <typename Condition>
    bool runUntil (Condition&& condition, int boundMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) boundMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return condition();
            std::vector<pollfd> fds;
            for (const auto& h : handlers)
                fds.push_back ({ h.second, POLLIN, 0 });
            if (poll (fds.data(), (nfds_t) fds.size(), 1) <= 0)
                continue;
            const auto called = handlers;
            for (const auto& f : fds)
                if ((f.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    for (const auto& h : called)
                        if (h.second == f.fd && std::find (handlers.begin(), handlers.end(), h) != handlers.end())
                            h.first->onFDIsSet (f.fd);
        }
        return true;
    }

    Display* display = nullptr;
    Window window = 0;
    std::vector<std::pair<Steinberg::Linux::IEventHandler*, Steinberg::Linux::FileDescriptor>> handlers;
};
} // namespace

TEST (RealtimeSafety, Vst3BlockWithEveryControllerStandInChangingNeitherAllocatesNorWaits)
{
    namespace Vst = Steinberg::Vst;
    Vst3Direct::DirectInstance instance;
    ASSERT_TRUE (instance.isValid()) << "could not load " << ZW6_VST3_BUNDLE;
    constexpr int blockSize = 512;
    ASSERT_TRUE (instance.start (44100.0, blockSize));
    Vst3Direct::Processing processing (instance.component);
    for (auto* channel : { &processing.left, &processing.right, &processing.dryLeft, &processing.dryRight })
        channel->reserve (blockSize);   // the host's own buffers, made beforehand

    // Every stand-in the wrapper offers changes in the same block: 16 channels of
    // controllers 0 to 127, after touch and pitch bend.
    Vst3Direct::ParameterChanges changes;
    changes.queues.reserve (16 * Vst::kCountCtrlNumber);
    for (int channel = 0; channel < 16; ++channel)
    {
        for (Vst::CtrlNumber number = 0; number < Vst::kCountCtrlNumber; ++number)
        {
            const auto id = instance.standIn (channel, number);
            ASSERT_NE (id, Vst::kNoParamId) << "channel " << channel << ", controller " << number;
            changes.set (id, number == Vst::kPitchBend ? 0.5 : 0.6);
        }
    }
    ASSERT_EQ (changes.getParameterCount(), 2080);

    Vst3Direct::EventList chord;
    chord.addNoteOn (0, 60, 0);
    chord.addNoteOn (0, 64, 0);

    // One audio thread for the whole session, as a host has, new to the module: its
    // first block counts too (the module's thread-local data is there for every thread
    // without a call to the heap). The first block with the changes is the one that
    // found the wrapper's MIDI buffer too small; the notes follow them.
    constexpr int numBlocks = 12;
    std::array<Steinberg::tresult, numBlocks> results {};
    float idlePeak = 0.0f, peak = 0.0f;
    AudioThreadGuard::Counts counts;
    AudioThreadGuard::resetCounts();
    std::thread audio ([&]
    {
        const AudioThreadGuard::Scope audioThread;
        for (int block = 0; block < numBlocks; ++block)
        {
            results[(size_t) block] = processing.run (blockSize, block == 2 ? &chord : nullptr,
                                                      block < 2 ? &changes : nullptr);
            (block < 2 ? idlePeak : peak) = std::max (block < 2 ? idlePeak : peak, processing.peak());
        }
        counts = AudioThreadGuard::counts();
    });
    audio.join();

    for (auto result : results)
        EXPECT_EQ (result, Steinberg::kResultTrue);
    EXPECT_GT (peak, 0.01f) << "the notes never reached the organ";
    EXPECT_GT (peak, 4.0f * idlePeak);
    EXPECT_LT (peak, 1.0e9f);
    EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.frees, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
}

TEST (RealtimeSafety, Vst3BlockLongerThanAnnouncedNeitherAllocatesNorWaits)
{
    // Announced 512, handed 4,096: the wrapper plays it in pieces of 512, each with the
    // room it made at set-up for a block's events. With notes in its later parts; and
    // with 6,000 events, more than that room holds, but no more in each piece than a
    // block of 512 may carry.
    constexpr int announced = 512, longBlock = 4096, manyEvents = 6000;

    Vst3Direct::EventList fewNotes;
    fewNotes.addNoteOn (0, 60, 100);
    fewNotes.addNoteOn (0, 64, announced + 7);
    fewNotes.addNoteOn (1, 48, longBlock - 1);

    // Keys struck and let go across the block, the last ones held.
    Vst3Direct::EventList crowded;
    for (int i = 0; i < manyEvents; ++i)
    {
        const int offset = (int) ((long long) i * longBlock / manyEvents);
        const int pitch = 48 + (i / 2) % 36;
        if (i % 2 == 1 && i < manyEvents - 8)
            crowded.addNoteOff (0, pitch, offset);
        else
            crowded.addNoteOn (0, pitch, offset);
    }

    struct Case { const char* what; Vst3Direct::EventList* events; };
    const Case cases[] = { { "three notes", &fewNotes }, { "6,000 events", &crowded } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Vst3Direct::DirectInstance instance;
        ASSERT_TRUE (instance.isValid()) << "could not load " << ZW6_VST3_BUNDLE;
        ASSERT_TRUE (instance.start (44100.0, announced));
        Vst3Direct::Processing processing (instance.component);
        for (auto* channel : { &processing.left, &processing.right, &processing.dryLeft, &processing.dryRight })
            channel->reserve (longBlock);   // the host's own buffers, made beforehand

        Steinberg::tresult result = Steinberg::kResultFalse;
        float peak = 0.0f;
        AudioThreadGuard::Counts counts;
        AudioThreadGuard::resetCounts();
        std::thread audio ([&]
        {
            const AudioThreadGuard::Scope audioThread;
            result = processing.run (longBlock, c.events, nullptr);
            peak = processing.peak();
            for (int block = 0; block < 4; ++block)
            {
                processing.run (announced, nullptr, nullptr);
                peak = std::max (peak, processing.peak());
            }
            counts = AudioThreadGuard::counts();
        });
        audio.join();

        EXPECT_EQ (result, Steinberg::kResultTrue);
        EXPECT_GT (peak, 0.01f) << "the notes never reached the organ";
        EXPECT_LT (peak, 1.0e9f);
        EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (counts.frees, 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
    }
}

TEST (RealtimeSafety, Vst3BlocksWithEveryParameterChangingNeitherAllocateNorWaitNorLock)
{
    // Every one of the organ's parameters from one end of its range to the other and
    // back, block after block, through process()'s parameter changes, with notes; the
    // rotary brake among them moves the speed switch, and the wrapper's own bypass
    // parameter goes on and off once.
    namespace Vst = Steinberg::Vst;
    Vst3Direct::DirectInstance instance;
    ASSERT_TRUE (instance.isValid()) << "could not load " << ZW6_VST3_BUNDLE;

    Vst::ParamID bypass = Vst::kNoParamId;
    for (Steinberg::int32 i = 0; i < instance.controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (instance.controller->getParameterInfo (i, info) == Steinberg::kResultOk && (info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            bypass = info.id;
    }
    ASSERT_NE (bypass, Vst::kNoParamId);

    struct Case { int blockSize; int numBlocks; };
    for (const auto& c : { Case { 256, 375 }, Case { 64, 200 } })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (c.blockSize));
        ASSERT_TRUE (instance.start (44100.0, c.blockSize));
        Vst3Direct::Processing processing (instance.component);
        for (auto* channel : { &processing.left, &processing.right, &processing.dryLeft, &processing.dryRight })
            channel->reserve ((size_t) c.blockSize);   // the host's own buffers, made beforehand

        // The host's changes of each block, made beforehand: two sets in turn.
        Vst3Direct::ParameterChanges changes[2];
        for (int set = 0; set < 2; ++set)
        {
            changes[set].queues.reserve (controlInfoTable.size() + 1);
            for (const auto& row : controlInfoTable)
            {
                // The volume stays up, so that what the organ plays is heard.
                const double value = row.id == "sld_Volume" ? 0.7 : ((set + (int) row.id.length()) % 2 == 0 ? 0.2 : 0.8);
                changes[set].set (Vst3Direct::organParameterId (row.id), value);
            }
        }
        Vst3Direct::ParameterChanges bypassOn, bypassOff;
        bypassOn.set (bypass, 1.0);
        bypassOff.set (bypass, 0.0);
        Vst3Direct::EventList chord;
        for (int key : { 60, 64, 67 })
            chord.addNoteOn (0, key, c.blockSize / 2);

        float peak = 0.0f;
        AudioThreadGuard::Counts counts;
        AudioThreadGuard::resetCounts();
        std::thread audio ([&]
        {
            const AudioThreadGuard::Scope audioThread;
            for (int block = 0; block < c.numBlocks; ++block)
            {
                auto* blockChanges = block == 10 ? &bypassOn : block == 11 ? &bypassOff : &changes[block % 2];
                processing.run (c.blockSize, block % 50 == 1 ? &chord : nullptr, blockChanges);
                peak = std::max (peak, processing.peakOfAllChannels());
            }
            counts = AudioThreadGuard::counts();
        });
        audio.join();
        instance.stop();

        EXPECT_GT (peak, 0.01f) << "the organ did not play";
        EXPECT_LT (peak, 1.0e9f);
        EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (counts.frees, 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
        EXPECT_EQ (counts.locksTaken, 0u) << AudioThreadGuard::describeFirstOffences();
    }
}

TEST (RealtimeSafety, Vst3MappedControllersEveryBlockTakeNoLock)
{
    // The modulation wheel (the rotary switch, which moves the brake), the volume, the
    // expression pedal (the swell) and the upper drawbars, as a VST3 host delivers a
    // musician's controllers: their stand-in parameters change in every block, with
    // notes, while the host opens and closes the editor. The MIDI map moves the organ's
    // parameters, and the host and the editor are told of them from the message thread:
    // on the audio thread, no lock, not even a free one, no wait and nothing from the heap.
    namespace Vst = Steinberg::Vst;
    Vst3Direct::DirectInstance instance;
    ASSERT_TRUE (instance.isValid()) << "could not load " << ZW6_VST3_BUNDLE;
    constexpr int blockSize = 256, numBlocks = 375;
    ASSERT_TRUE (instance.start (44100.0, blockSize));
    Vst3Direct::Processing processing (instance.component);
    for (auto* channel : { &processing.left, &processing.right, &processing.dryLeft, &processing.dryRight })
        channel->reserve (blockSize);   // the host's own buffers, made beforehand

    // Four sets of the controllers' values, in turn: every block moves every one.
    const Vst::CtrlNumber controllers[] = { 1, 7, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 };
    Vst3Direct::ParameterChanges changes[4];
    for (int set = 0; set < 4; ++set)
    {
        for (auto number : controllers)
        {
            const auto id = instance.standIn (0, number);
            ASSERT_NE (id, Vst::kNoParamId) << "controller " << number;
            // The volume stays up, so that what the organ plays is heard.
            const double value = number == 7 ? 0.6 + 0.1 * set : 0.15 + 0.25 * ((set + number) % 4);
            changes[set].set (id, value);
        }
    }
    Vst3Direct::EventList chord;
    for (int key : { 60, 64, 67 })
        chord.addNoteOn (0, key, blockSize / 2);

    // The host's UI thread opens the editor in its window, lets it show for a while of
    // blocks and closes it, over and over, as long as the audio thread plays.
    EditorHost host;
    ASSERT_NE (host.display, nullptr) << "the editor needs a display (xvfb-run)";

    constexpr int minEditorCycles = 4, maxBlocks = 100000;
    std::atomic<int> blocksPlayed { 0 }, editorCycles { 0 };
    std::atomic<bool> stop { false };
    float peak = 0.0f;
    AudioThreadGuard::Counts counts;
    AudioThreadGuard::resetCounts();
    std::thread audio ([&]
    {
        {
            const AudioThreadGuard::Scope audioThread;
            for (int block = 0; ! stop.load() && block < maxBlocks; ++block)
            {
                processing.run (blockSize, block % 50 == 1 ? &chord : nullptr, &changes[block % 4]);
                peak = std::max (peak, processing.peakOfAllChannels());
                blocksPlayed = block + 1;
                if (block + 1 >= numBlocks && editorCycles.load() >= minEditorCycles)
                    break;
            }
            counts = AudioThreadGuard::counts();
        }
        stop = true;
    });
    const AtScopeEnd joinAudio { [&] { stop = true; if (audio.joinable()) audio.join(); } };

    while (! stop.load())
    {
        auto* view = instance.controller->createView (Vst::ViewType::kEditor);
        ASSERT_NE (view, nullptr);
        view->setFrame (&host);
        ASSERT_EQ (view->attached (reinterpret_cast<void*> (host.window), Steinberg::kPlatformTypeX11EmbedWindowID), Steinberg::kResultTrue);

        const int until = blocksPlayed.load() + 30;
        host.runUntil ([&] { return stop.load() || blocksPlayed.load() >= until; });

        view->removed();
        view->setFrame (nullptr);
        view->release();
        ++editorCycles;
        host.runUntil ([] { return false; }, 2);
    }
    audio.join();
    instance.stop();

    EXPECT_GE (editorCycles.load(), minEditorCycles);
    EXPECT_GE (blocksPlayed.load(), numBlocks);
    EXPECT_GT (peak, 0.01f) << "the organ did not play";
    EXPECT_LT (peak, 1.0e9f);
    EXPECT_EQ (counts.allocations, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.frees, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.blockingCalls, 0u) << AudioThreadGuard::describeFirstOffences();
    EXPECT_EQ (counts.locksTaken, 0u) << AudioThreadGuard::describeFirstOffences();
}

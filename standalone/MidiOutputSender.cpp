/*
 * The audio thread's blockRendered copies each event into a byte ring, a two-byte size then its
 * bytes, and bumps signal to wake the sender thread, whose run drains the ring under sendLock and
 * then waits for the next bump. setDestination drains what is queued to the old destination under
 * the same lock before swapping in the new one, and starts the thread the first time a destination
 * is attached. attached keeps the writer from queuing while no destination is set or while one is
 * being swapped.
 */
#include "standalone/MidiOutputSender.h"

#include <pthread.h>

namespace QvoStandalone
{
namespace
{
// Each event is queued as its size (two bytes, low first), then its bytes.
constexpr int headerBytes = 2;
// The largest size the two header bytes can hold.
constexpr int largestEvent = 0xffff;
} // namespace

MidiOutputSender::MidiOutputSender()
    : queue ((size_t) queueBytes)
{
    // Reserved once, so the resize in sendQueued for any event up to largestEvent never
    // reallocates.
    message.reserve ((size_t) largestEvent);
}

MidiOutputSender::~MidiOutputSender()
{
    setDestination ({});

    if (thread.joinable())
    {
        // The bump changes the value run waits on, so its wait returns even if the notify came
        // first, and run then sees stopThread.
        stopThread.store (true);
        signal.fetch_add (1, std::memory_order_release);
        signal.notify_all();
        thread.join();
    }
}

void MidiOutputSender::setOutput (juce::MidiOutput* output)
{
    if (output == nullptr)
        setDestination ({});
    else
        setDestination ([output] (const juce::MidiMessage& m) { output->sendMessageNow (m); });
}

void MidiOutputSender::setDestination (Destination newDestination)
{
    attached.store (false, std::memory_order_release);
    {
        const std::lock_guard<std::mutex> lock (sendLock);
        sendQueued();
        destination = std::move (newDestination);
        attached.store (destination != nullptr, std::memory_order_release);
    }

    // The count is read before the thread starts: a wake that comes before it waits
    // (the first block, right after this) is not taken as seen.
    if (attached.load() && ! thread.joinable())
        thread = std::thread ([this, seen = signal.load (std::memory_order_acquire)] { run (seen); });
}

void MidiOutputSender::blockRendered (const juce::MidiBuffer& midi) noexcept
{
    if (midi.isEmpty() || ! attached.load (std::memory_order_acquire))
        return;

    bool queued = false;
    for (const auto metadata : midi)
    {
        const int size = metadata.numBytes;
        // Room for the header and the bytes together is checked first, so an event is written
        // whole or not at all: a three-byte note needs five bytes free.
        if (size <= 0 || size > largestEvent || fifo.getFreeSpace() < headerBytes + size)
        {
            dropped.fetch_add (1, std::memory_order_relaxed);
            continue;
        }

        // For a 300-byte message the header is 0x2c, 0x01 (44 + 1 × 256).
        const juce::uint8 header[headerBytes] { (juce::uint8) (size & 0xff), (juce::uint8) (size >> 8) };
        const auto write = [this] (const juce::uint8* bytes, int count)
        {
            const auto scope = fifo.write (count);
            if (scope.blockSize1 > 0)
                std::memcpy (queue.data() + scope.startIndex1, bytes, (size_t) scope.blockSize1);
            if (scope.blockSize2 > 0)
                std::memcpy (queue.data() + scope.startIndex2, bytes + scope.blockSize1, (size_t) scope.blockSize2);
        };
        write (header, headerBytes);
        write (metadata.data, size);
        queued = true;
    }

    if (queued)
    {
        signal.fetch_add (1, std::memory_order_release);
        signal.notify_one();
    }
}

void MidiOutputSender::sendQueued()
{
    const auto read = [this] (juce::uint8* bytes, int count)
    {
        const auto scope = fifo.read (count);
        if (scope.blockSize1 > 0)
            std::memcpy (bytes, queue.data() + scope.startIndex1, (size_t) scope.blockSize1);
        if (scope.blockSize2 > 0)
            std::memcpy (bytes + scope.blockSize1, queue.data() + scope.startIndex2, (size_t) scope.blockSize2);
    };

    // The audio thread writes an event's size and bytes apart: an event whose bytes have
    // not all arrived yet waits for the next wake.
    while (fifo.getNumReady() >= headerBytes)
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (headerBytes, start1, size1, start2, size2);
        // The header may wrap at the ring's end, which leaves its high byte at start2.
        const int size = queue[(size_t) start1] | ((size2 > 0 ? queue[(size_t) start2] : queue[(size_t) start1 + 1]) << 8);
        if (fifo.getNumReady() < headerBytes + size)
            return;

        juce::uint8 header[headerBytes];
        read (header, headerBytes);
        message.resize ((size_t) size);
        read (message.data(), size);

        // With no destination, drained events are discarded.
        if (destination != nullptr)
            destination (juce::MidiMessage (message.data(), size));
    }
}

void MidiOutputSender::run (std::uint32_t seen)
{
    pthread_setname_np (pthread_self(), "ZW6 MIDI out");

    for (;;)
    {
        {
            const std::lock_guard<std::mutex> lock (sendLock);
            sendQueued();
        }

        // Returns at once if a bump came after seen was read, so a wake that lands during the
        // drain is not lost.
        signal.wait (seen, std::memory_order_acquire);
        seen = signal.load (std::memory_order_acquire);

        if (stopThread.load())
            return;
    }
}
} // namespace QvoStandalone

#include "miditools/remote/IPCReceiverClass.h"
#include "core/MidiEventSize.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace
{
    constexpr int readChunkBytes = 65536;
    constexpr int pollMs = 20;
    constexpr int stopTimeoutMs = 2000;
    const char* const loopbackAddress = "127.0.0.1";
}

IPCReceiverClass::IPCReceiverClass (int size)
    : juce::Thread ("Remote input"),
      blockSize (juce::jmax (1, size)),
      maxMidiBytes ((juce::uint32) (8 * juce::jmax (512, blockSize))),
      maxMessageBytes (RemoteInputHeader::size + (size_t) RemoteInputHeader::maxChannels * 4 * maxSamplesPerChannel + maxMidiBytes),
      audioBuffer (2, blockSize),
      queue (maxMessageBytes),
      current (queue.makeSlot())
{
    audioBuffer.clear();
    // Room for one message's MIDI and the reset's all-notes-off, so that popBlock
    // does not grow the buffer while the processor empties it after every block.
    midiBuffer.ensureSize ((size_t) maxMidiBytes + 16);
    payload.allocate (maxMessageBytes, true);
    readBuffer.allocate ((size_t) readChunkBytes, true);
    wakeFd = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
}

IPCReceiverClass::~IPCReceiverClass()
{
    stopListening();

    if (wakeFd >= 0)
        ::close (wakeFd);
}

//==============================================================================
bool IPCReceiverClass::startListening (int port)
{
    stopListening();

    if (! juce::isPositiveAndBelow (port, 65536))
        return false;

    if (! listener.createListener (port, loopbackAddress))
    {
        listener.close();
        return false;
    }

    listeningPort = listener.getBoundPort();
    startThread();
    return true;
}

void IPCReceiverClass::stopListening()
{
    // The network thread sleeps until a socket has something or this wakes it.
    signalThreadShouldExit();
    if (wakeFd >= 0)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
    }
    stopThread (stopTimeoutMs);

    if (wakeFd >= 0)
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto drained = ::read (wakeFd, &count, sizeof (count));
    }

    if (client != nullptr)
        dropClient();

    listener.close();
    listeningPort = 0;
}

//==============================================================================
void IPCReceiverClass::run()
{
    while (! threadShouldExit())
    {
        waitForActivity();

        if (threadShouldExit())
            break;

        acceptPending();

        if (client != nullptr)
            readFromClient();
    }
}

void IPCReceiverClass::waitForActivity()
{
    // Without a poll: the thread sleeps until a sender connects or sends, stopListening
    // wakes it, or a sender stalled in the middle of a message reaches its time limit.
    if (wakeFd < 0)
    {
        wait (pollMs);
        return;
    }

    pollfd fds[3] = {};
    int count = 0;
    fds[count++] = { wakeFd, POLLIN, 0 };
    fds[count++] = { listener.getRawSocketHandle(), POLLIN, 0 };
    if (client != nullptr)
        fds[count++] = { client->getRawSocketHandle(), POLLIN, 0 };

    int timeoutMs = -1;
    if (client != nullptr && isMidMessage())
    {
        const auto quiet = (int) (juce::Time::getMillisecondCounter() - lastArrivalMs);
        timeoutMs = juce::jmax (0, stalledSenderTimeoutMs - quiet);
    }

    if (::poll (fds, (nfds_t) count, timeoutMs) < 0 && errno != EINTR)
        wait (pollMs);   // not expected; do not spin
}

void IPCReceiverClass::acceptPending()
{
    const int ready = listener.waitUntilReady (true, 0);

    if (ready < 0)
    {
        wait (pollMs);
        return;
    }

    if (ready == 0)
        return;

    std::unique_ptr<juce::StreamingSocket> incoming (listener.waitForNextConnection());

    if (incoming == nullptr)
        return;

    if (client != nullptr)
    {
        // One sender at a time: a second one is closed at once, the first keeps going.
        // Counted before the close, so whoever sees the close also finds it counted.
        refusedConnections.fetch_add (1, std::memory_order_relaxed);
        incoming->close();
        return;
    }

    client = std::move (incoming);
    headFilled = 0;
    payloadExpected = payloadFilled = bytesToSkip = 0;
    lastArrivalMs = juce::Time::getMillisecondCounter();
    connectionMade();
}

bool IPCReceiverClass::isMidMessage() const noexcept
{
    return headFilled > 0 || payloadExpected > 0 || bytesToSkip > 0;
}

void IPCReceiverClass::readFromClient()
{
    const int ready = client->waitUntilReady (true, 0);

    if (ready == 0)
    {
        // Quiet between messages is fine; quiet in the middle of one is a stalled or
        // hostile sender holding the only place.
        if (isMidMessage() && juce::Time::getMillisecondCounter() - lastArrivalMs >= (juce::uint32) stalledSenderTimeoutMs)
        {
            droppedStalled.fetch_add (1, std::memory_order_relaxed);
            dropClient();
        }

        return;
    }

    const int numRead = ready > 0 ? client->read (readBuffer.get(), readChunkBytes, false) : -1;

    if (numRead > 0)
        lastArrivalMs = juce::Time::getMillisecondCounter();

    if (numRead <= 0 || ! consume (readBuffer.get(), numRead))
        dropClient();
}

void IPCReceiverClass::dropClient()
{
    client->close();
    client.reset();
    connectionLost();
}

bool IPCReceiverClass::consume (const juce::uint8* data, int numBytes)
{
    auto remaining = (size_t) numBytes;

    while (remaining > 0)
    {
        if (bytesToSkip > 0)
        {
            const auto n = std::min (bytesToSkip, remaining);
            bytesToSkip -= n;
            data += n;
            remaining -= n;
            continue;
        }

        if (headFilled < framingHeadBytes)
        {
            const auto n = std::min ((size_t) (framingHeadBytes - headFilled), remaining);
            std::memcpy (head + headFilled, data, n);
            headFilled += (int) n;
            data += n;
            remaining -= n;

            if (headFilled < framingHeadBytes)
                continue;

            // Another framing magic means the stream cannot be followed: give up the
            // connection rather than guess where the next message starts.
            if (juce::ByteOrder::littleEndianInt (head) != framingMagic)
                return false;

            payloadExpected = juce::ByteOrder::littleEndianInt (head + 4);
            payloadFilled = 0;

            if (payloadExpected > maxMessageBytes)
            {
                // Too large to hold: skipped as it arrives, counted as refused.
                bytesToSkip = payloadExpected;
                payloadExpected = 0;
                headFilled = 0;
                refused.fetch_add (1, std::memory_order_relaxed);
            }
            else if (payloadExpected == 0)
            {
                headFilled = 0;
            }

            continue;
        }

        const auto n = std::min (payloadExpected - payloadFilled, remaining);
        std::memcpy (payload.get() + payloadFilled, data, n);
        payloadFilled += n;
        data += n;
        remaining -= n;

        if (payloadFilled == payloadExpected)
        {
            messageReceived (payload.get(), payloadExpected);
            headFilled = 0;
            payloadExpected = payloadFilled = 0;
        }
    }

    return true;
}

//==============================================================================
void IPCReceiverClass::connectionMade()
{
    queue.clear();
    connected = true;
}

void IPCReceiverClass::connectionLost()
{
    connected = false;
    clearRequested = true;
}

void IPCReceiverClass::messageReceived (const void* data, size_t numBytes)
{
    if (! RemoteInputHeader::isAcceptable (data, numBytes, maxSamplesPerChannel, maxMidiBytes)
        || ! queue.push (data, numBytes))
    {
        refused.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    accepted.fetch_add (1, std::memory_order_relaxed);
}

//==============================================================================
juce::AudioBuffer<float>& IPCReceiverClass::popBlock (int numSamples) noexcept
{
    if (clearRequested.exchange (false, std::memory_order_relaxed))
        audioBuffer.clear();

    if (! connected.load (std::memory_order_relaxed) || ! queue.tryPop (current))
        return audioBuffer;

    const auto* message = current.data.get();

    // Checked on arrival; checked again here so that this code stands on its own.
    if (! RemoteInputHeader::isAcceptable (message, current.size, maxSamplesPerChannel, maxMidiBytes))
        return audioBuffer;

    const auto h = RemoteInputHeader::read (message, current.size);

    if (h.reset != 0)
    {
        audioBuffer.clear();
        const juce::uint8 allNotesOff[3] = { 0xb0, 0x7b, 0x00 };
        midiBuffer.addEvent (allNotesOff, 3, 0);
    }

    if (h.audioBytes > 0)
    {
        const auto perChannel = (int) h.samplesPerChannel();
        const int n = juce::jmin (juce::jmax (0, numSamples), perChannel, audioBuffer.getNumSamples());
        const auto* section = message + RemoteInputHeader::size;

        for (int channel = 0; channel < (int) h.numChannels; ++channel)
        {
            // Each channel's run starts at its own offset in the section, however many
            // of its samples this block takes.
            const auto* run = section + (size_t) channel * (size_t) perChannel * 4;
            auto* out = audioBuffer.getWritePointer (channel);

            for (int i = 0; i < n; ++i)
            {
                const auto bits = juce::ByteOrder::littleEndianInt (run + (size_t) i * 4);
                float value;
                std::memcpy (&value, &bits, sizeof (value));
                out[i] = std::isfinite (value) ? value : 0.0f;
            }
        }
    }

    if (h.midiBytes > 0)
    {
        const auto* section = message + RemoteInputHeader::size + h.audioBytes;
        RemoteInputHeader::forEachMidiEvent (section, h.midiBytes, [this] (int position, const juce::uint8* bytes, int size)
        {
            // The wire counts an event's bytes in 16 bits, the block's buffer can walk past
            // fewer (see core/MidiEventSize.h): a larger one is left out, the rest arrive.
            if (! fitsMidiBuffer (size))
            {
                droppedOversized.fetch_add (1, std::memory_order_relaxed);
                return;
            }
            midiBuffer.addEvent (bytes, size, juce::jmax (0, position));
        });
    }

    return audioBuffer;
}

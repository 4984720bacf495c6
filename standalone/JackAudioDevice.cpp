#include "standalone/JackAudioDevice.h"
#include "standalone/JackLibrary.h"
#include "processor/MidiBufferRoom.h"
#include "core/ThreadCancellation.h"

#include <cstring>
#include <pthread.h>

namespace QvoStandalone
{
namespace
{
uint64_t bitsOf (const juce::BigInteger& channels) noexcept
{
    uint64_t bits = 0;
    for (int i = 0; i < JackAudioDevice::maxChannels; ++i)
        if (channels[i])
            bits |= uint64_t { 1 } << i;
    return bits;
}

juce::BigInteger channelsOf (uint64_t bits)
{
    juce::BigInteger channels;
    for (int i = 0; i < JackAudioDevice::maxChannels; ++i)
        if ((bits >> i) & 1)
            channels.setBit (i);
    return channels;
}

/** The longest latency the server reports for any of these ports, in the direction asked. */
int largestLatency (const juce::Array<jack_port_t*>& ports, jack_latency_callback_mode_t mode)
{
    int latency = 0;
    for (auto* port : ports)
    {
        jack_latency_range_t range {};
        JackLibrary::get().portGetLatencyRange (port, mode, &range);
        latency = juce::jmax (latency, (int) range.max);
    }
    return latency;
}
} // namespace

JackAudioDevice::JackAudioDevice (const juce::String& clientName, const juce::String& inputClientIn,
                                  const juce::String& outputClientIn, std::function<void()> onDeviceChangeIn)
    : juce::AudioIODevice (outputClientIn.isEmpty() ? inputClientIn : outputClientIn, "JACK"),
      inputClient (inputClientIn),
      outputClient (outputClientIn),
      onDeviceChange (std::move (onDeviceChangeIn))
{
    const auto& jack = JackLibrary::get();
    if (! jack.loaded)
        return;

    jack_status_t status {};
    client = jack.clientOpen (clientName.toRawUTF8(), JackNoStartServer, &status);
    if (client == nullptr)
        return;

    // A port of ours for each port of the chosen clients, as many as the device plays.
    const auto inputs = juce::jmin (maxChannels, getInputChannelNames().size());
    for (int i = 0; i < inputs; ++i)
        inputPorts.add (jack.portRegister (client, ("in_" + juce::String (i + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));

    const auto outputs = juce::jmin (maxChannels, getOutputChannelNames().size());
    for (int i = 0; i < outputs; ++i)
        outputPorts.add (jack.portRegister (client, ("out_" + juce::String (i + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));

    midiPort = jack.portRegister (client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    inputPorts.removeAllInstancesOf (nullptr);
    outputPorts.removeAllInstancesOf (nullptr);
    rendered.setSize (outputPorts.size(), longestPeriod);
}

JackAudioDevice::~JackAudioDevice()
{
    close();
    changeNotice.cancelPendingUpdate();

    if (client != nullptr)
        JackLibrary::get().clientClose (client);
}

juce::StringArray JackAudioDevice::portsOfClient (const juce::String& clientName, unsigned long direction) const
{
    juce::StringArray names;
    const auto& jack = JackLibrary::get();
    if (client == nullptr || clientName.isEmpty())
        return names;

    if (const char** ports = jack.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, direction))
    {
        for (auto** port = ports; *port != nullptr; ++port)
        {
            const auto portName = juce::String::fromUTF8 (*port);
            if (portName.upToFirstOccurrenceOf (":", false, false) == clientName)
                names.add (portName);
        }
        jack.free (ports);
    }
    return names;
}

juce::StringArray JackAudioDevice::getOutputChannelNames()
{
    juce::StringArray names;
    for (const auto& port : portsOfClient (outputClient, JackPortIsInput))
        names.add (port.fromFirstOccurrenceOf (":", false, false));
    return names;
}

juce::StringArray JackAudioDevice::getInputChannelNames()
{
    juce::StringArray names;
    for (const auto& port : portsOfClient (inputClient, JackPortIsOutput))
        names.add (port.fromFirstOccurrenceOf (":", false, false));
    return names;
}

juce::Array<double> JackAudioDevice::getAvailableSampleRates()
{
    juce::Array<double> rates;
    if (client != nullptr)
        rates.add (getCurrentSampleRate());
    return rates;
}

juce::Array<int> JackAudioDevice::getAvailableBufferSizes()
{
    juce::Array<int> sizes;
    if (client != nullptr)
        sizes.add (getCurrentBufferSizeSamples());
    return sizes;
}

int JackAudioDevice::getDefaultBufferSize()
{
    return getCurrentBufferSizeSamples();
}

int JackAudioDevice::getCurrentBufferSizeSamples()
{
    return client != nullptr && ! serverGone.load() ? (int) JackLibrary::get().getBufferSize (client) : 0;
}

double JackAudioDevice::getCurrentSampleRate()
{
    return client != nullptr && ! serverGone.load() ? (double) JackLibrary::get().getSampleRate (client) : 0.0;
}

juce::String JackAudioDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int)
{
    if (client == nullptr || serverGone.load())
    {
        lastError = "No JACK client running";
        return lastError;
    }

    lastError.clear();
    close();

    const auto& jack = JackLibrary::get();
    xruns.store (0, std::memory_order_relaxed);
    knownPeriod.store ((int) jack.getBufferSize (client));

    // No period runs while the client is inactive; one that libjack cancelled in the
    // middle when it was last deactivated may have left its mark set.
    inCallback.store (false);
    deactivating.store (false);

    // A client's callbacks are set while it is inactive.
    jack.setProcessCallback (client, processCallback, this);
    jack.setBufferSizeCallback (client, bufferSizeCallback, this);
    jack.setPortConnectCallback (client, portConnectCallback, this);
    jack.setXrunCallback (client, xrunCallback, this);
    jack.onInfoShutdown (client, shutdownCallback, this);
    jack.setThreadInitCallback (client, threadInitCallback, nullptr);

    if (jack.activate (client) != 0)
    {
        lastError = "The JACK client could not be activated";
        return lastError;
    }

    deviceIsOpen = true;
    connectChosen (inputChannels, outputChannels);
    updateActivePorts();
    return lastError;
}

void JackAudioDevice::connectChosen (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels)
{
    const auto& jack = JackLibrary::get();

    const auto sources = portsOfClient (inputClient, JackPortIsOutput);
    for (int i = 0; i < juce::jmin (sources.size(), inputPorts.size()); ++i)
        if (inputChannels[i])
            jack.connect (client, sources[i].toRawUTF8(), jack.portName (inputPorts[i]));

    const auto destinations = portsOfClient (outputClient, JackPortIsInput);
    for (int i = 0; i < juce::jmin (destinations.size(), outputPorts.size()); ++i)
        if (outputChannels[i])
            jack.connect (client, jack.portName (outputPorts[i]), destinations[i].toRawUTF8());
}

void JackAudioDevice::close()
{
    stop();

    if (client != nullptr && deviceIsOpen && ! serverGone.load())
    {
        deactivating.store (true);
        while (inCallback.load())
            juce::Thread::yield();
        JackLibrary::get().deactivate (client);
    }

    deviceIsOpen = false;
}

bool JackAudioDevice::isOpen()
{
    return deviceIsOpen && ! serverGone.load();
}

void JackAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! isOpen() || newCallback == startedCallback.load())
        return;

    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);

    auto* oldCallback = startedCallback.exchange (newCallback);
    callback.store (newCallback);

    // A period that took the old callback is over before the old one hears of its stop.
    while (inProcess.load())
        juce::Thread::yield();

    if (oldCallback != nullptr)
        oldCallback->audioDeviceStopped();
}

void JackAudioDevice::stop()
{
    callback.store (nullptr);
    while (inProcess.load())
        juce::Thread::yield();

    if (auto* oldCallback = startedCallback.exchange (nullptr))
        oldCallback->audioDeviceStopped();
}

bool JackAudioDevice::isPlaying()
{
    return startedCallback.load() != nullptr;
}

juce::String JackAudioDevice::getLastError()
{
    return lastError;
}

juce::BigInteger JackAudioDevice::getActiveOutputChannels() const
{
    return channelsOf (activeOutputs.load());
}

juce::BigInteger JackAudioDevice::getActiveInputChannels() const
{
    return channelsOf (activeInputs.load());
}

int JackAudioDevice::getOutputLatencyInSamples()
{
    return client == nullptr || serverGone.load() ? 0 : largestLatency (outputPorts, JackPlaybackLatency);
}

int JackAudioDevice::getInputLatencyInSamples()
{
    return client == nullptr || serverGone.load() ? 0 : largestLatency (inputPorts, JackCaptureLatency);
}

juce::String JackAudioDevice::getMidiPortName() const
{
    if (client == nullptr || midiPort == nullptr)
        return {};
    return juce::String::fromUTF8 (JackLibrary::get().portName (midiPort));
}

void JackAudioDevice::updateActivePorts()
{
    if (client == nullptr || serverGone.load() || ! deviceIsOpen)
        return;

    const auto& jack = JackLibrary::get();
    juce::BigInteger outputs, inputs;
    for (int i = 0; i < outputPorts.size(); ++i)
        if (jack.portConnected (outputPorts[i]) > 0)
            outputs.setBit (i);
    for (int i = 0; i < inputPorts.size(); ++i)
        if (jack.portConnected (inputPorts[i]) > 0)
            inputs.setBit (i);

    if (bitsOf (outputs) == activeOutputs.load() && bitsOf (inputs) == activeInputs.load())
        return;

    // The callback hears of the new channels as of a new start.
    auto* running = startedCallback.load();
    stop();
    activeOutputs.store (bitsOf (outputs));
    activeInputs.store (bitsOf (inputs));
    if (running != nullptr)
        start (running);

    if (onDeviceChange)
        onDeviceChange();
}

//==============================================================================
int JackAudioDevice::processCallback (jack_nframes_t numFrames, void* arg)
{
    // libjack cancels this thread at any instruction when the client goes (its own
    // deactivation waits for the period, see close): held off here, a cancellation
    // never meets the render's noexcept code, which would end the program.
    const auto held = ThreadCancellation::holdOff();

    // Marked before the flag is read: a deactivation that set it either is seen here or
    // sees this period in progress and waits for it.
    auto& self = *static_cast<JackAudioDevice*> (arg);
    self.inCallback.store (true);

    if (! self.deactivating.load())
    {
        self.process ((int) numFrames);
    }
    else
    {
        // Nothing here is noexcept: a cancellation unwinds through it.
        const auto& jack = JackLibrary::get();
        for (auto* port : self.outputPorts)
            if (auto* data = static_cast<float*> (jack.portGetBuffer (port, numFrames)))
                std::memset (data, 0, sizeof (float) * (size_t) numFrames);
    }

    self.inCallback.store (false);
    ThreadCancellation::allowAgain (held);
    return 0;
}

void JackAudioDevice::process (int numFrames) noexcept
{
    const auto& jack = JackLibrary::get();
    const auto outputs = activeOutputs.load (std::memory_order_relaxed);
    const auto inputs = activeInputs.load (std::memory_order_relaxed);

    int numIns = 0, numOuts = 0;
    for (int i = 0; i < inputPorts.size(); ++i)
        if ((inputs >> i) & 1)
            if (auto* data = static_cast<float*> (jack.portGetBuffer (inputPorts.getUnchecked (i), (jack_nframes_t) numFrames)))
                inputData[(size_t) numIns++] = data;
    // A period longer than the scratch (more than JACK allows today) renders in place.
    const bool viaScratch = numFrames <= rendered.getNumSamples();
    for (int i = 0; i < outputPorts.size(); ++i)
        if ((outputs >> i) & 1)
            if (auto* data = static_cast<float*> (jack.portGetBuffer (outputPorts.getUnchecked (i), (jack_nframes_t) numFrames)))
            {
                portData[(size_t) numOuts] = data;
                outputData[(size_t) numOuts] = viaScratch ? rendered.getWritePointer (numOuts) : data;
                ++numOuts;
            }

    periodMidi = midiPort != nullptr ? jack.portGetBuffer (midiPort, (jack_nframes_t) numFrames) : nullptr;
    periodStartRead = jack.lastFrameTime (client);
    periodFrames = numFrames;

    // Marked before the callback is read, so that a stop that swapped it out either is
    // seen here or sees this period in progress.
    inProcess.store (true);
    auto* current = callback.load();

    periodEventsTaken = false;
    if (current != nullptr && numIns + numOuts > 0)
    {
        current->audioDeviceIOCallbackWithContext (inputData.data(), numIns, outputData.data(), numOuts, numFrames, {});

        // A period that did not reach the organ (the device manager busy with its list of
        // callbacks) keeps its events for the next block, as a full block does: JACK
        // keeps nothing for a period that has passed.
        if (! periodEventsTaken)
            keepPeriodEvents();

        if (viaScratch)
            for (int i = 0; i < numOuts; ++i)
                std::memcpy (portData[(size_t) i], outputData[(size_t) i], sizeof (float) * (size_t) numFrames);
    }
    else
    {
        for (int i = 0; i < numOuts; ++i)
            std::memset (portData[(size_t) i], 0, sizeof (float) * (size_t) numFrames);
    }

    inProcess.store (false);
    periodMidi = nullptr;
}

void JackAudioDevice::takeBlockEvents (int numSamples, juce::MidiBuffer& block, int blockRoom, int& framesDropped) noexcept
{
    if (numSamples <= 0 || numSamples != periodFrames)
        return;

    periodEventsTaken = true;

    if (clockRestarted.exchange (false))
        clock.restart();

    const auto period = clock.next (periodStartRead, numSamples);
    framesDropped += period.missedFrames;
    if (period.provisional || period.steppedBack > 0)
        irregularPeriods.fetch_add (1, std::memory_order_relaxed);
    if (const auto moved = period.previousShift + period.steppedBack; moved > 0)
        uncertainFrames.fetch_add (moved, std::memory_order_relaxed);

    // What waited from a full block goes first, at the block's start.
    while (waitingCount > 0)
    {
        const auto& event = waiting[(size_t) waitingFirst];
        if (! addEventWithinRoom (block, blockRoom, event.data, event.size, 0))
            break;
        waitingFirst = (waitingFirst + 1) % waitingSize;
        --waitingCount;
    }

    if (periodMidi == nullptr)
        return;

    const auto& jack = JackLibrary::get();
    const auto count = jack.midiGetEventCount (periodMidi);
    for (uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event {};
        if (jack.midiEventGet (&event, periodMidi, i) != 0)
            continue;

        if (event.size == 0 || event.size > (size_t) maxEventBytes)
        {
            dropped.fetch_add (1, std::memory_order_relaxed);
            continue;
        }

        const int sample = juce::jlimit (0, numSamples - 1, (int) event.time);
        if (waitingCount == 0 && addEventWithinRoom (block, blockRoom, event.buffer, (int) event.size, sample))
            continue;

        keepWaiting (event.buffer, (int) event.size);
    }
}

void JackAudioDevice::keepWaiting (const juce::uint8* data, int size) noexcept
{
    if (size <= 0 || size > maxEventBytes || waitingCount == waitingSize)
    {
        dropped.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    auto& slot = waiting[(size_t) ((waitingFirst + waitingCount) % waitingSize)];
    slot.size = size;
    std::memcpy (slot.data, data, (size_t) size);
    ++waitingCount;
}

void JackAudioDevice::keepPeriodEvents() noexcept
{
    if (periodMidi == nullptr)
        return;

    const auto& jack = JackLibrary::get();
    const auto count = jack.midiGetEventCount (periodMidi);
    for (uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event {};
        if (jack.midiEventGet (&event, periodMidi, i) == 0)
            keepWaiting (event.buffer, (int) event.size);
    }
}

// JACK's notification thread, with no period running; the server also calls it once at
// activation with the length it has. A cancellation while a notice is posted, inside the
// message queue's noexcept code and under its lock, would end the program: held off, it
// ends the thread as the call returns.
int JackAudioDevice::bufferSizeCallback (jack_nframes_t numFrames, void* arg)
{
    const auto held = ThreadCancellation::holdOff();
    auto& self = *static_cast<JackAudioDevice*> (arg);
    if (self.knownPeriod.exchange ((int) numFrames) != (int) numFrames)
    {
        self.changeNotice.periodChanged.store (true);
        self.changeNotice.triggerAsyncUpdate();
    }
    ThreadCancellation::allowAgain (held);
    return 0;
}

void JackAudioDevice::portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* arg)
{
    const auto held = ThreadCancellation::holdOff();
    auto& self = *static_cast<JackAudioDevice*> (arg);
    self.changeNotice.portsChanged.store (true);
    self.changeNotice.triggerAsyncUpdate();
    ThreadCancellation::allowAgain (held);
}

int JackAudioDevice::xrunCallback (void* arg)
{
    static_cast<JackAudioDevice*> (arg)->xruns.fetch_add (1, std::memory_order_relaxed);
    return 0;
}

// The server went away: the client is closed from the server's side. The callback hears
// of the stop here, on JACK's thread; the program's watch finds the device closed.
void JackAudioDevice::shutdownCallback (jack_status_t, const char*, void* arg)
{
    const auto held = ThreadCancellation::holdOff();
    auto& self = *static_cast<JackAudioDevice*> (arg);
    self.serverGone.store (true);
    self.callback.store (nullptr);
    while (self.inProcess.load())
        juce::Thread::yield();
    self.changeNotice.portsChanged.store (false);
    self.changeNotice.periodChanged.store (false);

    if (auto* old = self.startedCallback.exchange (nullptr))
        old->audioDeviceStopped();
    ThreadCancellation::allowAgain (held);
}

// Each thread libjack starts for the client (the one that runs the process callback among
// them), before it runs: named, so that what the program's JACK client costs can be told
// from its other threads.
void JackAudioDevice::threadInitCallback (void*)
{
    pthread_setname_np (pthread_self(), "ZW6-II JACK");
}

void JackAudioDevice::ChangeNotice::handleAsyncUpdate()
{
    if (device.serverGone.load())
        return;

    if (portsChanged.exchange (false))
        device.updateActivePorts();

    if (periodChanged.exchange (false) && device.onDeviceChange)
        device.onDeviceChange();
}
} // namespace QvoStandalone

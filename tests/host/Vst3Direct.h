#pragma once

// The built module's VST3 interfaces, called directly as a host calls them: the
// controller's MIDI mapping, and process() with the events and parameter changes a host
// puts together itself. The framework's own hosting would check or convert some of these
// before the plug-in saw them (its MIDI buffers refuse events over 65,535 bytes). An
// instance can also be made from the module's factory by hand, for the order of calls a
// host chooses itself, and in a program without the framework's VST3 hosting (the
// real-time test, which defines the interface IDs itself).

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <dlfcn.h>

namespace Vst3Direct
{
namespace Vst = Steinberg::Vst;

/** Answers queries for the one interface an object of ours offers; the objects live on
    the stack of a test, so their counts mean nothing. */
template <typename Interface>
struct StackObject : Interface
{
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** obj) override
    {
        if (std::memcmp (queried, Interface::iid, sizeof (Steinberg::TUID)) == 0
            || std::memcmp (queried, Steinberg::FUnknown::iid, sizeof (Steinberg::TUID)) == 0)
        {
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

/** The VST3 ID of one of the organ's parameters: the framework's hash of its control ID,
    without the sign bit. */
inline Vst::ParamID organParameterId (const juce::String& controlId)
{
    return (Vst::ParamID) ((juce::uint32) controlId.hashCode() & 0x7fffffffu);
}

/** The events of one block, in the order given. */
struct EventList final : StackObject<Vst::IEventList>
{
    std::vector<Vst::Event> events;

    Steinberg::int32 PLUGIN_API getEventCount() override { return (Steinberg::int32) events.size(); }

    Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Vst::Event& e) override
    {
        if (index < 0 || (size_t) index >= events.size())
            return Steinberg::kResultFalse;
        e = events[(size_t) index];
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API addEvent (Vst::Event& e) override
    {
        events.push_back (e);
        return Steinberg::kResultOk;
    }

    void addNoteOn (int channel0, int pitch, int offset)
    {
        Vst::Event e {};
        e.sampleOffset = offset;
        e.type = Vst::Event::kNoteOnEvent;
        e.noteOn.channel = (Steinberg::int16) channel0;
        e.noteOn.pitch = (Steinberg::int16) pitch;
        e.noteOn.velocity = 0.8f;
        e.noteOn.noteId = -1;
        events.push_back (e);
    }

    void addNoteOff (int channel0, int pitch, int offset)
    {
        Vst::Event e {};
        e.sampleOffset = offset;
        e.type = Vst::Event::kNoteOffEvent;
        e.noteOff.channel = (Steinberg::int16) channel0;
        e.noteOff.pitch = (Steinberg::int16) pitch;
        e.noteOff.noteId = -1;
        events.push_back (e);
    }

    /** A system-exclusive event; the bytes are those between F0 and F7, as a host
        sends them. They must outlive the block. */
    void addSysEx (const std::vector<Steinberg::uint8>& payload, int offset)
    {
        Vst::Event e {};
        e.sampleOffset = offset;
        e.type = Vst::Event::kDataEvent;
        e.data.type = Vst::DataEvent::kMidiSysEx;
        e.data.size = (Steinberg::uint32) payload.size();
        e.data.bytes = payload.data();
        events.push_back (e);
    }
};

/** One parameter's changes in a block. */
struct ParamValueQueue final : StackObject<Vst::IParamValueQueue>
{
    Vst::ParamID id = 0;
    std::vector<std::pair<Steinberg::int32, Vst::ParamValue>> points;

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }

    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || (size_t) index >= points.size())
            return Steinberg::kResultFalse;
        offset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 offset, Vst::ParamValue value, Steinberg::int32& index) override
    {
        index = (Steinberg::int32) points.size();
        points.emplace_back (offset, value);
        return Steinberg::kResultOk;
    }
};

/** The parameter changes of one block. */
struct ParameterChanges final : StackObject<Vst::IParameterChanges>
{
    std::vector<ParamValueQueue> queues;

    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && (size_t) index < queues.size() ? &queues[(size_t) index] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, Steinberg::int32& index) override
    {
        index = (Steinberg::int32) queues.size();
        queues.emplace_back();
        queues.back().id = id;
        return &queues.back();
    }

    void set (Vst::ParamID id, Vst::ParamValue value)
    {
        Steinberg::int32 index = 0;
        addParameterData (id, index)->addPoint (0, value, index);
    }
};

/** The component that the framework's hosting made for an instance of the bundle. */
inline Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions (visitor);
    return visitor.component;
}

template <typename Interface>
Interface* query (Steinberg::FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != Steinberg::kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

/** A stream in memory, as a host hands one to getState. */
struct MemoryStream final : StackObject<Steinberg::IBStream>
{
    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        const auto n = juce::jlimit ((Steinberg::int64) 0, (Steinberg::int64) data.getSize() - position, (Steinberg::int64) numBytes);
        if (n > 0)
            std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = (Steinberg::int32) n;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;
        data.removeSection ((size_t) position, data.getSize() - (size_t) position);
        data.append (buffer, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (Steinberg::int64) data.getSize();
        position = juce::jlimit ((Steinberg::int64) 0, (Steinberg::int64) data.getSize(), base + pos);
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return Steinberg::kResultOk;
    }

    juce::MemoryBlock data;
    Steinberg::int64 position = 0;
};

/** process() of a component, for one block of stereo output on each bus. A host
    activates a component before it processes (for an instance of the framework's
    hosting: prepareToPlay). */
struct Processing
{
    explicit Processing (juce::AudioPluginInstance& plugin) : Processing (componentOf (plugin)) {}

    explicit Processing (Vst::IComponent* component) : processor (query<Vst::IAudioProcessor> (component)) {}

    ~Processing()
    {
        if (processor != nullptr)
            processor->release();
    }

    Processing (const Processing&) = delete;
    Processing& operator= (const Processing&) = delete;

    /** Runs one block; the output of the main bus's left channel is kept in `left`. The
        host's buffers hold `fill` when the call starts. After the first block of a size
        the buffers are reused: a block of the same size asks the heap for nothing. */
    Steinberg::tresult run (int numSamples, EventList* events, ParameterChanges* changes, float fill = 0.0f)
    {
        return runClaiming (numSamples, numSamples, events, changes, fill);
    }

    /** run() with buffers of `bufferLength` samples that the block claims to be
        `numSamples` long, as a faulty host may send it. */
    Steinberg::tresult runClaiming (int numSamples, int bufferLength, EventList* events, ParameterChanges* changes, float fill = 0.0f)
    {
        left.assign ((size_t) bufferLength, fill);
        right.assign ((size_t) bufferLength, fill);
        dryLeft.assign ((size_t) bufferLength, fill);
        dryRight.assign ((size_t) bufferLength, fill);
        float* mainChannels[] = { left.data(), right.data() };
        float* dryChannels[] = { dryLeft.data(), dryRight.data() };

        Vst::AudioBusBuffers outputs[2] {};
        outputs[0].numChannels = 2;
        outputs[0].channelBuffers32 = mainChannels;
        outputs[1].numChannels = 2;
        outputs[1].channelBuffers32 = dryChannels;

        Vst::ProcessData data {};
        data.processMode = processMode;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numOutputs = 2;
        data.outputs = outputs;
        data.inputEvents = events;
        data.inputParameterChanges = changes;
        return processor != nullptr ? processor->process (data) : Steinberg::kResultFalse;
    }

    /** The largest magnitude on the main bus's left channel; 1e9 when a sample is not finite. */
    float peak() const
    {
        float result = 0.0f;
        for (float s : left)
            result = std::isfinite (s) ? std::max (result, std::abs (s)) : 1.0e9f;
        return result;
    }

    /** The largest magnitude on every channel of both buses, finite or not. */
    float peakOfAllChannels() const
    {
        float result = 0.0f;
        for (const auto* channel : { &left, &right, &dryLeft, &dryRight })
            for (float s : *channel)
                result = std::isfinite (s) ? std::max (result, std::abs (s)) : 1.0e9f;
        return result;
    }

    Vst::IAudioProcessor* processor = nullptr;
    std::vector<float> left, right, dryLeft, dryRight;
    /** What each block tells the plug-in: real-time, or offline (Vst::kOffline). */
    Steinberg::int32 processMode = Vst::kRealtime;
};

/** The shared object inside the built bundle. */
inline juce::File moduleBinary()
{
    juce::File binary;
    for (const auto& f : juce::File (ZW6_VST3_BUNDLE).getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so"))
        binary = f;
    return binary;
}

/** A second controller of the module, connected to the instance's component as a host
    connects the two; it answers the controller's own queries (the MIDI mapping). */
struct Controller
{
    explicit Controller (juce::AudioPluginInstance& plugin)
    {
        auto* component = componentOf (plugin);
        if (component == nullptr)
            return;

        // The framework's hosting has the module loaded; opening it again finds the same one.
        if (! library.open (moduleBinary().getFullPathName()))
            return;

        using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*)();
        auto getFactory = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory"));
        if (getFactory == nullptr || (factory = getFactory()) == nullptr)
            return;

        Steinberg::TUID controllerClass {};
        void* created = nullptr;
        if (component->getControllerClassId (controllerClass) != Steinberg::kResultOk
            || factory->createInstance (controllerClass, Vst::IEditController::iid, &created) != Steinberg::kResultOk
            || created == nullptr)
            return;

        editController = static_cast<Vst::IEditController*> (created);
        editController->initialize (nullptr);

        componentPoint = query<Vst::IConnectionPoint> (component);
        controllerPoint = query<Vst::IConnectionPoint> (editController);
        if (componentPoint != nullptr && controllerPoint != nullptr)
            controllerPoint->connect (componentPoint);

        midiMapping = query<Vst::IMidiMapping> (editController);
    }

    ~Controller()
    {
        if (midiMapping != nullptr)
            midiMapping->release();
        if (controllerPoint != nullptr)
        {
            controllerPoint->disconnect (componentPoint);
            controllerPoint->release();
        }
        if (componentPoint != nullptr)
            componentPoint->release();
        if (editController != nullptr)
        {
            editController->terminate();
            editController->release();
        }
        if (factory != nullptr)
            factory->release();
    }

    /** True when the controller has a parameter of this ID. */
    bool hasParameter (Vst::ParamID id)
    {
        const auto count = editController->getParameterCount();
        for (Steinberg::int32 i = 0; i < count; ++i)
        {
            Vst::ParameterInfo info {};
            if (editController->getParameterInfo (i, info) == Steinberg::kResultOk && info.id == id)
                return true;
        }
        return false;
    }

    juce::DynamicLibrary library;
    Steinberg::IPluginFactory* factory = nullptr;
    Vst::IEditController* editController = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    Vst::IMidiMapping* midiMapping = nullptr;
};
/** An instance made from the module's factory by hand, as a host without the framework's
    hosting makes one: its component and its controller, connected both ways, with its
    buses activated, neither set up nor activated itself until the test asks. The module
    is entered once and stays loaded for the rest of the program, as hosts keep it. */
struct DirectInstance
{
    DirectInstance()
    {
        auto* factory = moduleFactory();
        if (factory == nullptr)
            return;

        for (Steinberg::int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            Steinberg::PClassInfo info {};
            void* created = nullptr;
            if (factory->getClassInfo (i, &info) == Steinberg::kResultOk
                && std::strcmp (info.category, kVstAudioEffectClass) == 0
                && factory->createInstance (info.cid, Vst::IComponent::iid, &created) == Steinberg::kResultOk)
                component = static_cast<Vst::IComponent*> (created);
        }
        if (component == nullptr || component->initialize (nullptr) != Steinberg::kResultOk)
            return;

        Steinberg::TUID controllerClass {};
        void* created = nullptr;
        if (component->getControllerClassId (controllerClass) != Steinberg::kResultOk
            || factory->createInstance (controllerClass, Vst::IEditController::iid, &created) != Steinberg::kResultOk
            || created == nullptr)
            return;
        controller = static_cast<Vst::IEditController*> (created);
        if (controller->initialize (nullptr) != Steinberg::kResultOk)
            return;

        componentPoint = query<Vst::IConnectionPoint> (component);
        controllerPoint = query<Vst::IConnectionPoint> (controller);
        if (componentPoint == nullptr || controllerPoint == nullptr)
            return;
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);

        // The buses a host plays: every audio output and the MIDI input.
        for (Steinberg::int32 bus = 0; bus < component->getBusCount (Vst::kAudio, Vst::kOutput); ++bus)
            component->activateBus (Vst::kAudio, Vst::kOutput, bus, true);
        component->activateBus (Vst::kEvent, Vst::kInput, 0, true);

        processor = query<Vst::IAudioProcessor> (component);
        midiMapping = query<Vst::IMidiMapping> (controller);
    }

    ~DirectInstance()
    {
        if (processor != nullptr)
            stop();
        if (midiMapping != nullptr)
            midiMapping->release();
        if (processor != nullptr)
            processor->release();
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    DirectInstance (const DirectInstance&) = delete;
    DirectInstance& operator= (const DirectInstance&) = delete;

    bool isValid() const { return processor != nullptr && midiMapping != nullptr; }

    /** setupProcessing for real-time blocks of 32-bit samples, then setActive (true) and
        setProcessing (true), as a host starts an instance. */
    bool start (double sampleRate, int maxSamplesPerBlock)
    {
        Vst::ProcessSetup setup {};
        setup.processMode = Vst::kRealtime;
        setup.symbolicSampleSize = Vst::kSample32;
        setup.maxSamplesPerBlock = maxSamplesPerBlock;
        setup.sampleRate = sampleRate;
        if (processor->setupProcessing (setup) != Steinberg::kResultOk
            || component->setActive (true) != Steinberg::kResultOk)
            return false;
        active = true;
        processor->setProcessing (true);
        processing = true;
        return true;
    }

    /** setProcessing (false) and setActive (false), as a host stops an instance. */
    void stop()
    {
        if (processing)
            processor->setProcessing (false);
        if (active)
            component->setActive (false);
        processing = active = false;
    }

    /** The component's stored state (getState). */
    juce::MemoryBlock state()
    {
        MemoryStream stream;
        component->getState (&stream);
        return stream.data;
    }

    /** Gives the component a stored state (setState), from a stream of unknown size. */
    Steinberg::tresult restore (const juce::MemoryBlock& stored)
    {
        MemoryStream stream;
        stream.data = stored;
        return component->setState (&stream);
    }

    /** The controller's parameter that stands in for a MIDI controller (or after touch,
        or pitch bend) on a channel (0 to 15); kNoParamId when it has none. */
    Vst::ParamID standIn (int channel0, Vst::CtrlNumber number) const
    {
        Vst::ParamID id = Vst::kNoParamId;
        if (midiMapping->getMidiControllerAssignment (0, (Steinberg::int16) channel0, number, id) != Steinberg::kResultTrue)
            return Vst::kNoParamId;
        return id;
    }

    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IMidiMapping* midiMapping = nullptr;

private:
    static Steinberg::IPluginFactory* moduleFactory()
    {
        static Steinberg::IPluginFactory* const factory = []() -> Steinberg::IPluginFactory*
        {
            void* const library = dlopen (moduleBinary().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
            if (library == nullptr)
                return nullptr;

            using Entry = bool (*) (void*);
            if (auto entry = reinterpret_cast<Entry> (dlsym (library, "ModuleEntry")))
                if (! entry (library))
                    return nullptr;

            using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*)();
            auto getFactory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"));
            return getFactory != nullptr ? getFactory() : nullptr;
        }();
        return factory;
    }

    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    bool active = false, processing = false;
};
} // namespace Vst3Direct

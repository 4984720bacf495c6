#pragma once

// The built module's VST3 interfaces, called directly as a host calls them: the
// controller's MIDI mapping, and process() with the events and parameter changes a host
// puts together itself. The framework's own hosting would check or convert some of these
// before the plug-in saw them (its MIDI buffers refuse events over 65,535 bytes).

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Vst3Direct
{
namespace Vst = Steinberg::Vst;

/** Answers queries for the one interface an object of ours offers; the objects live on
    the stack of a test, so their counts mean nothing. */
template <typename Interface>
struct StackObject : Interface
{
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        if (std::memcmp (iid, Interface::iid, sizeof (Steinberg::TUID)) == 0
            || std::memcmp (iid, Steinberg::FUnknown::iid, sizeof (Steinberg::TUID)) == 0)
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

/** process() of the instance's component, for one block of stereo output on each bus.
    The instance must be prepared (prepareToPlay), as a host activates a component
    before it processes. */
struct Processing
{
    explicit Processing (juce::AudioPluginInstance& pluginIn) : plugin (pluginIn)
    {
        processor = query<Vst::IAudioProcessor> (componentOf (plugin));
    }

    ~Processing()
    {
        if (processor != nullptr)
            processor->release();
    }

    /** Runs one block; the output of the main bus's left channel is kept in `left`. */
    Steinberg::tresult run (int numSamples, EventList* events, ParameterChanges* changes)
    {
        left.assign ((size_t) numSamples, 0.0f);
        right.assign ((size_t) numSamples, 0.0f);
        dryLeft.assign ((size_t) numSamples, 0.0f);
        dryRight.assign ((size_t) numSamples, 0.0f);
        float* mainChannels[] = { left.data(), right.data() };
        float* dryChannels[] = { dryLeft.data(), dryRight.data() };

        Vst::AudioBusBuffers outputs[2] {};
        outputs[0].numChannels = 2;
        outputs[0].channelBuffers32 = mainChannels;
        outputs[1].numChannels = 2;
        outputs[1].channelBuffers32 = dryChannels;

        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numOutputs = 2;
        data.outputs = outputs;
        data.inputEvents = events;
        data.inputParameterChanges = changes;
        return processor != nullptr ? processor->process (data) : Steinberg::kResultFalse;
    }

    float peak() const
    {
        float result = 0.0f;
        for (float s : left)
            result = std::isfinite (s) ? std::max (result, std::abs (s)) : 1.0e9f;
        return result;
    }

    juce::AudioPluginInstance& plugin;
    Vst::IAudioProcessor* processor = nullptr;
    std::vector<float> left, right, dryLeft, dryRight;
};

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
        const auto bundle = juce::File (ZW6_VST3_BUNDLE);
        juce::File binary;
        for (const auto& f : bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so"))
            binary = f;
        if (! library.open (binary.getFullPathName()))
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
} // namespace Vst3Direct

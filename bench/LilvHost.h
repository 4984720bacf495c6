#pragma once

// A lean LV2 host on lilv for the benchmarks: the plug-in found among the installed
// bundles (LV2_PATH, or ~/.lv2 and the system's folders), instantiated with the features
// a plain host offers (URID map and unmap, the block length options, a worker), every
// port connected to buffers of ours, and each block written as a host on lilv writes it:
// the MIDI events into the atom input's sequence, the atom outputs made ready, run().
// Nothing else runs per call, so what a block costs beyond the plug-in's own run() is
// what any lean host pays; the framework's LV2 host, by contrast, visits its
// description of every parameter around each call.
//
// lilv is the copy the framework's own LV2 hosting carries (linked into the bench with
// it): the same library a plain host loads.

#include <juce_audio_basics/juce_audio_basics.h>

#include <juce_audio_processors/format_types/LV2_SDK/lilv/lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace LilvHost
{
/** URIs mapped to numbers and back, shared by every instance of the process. */
class UridMap
{
public:
    static UridMap& get()
    {
        static UridMap map;
        return map;
    }

    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (const auto found = ids.find (uri); found != ids.end())
            return found->second;
        uris.push_back (std::make_unique<std::string> (uri));
        return ids[uri] = (LV2_URID) uris.size();
    }

    const char* unmap (LV2_URID id) const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return id >= 1 && id <= uris.size() ? uris[id - 1]->c_str() : nullptr;
    }

    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); } };

private:
    UridMap() = default;
    mutable std::mutex lock;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::unique_ptr<std::string>> uris;
};

/** lilv's world with every installed bundle read, as a host's scan reads them; made at
    the first question. */
class World
{
public:
    static World& get()
    {
        static World world;
        return world;
    }

    ~World() { lilv_world_free (world); }

    /** The installed plug-in of this URI, its description read; nullptr when none is. */
    const LilvPlugin* find (const char* uri)
    {
        LilvNode* node = lilv_new_uri (world, uri);
        const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
        lilv_node_free (node);
        if (plugin != nullptr)
            lilv_plugin_get_num_ports (plugin);   // lilv reads the description at the first question
        return plugin;
    }

    LilvWorld* world = nullptr;

private:
    World()
    {
        world = lilv_world_new();
        lilv_world_load_all (world);
    }
};

/** One instance of an installed plug-in with every port connected, its MIDI input fed
    block by block. */
class Instance
{
public:
    Instance (const char* uri, double sampleRateIn, int maxBlockIn)
        : sampleRate ((float) sampleRateIn), maxBlock (std::max (1, maxBlockIn))
    {
        auto& world = World::get();
        plugin = world.find (uri);
        if (plugin == nullptr)
            return;

        auto& urids = UridMap::get();
        atomSequence = urids.map (LV2_ATOM__Sequence);
        atomChunk = urids.map (LV2_ATOM__Chunk);
        midiEvent = urids.map (LV2_MIDI__MidiEvent);
        const LV2_URID atomInt = urids.map (LV2_ATOM__Int);
        const LV2_URID atomFloat = urids.map (LV2_ATOM__Float);

        connectPorts (world.world);

        minBlockOption = 1;
        maxBlockOption = maxBlock;
        sequenceSizeOption = (std::int32_t) atomBytes;
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (std::int32_t), atomInt, &minBlockOption },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t), atomInt, &maxBlockOption },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (std::int32_t), atomInt, &sequenceSizeOption },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), atomFloat, &sampleRate },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        schedule = { this, &Instance::scheduleWork };
        featureList = { { LV2_URID__map, &urids.mapFeature },
                        { LV2_URID__unmap, &urids.unmapFeature },
                        { LV2_OPTIONS__options, options.data() },
                        { LV2_BUF_SIZE__boundedBlockLength, nullptr },
                        { LV2_WORKER__schedule, &schedule } };
        for (auto& f : featureList)
            features.push_back (&f);
        features.push_back (nullptr);

        instance = lilv_plugin_instantiate (plugin, sampleRateIn, features.data());
        if (instance == nullptr)
            return;
        worker = static_cast<const LV2_Worker_Interface*> (lilv_instance_get_extension_data (instance, LV2_WORKER__interface));

        for (const auto& port : ports)
            lilv_instance_connect_port (instance, port.index, port.data);
        lilv_instance_activate (instance);
        active = true;
        doScheduledWork();
    }

    ~Instance()
    {
        if (instance == nullptr)
            return;
        if (active)
            lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool isValid() const noexcept { return instance != nullptr && midiInput != nullptr && ! outputs.empty(); }

    /** One block: the events (at their frames) into the MIDI input, the outputs made
        ready, run(), and the worker's requests of the block carried out after it. */
    void run (const juce::MidiBuffer& midi, int numSamples)
    {
        writeMidi (midi, numSamples);
        for (auto* sequence : atomOutputs)
        {
            sequence->atom.type = atomChunk;
            sequence->atom.size = (std::uint32_t) (atomBytes - sizeof (LV2_Atom));
        }
        lilv_instance_run (instance, (std::uint32_t) numSamples);
        if (! requests.empty())
            doScheduledWork();
    }

    /** The largest magnitude of the first output's last block of numSamples. */
    float magnitude (int numSamples) const
    {
        float peak = 0.0f;
        for (int i = 0; i < std::min (numSamples, maxBlock); ++i)
            peak = std::max (peak, std::abs (outputs.front()[(size_t) i]));
        return peak;
    }

    /** How many requests the plug-in sent its worker so far. */
    int workRequests() const noexcept { return requestCount; }

private:
    struct Port
    {
        std::uint32_t index;
        void* data;
    };

    static constexpr size_t atomBytes = 65536;

    void connectPorts (LilvWorld* w)
    {
        LilvNode* audioClass = lilv_new_uri (w, LV2_CORE__AudioPort);
        LilvNode* controlClass = lilv_new_uri (w, LV2_CORE__ControlPort);
        LilvNode* cvClass = lilv_new_uri (w, LV2_CORE__CVPort);
        LilvNode* atomClass = lilv_new_uri (w, LV2_ATOM__AtomPort);
        LilvNode* inputClass = lilv_new_uri (w, LV2_CORE__InputPort);
        LilvNode* midiClass = lilv_new_uri (w, LV2_MIDI__MidiEvent);

        const auto count = lilv_plugin_get_num_ports (plugin);
        std::vector<float> defaults (count);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

        // Every buffer is made before any is connected: none moves afterwards.
        audio.reserve (count);
        atoms.reserve (count);
        controls.assign (count, 0.0f);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool isInput = lilv_port_is_a (plugin, port, inputClass);
            if (lilv_port_is_a (plugin, port, audioClass) || lilv_port_is_a (plugin, port, cvClass))
            {
                audio.emplace_back ((size_t) maxBlock, 0.0f);
                ports.push_back ({ i, audio.back().data() });
                if (! isInput && lilv_port_is_a (plugin, port, audioClass))
                    outputs.push_back (audio.back().data());
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                controls[i] = std::isfinite (defaults[i]) ? defaults[i] : 0.0f;
                ports.push_back ({ i, &controls[i] });
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                atoms.emplace_back (atomBytes / sizeof (std::uint64_t), 0);
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atoms.back().data());
                ports.push_back ({ i, sequence });
                if (! isInput)
                    atomOutputs.push_back (sequence);
                else if (midiInput == nullptr && lilv_port_supports_event (plugin, port, midiClass))
                    midiInput = sequence;
                else
                    emptySequence (sequence);   // another input: an empty sequence, once
            }
            else
            {
                ports.push_back ({ i, nullptr });
            }
        }

        for (auto* node : { audioClass, controlClass, cvClass, atomClass, inputClass, midiClass })
            lilv_node_free (node);
    }

    void emptySequence (LV2_Atom_Sequence* sequence) const noexcept
    {
        sequence->atom.type = atomSequence;
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }

    void writeMidi (const juce::MidiBuffer& midi, int numSamples) noexcept
    {
        emptySequence (midiInput);
        for (const auto metadata : midi)
        {
            struct
            {
                LV2_Atom_Event header;
                std::uint8_t bytes[16];
            } event;
            if (metadata.numBytes > (int) sizeof (event.bytes))
                continue;
            event.header.time.frames = std::clamp (metadata.samplePosition, 0, numSamples - 1);
            event.header.body.size = (std::uint32_t) metadata.numBytes;
            event.header.body.type = midiEvent;
            std::memcpy (event.bytes, metadata.data, (size_t) metadata.numBytes);
            lv2_atom_sequence_append_event (midiInput, (std::uint32_t) (atomBytes - sizeof (LV2_Atom)), &event.header);
        }
    }

    // The worker, synchronous: requests made in run() are carried out right after it, on
    // the same thread, their responses handed back before the next block.
    static LV2_Worker_Status scheduleWork (LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data)
    {
        auto* self = static_cast<Instance*> (handle);
        const auto* bytes = static_cast<const std::uint8_t*> (data);
        self->requests.emplace_back (bytes, bytes + size);
        ++self->requestCount;
        return LV2_WORKER_SUCCESS;
    }

    static LV2_Worker_Status respond (LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data)
    {
        auto* self = static_cast<Instance*> (handle);
        const auto* bytes = static_cast<const std::uint8_t*> (data);
        self->responses.emplace_back (bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    void doScheduledWork()
    {
        if (worker == nullptr || worker->work == nullptr)
        {
            requests.clear();
            return;
        }
        auto handle = lilv_instance_get_handle (instance);
        while (! requests.empty())
        {
            auto pending = std::move (requests);
            requests.clear();
            for (const auto& request : pending)
                worker->work (handle, &Instance::respond, this, (std::uint32_t) request.size(), request.data());
            for (const auto& response : responses)
                if (worker->work_response != nullptr)
                    worker->work_response (handle, (std::uint32_t) response.size(), response.data());
            responses.clear();
            if (worker->end_run != nullptr)
                worker->end_run (handle);
        }
    }

    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    const LV2_Worker_Interface* worker = nullptr;
    bool active = false;
    float sampleRate;
    int maxBlock;

    LV2_URID atomSequence = 0, atomChunk = 0, midiEvent = 0;
    std::int32_t minBlockOption = 1, maxBlockOption = 0, sequenceSizeOption = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Worker_Schedule schedule {};
    std::vector<LV2_Feature> featureList;
    std::vector<const LV2_Feature*> features;

    std::vector<Port> ports;
    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    std::vector<std::vector<std::uint64_t>> atoms;
    std::vector<float*> outputs;
    LV2_Atom_Sequence* midiInput = nullptr;
    std::vector<LV2_Atom_Sequence*> atomOutputs;

    std::vector<std::vector<std::uint8_t>> requests, responses;
    int requestCount = 0;
};
}

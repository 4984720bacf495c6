#pragma once

// The built LV2 bundle loaded through Debian's lilv, as a host of our own loads it: the
// plug-in found in its bundle, instantiated with the features a host chooses to offer
// (or leaves out), its ports connected to buffers of ours, MIDI and parameter changes
// written into its atom input at the frames we choose, and its state stored and
// retrieved through its own state interface or through lilv's, as hosts keep projects.
// Nothing of the framework's hosting is in between.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Lv2Direct
{
constexpr const char* pluginUri = "https://zw6.invalid/plugins/zw6-ii";

/** The URI of one of the plug-in's parameters, by its control ID. */
inline std::string parameterUri (const std::string& controlId) { return std::string (pluginUri) + ":" + controlId; }

/** The URI of the state property that holds the plug-in's state. */
inline std::string stateKeyUri() { return std::string (pluginUri) + ":StateString"; }

/** URIs mapped to numbers and back, as a host's urid:map and urid:unmap. Every instance
    of the program shares it, as a host's instances share the host's. */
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
        // Instances made at once on several threads map their URIs at once.
        const std::lock_guard<std::mutex> guard (lock);
        const auto found = ids.find (uri);
        if (found != ids.end())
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

/** lilv's world with the built bundle loaded, made once per program.

    lilv's world is not for several threads at once: its nodes are shared, and making an
    instance through it opens and counts the plug-in's library in a list of the world's.
    Instances made, played and freed at once on several threads (what the tests of a host's
    threads do) therefore take `lock` for every call that reaches the world, and are made
    from the library directly, as lilv makes them: the library opened with the first
    instance and closed with the last, so that the plug-in's own start and end still run
    on those threads at once. */
struct World
{
    static World& get()
    {
        static World world;
        return world;
    }

    ~World()
    {
        if (world != nullptr)
            lilv_world_free (world);
    }

    /** Opens the plug-in's library for one more instance (the first one loads it); the
        plug-in's descriptor, or none. */
    const LV2_Descriptor* openLibrary()
    {
        const std::lock_guard<std::mutex> guard (libraryLock);
        if (libraryUsers == 0)
        {
            library = libraryPath.empty() ? nullptr : dlopen (libraryPath.c_str(), RTLD_NOW);
            descriptor = nullptr;
            if (library != nullptr)
                if (auto* entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor")))
                    for (std::uint32_t i = 0; descriptor == nullptr; ++i)
                    {
                        const auto* d = entry (i);
                        if (d == nullptr)
                            break;
                        if (std::strcmp (d->URI, pluginUri) == 0)
                            descriptor = d;
                    }
            if (descriptor == nullptr)
            {
                if (library != nullptr)
                    dlclose (library);
                library = nullptr;
                return nullptr;
            }
        }
        ++libraryUsers;
        return descriptor;
    }

    /** An instance's library is no longer used; the last one unloads it, as lilv does. */
    void closeLibrary()
    {
        const std::lock_guard<std::mutex> guard (libraryLock);
        if (libraryUsers > 0 && --libraryUsers == 0)
        {
            dlclose (library);
            library = nullptr;
            descriptor = nullptr;
        }
    }

    /** The plug-in's UI descriptor from its library, which an instance holds open; or none. */
    const void* uiDescriptorFunction()
    {
        const std::lock_guard<std::mutex> guard (libraryLock);
        return library != nullptr ? dlsym (library, "lv2ui_descriptor") : nullptr;
    }

    /** The port's index by its symbol, read once from the description. */
    std::optional<std::uint32_t> portIndex (const std::string& symbol) const
    {
        const auto found = portIndices.find (symbol);
        return found != portIndices.end() ? std::optional<std::uint32_t> (found->second) : std::nullopt;
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    std::string bundlePath;
    std::recursive_mutex lock;   // every call into lilv's world from an instance

private:
    std::string libraryPath;
    std::map<std::string, std::uint32_t> portIndices;

    std::mutex libraryLock;
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    int libraryUsers = 0;

    static std::string pathOf (const LilvNode* uri)
    {
        if (uri == nullptr)
            return {};
        char* path = lilv_file_uri_parse (lilv_node_as_uri (uri), nullptr);
        std::string result = path != nullptr ? path : "";
        lilv_free (path);
        return result;
    }

    World()
    {
        world = lilv_world_new();
        std::string bundle = std::string ("file://") + ZW6_LV2_BUNDLE;
        if (bundle.back() != '/')
            bundle += '/';
        LilvNode* bundleNode = lilv_new_uri (world, bundle.c_str());
        lilv_world_load_bundle (world, bundleNode);
        lilv_node_free (bundleNode);

        LilvNode* uri = lilv_new_uri (world, pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);

        // lilv reads the plug-in's description at the first question about it; the
        // world's own queries (its parameters) need it read before.
        if (plugin != nullptr)
        {
            for (std::uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
                if (const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i))
                    portIndices[lilv_node_as_string (lilv_port_get_symbol (plugin, port))] = i;
            libraryPath = pathOf (lilv_plugin_get_library_uri (plugin));
            bundlePath = pathOf (lilv_plugin_get_bundle_uri (plugin));
        }
    }
};

/** What a host offers an instance at its start. */
struct Setup
{
    double sampleRate = 44100.0;
    /** The largest block announced through the options (bufs:maxBlockLength); none when
        unset. */
    std::optional<std::int32_t> maxBlockLength = 512;
    /** Whether the options feature and the bounded-block-length feature are offered at all. */
    bool offerOptions = true;
    /** Bytes of the atom buffers, each way. */
    size_t atomCapacity = 65536;
    /** Whether the host's log (log:log) is offered: what the plug-in writes there is
        kept in Instance::logLines. */
    bool offerLog = false;
};

/** One line the plug-in wrote into the host's log. */
struct LogLine
{
    std::string type;   // the URI of its kind (log:Error, log:Warning...)
    std::string text;
};

/** One property the plug-in stored, as the host keeps it. */
struct StoredProperty
{
    std::string key;
    std::vector<char> value;
    std::string type;
    std::uint32_t flags = 0;
};

/** One instance of the plug-in with every port connected to buffers of ours. */
class Instance
{
public:
    explicit Instance (const Setup& s = {}) : setup (s)
    {
        auto& urids = UridMap::get();
        midiEvent = urids.map (LV2_MIDI__MidiEvent);
        atomFloat = urids.map (LV2_ATOM__Float);
        atomInt = urids.map (LV2_ATOM__Int);
        atomChunk = urids.map (LV2_ATOM__Chunk);
        atomObject = urids.map (LV2_ATOM__Object);
        patchSet = urids.map (LV2_PATCH__Set);
        patchProperty = urids.map (LV2_PATCH__property);
        patchValue = urids.map (LV2_PATCH__value);
        lv2_atom_forge_init (&forge, &urids.mapFeature);

        auto* plugin = World::get().plugin;
        if (plugin == nullptr)
            return;

        if (setup.maxBlockLength.has_value())
            blockLengthOption = *setup.maxBlockLength;
        sequenceSizeOption = (std::int32_t) setup.atomCapacity;
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (std::int32_t), atomInt, &sequenceSizeOption });
        if (setup.maxBlockLength.has_value())
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t), atomInt, &blockLengthOption });
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

        mapFeature = { LV2_URID__map, &urids.mapFeature };
        unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        logFeatureData = { this, &Instance::logPrintf, &Instance::logVprintf };
        logFeature = { LV2_LOG__log, &logFeatureData };
        features = { &mapFeature, &unmapFeature };
        if (setup.offerLog)
            features.push_back (&logFeature);
        if (setup.offerOptions)
        {
            features.push_back (&optionsFeature);
            features.push_back (&boundedFeature);
        }
        features.push_back (nullptr);

        auto& world = World::get();
        const auto* descriptor = world.openLibrary();
        if (descriptor == nullptr)
            return;
        LV2_Handle handle = descriptor->instantiate (descriptor, setup.sampleRate, world.bundlePath.c_str(), features.data());
        if (handle == nullptr)
        {
            world.closeLibrary();
            return;
        }
        made = { descriptor, handle, nullptr };
        instance = &made;

        inputAtoms.assign (setup.atomCapacity / sizeof (std::uint64_t), 0);
        outputAtoms.assign (setup.atomCapacity / sizeof (std::uint64_t), 0);
        for (int ch = 0; ch < 4; ++ch)
            connect (("audio_out_" + std::to_string (ch + 1)).c_str(), nullptr);
        connect ("in", inputAtoms.data());
        connect ("out", outputAtoms.data());
        connect ("latency", &latency);
        connect ("freeWheeling", &freeWheeling);
        connect ("enabled", &enabled);
        state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    ~Instance()
    {
        if (instance == nullptr)
            return;
        if (active)
            lilv_instance_deactivate (instance);
        made.lv2_descriptor->cleanup (made.lv2_handle);
        World::get().closeLibrary();
    }

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool isValid() const noexcept { return instance != nullptr && state != nullptr; }

    /** The plug-in's own handle of the instance, as a host gives it to the UI (instance-access). */
    LV2_Handle handle() const noexcept { return instance != nullptr ? made.lv2_handle : nullptr; }

    void activate()
    {
        lilv_instance_activate (instance);
        active = true;
    }

    void deactivate()
    {
        lilv_instance_deactivate (instance);
        active = false;
    }

    /** A MIDI event for the next block, at its frame. */
    void midi (std::int64_t frame, std::vector<std::uint8_t> bytes) { pending.push_back ({ frame, std::move (bytes), {}, 0.0f }); }

    void noteOn (std::int64_t frame, int channel, int key, int velocity = 100)
    {
        midi (frame, { (std::uint8_t) (0x90 | ((channel - 1) & 15)), (std::uint8_t) key, (std::uint8_t) velocity });
    }

    /** A parameter's new value (in its own range, as the description gives it) for the
        next block, as a host's patch:Set. */
    void set (const std::string& controlId, float value, std::int64_t frame = 0)
    {
        pending.push_back ({ frame, {}, parameterUri (controlId), value });
    }

    /** Runs one block. The output buffers hold `fill` when the call starts; the host's
        buffers are reused from block to block, and grow only for a longer block. */
    void run (std::uint32_t numSamples, float fill = 0.0f)
    {
        beginBlock (numSamples, fill);
        process (numSamples);
        endBlock();
    }

    /** The host's part before run(): the output buffers filled, the pending events
        written into the atom input, the atom output made ready. */
    void beginBlock (std::uint32_t numSamples, float fill = 0.0f)
    {
        for (int ch = 0; ch < 4; ++ch)
        {
            if (out[ch].capacity() < numSamples)
            {
                out[ch].reserve (std::max<size_t> (numSamples, 8192));
                out[ch].assign (numSamples, fill);
                connect (("audio_out_" + std::to_string (ch + 1)).c_str(), out[ch].data());
            }
            out[ch].assign (numSamples, fill);
        }

        writeInput();
        auto* outSequence = reinterpret_cast<LV2_Atom_Sequence*> (outputAtoms.data());
        outSequence->atom.type = atomChunk;
        outSequence->atom.size = (std::uint32_t) (outputAtoms.size() * sizeof (std::uint64_t) - sizeof (LV2_Atom));
    }

    /** Leaves one audio output (0 to 3) unconnected from the next block on, as a host
        that does not take it may; its buffer here keeps what it held. After the first
        run (which connects every output). */
    void disconnectOutput (int channel) { connect (("audio_out_" + std::to_string (channel + 1)).c_str(), nullptr); }

    /** The plug-in's run() alone. */
    void process (std::uint32_t numSamples) { lilv_instance_run (instance, numSamples); }

    /** The host's part after run(): what the plug-in sent out is read. */
    void endBlock() { readOutput(); }

    /** The largest magnitude on every channel of both buses; 1e9 when a sample is not finite. */
    float peak() const
    {
        float result = 0.0f;
        for (const auto& channel : out)
            for (float s : channel)
                result = std::isfinite (s) ? std::max (result, std::abs (s)) : 1.0e9f;
        return result;
    }

    /** What the plug-in stores through its state interface, as a host calls it. */
    std::vector<StoredProperty> store (std::uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE)
    {
        std::vector<StoredProperty> stored;
        const LV2_Feature* none[] = { nullptr };
        state->save (lilv_instance_get_handle (instance), storeProperty, &stored, flags, none);
        return stored;
    }

    /** Hands the plug-in stored properties back through its state interface. */
    LV2_State_Status retrieve (const std::vector<StoredProperty>& properties)
    {
        Retrieval retrieval { properties, {} };
        const LV2_Feature* none[] = { nullptr };
        return state->restore (lilv_instance_get_handle (instance), retrieveProperty, &retrieval, 0, none);
    }

    /** The text of the property that holds the plug-in's state; empty when it stored none. */
    std::string storedStateText()
    {
        for (const auto& p : store())
            if (p.key == stateKeyUri() && ! p.value.empty())
                return std::string (p.value.data(), strnlen (p.value.data(), p.value.size()));
        return {};
    }

    /** The instance's state as a host writes it into a project (lilv's Turtle). */
    std::string saveProject()
    {
        const std::lock_guard<std::recursive_mutex> worldGuard (World::get().lock);
        auto& urids = UridMap::get();
        LilvState* saved = lilv_state_new_from_instance (World::get().plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr,
                                                         nullptr, portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        if (saved == nullptr)
            return {};
        char* text = lilv_state_to_string (World::get().world, &urids.mapFeature, &urids.unmapFeature, saved, "urn:zw6:project", nullptr);
        std::string result = text != nullptr ? text : "";
        lilv_free (text);
        lilv_state_free (saved);
        return result;
    }

    /** Writes the instance's state into a folder as a host saves a project there
        (state.ttl and manifest.ttl); false when lilv could not. */
    bool saveProjectTo (const std::string& folder)
    {
        const std::lock_guard<std::recursive_mutex> worldGuard (World::get().lock);
        auto& urids = UridMap::get();
        LilvState* saved = lilv_state_new_from_instance (World::get().plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr,
                                                         nullptr, portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        if (saved == nullptr)
            return false;
        const int result = lilv_state_save (World::get().world, &urids.mapFeature, &urids.unmapFeature, saved, nullptr,
                                            folder.c_str(), "state.ttl");
        lilv_state_free (saved);
        return result == 0;
    }

    /** Opens a project: the state a host wrote, given back through lilv. False when lilv
        could not read it. */
    bool openProject (const std::string& project)
    {
        const std::lock_guard<std::recursive_mutex> worldGuard (World::get().lock);
        LilvState* loaded = lilv_state_new_from_string (World::get().world, &UridMap::get().mapFeature, project.c_str());
        if (loaded == nullptr)
            return false;
        lilv_state_restore (loaded, instance, nullptr, nullptr, 0, nullptr);
        lilv_state_free (loaded);
        return true;
    }

    /** What the plug-in wrote into the host's log so far (with Setup::offerLog), and forgets it. */
    std::vector<LogLine> takeLogLines()
    {
        const std::lock_guard<std::mutex> guard (logLock);
        return std::exchange (logLines, {});
    }

    /** One change of a parameter the plug-in sent out (patch:Set on its atom output). */
    struct SentValue
    {
        std::string property;
        float value;
    };

    std::vector<float> out[4];   // main left, main right, dry left, dry right
    std::vector<SentValue> sentValues;
    std::vector<std::vector<std::uint8_t>> sentMidi;
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;

    LilvInstance* instance = nullptr;   // `made`, once made
    const LV2_State_Interface* state = nullptr;

private:
    struct Pending
    {
        std::int64_t frame;
        std::vector<std::uint8_t> midi;
        std::string property;
        float value;
    };

    struct Retrieval
    {
        const std::vector<StoredProperty>& properties;
        std::vector<LV2_URID> ids;
    };

    void connect (const char* symbol, void* data)
    {
        if (const auto index = World::get().portIndex (symbol))
            lilv_instance_connect_port (instance, *index, data);
    }

    LilvInstance made {};

    void writeInput()
    {
        auto& urids = UridMap::get();
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (inputAtoms.data()), inputAtoms.size() * sizeof (std::uint64_t));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& event : pending)
        {
            lv2_atom_forge_frame_time (&forge, event.frame);
            if (event.property.empty())
            {
                lv2_atom_forge_atom (&forge, (std::uint32_t) event.midi.size(), midiEvent);
                lv2_atom_forge_write (&forge, event.midi.data(), (std::uint32_t) event.midi.size());
            }
            else
            {
                LV2_Atom_Forge_Frame object;
                lv2_atom_forge_object (&forge, &object, 0, patchSet);
                lv2_atom_forge_key (&forge, patchProperty);
                lv2_atom_forge_urid (&forge, urids.map (event.property.c_str()));
                lv2_atom_forge_key (&forge, patchValue);
                lv2_atom_forge_float (&forge, event.value);
                lv2_atom_forge_pop (&forge, &object);
            }
        }
        lv2_atom_forge_pop (&forge, &sequence);
        pending.clear();
    }

    void readOutput()
    {
        sentValues.clear();
        sentMidi.clear();
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (outputAtoms.data());
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            if (event->body.type == midiEvent)
            {
                const auto* bytes = reinterpret_cast<const std::uint8_t*> (event + 1);
                sentMidi.emplace_back (bytes, bytes + event->body.size);
            }
            else if (event->body.type == atomObject)
            {
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
                if (object->body.otype != patchSet)
                    continue;
                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                lv2_atom_object_get (object, patchProperty, &property, patchValue, &value, 0);
                if (property != nullptr && value != nullptr && value->type == atomFloat)
                    if (const char* uri = UridMap::get().unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body))
                        sentValues.push_back ({ uri, reinterpret_cast<const LV2_Atom_Float*> (value)->body });
            }
        }
    }

    static LV2_State_Status storeProperty (LV2_State_Handle handle, std::uint32_t key, const void* value, size_t size,
                                           std::uint32_t type, std::uint32_t flags)
    {
        auto& urids = UridMap::get();
        auto* stored = static_cast<std::vector<StoredProperty>*> (handle);
        const auto* bytes = static_cast<const char*> (value);
        const char* keyUri = urids.unmap (key);
        const char* typeUri = urids.unmap (type);
        stored->push_back ({ keyUri != nullptr ? keyUri : "", std::vector<char> (bytes, bytes + size),
                             typeUri != nullptr ? typeUri : "", flags });
        return LV2_STATE_SUCCESS;
    }

    static const void* retrieveProperty (LV2_State_Handle handle, std::uint32_t key, size_t* size, std::uint32_t* type,
                                         std::uint32_t* flags)
    {
        auto& urids = UridMap::get();
        auto* retrieval = static_cast<Retrieval*> (handle);
        const char* keyUri = urids.unmap (key);
        for (const auto& p : retrieval->properties)
        {
            if (keyUri == nullptr || p.key != keyUri)
                continue;
            *size = p.value.size();
            *type = urids.map (p.type.c_str());
            *flags = p.flags;
            return p.value.data();
        }
        return nullptr;
    }

    static const void* portValue (const char* symbol, void* self, std::uint32_t* size, std::uint32_t* type)
    {
        auto* instance = static_cast<Instance*> (self);
        const std::string name (symbol);
        const float* value = name == "freeWheeling" ? &instance->freeWheeling : name == "enabled" ? &instance->enabled : nullptr;
        *size = value != nullptr ? sizeof (float) : 0;
        *type = value != nullptr ? instance->atomFloat : 0;
        return value;
    }

    static int logVprintf (LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args)
    {
        auto* self = static_cast<Instance*> (handle);
        va_list copy;
        va_copy (copy, args);
        const int length = std::vsnprintf (nullptr, 0, format, copy);
        va_end (copy);
        std::string text (length > 0 ? (size_t) length : 0, '\0');
        if (length > 0)
            std::vsnprintf (text.data(), text.size() + 1, format, args);
        const char* typeUri = UridMap::get().unmap (type);
        const std::lock_guard<std::mutex> guard (self->logLock);
        self->logLines.push_back ({ typeUri != nullptr ? typeUri : "", text });
        return length;
    }

    static int logPrintf (LV2_Log_Handle handle, LV2_URID type, const char* format, ...)
    {
        va_list args;
        va_start (args, format);
        const int length = logVprintf (handle, type, format, args);
        va_end (args);
        return length;
    }

    Setup setup;
    LV2_Log_Log logFeatureData {};
    LV2_Feature logFeature {};
    std::mutex logLock;
    std::vector<LogLine> logLines;
    LV2_Atom_Forge forge {};
    LV2_URID midiEvent = 0, atomFloat = 0, atomInt = 0, atomChunk = 0, atomObject = 0, patchSet = 0, patchProperty = 0, patchValue = 0;
    std::int32_t blockLengthOption = 0, sequenceSizeOption = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;
    std::vector<std::uint64_t> inputAtoms, outputAtoms;
    std::vector<Pending> pending;
    bool active = false;
};
} // namespace Lv2Direct

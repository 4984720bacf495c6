// What an LV2 host sees of the built bundle before it plays a note: the plug-in listed
// on the LV2 path, its ports (MIDI in through an atom sequence, the organ and the dry
// organ as two stereo groups), its editor, the bank's programs as presets, and every
// parameter as the VST3 shows it: the same names, ranges, defaults and steps.

#include "core/ControlTable.h"
#include "host/Vst3Direct.h"
#include "host/lv2/Lv2Direct.h"
#include "standalone/ProgramRunner.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <lv2/port-groups/port-groups.h>
#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>

namespace
{
namespace Vst = Steinberg::Vst;

/** A node of the world by URI, freed with the holder. */
struct Uri
{
    explicit Uri (const std::string& uri) : node (lilv_new_uri (Lv2Direct::World::get().world, uri.c_str())) {}
    ~Uri() { lilv_node_free (node); }
    Uri (const Uri&) = delete;
    Uri& operator= (const Uri&) = delete;
    LilvNode* node;
};

/** The first value of a property of a subject; nullptr when it has none. The caller
    frees it. */
LilvNode* valueOf (const LilvNode* subject, const char* property)
{
    Uri p (property);
    return lilv_world_get (Lv2Direct::World::get().world, subject, p.node, nullptr);
}

std::string textOf (const LilvNode* subject, const char* property)
{
    LilvNode* value = valueOf (subject, property);
    std::string text = value != nullptr ? lilv_node_as_string (value) : "";
    lilv_node_free (value);
    return text;
}

float numberOf (const LilvNode* subject, const char* property)
{
    LilvNode* value = valueOf (subject, property);
    const float number = value != nullptr ? lilv_node_as_float (value) : std::nanf ("");
    lilv_node_free (value);
    return number;
}

juce::String titleOf (const Vst::ParameterInfo& info)
{
    return juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.title));
}

juce::String vst3Text (Vst::IEditController& controller, Vst::ParamID id, double normalised)
{
    Vst::String128 text {};
    controller.getParamStringByValue (id, normalised, text);
    return juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) text));
}

std::string bundleFolder() { return juce::File (ZW6_LV2_BUNDLE).getParentDirectory().getFullPathName().toStdString(); }
} // namespace

TEST (Lv2Bundle, TheLv2ToolsListAndDescribeItFromItsFolder)
{
    // A user's LV2_PATH with the folder the bundle was built (or installed) into.
    int status = -1;
    const auto listed = ProgramRunner::run ({ "lv2ls" }, { { "LV2_PATH", bundleFolder() } }, &status);
    ASSERT_EQ (status, 0);
    EXPECT_EQ (juce::StringArray::fromLines (listed.trim()), juce::StringArray (Lv2Direct::pluginUri));

    const auto info = ProgramRunner::run ({ "lv2info", Lv2Direct::pluginUri }, { { "LV2_PATH", bundleFolder() } }, &status);
    ASSERT_EQ (status, 0) << info;
    EXPECT_TRUE (info.contains ("Name:              ZW6-II")) << info;
    EXPECT_TRUE (info.contains ("Author:            Velstrand")) << info;
    EXPECT_FALSE (info.contains ("Author Email")) << "no address of the description file itself";
    EXPECT_TRUE (info.contains ("Required Features: http://lv2plug.in/ns/ext/urid#map\n\tOptional")) << "nothing but the URID map is required";
    EXPECT_TRUE (info.contains ("\tPort 8:") && ! info.contains ("\tPort 9:")) << "nine ports";
    for (const char* symbol : { "audio_out_1", "audio_out_2", "audio_out_3", "audio_out_4", "in", "out", "latency", "freeWheeling", "enabled" })
        EXPECT_TRUE (info.contains (juce::String ("Symbol:      ") + symbol + "\n")) << symbol;
}

TEST (Lv2Bundle, TheDescriptionPassesTheLv2Validator)
{
    // Debian's lv2_validate (lv2-dev, with sord_validate of sordi) checks the bundle's
    // Turtle against the LV2 vocabularies installed: it found 234 errors (a preset
    // property never declared and without a label, port properties on parameters, a
    // maintainer and a release without a project, a feature given as extension data and
    // the other way round). Hosts load such a description; validators and stricter hosts
    // need not. On its own, the validator finds nothing in the vocabularies: every error
    // it finds is one of the description's.
    const juce::File folder (ZW6_LV2_BUNDLE);
    std::string command = "lv2_validate";
    for (const char* name : { "manifest.ttl", "dsp.ttl", "ui.ttl" })
    {
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        command += " '" + file.getFullPathName().toStdString() + "'";
    }

    int status = -1;
    const auto report = ProgramRunner::run ({ "sh", "-c", command + " 2>&1" }, {}, &status);
    ASSERT_TRUE (report.contains ("Found ")) << "the validator did not run (lv2-dev and sordi installed?):\n" << report;

    // Each error with the statement it is about, for the report of a failure.
    juce::StringArray errors;
    const auto lines = juce::StringArray::fromLines (report);
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith ("error:"))
            errors.add (lines[i] + " " + lines.joinIntoString (" ", i + 1, 4).trim());

    EXPECT_TRUE (report.contains ("Found 0 errors")) << report.trim().fromLastOccurrenceOf ("\n", false, false)
                                                     << "\n" << errors.joinIntoString ("\n").substring (0, 4000);
    EXPECT_EQ (status, 0);
}

TEST (Lv2Bundle, PortsEditorAndPresetsAsAHostSeesThem)
{
    auto& world = Lv2Direct::World::get();
    ASSERT_NE (world.plugin, nullptr) << "no plug-in in " << ZW6_LV2_BUNDLE;
    const auto* plugin = world.plugin;

    LilvNodes* types = lilv_plugin_get_value (plugin, Uri (LILV_NS_RDF "type").node);
    EXPECT_TRUE (types != nullptr && lilv_nodes_contains (types, Uri (LV2_CORE__InstrumentPlugin).node));
    lilv_nodes_free (types);

    // MIDI comes in as an atom sequence of MIDI events; out go two stereo groups, the
    // organ first, then the dry organ.
    Uri midiEvent (LV2_MIDI__MidiEvent), supports (LV2_ATOM__supports), sequence (LV2_ATOM__Sequence), bufferType (LV2_ATOM__bufferType);
    Uri audio (LV2_CORE__AudioPort), output (LV2_CORE__OutputPort), input (LV2_CORE__InputPort), atomPort (LV2_ATOM__AtomPort);
    int audioOutputs = 0;
    std::vector<std::string> groups;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        if (lilv_port_is_a (plugin, port, audio.node))
        {
            EXPECT_TRUE (lilv_port_is_a (plugin, port, output.node)) << symbol;
            EXPECT_EQ (symbol, "audio_out_" + std::to_string (++audioOutputs));
            LilvNode* group = valueOf (lilv_port_get_node (plugin, port), LV2_PORT_GROUPS__group);
            ASSERT_NE (group, nullptr) << symbol;
            groups.push_back (textOf (group, LV2_CORE__name));
            lilv_node_free (group);
        }
        if (symbol == "in")
        {
            EXPECT_TRUE (lilv_port_is_a (plugin, port, input.node));
            EXPECT_TRUE (lilv_port_is_a (plugin, port, atomPort.node));
            EXPECT_TRUE (lilv_port_supports_event (plugin, port, midiEvent.node));
            LilvNodes* buffers = lilv_port_get_value (plugin, port, bufferType.node);
            EXPECT_TRUE (buffers != nullptr && lilv_nodes_contains (buffers, sequence.node));
            lilv_nodes_free (buffers);
        }
    }
    EXPECT_EQ (audioOutputs, 4);
    EXPECT_EQ (groups, (std::vector<std::string> { "ZW6-II", "ZW6-II", "Dry Organ", "Dry Organ" }));

    // The editor, as an X11 window inside the host's.
    LilvUIs* uis = lilv_plugin_get_uis (plugin);
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    const LilvUI* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
    EXPECT_TRUE (lilv_ui_is_a (ui, Uri (LV2_UI__X11UI).node));
    lilv_uis_free (uis);

    // The bank's programs, as presets, in the bank's order. A new instance has written the
    // factory bank into the settings folder.
    {
        Lv2Direct::Instance instance;
        ASSERT_TRUE (instance.isValid());
    }
    const auto bank = juce::parseXML (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                          .getChildFile ("Velstrand/ZW6-II/ZW6II.programs"));
    ASSERT_NE (bank, nullptr);
    juce::StringArray programNames;
    for (auto* program : bank->getChildWithTagNameIterator ("Program"))
        programNames.add (program->getStringAttribute ("Name"));

    LilvNodes* presets = lilv_plugin_get_related (plugin, Uri (LV2_PRESETS__Preset).node);
    ASSERT_NE (presets, nullptr);
    EXPECT_EQ ((int) lilv_nodes_size (presets), programNames.size());
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        const juce::String uri (lilv_node_as_uri (preset));
        const int index = uri.fromLastOccurrenceOf (":preset", false, false).getIntValue() - 1;
        lilv_world_load_resource (world.world, preset);
        EXPECT_EQ (juce::String (textOf (preset, LILV_NS_RDFS "label")), programNames[index]) << uri;
    }
    lilv_nodes_free (presets);
}

TEST (Lv2Bundle, EveryParameterAsTheVst3ShowsIt)
{
    auto& world = Lv2Direct::World::get();
    ASSERT_NE (world.plugin, nullptr);
    Vst3Direct::DirectInstance vst3;
    ASSERT_TRUE (vst3.isValid()) << "could not load " << ZW6_VST3_BUNDLE;

    // Every parameter the plug-in lets a host write.
    Uri writable (LV2_PATCH__writable);
    LilvNodes* parameters = lilv_world_find_nodes (world.world, lilv_plugin_get_uri (world.plugin), writable.node, nullptr);
    ASSERT_NE (parameters, nullptr);
    EXPECT_EQ ((int) lilv_nodes_size (parameters), numControls);
    lilv_nodes_free (parameters);

    // The VST3 lists the organ's parameters first, in the table's order.
    for (int i = 0; i < numControls; ++i)
    {
        const auto& row = controlInfoTable[(size_t) i];
        SCOPED_TRACE (row.id);
        Vst::ParameterInfo info {};
        ASSERT_EQ (vst3.controller->getParameterInfo (i, info), Steinberg::kResultOk);

        Uri parameter (Lv2Direct::parameterUri (row.id.toStdString()));
        EXPECT_TRUE (lilv_world_ask (world.world, lilv_plugin_get_uri (world.plugin), writable.node, parameter.node));
        EXPECT_EQ (juce::String (textOf (parameter.node, LILV_NS_RDFS "label")), titleOf (info));

        // The range is the parameter's own (the VST3 shows it normalised): whole steps
        // from the row's minimum to its maximum for the discrete ones, 0 to 1 for the rest.
        const float minimum = numberOf (parameter.node, LV2_CORE__minimum);
        const float maximum = numberOf (parameter.node, LV2_CORE__maximum);
        EXPECT_EQ (minimum, isDiscreteControl (row) ? row.minValue : 0.0f);
        EXPECT_EQ (maximum, isDiscreteControl (row) ? row.maxValue : 1.0f);
        EXPECT_NEAR (numberOf (parameter.node, LV2_CORE__default), minimum + (float) info.defaultNormalizedValue * (maximum - minimum),
                     1.0e-4f * std::max (1.0f, maximum - minimum));

        // A discrete parameter's steps are its points, each with the VST3's text for it;
        // the continuous ones have none, as in the VST3.
        Uri scalePoint (LV2_CORE__scalePoint);
        LilvNodes* points = lilv_world_find_nodes (world.world, parameter.node, scalePoint.node, nullptr);
        const int numPoints = points != nullptr ? (int) lilv_nodes_size (points) : 0;
        EXPECT_EQ (numPoints, info.stepCount > 0 ? info.stepCount + 1 : 0);
        std::map<float, juce::String> labels;
        LILV_FOREACH (nodes, p, points)
        {
            const auto* point = lilv_nodes_get (points, p);
            labels[numberOf (point, LILV_NS_RDF "value")] = textOf (point, LILV_NS_RDFS "label");
        }
        lilv_nodes_free (points);
        for (int step = 0; step <= info.stepCount && info.stepCount > 0; ++step)
        {
            const float value = minimum + (maximum - minimum) * (float) step / (float) info.stepCount;
            ASSERT_EQ (labels.count (value), 1u) << "no point at " << value;
            EXPECT_EQ (labels[value], vst3Text (*vst3.controller, info.id, (double) step / info.stepCount)) << value;
        }
    }
}

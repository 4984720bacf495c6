// What an LV2 host keeps of the organ in a project, saved and opened through lilv as
// hosts do: the program, the parameters, script text typed and not saved and a take not
// yet written, byte for byte what the VST3 keeps of the same organ; a project opened
// after another gives back its own organ only; the bank's presets; and states a damaged
// or hostile project hands over, refused with a report while the organ plays on.

#include "core/ControlTable.h"
#include "host/Vst3Direct.h"
#include "host/lv2/Lv2Organ.h"
#include "miditools/scripts/UnsavedScripts.h"
#include "miditools/takes/UnsavedTake.h"
#include "support/HostileXml.h"
#include "support/PluginStateBlob.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace
{
namespace Vst = Steinberg::Vst;

/** A take as the recorder holds it: tempo and time signature first, then what was played,
    in ticks of 480 a quarter note. */
juce::MidiMessageSequence playedTake (int firstNote)
{
    juce::MidiMessageSequence take;
    take.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    take.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    take.addEvent (juce::MidiMessage::noteOn (1, firstNote, (juce::uint8) 100), 120.0);
    take.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 300.0);
    take.addEvent (juce::MidiMessage::noteOff (1, firstNote, (juce::uint8) 0), 960.0);
    const juce::uint8 sysex[] = { 0x43, 0x10, 0x4c, 0x00 };
    take.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), 1000.0);
    return take;
}

/** A project's organ: the document an instance keeps, made to stand for the given
    program, with a typed script and (for a first note from 0) a take beside it. */
juce::MemoryBlock projectState (const juce::XmlElement& fresh, int programIndex, const juce::String& typed, int firstNote)
{
    juce::XmlElement document (fresh);
    document.getChildByName ("Program")->setAttribute ("ProgramIndex", programIndex);
    auto* script = document.createNewChildElement (UnsavedScripts::tagName)->createNewChildElement ("Script");
    script->setAttribute ("Title", "New Script");
    script->setAttribute ("Current", 1);
    script->setAttribute ("Text", typed);
    if (firstNote >= 0)
        document.addChildElement (UnsavedTake::toXml (playedTake (firstNote)).release());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (document, blob);
    return blob;
}

/** The property an LV2 host hands back for a state blob. */
std::vector<Lv2Direct::StoredProperty> stateProperty (const juce::MemoryBlock& blob, const char* type = LV2_ATOM__String)
{
    const auto text = blob.toBase64Encoding();
    std::vector<char> value (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() + 1);
    return { { Lv2Direct::stateKeyUri(), value, type, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE } };
}

/** The organ's document inside a state blob, as text. */
juce::String textOf (const juce::MemoryBlock& blob)
{
    return blob.getSize() > 9 ? juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9) : juce::String();
}

/** A text from where it first differs from another, for the report of a failure. */
juce::String fromFirstDifference (const juce::String& text, const juce::String& other)
{
    int i = 0;
    while (i < text.length() && i < other.length() && text[i] == other[i])
        ++i;
    return "..." + text.substring (juce::jmax (0, i - 40));
}

/** The VST3's ID of one of the organ's parameters. */
Vst::ParamID vst3IdOf (const char* controlId)
{
    return (Vst::ParamID) ((juce::uint32) juce::String (controlId).hashCode() & 0x7fffffffu);
}

/** A new, active LV2 instance. */
std::unique_ptr<Lv2Direct::Instance> activeLv2()
{
    auto instance = std::make_unique<Lv2Direct::Instance>();
    if (! instance->isValid())
        return nullptr;
    instance->activate();
    instance->run (64);
    return instance;
}

/** The chord an organ plays is heard, and finite. */
bool plays (Lv2Direct::Instance& instance)
{
    instance.noteOn (0, 1, 60);
    instance.noteOn (0, 2, 48);
    float peak = 0.0f;
    for (int block = 0; block < 30; ++block)
    {
        instance.run (512);
        peak = std::max (peak, instance.peak());
    }
    instance.midi (0, { 0xb0, 123, 0 });
    instance.midi (0, { 0xb1, 123, 0 });
    instance.run (512);
    return peak > 0.01f && peak < 1.0e9f;
}
} // namespace

TEST (Lv2State, AProjectKeepsWhatTheVst3KeepsOfTheSameOrganByteForByte)
{
    auto lv2 = activeLv2();
    ASSERT_NE (lv2, nullptr) << "could not load " << ZW6_LV2_BUNDLE;
    Vst3Direct::DirectInstance vst3;
    ASSERT_TRUE (vst3.isValid()) << "could not load " << ZW6_VST3_BUNDLE;
    ASSERT_TRUE (vst3.start (44100.0, 512));

    // The same project opened in both: program 5 current, a typed script, a take.
    const auto fresh = Lv2Organ::storedDocument (*lv2);
    ASSERT_NE (fresh, nullptr);
    const auto typed = juce::String::fromUTF8 ("ZW6.fromCC(4).toCC(11); // caf\xc3\xa9 <a & \"b\">\n");
    const auto project = projectState (*fresh, 5, typed, 62);
    ASSERT_EQ (lv2->retrieve (stateProperty (project)), LV2_STATE_SUCCESS);
    Vst3Direct::MemoryStream stream;
    stream.data = project;
    ASSERT_EQ (vst3.component->setState (&stream), Steinberg::kResultOk);

    // Then parameters moved by each host its own way: the LV2 host in the parameter's
    // range, the VST3 host normalised.
    struct Change { const char* id; float value, normalised; };
    const Change changes[] = { { "sld_Drive", 0.8f, 0.8f }, { "cmb_Generator", 13.0f, 13.0f / 22.0f },
                               { "sld_db_up_a1", 0.625f, 0.625f }, { "btn_TabPercussion", 1.0f, 1.0f } };
    Vst3Direct::ParameterChanges vst3Changes;
    for (const auto& c : changes)
    {
        lv2->set (c.id, c.value);
        vst3Changes.set (vst3IdOf (c.id), c.normalised);
    }
    lv2->run (512);
    Vst3Direct::Processing processing (vst3.component);
    ASSERT_EQ (processing.run (512, nullptr, &vst3Changes), Steinberg::kResultTrue);

    // The LV2 organ goes through a project file of the host and a new instance.
    const auto savedProject = lv2->saveProject();
    ASSERT_FALSE (savedProject.empty());
    lv2.reset();
    auto reopened = activeLv2();
    ASSERT_NE (reopened, nullptr);
    ASSERT_TRUE (reopened->openProject (savedProject));
    const auto lv2Bytes = Lv2Organ::storedBlob (*reopened);

    // The VST3 keeps the organ's bytes and the framework's own trailer after them.
    const auto vst3Bytes = vst3.state();
    ASSERT_GT (lv2Bytes.getSize(), 9u);
    ASSERT_GT (vst3Bytes.getSize(), lv2Bytes.getSize());
    EXPECT_TRUE (juce::MemoryBlock (vst3Bytes.getData(), lv2Bytes.getSize()) == lv2Bytes)
        << "LV2:  " << textOf (lv2Bytes) << "\nVST3: " << textOf (juce::MemoryBlock (vst3Bytes.getData(), lv2Bytes.getSize()));
    const juce::String trailerMagic ("JUCEPrivateData");
    EXPECT_TRUE (juce::MemoryBlock (static_cast<const char*> (vst3Bytes.getData()) + vst3Bytes.getSize() - trailerMagic.length(),
                                    (size_t) trailerMagic.length()) == juce::MemoryBlock (trailerMagic.toRawUTF8(), (size_t) trailerMagic.length()));

    // And it is the project's organ: its program, the moved values, the script, the take.
    const auto document = Lv2Organ::storedDocument (*reopened);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getChildByName ("Program")->getIntAttribute ("ProgramIndex"), 5);
    const auto values = Lv2Organ::storedValues (*reopened);
    EXPECT_FLOAT_EQ (values.at ("cmb_Generator"), 13.0f / 22.0f);
    EXPECT_FLOAT_EQ (values.at ("sld_Drive"), 0.8f);
    auto* scripts = document->getChildByName (UnsavedScripts::tagName);
    ASSERT_NE (scripts, nullptr);
    EXPECT_EQ (scripts->getChildByName ("Script")->getStringAttribute ("Text"), typed);
    const auto* take = document->getChildByName (UnsavedTake::tagName);
    ASSERT_NE (take, nullptr);
    EXPECT_TRUE (take->isEquivalentTo (UnsavedTake::toXml (playedTake (62)).get(), false));
}

TEST (Lv2State, AProjectOpenedAfterAnotherGivesBackItsOwnOrganOnly)
{
    // One instance, projects opened one after another, as a host that keeps the plug-in
    // opens the next project into it: what it keeps then is what a new instance keeps
    // of that project alone, its take or none. A take not yet written that the next
    // project replaces goes into the takes folder, so that no playing is lost.
    auto fresh = activeLv2();
    ASSERT_NE (fresh, nullptr);
    const auto freshDocument = Lv2Organ::storedDocument (*fresh);
    ASSERT_NE (freshDocument, nullptr);

    juce::MemoryBlock plain;
    juce::AudioProcessor::copyXmlToBinary (*freshDocument, plain);
    const juce::MemoryBlock projects[] = {
        projectState (*freshDocument, 7, "ZW6.fromCC(1).toCC(11);", -1),
        projectState (*freshDocument, 3, "ZW6.fromCC(2).toCC(10);", -1),
        plain,
        projectState (*freshDocument, 5, "ZW6.fromCC(3).toCC(12);", 60),
        projectState (*freshDocument, 2, "ZW6.fromCC(4).toCC(13);", 72),
    };
    auto holdsTake = [] (size_t project) { return project >= 3; };
    const auto takesFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                 .getChildFile ("Velstrand").getChildFile ("ZW6-II").getChildFile ("Takes");
    auto takesKept = [&] { return takesFolder.findChildFiles (juce::File::findFiles, false, "*.mid").size(); };

    auto alone = [] (const juce::MemoryBlock& project)
    {
        auto instance = activeLv2();
        instance->retrieve (stateProperty (project));
        return Lv2Organ::storedBlob (*instance);
    };

    auto instance = activeLv2();
    ASSERT_NE (instance, nullptr);
    for (size_t first = 0; first < std::size (projects); ++first)
    {
        for (size_t second = 0; second < std::size (projects); ++second)
        {
            SCOPED_TRACE ("project " + std::to_string (second) + " after project " + std::to_string (first));
            ASSERT_EQ (instance->retrieve (stateProperty (projects[first])), LV2_STATE_SUCCESS);
            instance->set ("sld_Volume", 0.123f);
            instance->run (64);
            const int takesBefore = takesKept();
            ASSERT_EQ (instance->retrieve (stateProperty (projects[second])), LV2_STATE_SUCCESS);
            // (The same project again brings the same take: that replaces nothing.)
            EXPECT_EQ (takesKept(), takesBefore + (holdsTake (first) && first != second ? 1 : 0))
                << "the first project's take is kept aside";
            const auto kept = Lv2Organ::storedBlob (*instance);
            const auto expected = alone (projects[second]);
            EXPECT_TRUE (kept == expected) << "kept:     " << fromFirstDifference (textOf (kept), textOf (expected))
                                           << "\nexpected: " << fromFirstDifference (textOf (expected), textOf (kept));
        }
    }
}

TEST (Lv2State, APresetOfTheBankBringsItsProgram)
{
    auto& world = Lv2Direct::World::get();
    auto instance = activeLv2();
    ASSERT_NE (instance, nullptr);
    const auto bank = juce::parseXML (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                          .getChildFile ("Velstrand/ZW6-II/ZW6II.programs"));
    ASSERT_NE (bank, nullptr);

    for (const int index : { 4, 0, 17 })
    {
        SCOPED_TRACE (index);
        const auto presetUri = std::string (Lv2Direct::pluginUri) + ":preset" + std::to_string (index + 1);
        LilvNode* node = lilv_new_uri (world.world, presetUri.c_str());
        lilv_world_load_resource (world.world, node);
        LilvState* preset = lilv_state_new_from_world (world.world, &Lv2Direct::UridMap::get().mapFeature, node);
        lilv_node_free (node);
        ASSERT_NE (preset, nullptr);
        lilv_state_restore (preset, instance->instance, nullptr, nullptr, 0, nullptr);
        lilv_state_free (preset);

        const auto document = Lv2Organ::storedDocument (*instance);
        ASSERT_NE (document, nullptr);
        EXPECT_EQ (document->getChildByName ("Program")->getIntAttribute ("ProgramIndex"), index);
        EXPECT_EQ (document->getChildByName ("Program")->getStringAttribute ("Name"),
                   bank->getChildElement (index)->getStringAttribute ("Name"));
    }
}

TEST (Lv2State, AStateTheOrgansReaderRefusesIsReportedAndRestoresNothing)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // The report reaches the host's log (standard error) and the editor.
    const juce::String openState ("<ZW6II><Program ID=\"0\" Name=\"Hostile\" ProgramIndex=\"-1\"><Parameter ID=\"sld_Volume\" Value=\"0.25\"/>");
    juce::String manyNames ("<ZW6II><Program Name=\"Hostile\"");
    for (int i = 0; i < 20000; ++i)
        manyNames << " n" << i << "=\"\"";

    struct Case { const char* what; juce::String document; const char* reason; };
    std::vector<Case> cases;
    for (const auto& form : HostileXml::documentTypeForms (openState))
        cases.push_back ({ form.what, form.text, "has a document type declaration" });
    cases.push_back ({ "nesting deeper than any state", openState + juce::String::repeatedString ("<a>", 100000), "is nested too deeply" });
    cases.push_back ({ "more names than any state has", manyNames + "/></ZW6II>", "has more than 10000 different names" });
    cases.push_back ({ "a text cut off in an element", openState + "<Parameter ID=\"sld_Drive", "is not a well-formed document" });

    // All cases in one process of their own, one after the other, each with a fresh
    // instance: a crash fails the check, and the case it happened in is the last one the
    // process named. One process rather than one per case keeps the check's work small on
    // a busy machine (each new process loads the plug-in and the world again). Every case's
    // report must come, in the order of the cases.
    std::string reports;
    for (const auto& c : cases)
        reports += std::string (reports.empty() ? "" : ".*")
                 + "ZW6-II: The state the host gave back could not be read \\(it " + c.reason + "\\): nothing of it was restored";

    EXPECT_EXIT (
        {
            int wrong = 0;
            for (const auto& c : cases)
            {
                std::cerr << "case: " << c.what << "\n";
                auto instance = activeLv2();
                if (instance == nullptr)
                    std::_Exit (100);
                const auto before = Lv2Organ::storedValues (*instance);
                const auto status = instance->retrieve (stateProperty (stateBlob (c.document)));
                if (Lv2Organ::storedValues (*instance) != before)
                {
                    std::cerr << "the state was applied: " << c.what << "\n";
                    ++wrong;
                }
                if (! plays (*instance))
                {
                    std::cerr << "the organ does not play: " << c.what << "\n";
                    ++wrong;
                }
                std::cerr << "restore status " << (int) status << "\n";
            }
            std::_Exit (wrong);
        },
        testing::ExitedWithCode (0), reports);

    // The same state whole is applied: the road itself works.
    auto instance = activeLv2();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->retrieve (stateProperty (stateBlob (openState + "</Program></ZW6II>"))), LV2_STATE_SUCCESS);
    EXPECT_NEAR (Lv2Organ::storedValues (*instance).at ("sld_Volume"), 0.25f, 1.0e-6f);
}

TEST (Lv2State, ADamagedOrForeignPropertyRestoresNothingAndTheHostIsTold)
{
    auto instance = activeLv2();
    ASSERT_NE (instance, nullptr);
    const auto before = Lv2Organ::storedValues (*instance);
    const auto valid = stateBlob ("<ZW6II><Program ID=\"0\" Name=\"Damaged\" ProgramIndex=\"-1\"><Parameter ID=\"sld_Volume\" Value=\"0.25\"/></Program></ZW6II>");

    auto withText = [] (const std::string& text)
    {
        std::vector<char> value (text.begin(), text.end());
        value.push_back (0);
        return std::vector<Lv2Direct::StoredProperty> { { Lv2Direct::stateKeyUri(), value, LV2_ATOM__String, LV2_STATE_IS_POD } };
    };
    const auto base64 = valid.toBase64Encoding().toStdString();

    // The framework's base64 form: the size in bytes, a dot, the characters.
    const auto characters = base64.substr (base64.find ('.') + 1);
    const juce::MemoryBlock foreign (24 * 1024 * 1024, true);

    struct Case { const char* what; std::vector<Lv2Direct::StoredProperty> property; LV2_State_Status status; };
    const Case cases[] = {
        { "characters outside the form", withText (base64.substr (0, base64.size() / 2) + "%%%!" + base64.substr (base64.size() / 2)), LV2_STATE_ERR_UNKNOWN },
        { "characters cut off", withText (base64.substr (0, base64.size() - 3)), LV2_STATE_ERR_UNKNOWN },
        { "a size of two gigabytes", withText ("1999999999." + characters), LV2_STATE_ERR_UNKNOWN },
        { "a size past any int", withText ("99999999999999999999." + characters), LV2_STATE_ERR_UNKNOWN },
        { "a negative size", withText ("-8." + characters), LV2_STATE_ERR_UNKNOWN },
        { "an empty text", withText (""), LV2_STATE_ERR_UNKNOWN },
        { "a property of another type", stateProperty (valid, LV2_ATOM__Chunk), LV2_STATE_ERR_BAD_TYPE },
        { "no property at all", {}, LV2_STATE_ERR_NO_PROPERTY },
        { "a huge state of something else", stateProperty (foreign), LV2_STATE_SUCCESS },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (instance->retrieve (c.property), c.status);
        EXPECT_EQ (Lv2Organ::storedValues (*instance), before);
    }
    EXPECT_TRUE (plays (*instance));
}

TEST (Lv2State, TheRotarySpeedSwitchKeepsWhatItPlays)
{
    // The rotary speed switch plays three positions (slow below 0.25, fast above 0.75,
    // stop between) but was announced as a continuous parameter: a host that set 0.3
    // saved 0.3, and the organ gave back 0.5. Announced as the three steps it plays (the
    // points 0, 0.5 and 1, as the VST3's steps: see Lv2Bundle), a value a host sets is
    // the step it plays, saved and given back as that step.
    struct Case { float set; float plays; };
    const Case cases[] = { { 0.0f, 0.0f }, { 0.2f, 0.0f }, { 0.3f, 0.5f }, { 0.5f, 0.5f }, { 0.74f, 0.5f }, { 0.8f, 1.0f }, { 1.0f, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.set);
        auto first = activeLv2();
        ASSERT_NE (first, nullptr);
        first->set ("sld_RotarySwitch", c.set);
        first->run (64);
        EXPECT_EQ (Lv2Organ::storedValues (*first).at ("sld_RotarySwitch"), c.plays) << "saved";

        auto second = activeLv2();
        ASSERT_NE (second, nullptr);
        ASSERT_EQ (second->retrieve (first->store()), LV2_STATE_SUCCESS);
        second->run (64);
        EXPECT_EQ (Lv2Organ::storedValues (*second).at ("sld_RotarySwitch"), c.plays) << "given back";
    }
}

TEST (Lv2State, EveryDamagedStateIsToldInTheHostsLog)
{
    // A damaged state restored nothing, and only restore()'s status said so, which lilv,
    // jalv and Ardour do not show. Each is told now, in the log the host offers (log:log),
    // as an error of one line, beside the organ's host log and editor; a state of ours
    // restores without a word. One instance takes them all, as a host that opens one
    // damaged project after another.
    Lv2Direct::Setup setup;
    setup.offerLog = true;
    Lv2Direct::Instance instance (setup);
    ASSERT_TRUE (instance.isValid());
    instance.activate();
    instance.run (64);
    instance.takeLogLines();
    const auto before = Lv2Organ::storedValues (instance);

    const juce::String document ("<ZW6II><Program ID=\"0\" Name=\"Damaged\" ProgramIndex=\"-1\"><Parameter ID=\"sld_Volume\" Value=\"0.25\"/></Program></ZW6II>");
    const auto valid = stateBlob (document);
    const auto base64 = valid.toBase64Encoding().toStdString();
    const auto characters = base64.substr (base64.find ('.') + 1);

    const auto withText = [] (const std::string& text)
    {
        std::vector<char> value (text.begin(), text.end());
        value.push_back (0);
        return std::vector<Lv2Direct::StoredProperty> { { Lv2Direct::stateKeyUri(), value, LV2_ATOM__String, LV2_STATE_IS_POD } };
    };
    // A blob of the framework's form whose bytes were changed after it was written.
    const auto changed = [&valid] (const std::function<void (juce::MemoryBlock&)>& change)
    {
        auto blob = valid;
        change (blob);
        return stateProperty (blob);
    };
    // A little-endian number written into the blob's head.
    const auto setInt = [] (juce::MemoryBlock& blob, size_t at, juce::uint32 value)
    {
        for (int i = 0; i < 4; ++i)
            blob[at + (size_t) i] = (char) ((value >> (8 * i)) & 0xff);
    };

    struct Case { const char* what; std::vector<Lv2Direct::StoredProperty> property; };
    const Case cases[] = {
        { "characters outside the form", withText (base64.substr (0, base64.size() / 2) + "%%%!" + base64.substr (base64.size() / 2)) },
        { "characters cut off", withText (base64.substr (0, base64.size() - 3)) },
        { "a size of two gigabytes", withText ("1999999999." + characters) },
        { "a size past any int", withText ("99999999999999999999." + characters) },
        { "a negative size", withText ("-8." + characters) },
        { "an empty text", withText ("") },
        { "a property of another type", stateProperty (valid, LV2_ATOM__Chunk) },
        { "another magic", changed ([] (juce::MemoryBlock& b) { b[0] = 'X'; }) },
        { "a length of 0", changed ([&] (juce::MemoryBlock& b) { setInt (b, 4, 0); }) },
        { "a negative length", changed ([&] (juce::MemoryBlock& b) { setInt (b, 4, 0xffffffffu); }) },
        { "0xFF bytes in place of the text", changed ([] (juce::MemoryBlock& b) { for (size_t i = 8; i + 1 < b.getSize(); ++i) b[i] = (char) 0xff; }) },
        { "a text cut in the middle", stateProperty (juce::MemoryBlock (valid.getData(), valid.getSize() / 2)) },
        { "five bytes", stateProperty (juce::MemoryBlock (valid.getData(), 5)) },
        { "a document of another program", stateProperty (stateBlob ("<OTHER><Program Name=\"x\"/></OTHER>")) },
        { "a huge state of something else", stateProperty (juce::MemoryBlock (4 * 1024 * 1024, true)) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        instance.retrieve (c.property);
        EXPECT_EQ (Lv2Organ::storedValues (instance), before) << "nothing of it is restored";
        const auto lines = instance.takeLogLines();
        ASSERT_EQ (lines.size(), 1u);
        EXPECT_EQ (lines[0].type, LV2_LOG__Error);
        EXPECT_EQ (lines[0].text.rfind ("ZW6-II: The state the host gave back could not be read (it ", 0), 0u) << lines[0].text;
        EXPECT_NE (lines[0].text.find ("nothing of it was restored.\n"), std::string::npos) << lines[0].text;
    }
    EXPECT_TRUE (plays (instance));

    // The same state whole restores without a word.
    ASSERT_EQ (instance.retrieve (stateProperty (valid)), LV2_STATE_SUCCESS);
    EXPECT_NEAR (Lv2Organ::storedValues (instance).at ("sld_Volume"), 0.25f, 1.0e-6f);
    EXPECT_TRUE (instance.takeLogLines().empty());
}

TEST (Lv2State, TextsLongerThanTheOrganKeepsAreCutAndTold)
{
    // A state with a program name of 100 MB was read whole (22.6 s, 813 MB). Each text a
    // state carries has a bound that the organ keeps as it reads: a name past it is cut,
    // a script longer than a state may carry is left out whole, and the host's log (and
    // the organ's) says what was cut. The organ restores the rest.
    Lv2Direct::Setup setup;
    setup.offerLog = true;
    Lv2Direct::Instance instance (setup);
    ASSERT_TRUE (instance.isValid());
    instance.activate();
    instance.run (64);
    const auto fresh = Lv2Organ::storedDocument (instance);
    ASSERT_NE (fresh, nullptr);
    instance.takeLogLines();

    juce::XmlElement document (*fresh);
    auto* program = document.getChildByName ("Program");
    program->setAttribute ("Name", juce::String::repeatedString ("N", 2 * 1000 * 1000));
    program->setAttribute ("Description", juce::String::repeatedString ("d", 20000));
    for (auto* row : program->getChildWithTagNameIterator ("Parameter"))
        if (row->getStringAttribute ("ID") == "sld_Volume")
            row->setAttribute ("Value", 0.25);
    auto* scripts = document.createNewChildElement (UnsavedScripts::tagName);
    const juce::String kept ("ZW6.fromCC(4).toCC(11); // kept");
    for (const auto& text : { kept, juce::String::repeatedString ("/", (int) UnsavedScripts::maxTotalBytes + 100) })
    {
        auto* script = scripts->createNewChildElement ("Script");
        script->setAttribute ("Title", "Typed");
        script->setAttribute ("Text", text);
    }
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (document, blob);

    ASSERT_EQ (instance.retrieve (stateProperty (blob)), LV2_STATE_SUCCESS);
    EXPECT_NEAR (Lv2Organ::storedValues (instance).at ("sld_Volume"), 0.25f, 1.0e-6f) << "the rest is restored";

    const auto saved = Lv2Organ::storedDocument (instance);
    ASSERT_NE (saved, nullptr);
    juce::StringArray savedScripts;
    if (auto* element = saved->getChildByName (UnsavedScripts::tagName))
        for (auto* script : element->getChildWithTagNameIterator ("Script"))
            savedScripts.add (script->getStringAttribute ("Text"));
    EXPECT_EQ (savedScripts, juce::StringArray (kept));

    const auto lines = instance.takeLogLines();
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_EQ (lines[0].text,
               "ZW6-II: The state the host gave back held 2 texts longer than the organ keeps (the longest 2000000 characters, "
               "Name of Program): they were cut to the length kept; held 1 script longer than a state carries: it was left out.\n");
}

TEST (Lv2State, StatesAndPresetsTheOrganCannotUseAreToldAndLeaveItAsItWas)
{
    // What a damaged or hostile project hands over through the host: a state of 100 MB
    // was read for half a minute in 2 GB, one whose numbers were all "nan" brought the
    // organ back as program 0 in silence, a preset naming a program the bank does not
    // hold, or naming it by a value of another type, was ignored while the host heard of
    // success. Each is told in the host's log now, and the organ stays as it was.
    Lv2Direct::Setup setup;
    setup.offerLog = true;
    Lv2Direct::Instance instance (setup);
    ASSERT_TRUE (instance.isValid());
    instance.activate();
    instance.run (64);
    const auto fresh = Lv2Organ::storedDocument (instance);
    ASSERT_NE (fresh, nullptr);
    instance.takeLogLines();

    // The organ's own state with every number replaced by "nan".
    juce::XmlElement allNan (*fresh);
    allNan.getChildByName ("Program")->setAttribute ("ProgramIndex", "nan");
    for (auto* row : allNan.getChildByName ("Program")->getChildWithTagNameIterator ("Parameter"))
        row->setAttribute ("Value", "nan");
    juce::MemoryBlock allNanBlob;
    juce::AudioProcessor::copyXmlToBinary (allNan, allNanBlob);

    // Some millions of small elements, within the bytes a state may have.
    juce::MemoryOutputStream manyElements;
    manyElements << "<ZW6II><Program Name=\"Many\">";
    for (int i = 0; i < 1000 * 1000; ++i)
        manyElements << "<a/>";
    manyElements << "</Program></ZW6II>";

    const auto program = [] (const void* bytes, size_t size, const char* type)
    {
        const auto* first = static_cast<const char*> (bytes);
        return std::vector<Lv2Direct::StoredProperty> {
            { std::string (Lv2Direct::pluginUri) + ":Program", std::vector<char> (first, first + size), type, LV2_STATE_IS_POD } };
    };
    const juce::int32 fourth = 3, pastTheBank = 9999, none = -1;
    const double aFloat = 4.0;

    // A preset of the bank's applies without a word (before any state: a program chosen
    // just after one is told, and not applied).
    ASSERT_EQ (instance.retrieve (program (&fourth, sizeof (fourth), LV2_ATOM__Int)), LV2_STATE_SUCCESS);
    ASSERT_EQ (Lv2Organ::storedDocument (instance)->getChildByName ("Program")->getIntAttribute ("ProgramIndex"), 3);
    EXPECT_TRUE (instance.takeLogLines().empty());
    const auto before = Lv2Organ::storedValues (instance);
    const auto programBefore = 3;

    struct Case
    {
        const char* what;
        std::vector<Lv2Direct::StoredProperty> property;
        const char* told;
        // The organ reads a state after the wrapper said yes to it; a wrapper's own
        // refusal is in restore()'s status too.
        bool failedStatus = false;
    };
    const Case cases[] = {
        { "every number nan", stateProperty (allNanBlob),
          "ZW6-II: The state the host gave back could not be read (it holds no value the organ can use (" },
        { "a million elements", stateProperty (stateBlob (manyElements.toString())),
          "ZW6-II: The state the host gave back could not be read (it has more than 200000 elements): nothing of it was restored.\n" },
        { "a state of 40 MB", stateProperty (juce::MemoryBlock (40 * 1024 * 1024, true)),
          "ZW6-II: The state the host gave back could not be read (it is a text of ", true },
        { "a preset of program 9999", program (&pastTheBank, sizeof (pastTheBank), LV2_ATOM__Int),
          "ZW6-II: The host chose program 9999, which the bank does not hold (it holds ", true },
        { "a preset of program -1", program (&none, sizeof (none), LV2_ATOM__Int),
          "ZW6-II: The host chose program -1, which the bank does not hold (it holds ", true },
        { "a preset whose program is no whole number", program (&aFloat, sizeof (aFloat), LV2_ATOM__Double),
          "ZW6-II: The state the host gave back could not be read (it names its program by a value of another type than a whole number): nothing of it was restored.\n", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto status = instance.retrieve (c.property);
        if (c.failedStatus)
            EXPECT_NE (status, LV2_STATE_SUCCESS);
        const auto after = Lv2Organ::storedDocument (instance);
        ASSERT_NE (after, nullptr);
        EXPECT_EQ (Lv2Organ::storedValues (instance), before) << "nothing of it is restored";
        EXPECT_EQ (after->getChildByName ("Program")->getIntAttribute ("ProgramIndex"), programBefore);
        const auto lines = instance.takeLogLines();
        ASSERT_EQ (lines.size(), 1u);
        EXPECT_EQ (lines[0].type, LV2_LOG__Error);
        EXPECT_EQ (lines[0].text.rfind (c.told, 0), 0u) << lines[0].text;
    }
    EXPECT_TRUE (plays (instance));
}

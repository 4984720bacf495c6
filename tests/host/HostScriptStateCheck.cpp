// A host saving its project and opening it again: script text the user typed into the
// plug-in's script editor and never saved is part of what the plug-in stores, and comes
// back from the project.

#include "host/BundleInstance.h"
#include "host/Vst3Direct.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <string>
#include <thread>

namespace
{
/** The document the plug-in stores in its component state, as a host keeps it. */
std::unique_ptr<juce::XmlElement> storedDocument (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState, component;
    plugin.getStateInformation (hostState);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

/** Opens a project whose stored plug-in state is this component state. */
void openProject (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& component)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

/** Opens a project whose stored plug-in state is this document. */
void openProject (juce::AudioPluginInstance& plugin, const juce::XmlElement& document)
{
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (document, component);
    openProject (plugin, component);
}

/** A component state around these bytes as they are, as the framework wraps a text
    (magic, length, the text, a zero byte): a state written by another program need not be
    UTF-8 throughout. */
juce::MemoryBlock stateOfBytes (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size() + 1);
    return out.getMemoryBlock();
}

juce::StringArray scriptTextsIn (const juce::XmlElement& document)
{
    juce::StringArray texts;
    if (auto* scripts = document.getChildByName ("UnsavedScripts"))
        for (auto* script : scripts->getChildWithTagNameIterator ("Script"))
            texts.add (script->getStringAttribute ("Text"));
    return texts;
}

/** The document of a project saved while one script was typed and not saved. */
std::unique_ptr<juce::XmlElement> withTypedScript (const juce::XmlElement& document, const juce::String& typed)
{
    auto project = std::make_unique<juce::XmlElement> (document);
    auto* script = project->createNewChildElement ("UnsavedScripts")->createNewChildElement ("Script");
    script->setAttribute ("Title", "New Script");
    script->setAttribute ("Current", 1);
    script->setAttribute ("Text", typed);
    return project;
}
} // namespace

TEST (Vst3ScriptState, AProjectKeepsScriptTextNotYetSavedAndGivesItBack)
{
    auto plugin = newBundleInstance();
    ASSERT_NE (plugin, nullptr) << "could not load " << ZW6_VST3_BUNDLE;

    auto document = storedDocument (*plugin);
    ASSERT_NE (document, nullptr);
    ASSERT_NE (document->getChildByName ("Program"), nullptr);
    EXPECT_TRUE (scriptTextsIn (*document).isEmpty()) << "a new instance holds no typed script";

    // Projects saved while a script was typed and not saved, in the form the plug-in
    // writes: beside the program, one element per script. Each is opened in a new
    // instance, as a host reopens a project, and saved again at once. The host calls from
    // its own thread, never the plug-in's message thread, which opens the scripts in the
    // editor whenever it comes to it: the save must give the text back either way.
    const juce::String typedTexts[] {
        "ZW6.fromRPN((20 << 7) + 8).toCC(11); // expression pedal\r\n  ",
        "ZW6.fromCC(4).toCC(11);",
        juce::String::fromUTF8 ("  // caf\xc3\xa9 <a & \"b\">\n\tZW6.fromSYX(4).toCC(10).toChan(1);\n"),
    };
    for (const auto& typed : typedTexts)
    {
        SCOPED_TRACE (typed);
        const auto project = withTypedScript (*document, typed);

        auto reopened = newBundleInstance();
        ASSERT_NE (reopened, nullptr);
        openProject (*reopened, *project);
        auto saved = storedDocument (*reopened);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (scriptTextsIn (*saved), juce::StringArray (typed));
    }
}

TEST (Vst3ScriptState, AProjectOpenedAfterAnotherGivesBackItsOwnScriptsOnly)
{
    // One instance, projects opened one after another (a host that keeps the plug-in and
    // loads the next project into it): each save holds the scripts of the project opened
    // last, never those of the projects before it.
    auto plugin = newBundleInstance();
    ASSERT_NE (plugin, nullptr) << "could not load " << ZW6_VST3_BUNDLE;
    const auto document = storedDocument (*plugin);
    ASSERT_NE (document, nullptr);

    for (int i = 0; i < 20; ++i)
    {
        const auto typed = "ZW6.fromCC(" + juce::String (i) + ").toCC(11);";
        SCOPED_TRACE (typed);
        const auto project = withTypedScript (*document, typed);

        openProject (*plugin, *project);
        auto saved = storedDocument (*plugin);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (scriptTextsIn (*saved).joinIntoString ("\n"), typed);
    }

    // A project without scripts closes those of the one before.
    openProject (*plugin, *document);
    auto saved = storedDocument (*plugin);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (scriptTextsIn (*saved).joinIntoString ("\n"), juce::String());
}

TEST (Vst3ScriptState, EachTextOfAProjectKeepsItsCharactersWhateverBytesTheOthersHold)
{
    // A state written by another program can hold a name in ISO 8859-1 beside scripts in
    // UTF-8. One such byte anywhere once made the whole state read as ISO 8859-1: every
    // script's accented letters came back as two letters each, and were saved so.
    struct Case { const char* what; std::string name, scriptText; const char* readBack; };
    const Case cases[] = {
        { "a name in ISO 8859-1 beside a script in UTF-8", "Caf\xe9", "// caf\xc3\xa9 \xe2\x98\x83", "// caf\xc3\xa9 \xe2\x98\x83" },
        { "a script in ISO 8859-1 beside a name in UTF-8", "Caf\xc3\xa9", "// caf\xe9", "// caf\xc3\xa9" },
        { "a stray byte in a script that holds UTF-8 too", "Caf\xc3\xa9", "// caf\xc3\xa9 \xff", "// caf\xc3\xa9 \xc3\xbf" },
        { "UTF-8 throughout", "Caf\xc3\xa9", "// caf\xc3\xa9", "// caf\xc3\xa9" },
    };

    auto plugin = newBundleInstance();
    ASSERT_NE (plugin, nullptr) << "could not load " << ZW6_VST3_BUNDLE;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ZW6II><Program ID=\"0\" Name=\"" + c.name
                          + "\" ProgramIndex=\"-1\"><Parameter ID=\"sld_Volume\" Value=\"0.5\"/></Program>"
                            "<UnsavedScripts><Script Title=\"New Script\" Current=\"1\" Text=\"" + c.scriptText
                          + "\"/></UnsavedScripts></ZW6II>";

        openProject (*plugin, stateOfBytes (text));
        auto saved = storedDocument (*plugin);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (scriptTextsIn (*saved).joinIntoString ("\n").toStdString(), std::string (c.readBack));
    }
}

TEST (Vst3ScriptState, ASaveWhileAProjectIsOpenedOnAnotherThreadHoldsItsScripts)
{
    // A host that saves on one thread while it opens a project on another (an autosave
    // beside a load): the plug-in's message thread reopens the scripts of each restore in
    // the editor when it comes to it, and a save meanwhile must hold them either way,
    // queued or open. Every project opened holds the same typed script, so every save
    // after the first restore must hold it too. The component is called directly, as a
    // host calls it, from two threads of the host's.
    Vst3Direct::DirectInstance instance;
    ASSERT_TRUE (instance.isValid()) << "could not load " << ZW6_VST3_BUNDLE;

    const auto fresh = juce::AudioProcessor::getXmlFromBinary (instance.state().getData(), (int) instance.state().getSize());
    ASSERT_NE (fresh, nullptr);
    const juce::String typed ("ZW6.fromCC(4).toCC(11); // typed, never saved");
    juce::MemoryBlock project;
    juce::AudioProcessor::copyXmlToBinary (*withTypedScript (*fresh, typed), project);

    const auto restore = [&instance, &project]
    {
        Vst3Direct::MemoryStream stream;
        stream.data = project;
        instance.component->setState (&stream);
    };
    const auto savedScripts = [&instance]
    {
        const auto state = instance.state();
        const auto document = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        return document != nullptr ? scriptTextsIn (*document) : juce::StringArray ("(no document)");
    };

    restore();
    ASSERT_EQ (savedScripts(), juce::StringArray (typed));

    constexpr int restores = 3000;
    std::atomic<bool> restoring { true };
    std::thread opener ([&]
    {
        for (int i = 0; i < restores; ++i)
            restore();
        restoring = false;
    });

    int saves = 0, without = 0;
    juce::StringArray firstWrong;
    while (restoring.load())
    {
        const auto scripts = savedScripts();
        ++saves;
        if (scripts != juce::StringArray (typed))
        {
            if (without++ == 0)
                firstWrong = scripts;
        }
    }
    opener.join();

    EXPECT_EQ (without, 0) << "of " << saves << " saves; the first held: [" << firstWrong.joinIntoString ("|") << "]";
    EXPECT_EQ (savedScripts(), juce::StringArray (typed));
}

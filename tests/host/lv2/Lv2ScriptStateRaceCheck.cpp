// A host that saves its project on one thread while it opens a project on another (an
// autosave beside a load), through lilv, while the plug-in's own message thread runs and
// opens the restored scripts in the editor whenever it comes to it: every save must hold
// the scripts of the project before or of the one opened, never none.

#include "host/lv2/Lv2Organ.h"
#include "miditools/scripts/ScriptSwitch.h"
#include "miditools/scripts/UnsavedScripts.h"
#include "support/HangWatchdog.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

namespace
{
std::vector<Lv2Direct::StoredProperty> stateProperty (const juce::MemoryBlock& blob)
{
    const auto text = blob.toBase64Encoding();
    std::vector<char> value (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() + 1);
    return { { Lv2Direct::stateKeyUri(), value, LV2_ATOM__String, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE } };
}

/** A project saved while this script was typed and never saved; `running` when the MIDI
    processor was on with it (the editor runs it again as it opens it). */
juce::MemoryBlock projectWithScript (const juce::XmlElement& fresh, const juce::String& typed, bool running)
{
    juce::XmlElement document (fresh);
    auto* script = document.createNewChildElement (UnsavedScripts::tagName)->createNewChildElement ("Script");
    script->setAttribute ("Title", "New Script");
    script->setAttribute ("Current", 1);
    script->setAttribute ("Text", typed);
    if (running)
    {
        script->setAttribute ("Running", 1);
        document.createNewChildElement (ScriptSwitch::tagName)->setAttribute ("Enabled", 1);
    }
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (document, blob);
    return blob;
}

/** The texts of the scripts a save holds, joined by "|": read straight from the stored
    text, as many saves are read (the document's own scripts come last, see
    ProgramHostState::save). */
juce::String savedScripts (Lv2Direct::Instance& instance)
{
    const auto blob = Lv2Organ::storedBlob (instance);
    if (blob.getSize() < 9)
        return "(no state)";
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
    const auto scripts = text.fromFirstOccurrenceOf ("<" + juce::String (UnsavedScripts::tagName), false, false);
    juce::StringArray texts;
    for (auto rest = scripts; rest.contains ("<Script ");)
    {
        rest = rest.fromFirstOccurrenceOf ("<Script ", false, false);
        texts.add (rest.fromFirstOccurrenceOf (" Text=\"", false, false).upToFirstOccurrenceOf ("\"", false, false));
    }
    return texts.joinIntoString ("|");
}
} // namespace

TEST (Lv2ScriptState, SavesBesideRestoresOnAnotherThreadHoldTheScriptsOfOneProject)
{
    Lv2Direct::Instance instance;
    ASSERT_TRUE (instance.isValid());
    instance.activate();
    instance.run (64);
    const auto fresh = Lv2Organ::storedDocument (instance);
    ASSERT_NE (fresh, nullptr);

    // Two projects, each with a script of its own (the second one running), opened one
    // after the other: each restore closes the script of the one before and opens its
    // own, and a save holds the script of one of them, whichever the restore has reached.
    // Each save costs about a millisecond: 20,000 of them meet thousands of restores
    // half-way, and stay within the check's time on a machine busy with other work.
    const juce::String typed[] = { "ZW6.fromCC(4).toCC(11); // first project", "ZW6.fromCC(7).toCC(1); // second project" };
    const std::vector<Lv2Direct::StoredProperty> projects[] = { stateProperty (projectWithScript (*fresh, typed[0], false)),
                                                                 stateProperty (projectWithScript (*fresh, typed[1], true)) };
    ASSERT_EQ (instance.retrieve (projects[0]), LV2_STATE_SUCCESS);
    ASSERT_EQ (savedScripts (instance), typed[0]);

    constexpr int saves = 20000;
    const HangWatchdog watchdog ("saves beside restores", std::chrono::seconds (500));
    std::atomic<bool> saving { true };
    std::atomic<int> restores { 0 };
    std::thread opener ([&]
    {
        for (int i = 0; saving.load(); ++i)
        {
            instance.retrieve (projects[i % 2]);
            ++restores;
        }
    });

    int without = 0, other = 0;
    juce::String firstWrong;
    for (int i = 0; i < saves; ++i)
    {
        const auto scripts = savedScripts (instance);
        if (scripts == typed[0] || scripts == typed[1])
            continue;
        if (scripts.isEmpty())
            ++without;
        else
            ++other;
        if (firstWrong.isEmpty())
            firstWrong = "[" + scripts + "] after " + juce::String (restores.load()) + " restores";
    }
    saving = false;
    opener.join();

    EXPECT_EQ (without, 0) << "saves without scripts, of " << saves << "; the first wrong: " << firstWrong;
    EXPECT_EQ (other, 0) << "saves with other scripts, of " << saves << "; the first wrong: " << firstWrong;
}

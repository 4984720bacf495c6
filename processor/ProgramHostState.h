#pragma once

#include "core/ActionMessages.h"

#include "processor/ProgramBank.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

/** What the host sees of the programs: the instrument's state as the framework's XML
    state wrapper around the host-state document, and the host program list. The
    processor's state and program virtuals are one call each into here. */
namespace ProgramHostState
{
    /** Fills the destination with the state blob: "VC2!", the text length, the state
        document on one line, a zero byte. Elements kept beside the program (the unsaved
        scripts, the unsaved take) go in as the document's last children, where readers
        of the program do not look. */
    void save (ProgramBank& bank, juce::MemoryBlock& destination,
               std::vector<std::unique_ptr<juce::XmlElement>> beside = {});

    /** Restores the parameters from a state blob and posts "ProgramChanged" when the
        document named a program. A short, foreign or damaged blob changes nothing and
        gives false. `readBeside`, when given, sees every state document of ours that
        parsed, so that what was kept beside the program comes back too. Every blob that
        restores nothing (but an empty one) leaves its reason in `problem` (when given):
        too short, another magic or length, a text the XML reader refuses, a document of
        another kind. A text past its bound is cut (a script too
        long left out) as it is read, and `notice` (when given) says what was cut. */
    bool restore (ProgramBank& bank, juce::ActionBroadcaster& messages, const void* data, int sizeInBytes,
                  const std::function<void (const juce::XmlElement& document)>& readBeside = {},
                  juce::String* problem = nullptr, juce::String* notice = nullptr);

    /** The document inside a state blob, parsed once; nullptr for a foreign blob, a
        damaged text or one the reader refuses (nested too deeply to parse safely, for
        example), with the reader's reason in `problem` (when given). */
    std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes, juce::String* problem = nullptr,
                                                       juce::String* notice = nullptr);

    /** One program for a VST3 host (it keeps the instrument's state itself); the bank's
        count for every other host. */
    int getNumPrograms (const ProgramBank& bank, juce::AudioProcessor::WrapperType wrapperType);

    /** Applies a program and, when it was applied, posts "ProgramChanged" and tells the
        host that the current program changed. False when the call was ignored (just
        after a state restore) or the index names no program. */
    bool selectProgram (ProgramBank& bank, juce::AudioProcessor& processor, juce::ActionBroadcaster& messages, int index);

}

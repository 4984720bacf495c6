#pragma once

// Shared set-up of the program tests: a real processor for its 147 host parameters,
// the real settings folder under the temporary HOME, and small bank files written as
// text so that each test states the file it starts from.

#include "core/ControlTable.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramBank.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <sys/resource.h>
#include <csignal>

namespace ProgramTests
{
inline juce::File settingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Velstrand")
        .getChildFile ("ZW6-II");
}

/** A bank document with programs given as (ID, name, parameter rows "id=value"). */
struct ProgramEntry
{
    int id;
    juce::String name;
    juce::StringArray rows;
};

inline juce::String bankText (const std::vector<ProgramEntry>& programs)
{
    juce::XmlElement root ("ZW6II");

    for (const auto& p : programs)
    {
        auto* e = root.createNewChildElement ("Program");
        e->setAttribute ("ID", p.id);
        e->setAttribute ("Name", p.name);
        e->setAttribute ("Description", "");
        e->setAttribute ("Favorite", "0");
        e->setAttribute ("ProgramChange", -1);

        for (const auto& row : p.rows)
        {
            auto* r = e->createNewChildElement ("Parameter");
            r->setAttribute ("ID", row.upToFirstOccurrenceOf ("=", false, false));
            r->setAttribute ("Value", row.fromFirstOccurrenceOf ("=", false, false));
        }
    }

    return root.toString();
}

/** Keeps the process from writing files above this size while it lives: a write
    failure that even the super-user meets. */
struct ScopedFileSizeLimit
{
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};

/** Collects the "ProgramChanged" messages delivered on the message thread (the
    processor's other messages, such as parameter updates, are not counted). */
struct MessageCollector : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override
    {
        if (message == "ProgramChanged")
            received.add (message);
    }

    /** Runs the message loop until a message arrived (or a bound far beyond any normal
        delay passed). */
    bool waitForMessage()
    {
        return MessagePump::until ([this] { return ! received.isEmpty(); });
    }

    /** Lets every message already posted arrive, and what their delivery posts in turn
        (a change posts its action message from its asynchronous update). */
    void drain() { MessagePump::drain (2); }

    /** Forgets what arrived so far, after letting it arrive. */
    void reset()
    {
        drain();
        received.clear();
    }

    juce::StringArray received;
};

/** Counts the changes of one parameter. */
struct ChangeCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override {}
    int changes = 0;
};

class ProgramBankTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<PluginProjectAudioProcessor>();
        folder = settingsFolder();
        folder.createDirectory();
        removeBankFiles();
    }

    void TearDown() override
    {
        bank.reset();
        removeBankFiles();
    }

    void removeBankFiles()
    {
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "ZW6II.programs*"))
            f.deleteFile();
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "ZW6II.previous*"))
            f.deleteFile();
    }

    ProgramBank& makeBank()
    {
        bank.reset();
        bank = std::make_unique<ProgramBank> (folder, "ZW6-II", processor->getParameters());
        return *bank;
    }

    ProgramBank& makeBankFrom (const juce::String& text)
    {
        writeBank (text);
        return makeBank();
    }

    void writeBank (const juce::String& text) { ASSERT_TRUE (bankFile().replaceWithText (text)); }

    juce::File bankFile() const { return folder.getChildFile ("ZW6II.programs"); }
    juce::File backupFile() const { return folder.getChildFile ("ZW6II.programs.bak"); }

    juce::Array<juce::File> filesMovedAside() const
    {
        return folder.findChildFiles (juce::File::findFiles, false, "ZW6II.programs*unreadable*");
    }

    juce::AudioProcessorParameter& parameter (const char* controlId)
    {
        const int index = findControlIndex (controlId);
        EXPECT_GE (index, 0) << controlId;
        return *processor->getParameters()[index];
    }

    float value (const char* controlId) { return parameter (controlId).getValue(); }
    void setValue (const char* controlId, float v) { parameter (controlId).setValueNotifyingHost (v); }

    juce::MemoryBlock fileBytes (const juce::File& f) const
    {
        juce::MemoryBlock m;
        f.loadFileAsData (m);
        return m;
    }

    std::unique_ptr<PluginProjectAudioProcessor> processor;
    std::unique_ptr<ProgramBank> bank;
    juce::File folder;
};
}

/*
 * Tests the script processor: a script run by runScript calls chained ZW6 methods that build a
 * table of MidiDirective entries, and applyDirectives rewrites each MIDI block with that table,
 * turning matching notes, controllers, RPNs, pitch bend, pressure and SysEx bytes into controller
 * messages while other events pass. ScriptedProcessor opens and runs one script and then feeds it
 * blocks. Toggle values and partly received RPN heads persist across applyDirectives calls until
 * the next run. Further tests cover mapValue's modes, the values the script methods return,
 * console text for failed, time-limited and hostile scripts, reports of blocks past the real-time
 * bounds, tabs, and loading scripts from files.
 */
#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "support/MessagePump.h"
#include "tests/miditools/MidiTestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace
{
    // Holds one processor whose script has already been run; ran keeps runScript's result so that
    // each test can decide whether a failed run is expected.
    struct ScriptedProcessor
    {
        explicit ScriptedProcessor (const juce::String& script)
        {
            processor.openScriptText (script);
            ran = processor.runScript();
        }

        // Events are written as position and raw bytes, turned into a buffer, rewritten in place,
        // and read back in buffer order.
        std::vector<TestEvent> apply (const std::vector<TestEvent>& in)
        {
            auto buffer = makeBuffer (in);
            processor.applyDirectives (buffer);
            return eventsOf (buffer);
        }

        QvoMidiJSProcessor processor;
        bool ran = false;
    };

    struct DirectiveCase
    {
        const char* name;
        const char* script;
        std::vector<TestEvent> in;
        std::vector<TestEvent> out;
    };

    // In the scripts, channels count from 1, while the status bytes carry the channel 0-based in
    // their low nibble, so fromChan(4) matches 0xb3. RPN (20 << 7) + 8 = 2568 matches controller
    // 101 = 20 followed by 100 = 8. The inverted range maps 64 to 127 - 64 = 63. In toggle mode 1
    // the first note-on gives 127, the note-off is removed, and the next note-on gives 0. With a
    // 300 target only the low seven bits remain, and channel 40 is limited to channel 16, which
    // gives 0xbf.
    const std::vector<DirectiveCase> directiveCases = {
        { "controller renumbered on its own channel",
          "ZW6.fromCC(7).toCC(11);",
          { { 17, { 0xb2, 7, 100 } }, { 20, { 0xb2, 8, 5 } } },
          { { 17, { 0xb2, 11, 100 } }, { 20, { 0xb2, 8, 5 } } } },
        { "source channel filter lets other channels pass",
          "ZW6.fromCC(7).toCC(11).fromChan(4);",
          { { 0, { 0xb2, 7, 100 } }, { 1, { 0xb3, 7, 90 } } },
          { { 0, { 0xb2, 7, 100 } }, { 1, { 0xb3, 11, 90 } } } },
        { "target channel",
          "ZW6.fromCC(7).toCC(11).toChan(5);",
          { { 0, { 0xb0, 7, 1 } } },
          { { 0, { 0xb4, 11, 1 } } } },
        { "inverted linear range",
          "ZW6.fromCC(1).toCC(2).withRange(127, 0);",
          { { 0, { 0xb0, 1, 0 } }, { 1, { 0xb0, 1, 127 } }, { 2, { 0xb0, 1, 64 } } },
          { { 0, { 0xb0, 2, 127 } }, { 1, { 0xb0, 2, 0 } }, { 2, { 0xb0, 2, 63 } } } },
        { "two directives on one source emit in table order",
          "ZW6.fromCC(7).toCC(11); ZW6.fromCC(7).toCC(12).toChan(2);",
          { { 3, { 0xb0, 7, 50 } } },
          { { 3, { 0xb0, 11, 50 } }, { 3, { 0xb1, 12, 50 } } } },
        { "note toggle: on, off removed, on again",
          "ZW6.fromNote(60).toCC(20).withToggle(1);",
          { { 0, { 0x90, 60, 100 } }, { 1, { 0x80, 60, 0 } }, { 2, { 0x90, 60, 1 } }, { 3, { 0x90, 61, 1 } } },
          { { 0, { 0xb0, 20, 127 } }, { 2, { 0xb0, 20, 0 } }, { 3, { 0x90, 61, 1 } } } },
        { "note on with velocity 0 is a note off",
          "ZW6.fromNote(60).toCC(20);",
          { { 0, { 0x92, 60, 0 } }, { 1, { 0x92, 60, 9 } } },
          { { 0, { 0xb2, 20, 0 } }, { 1, { 0xb2, 20, 127 } } } },
        { "two-state pitch bend: ends only",
          "ZW6.fromPB().toCC(30).withToggle(2);",
          { { 0, { 0xe3, 0, 127 } }, { 1, { 0xe3, 0, 64 } }, { 2, { 0xe3, 127, 0 } } },
          { { 0, { 0xb0, 30, 127 } }, { 2, { 0xb0, 30, 0 } } } },
        { "pitch bend and pressure ignore the source channel and emit on channel 1",
          "ZW6.fromPB().toCC(30).fromChan(9); ZW6.fromAft().toCC(31).fromChan(9);",
          { { 0, { 0xe5, 0, 40 } }, { 1, { 0xd6, 77 } } },
          { { 0, { 0xb0, 30, 40 } }, { 1, { 0xb0, 31, 77 } } } },
        { "RPN with 7-bit data entry; the next LSB completes nothing",
          "ZW6.fromRPN((20 << 7) + 8).toCC(1);",
          { { 0, { 0xb0, 101, 20 } }, { 1, { 0xb0, 100, 8 } }, { 2, { 0xb0, 6, 64 } }, { 3, { 0xb0, 38, 1 } } },
          { { 0, { 0xb0, 101, 20 } }, { 1, { 0xb0, 100, 8 } }, { 2, { 0xb0, 1, 64 } }, { 3, { 0xb0, 38, 1 } } } },
        { "a data entry taken as controller and as RPN: the controller's output first",
          "ZW6.fromRPN(2568).toCC(1); ZW6.fromCC(6).toCC(20);",
          { { 0, { 0xb0, 101, 20 } }, { 1, { 0xb0, 100, 8 } }, { 2, { 0xb0, 6, 64 } } },
          { { 0, { 0xb0, 101, 20 } }, { 1, { 0xb0, 100, 8 } }, { 2, { 0xb0, 20, 64 } }, { 2, { 0xb0, 1, 64 } } } },
        { "NRPN with 14-bit value scaled to 7 bits",
          "ZW6.fromRPN(129).toCC(5).toChan(3);",
          { { 0, { 0xb1, 99, 1 } }, { 0, { 0xb1, 98, 1 } }, { 0, { 0xb1, 38, 0 } }, { 4, { 0xb1, 6, 127 } } },
          { { 0, { 0xb1, 99, 1 } }, { 0, { 0xb1, 98, 1 } }, { 0, { 0xb1, 38, 0 } }, { 4, { 0xb2, 5, 127 } } } },
        { "RPN on another channel does not match a channel filter",
          "ZW6.fromRPN(2568).toCC(1).fromChan(2);",
          { { 0, { 0xb0, 101, 20 } }, { 0, { 0xb0, 100, 8 } }, { 0, { 0xb0, 6, 64 } } },
          { { 0, { 0xb0, 101, 20 } }, { 0, { 0xb0, 100, 8 } }, { 0, { 0xb0, 6, 64 } } } },
        { "SysEx byte positions within the message",
          "ZW6.fromSYX(2).toCC(10); ZW6.fromSYX(6).toCC(11);",
          { { 5, { 0xf0, 0x43, 0x21, 0x7f, 0xf7 } }, { 6, { 0xf0, 0x43, 0x12, 0x00, 0x01, 0xf7 } } },
          { { 5, { 0xb0, 10, 0x21 } }, { 6, { 0xb0, 10, 0x12 } } } },
        { "add() with channels, and a lower-case kind that matches nothing",
          "ZW6.add('CC', 7, 11, 4, 1); ZW6.add('cc', 8, 12);",
          { { 0, { 0xb3, 7, 99 } }, { 1, { 0xb2, 7, 99 } }, { 2, { 0xb0, 8, 1 } } },
          { { 0, { 0xb0, 11, 99 } }, { 1, { 0xb2, 7, 99 } }, { 2, { 0xb0, 8, 1 } } } },
        { "program changes and polyphonic pressure pass",
          "ZW6.fromCC(0).toCC(1);",
          { { 0, { 0xc0, 5 } }, { 1, { 0xa0, 60, 5 } } },
          { { 0, { 0xc0, 5 } }, { 1, { 0xa0, 60, 5 } } } },
        { "target above 127 and channel above 16 are limited",
          "ZW6.add('CC', 1, 300, 0, 40);",
          { { 0, { 0xb0, 1, 3 } } },
          { { 0, { 0xbf, 300 & 0x7f, 3 } } } },
    };
}

TEST (QvoMidiJSProcessorDirectives, TableOfMidiInAndControllersOut)
{
    for (const auto& c : directiveCases)
    {
        SCOPED_TRACE (c.name);
        ScriptedProcessor p (c.script);
        // Each case gets a fresh processor, and the console text is printed when its script fails
        // to run.
        ASSERT_TRUE (p.ran) << p.processor.getConsoleText();
        EXPECT_EQ (p.apply (c.in), c.out);
    }
}

TEST (QvoMidiJSProcessorDirectives, EmptyTableLeavesBlockAndRpnStateAlone)
{
    // A script that only logs creates no directives, so the run reports failure.
    ScriptedProcessor p ("ZW6.log('nothing');");
    EXPECT_FALSE (p.ran);

    const std::vector<TestEvent> rpnHead { { 0, { 0xb0, 101, 20 } }, { 1, { 0xb0, 100, 8 } } };
    // With an empty table the RPN head passes unchanged and is not recorded for later.
    EXPECT_EQ (p.apply (rpnHead), rpnHead);

    // A table appearing now must not complete an RPN whose head it never saw.
    p.processor.openScriptText ("ZW6.fromRPN(2568).toCC(1);");
    // A new run fills the table, but the data entry that follows passes unchanged, because the
    // head came before this table existed.
    ASSERT_TRUE (p.processor.runScript());
    const std::vector<TestEvent> entry { { 0, { 0xb0, 6, 64 } } };
    EXPECT_EQ (p.apply (entry), entry);
}

TEST (QvoMidiJSProcessorDirectives, StatePersistsAcrossBlocksUntilTheNextRun)
{
    ScriptedProcessor p ("ZW6.fromNote(60).toCC(20).withToggle(1); ZW6.fromRPN(2568).toCC(1);");
    ASSERT_TRUE (p.ran);

    // The toggle state lasts from one applyDirectives call to the next: the first note-on gives
    // 127 and the second gives 0.
    EXPECT_EQ (p.apply ({ { 0, { 0x90, 60, 1 } } }), (std::vector<TestEvent> { { 0, { 0xb0, 20, 127 } } }));
    EXPECT_EQ (p.apply ({ { 0, { 0x90, 60, 1 } } }), (std::vector<TestEvent> { { 0, { 0xb0, 20, 0 } } }));

    // RPN head in one block, data entry in the next.
    p.apply ({ { 0, { 0xb0, 101, 20 } }, { 1, { 0xb0, 100, 8 } } });
    // The RPN head recorded in the previous block completes here, and the data entry becomes
    // controller 1 at its own position.
    EXPECT_EQ (p.apply ({ { 9, { 0xb0, 6, 3 } } }), (std::vector<TestEvent> { { 9, { 0xb0, 1, 3 } } }));

    // A new run starts from scratch: the toggle begins at its maximum again.
    ASSERT_TRUE (p.processor.runScript());
    EXPECT_EQ (p.apply ({ { 0, { 0x90, 60, 1 } } }), (std::vector<TestEvent> { { 0, { 0xb0, 20, 127 } } }));
}

TEST (QvoMidiJSProcessorDirectives, MapValueModes)
{
    // Mode 0 maps linearly: 63 in the range 10 to 20 gives 10 + 63 * 10 / 127, truncated to 14,
    // and 127 gives 20. Mode 7 behaves as linear for this input. Mode 2 maps only 0 and 127 and
    // gives -1 for anything between, which means no output; mode 1 does the same for 5.
    struct Case { int mode, minimum, maximum, input, expected; };
    const Case cases[] = {
        { 0, 0, 127, 64, 64 },   { 0, 0, 127, 127, 127 }, { 0, 127, 0, 0, 127 }, { 0, 10, 20, 127, 20 },
        { 0, 10, 20, 63, 14 },   { 7, 0, 127, 10, 10 },   { 2, 0, 127, 127, 127 }, { 2, 0, 127, 0, 0 },
        { 2, 0, 127, 5, -1 },    { 1, 0, 127, 5, -1 },
    };

    for (const auto& c : cases)
    {
        MidiDirective d;
        d.toggleMode = c.mode;
        d.minimum = c.minimum;
        d.maximum = c.maximum;
        EXPECT_EQ (d.mapValue (c.input), c.expected) << c.mode << " " << c.input;
    }

    // Toggle mode 1 with the range 3 to 9 alternates on each maximum input, 9 then 3 then 9, and
    // gives -1 for the minimum input.
    MidiDirective toggle;
    toggle.toggleMode = 1;
    toggle.minimum = 3;
    toggle.maximum = 9;
    EXPECT_EQ (toggle.mapValue (9), 9);
    EXPECT_EQ (toggle.mapValue (3), -1);
    EXPECT_EQ (toggle.mapValue (9), 3);
    EXPECT_EQ (toggle.mapValue (9), 9);
}

//==============================================================================
namespace
{
    // runScript's result is ignored here; callers check the directive count and the console text.
    std::vector<MidiDirective> directivesOf (const char* script, QvoMidiJSProcessor& p)
    {
        p.openScriptText (script);
        p.runScript();
        return p.getDirectives();
    }
}

TEST (QvoMidiJSProcessorScript, OneDirectiveAndTheConsoleSummary)
{
    QvoMidiJSProcessor p;
    int consoleChanges = 0;
    p.onConsoleChanged = [&] { ++consoleChanges; };

    p.openScriptText ("ZW6.fromCC(7).toCC(11);");
    EXPECT_TRUE (p.runScript());
    // A successful run ends the console text with the count of directives and calls
    // onConsoleChanged at least once.
    EXPECT_TRUE (p.getConsoleText().endsWith ("Execution terminated. Directives created: 1\n\n"));
    EXPECT_GT (consoleChanges, 0);

    const auto d = p.getDirectives();
    ASSERT_EQ (d.size(), 1u);
    EXPECT_EQ (d[0].kind, MidiDirective::controlChange);
    EXPECT_EQ (d[0].sourceNumber, 7);
    EXPECT_EQ (d[0].targetController, 11);
    EXPECT_EQ (d[0].sourceChannel, 0);
    EXPECT_EQ (d[0].targetChannel, 0);
    EXPECT_EQ (d[0].minimum, 0);
    EXPECT_EQ (d[0].maximum, 127);
    // Unset fields take their defaults: channels 0, range 0 to 127, and lastValue -1 before any
    // input has been seen.
    EXPECT_EQ (d[0].lastValue, -1);
}

TEST (QvoMidiJSProcessorScript, MethodsBuildTheirDirectives)
{
    struct Case { const char* script; std::vector<std::array<int, 8>> expected; };   // kind, source, target, srcCh, tgtCh, min, max, toggle
    // The kind codes in these rows are 1 controller, 2 RPN, 3 SysEx, 4 pitch bend, 5 note, 6
    // pressure, and 0 for the lower-case 'cc'. The second row shows the limits: source 200 becomes
    // 127, target -3 becomes 0, channels become 1 and 16, the range becomes 0 to 127, and toggle 7
    // is kept. The SysEx position 400 is not limited, and add calls with the wrong argument count
    // create nothing.
    const Case cases[] = {
        { "ZW6.fromRPN((20 << 7) + 8).toCC(1);", { { 2, 2568, 1, 0, 0, 0, 127, 0 } } },
        { "ZW6.fromCC(200).toCC(-3).fromChan(0).toChan(99).withRange(-5, 300).withToggle(7);",
          { { 1, 127, 0, 1, 16, 0, 127, 7 } } },
        { "ZW6.fromSYX(400).toCC(10).toChan(1);", { { 3, 400, 10, 0, 1, 0, 127, 0 } } },
        { "ZW6.fromNote(-4).toCC(20); ZW6.fromPB(5, 6).toCC(21); ZW6.fromAft().toCC(22);",
          { { 5, 0, 20, 0, 0, 0, 127, 0 }, { 4, 0, 21, 0, 0, 0, 127, 0 }, { 6, 0, 22, 0, 0, 0, 127, 0 } } },
        { "ZW6.add('CC', 7, 11, 4, 1); ZW6.add('cc', 7, 200); ZW6.add('NOTE', 1, 2, 3); ZW6.add('PB', 1); ZW6.add('PB', 1, 2, 3, 4, 5);",
          { { 1, 7, 11, 4, 1, 0, 127, 0 }, { 0, 7, 200, 0, 0, 0, 127, 0 }, { 5, 1, 2, 3, 0, 0, 127, 0 } } },
        { "for (i = 12; i <= 20; i++) { ZW6.fromRPN((20 << 7) + i - 12).toCC(i); }",
          { { 2, 2560, 12, 0, 0, 0, 127, 0 }, { 2, 2561, 13, 0, 0, 0, 127, 0 }, { 2, 2562, 14, 0, 0, 0, 127, 0 },
            { 2, 2563, 15, 0, 0, 0, 127, 0 }, { 2, 2564, 16, 0, 0, 0, 127, 0 }, { 2, 2565, 17, 0, 0, 0, 127, 0 },
            { 2, 2566, 18, 0, 0, 0, 127, 0 }, { 2, 2567, 19, 0, 0, 0, 127, 0 }, { 2, 2568, 20, 0, 0, 0, 127, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.script);
        QvoMidiJSProcessor p;
        const auto d = directivesOf (c.script, p);
        ASSERT_EQ (d.size(), c.expected.size()) << p.getConsoleText();

        for (size_t i = 0; i < d.size(); ++i)
        {
            const auto& e = c.expected[i];
            EXPECT_EQ ((std::array<int, 8> { d[i].kind, d[i].sourceNumber, d[i].targetController, d[i].sourceChannel,
                                             d[i].targetChannel, d[i].minimum, d[i].maximum, d[i].toggleMode }), e) << i;
        }
    }
}

TEST (QvoMidiJSProcessorScript, ResultsOfTheMethods)
{
    QvoMidiJSProcessor p;
    // toCC without a source gives false (not undefined); wrong argument counts give undefined.
    p.openScriptText ("ZW6.log(ZW6.toCC(1));ZW6.log(ZW6.toCC(1) == false);ZW6.log(ZW6.fromChan(2) == false);"
                      "ZW6.log(ZW6.fromNote(60).toCC(20).get());"
                      "ZW6.log(typeof ZW6.fromCC(1, 2));"
                      "ZW6.log(typeof ZW6.add('CC', 1, 2));"
                      "ZW6.log(ZW6.fromCC(1) === ZW6);");
    EXPECT_TRUE (p.runScript());
    // Logged false prints 0 and true prints 1, typeof of a call with the wrong argument count
    // prints void, get() returns the source number 60, and each log ends with \r\n.
    EXPECT_TRUE (p.getConsoleText().startsWith ("0\r\n1\r\n0\r\n60\r\nvoid\r\nvoid\r\n1\r\n")) << p.getConsoleText();
}

TEST (QvoMidiJSProcessorScript, ConsoleTextsOfFailedRuns)
{
    {
        QvoMidiJSProcessor p;
        p.openScriptText ("ZW6.log('hi');");
        EXPECT_FALSE (p.runScript());
        // The exact text when a run creates no directives: the logged lines first, then the
        // notice.
        EXPECT_EQ (p.getConsoleText(), "hi\r\nYour code doesn't contain any Midi Processor directives.\n");
    }
    {
        // Nothing to chain on: fromChan on an empty table gives undefined.
        QvoMidiJSProcessor p;
        p.openScriptText ("ZW6.fromChan(3).toChan(4);");
        EXPECT_FALSE (p.runScript());
        EXPECT_TRUE (p.getConsoleText().isNotEmpty());
        EXPECT_FALSE (p.getConsoleText().contains ("Directives created"));
        EXPECT_TRUE (p.getConsoleText().endsWith ("\n"));
    }
    {
        // log without an argument prints an empty line instead of reading past the arguments.
        QvoMidiJSProcessor p;
        p.openScriptText ("ZW6.log(); ZW6.log('after');");
        EXPECT_FALSE (p.runScript());
        // log with no argument still prints its \r\n, so the next log follows on its own line.
        EXPECT_TRUE (p.getConsoleText().startsWith ("\r\nafter\r\n")) << p.getConsoleText();
    }
    {
        QvoMidiJSProcessor p;
        p.openScriptText ("ZW6.fromCC(1).toCC(2); ZW6.noSuchMethod(3);");
        EXPECT_FALSE (p.runScript());
        // Directives created before the script error stay in the table even though the run fails.
        EXPECT_EQ (p.getDirectives().size(), 1u);   // created before the error, kept
    }
}

TEST (QvoMidiJSProcessorScript, EndlessLoopStopsAtTheTimeLimitAndKeepsWhatItBuilt)
{
    QvoMidiJSProcessor p;
    p.openScriptText ("ZW6.fromCC(1).toCC(2);");
    ASSERT_TRUE (p.runScript());

    // The directives made before the time limit stay in the table (those of the earlier
    // run are gone); the run still fails, so the editor switches the processor off.
    p.newTab (false);
    p.openScriptText ("ZW6.fromCC(7).toCC(11); ZW6.fromCC(8).toCC(12); while (true) {}");
    // The run is stopped at the time limit and fails; the table then holds only the two directives
    // this run made, and none from the earlier run.
    EXPECT_FALSE (p.runScript());
    const auto directives = p.getDirectives();
    ASSERT_EQ (directives.size(), 2u);
    EXPECT_EQ (directives[0].sourceNumber, 7);
    EXPECT_EQ (directives[0].targetController, 11);
    EXPECT_EQ (directives[1].sourceNumber, 8);
    EXPECT_EQ (directives[1].targetController, 12);
    EXPECT_TRUE (p.getConsoleText().containsIgnoreCase ("time")) << p.getConsoleText();

    auto block = makeBuffer ({ { 0, { 0xb0, 7, 64 } }, { 1, { 0xb0, 1, 5 } } });
    p.applyDirectives (block);
    const auto out = eventsOf (block);
    // Controller 7 is still turned into 11, while controller 1, which only the earlier run mapped,
    // no longer becomes 2.
    EXPECT_NE (std::find (out.begin(), out.end(), TestEvent { 0, { 0xb0, 11, 64 } }), out.end());
    EXPECT_EQ (std::find (out.begin(), out.end(), TestEvent { 1, { 0xb0, 2, 5 } }), out.end());
}

TEST (QvoMidiJSProcessorScript, HostileScriptsAreBoundedAndSaySo)
{
    {
        // Thousands of directives on one source: the table stops at its limit, one
        // controller produces at most the limit per event, and the console says both.
        QvoMidiJSProcessor p;
        // The loop makes 5000 directives on controller 7, so the table is full at its limit of
        // 1024 before the last directive, on controller 9, is made.
        p.openScriptText ("for (i = 0; i < 5000; i++) { ZW6.fromCC(7).toCC(i % 128).toChan(2); }"
                          "ZW6.fromCC(9).toCC(10);");
        EXPECT_TRUE (p.runScript());
        const auto directives = p.getDirectives();
        ASSERT_EQ (directives.size(), DirectiveTable::maxDirectives);
        // The last directive kept is one of the loop's and has channel 2, so toChan on a refused
        // directive did not change it.
        EXPECT_EQ (directives.back().targetChannel, 2) << "modifiers of refused directives change nothing";
        EXPECT_TRUE (p.getConsoleText().contains ("more than 1024 directives")) << p.getConsoleText();
        EXPECT_TRUE (p.getConsoleText().contains ("only the first 32 are sent")) << p.getConsoleText();
        EXPECT_TRUE (p.getConsoleText().endsWith ("Directives created: 1024\n\n"));

        auto block = makeBuffer ({ { 0, { 0xb0, 7, 64 } }, { 3, { 0x90, 60, 100 } } });
        p.applyDirectives (block);
        const auto out = eventsOf (block);
        // One controller 7 event produces only maxEventsPerIncomingEvent outputs plus the note-on
        // that passes, and the remaining 1024 minus that limit are counted as dropped.
        ASSERT_EQ (out.size(), (size_t) DirectiveTable::maxEventsPerIncomingEvent + 1);
        EXPECT_EQ (out.back(), (TestEvent { 3, { 0x90, 60, 100 } })) << "other events pass";
        EXPECT_EQ (p.getNumDroppedEvents(), (uint64_t) (DirectiveTable::maxDirectives - DirectiveTable::maxEventsPerIncomingEvent));
    }
    {
        // Nesting deep enough to exhaust the parser's stack is refused before parsing.
        QvoMidiJSProcessor p;
        // 20000 nested brackets are refused before parsing, so even the directive written ahead of
        // them is never made.
        p.openScriptText ("ZW6.fromCC(1).toCC(2); x = " + juce::String::repeatedString ("(", 20000) + "1"
                          + juce::String::repeatedString (")", 20000) + ";");
        EXPECT_FALSE (p.runScript());
        EXPECT_TRUE (p.getDirectives().empty());
        EXPECT_TRUE (p.getConsoleText().contains ("nests brackets more than 100 levels")) << p.getConsoleText();
    }
    {
        // Brackets in strings and comments are text, and ordinary nesting runs.
        QvoMidiJSProcessor p;
        const auto many = juce::String::repeatedString ("(", 500);
        // 500 brackets inside line comments, block comments and both kinds of string are not
        // counted as nesting, and five nested parentheses run normally.
        p.openScriptText ("// " + many + "\n/* " + many + " */ var s = '" + many + "'; var t = \"" + many + "\";\n"
                          "if (true) { for (i = 0; i < 2; i++) { ZW6.fromCC(((((i))))).toCC([1][0]); } }");
        EXPECT_TRUE (p.runScript()) << p.getConsoleText();
        EXPECT_EQ (p.getDirectives().size(), 2u);
    }
}

TEST (QvoMidiJSProcessorScript, BlocksPastTheRealTimeBoundsAreToldInTheConsole)
{
    // Both ways past the bounds: controllers beyond the limit per incoming event, and a
    // block too busy for the reserved room, which passes unchanged.
    juce::MidiBuffer tooBusy;
    // 3000 controller events spread over positions 0 to 511 are more than the room reserved for
    // one block.
    for (int i = 0; i < 3000; ++i)
        tooBusy.addEvent (juce::MidiMessage::controllerEvent (1, 7, i % 128), i % 512);

    struct Case { const char* name; juce::MidiBuffer block; };
    const Case cases[] = {
        { "fan-out", makeBuffer ({ { 0, { 0xb0, 7, 64 } } }) },
        { "too busy", tooBusy },
    };

    for (const auto& c : cases)
    {
        // 40 directives on controller 7 exceed the 32 outputs allowed for each incoming event.
        ScriptedProcessor s ("for (i = 0; i < 40; i++) { ZW6.fromCC(7).toCC(i); }");
        ASSERT_TRUE (s.ran);
        const auto before = s.processor.getConsoleText();

        // Within bounds: nothing to say.
        auto quiet = makeBuffer ({ { 0, { 0xb0, 8, 1 } } });
        s.processor.applyDirectives (quiet);
        // After a block within the bounds, the report adds nothing to the console.
        s.processor.reportBlocksPastBounds();
        EXPECT_EQ (s.processor.getConsoleText(), before) << c.name;

        // Many blocks past the bounds give one line, not one per block.
        for (int b = 0; b < 5; ++b)
        {
            // Each pass uses a fresh copy of the case's buffer, because applyDirectives rewrites
            // the buffer it is given.
            auto block = c.block;
            s.processor.applyDirectives (block);
        }
        EXPECT_EQ (s.processor.getNumBlocksPastBounds(), 5u) << c.name;
        s.processor.reportBlocksPastBounds();
        // The second report finds no new blocks since the first and adds no second line.
        s.processor.reportBlocksPastBounds();   // nothing new since

        // Only the text that follows the console content from before the blocks is compared.
        const auto added = s.processor.getConsoleText().fromFirstOccurrenceOf (before, false, false);
        EXPECT_EQ (added, juce::String ("MIDI too busy for the directives: in 5 blocks events passed unchanged "
                                        "or controllers were left out (at most 32 per incoming event).\n")) << c.name;
    }
}

TEST (QvoMidiJSProcessorScript, BlocksPastTheBoundsOnTheAudioThreadBringTheirOwnReport)
{
    // Nothing asks on a clock: blocks past the bounds on an audio thread wake the report,
    // one line for a burst, and a burst soon after gets its line in turn.
    ScriptedProcessor s ("for (i = 0; i < 40; i++) { ZW6.fromCC(7).toCC(i); }");
    ASSERT_TRUE (s.ran);
    const auto before = s.processor.getConsoleText();

    // The blocks run on a separate thread, which is joined before the test waits for the report to
    // appear on the console.
    const auto playOnAnAudioThread = [&s] (int blocks)
    {
        std::thread audio ([&s, blocks]
        {
            for (int b = 0; b < blocks; ++b)
            {
                auto block = makeBuffer ({ { 0, { 0xb0, 7, 64 } } });
                s.processor.applyDirectives (block);
            }
        });
        audio.join();
    };
    const auto line = [] (int blocks)
    {
        return "MIDI too busy for the directives: in " + juce::String (blocks)
             + " blocks events passed unchanged or controllers were left out (at most 32 per incoming event).\n";
    };
    const auto added = [&] { return s.processor.getConsoleText().fromFirstOccurrenceOf (before, false, false); };

    playOnAnAudioThread (3);
    EXPECT_TRUE (MessagePump::until ([&] { return added().isNotEmpty(); }));
    EXPECT_EQ (added(), line (3));

    playOnAnAudioThread (2);
    // The second burst gets a line of its own, after the first and with its own block count of 2.
    EXPECT_TRUE (MessagePump::until ([&] { return added() != line (3); }));
    EXPECT_EQ (added(), line (3) + line (2));
}

TEST (QvoMidiJSProcessorScript, RunWithoutTextOrTabChangesNothing)
{
    QvoMidiJSProcessor p;
    p.openScriptText ("ZW6.fromCC(7).toCC(11);");
    ASSERT_TRUE (p.runScript());

    p.newTab (false);
    // Running an empty tab fails and keeps the table from the earlier run.
    EXPECT_FALSE (p.runScript());
    EXPECT_EQ (p.getDirectives().size(), 1u);

    while (p.getNumTabs() > 0)
        p.closeTab (0);

    // With every tab closed there is no text to run, so the run fails and the table stays as it
    // was.
    EXPECT_FALSE (p.runScript());
    EXPECT_EQ (p.getDirectives().size(), 1u);
    EXPECT_TRUE (p.getCurrentScriptText().isEmpty());
}

TEST (QvoMidiJSProcessorScript, PendingSourceSurvivesBetweenRuns)
{
    QvoMidiJSProcessor p;
    // A source with no target makes no directive, so the run fails, but the pending source remains
    // and the next run's toCC(3) completes it.
    p.openScriptText ("ZW6.fromCC(9);");
    EXPECT_FALSE (p.runScript());

    p.newTab (false);
    p.openScriptText ("ZW6.toCC(3);");
    ASSERT_TRUE (p.runScript());
    ASSERT_EQ (p.getDirectives().size(), 1u);
    EXPECT_EQ (p.getDirectives()[0].sourceNumber, 9);
}

TEST (QvoMidiJSProcessorScript, TabsOfNewAndClose)
{
    QvoMidiJSProcessor p;
    ASSERT_EQ (p.getNumTabs(), 1);
    // A new processor starts with one empty tab titled New Script.
    EXPECT_EQ (p.getTab (0)->title, "New Script");
    EXPECT_TRUE (p.getCurrentScriptText().isEmpty());

    // newTab(true) adds a tab filled with the usage text and makes it the current tab.
    p.newTab (true);
    EXPECT_EQ (p.getNumTabs(), 2);
    EXPECT_EQ (p.getCurrentTabIndex(), 1);
    EXPECT_EQ (p.getCurrentScriptText(), QvoMidiJSProcessor::usageText);
    EXPECT_EQ (p.getCurrentScriptText().upToFirstOccurrenceOf ("\n", false, false),
               "// ZW6 Javascript Midi Processor - Usage Examples:");

    // Closing a tab index that does not exist changes nothing.
    p.closeTab (5);
    EXPECT_EQ (p.getNumTabs(), 2);
    p.closeTab (1);
    EXPECT_EQ (p.getNumTabs(), 1);
    EXPECT_EQ (p.getCurrentTabIndex(), 0);
}

//==============================================================================
class QvoMidiJSProcessorFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Test scripts are written to a scripts folder under the home directory, which SetUp
        // creates.
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("scripts");
        folder.createDirectory();
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::String& text)
    {
        auto f = folder.getChildFile (name);
        f.replaceWithText (text);
        return f;
    }

    juce::File folder;
};

TEST_F (QvoMidiJSProcessorFiles, LoadIntoEmptyTabThenIntoNewTab)
{
    QvoMidiJSProcessor p;
    const auto first = write ("Swell.js", "ZW6.fromCC(11).toCC(7);");
    const auto second = write ("Two.parts.js", "ZW6.fromCC(1).toCC(2); ZW6.fromCC(3).toCC(4);");

    // Loading with false puts the file into the empty current tab without running it; the title is
    // the file name without its extension, and the tab starts with no unsaved changes and nothing
    // to undo.
    ASSERT_TRUE (p.loadScriptFile (juce::URL (first), false));
    EXPECT_EQ (p.getNumTabs(), 1);
    EXPECT_EQ (p.getTab (0)->title, "Swell");
    EXPECT_EQ (p.getCurrentScriptName(), "Swell");
    EXPECT_EQ (p.currentPath, first.getFullPathName());
    EXPECT_EQ (p.getPathLineText(), first.getFullPathName());
    EXPECT_EQ (p.lastScriptFile.getLocalFile(), first);
    EXPECT_FALSE (p.getTab (0)->document.hasChangedSinceSavePoint());
    EXPECT_FALSE (p.getTab (0)->document.getUndoManager().canUndo());
    EXPECT_TRUE (p.getDirectives().empty());   // not run

    // Loading with true opens a new tab and runs the script; Two.parts shows that only the last
    // extension is removed from the title.
    ASSERT_TRUE (p.loadScriptFile (juce::URL (second), true));
    EXPECT_EQ (p.getNumTabs(), 2);
    EXPECT_EQ (p.getTab (1)->title, "Two.parts");
    EXPECT_EQ (p.getDirectives().size(), 2u);
    EXPECT_TRUE (p.getConsoleText().contains ("Directives created: 2"));
}

TEST_F (QvoMidiJSProcessorFiles, RefusesWhatIsNotALocalScriptFile)
{
    QvoMidiJSProcessor p;
    // An empty URL, a web URL, a missing file and a folder are all refused, and none of them adds
    // a tab or sets lastScriptFile.
    EXPECT_FALSE (p.loadScriptFile (juce::URL(), true));
    EXPECT_FALSE (p.loadScriptFile (juce::URL ("https://zw6.invalid/script.js"), true));
    EXPECT_FALSE (p.loadScriptFile (juce::URL (folder.getChildFile ("missing.js")), true));
    EXPECT_FALSE (p.loadScriptFile (juce::URL (folder), true));
    EXPECT_EQ (p.getNumTabs(), 1);
    EXPECT_TRUE (p.lastScriptFile.isEmpty());
}

TEST_F (QvoMidiJSProcessorFiles, OpenScriptTextIsOneUndoableStepWithoutFile)
{
    QvoMidiJSProcessor p;
    // Opening empty text keeps the single tab, and the text that follows also goes into that tab.
    p.openScriptText ("");
    EXPECT_EQ (p.getNumTabs(), 1);

    p.openScriptText ("ZW6.fromCC(1).toCC(2);");
    EXPECT_EQ (p.getNumTabs(), 1);
    EXPECT_TRUE (p.getCurrentScriptName().isEmpty());

    auto& doc = p.getTab (0)->document;
    // The text set by openScriptText is one undoable step, so a single undo empties the document
    // again.
    ASSERT_TRUE (doc.getUndoManager().canUndo());
    doc.undo();
    EXPECT_TRUE (doc.getAllContent().isEmpty());
}

TEST_F (QvoMidiJSProcessorFiles, StoredScriptUrlLoadsAgainAtStartUp)
{
    // What the editor stores after a successful run is the text of lastScriptFile;
    // start-up makes a URL of that text again.
    const auto file = write ("My Organ Script.js", "ZW6.fromCC(64).toCC(65);");
    juce::String stored;

    {
        QvoMidiJSProcessor p;
        ASSERT_TRUE (p.loadScriptFile (juce::URL (file), true));
        // The stored string is the URL without its parameters; a URL is made from it again at
        // start-up, and that works even though the file name contains spaces.
        stored = p.lastScriptFile.toString (false);
    }

    QvoMidiJSProcessor restarted;
    ASSERT_TRUE (restarted.loadScriptFile (juce::URL (stored), true));
    EXPECT_EQ (restarted.getCurrentScriptName(), "My Organ Script");
    EXPECT_EQ (restarted.getDirectives().size(), 1u);
}

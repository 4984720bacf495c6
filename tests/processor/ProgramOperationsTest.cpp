/*
 * Exercises ProgramBank's operations on programs against a real processor's host parameters:
 * applying a program, storing the live values under a name, deleting, swapping, moving, editing
 * attributes and numbering program changes. Each test writes a bank file as text through the
 * fixture's bankText and makeBankFrom, builds a fresh bank over it, and then reads back parameter
 * values, the program list and the current index. The two helpers supply a three-program bank with
 * IDs 10, 20 and 30 and turn a bank into its list of names, so that order can be checked in one
 * expectation.
 */
#include "tests/processor/ProgramTestSupport.h"


using namespace ProgramTests;

namespace
{
// Three programs whose IDs differ from their places, so a test can tell an ID from an index;
// "Twenty" has only a volume row and the other two have two rows each.
std::vector<ProgramEntry> threePrograms()
{
    return { { 10, "Ten", { "sld_Volume=0.25", "sld_Bass=0.75" } },
             { 20, "Twenty", { "sld_Volume=0.5" } },
             { 30, "Thirty", { "sld_Volume=0.125", "sld_Mid=0.375" } } };
}

// Names in bank order; comparing this list checks both which programs remain and where each one
// sits.
juce::StringArray namesOf (const ProgramBank& b)
{
    juce::StringArray names;
    for (const auto& p : b.getPrograms())
        names.add (p.name);
    return names;
}
}

//==============================================================================
TEST_F (ProgramBankTest, ApplySetsStoredValuesAndLeavesOthers)
{
    // The rows cover the cases applyProgram has to sort out: a normal value, one below 0, one
    // above 1, a text that is no number, and two rows for the same ID, where the later one (0.625)
    // is expected to win.
    auto& b = makeBankFrom (bankText ({ { 0, "P", { "sld_Volume=0.25", "sld_Bass=-1", "sld_Mid=1.5",
                                                    "sld_Treble=nan", "sld_Reverb=0.375", "sld_Reverb=0.625" } } }));
    // Bass, Treble and KeyClick are set beforehand, so a skipped row or a control without a row
    // shows up as the value it kept.
    setValue ("sld_Bass", 0.5f);
    setValue ("sld_Treble", 0.5f);
    setValue ("sld_KeyClick", 0.875f);

    ASSERT_TRUE (b.applyProgram (0));
    EXPECT_EQ (b.getCurrentProgramIndex(), 0);
    EXPECT_FLOAT_EQ (value ("sld_Volume"), 0.25f);
    EXPECT_FLOAT_EQ (value ("sld_Bass"), 0.5f) << "a negative value is not applied";
    EXPECT_FLOAT_EQ (value ("sld_Mid"), 1.0f) << "a value above 1 is limited";
    EXPECT_FLOAT_EQ (value ("sld_Treble"), 0.5f) << "a value that is not a number is dropped";
    EXPECT_FLOAT_EQ (value ("sld_Reverb"), 0.625f);
    EXPECT_FLOAT_EQ (value ("sld_KeyClick"), 0.875f) << "parameters without a row keep their value";
}

TEST_F (ProgramBankTest, ApplyingAFactoryProgramLeavesTheBrakeAlone)
{
    auto& b = makeBank();
    // Counting notifications rather than reading values shows that the brake button was not even
    // rewritten with its own value, while volume fired exactly once.
    ChangeCounter brake, volume;
    parameter ("btn_RotaryBrake").addListener (&brake);
    parameter ("sld_Volume").addListener (&volume);

    ASSERT_TRUE (b.applyProgram (0));
    EXPECT_EQ (brake.changes, 0);
    EXPECT_EQ (volume.changes, 1);

    // The counters are locals, so they must be removed before the test returns while the
    // parameters live on in the processor.
    parameter ("btn_RotaryBrake").removeListener (&brake);
    parameter ("sld_Volume").removeListener (&volume);
}

TEST_F (ProgramBankTest, LockedParametersSurviveApplyButNotReset)
{
    auto& b = makeBankFrom (bankText ({ { 0, "P", { "sld_Volume=0.25", "sld_Bass=0.75" } } }));
    // The lock query is asked per parameter ID; only sld_Volume is locked here, so the apply keeps
    // its 0.875 while sld_Bass takes the program's 0.75.
    b.isLockedQuery = [] (const juce::String& id) { return id == "sld_Volume"; };
    setValue ("sld_Volume", 0.875f);

    ASSERT_TRUE (b.applyProgram (0));
    EXPECT_FLOAT_EQ (value ("sld_Volume"), 0.875f);
    EXPECT_FLOAT_EQ (value ("sld_Bass"), 0.75f);

    // Reset does not ask the lock: volume returns to its default of 0.5. The split note's default
    // of 60 in control units reads back normalised as (60 − 48) / 36 = 1/3, and sld_VibratoChorus
    // defaults to 1.
    b.resetParametersToDefaults();
    EXPECT_FLOAT_EQ (value ("sld_Volume"), 0.5f);
    EXPECT_FLOAT_EQ (value ("cmb_SplitNote"), (60.0f - 48.0f) / 36.0f);
    EXPECT_FLOAT_EQ (value ("sld_VibratoChorus"), 1.0f);
    EXPECT_EQ (b.getCurrentProgramIndex(), 0) << "reset leaves the current program";
}

TEST_F (ProgramBankTest, SelectionsJustAfterARestoreAreIgnoredAndEachRestartsTheWait)
{
    auto& b = makeBankFrom (bankText (threePrograms()));
    // The injected clock replaces wall time, so the wait after a restore can be stepped in exact
    // milliseconds.
    juce::int64 clock = 1'000'000;
    b.setClock ([&clock] { return clock; });
    ASSERT_TRUE (b.applyProgram (1));

    // Restoring the bank's own state starts the wait; the volume set right afterwards is the
    // marker that shows whether a later apply happened.
    ASSERT_TRUE (b.applyStateXml (b.createStateXml()));
    setValue ("sld_Volume", 0.875f);

    // Each of these selections must be refused and leave the marker alone; per the test's name,
    // each refusal restarts the wait instead of letting it run from the restore alone.
    for (const juce::int64 at : { 60, 120, 190 })
    {
        clock = 1'000'000 + at;
        EXPECT_FALSE (b.applyProgram (0)) << "call at " << at << " ms";
    }

    EXPECT_FLOAT_EQ (value ("sld_Volume"), 0.875f);
    // At 300 ms the selection goes through, and program 0's volume of 0.25 replaces the marker.
    clock = 1'000'000 + 300;
    EXPECT_TRUE (b.applyProgram (0));
    EXPECT_FLOAT_EQ (value ("sld_Volume"), 0.25f);
}

//==============================================================================
TEST_F (ProgramBankTest, StoringUnderANewNameAppendsAProgram)
{
    auto& b = makeBankFrom (bankText (threePrograms()));
    setValue ("sld_Volume", 0.625f);

    // A name that is not in the bank appends: with three programs already present the new one
    // lands at index 3.
    const int index = b.storeProgram ("Brand New");
    ASSERT_EQ (index, 3);

    const auto p = b.getPrograms()[index];
    EXPECT_EQ (p.name, juce::String ("Brand New"));
    // The new ID is one past the largest one present, 30, which gives 31.
    EXPECT_EQ (p.id, 31);
    EXPECT_TRUE (p.description.isEmpty());
    EXPECT_FALSE (p.favorite);
    EXPECT_EQ (p.programChange, -1);
    // The stored program holds one row per control in control-table order, with the live value
    // kept in defaultValue.
    ASSERT_EQ (p.parameters.size(), numControls);
    EXPECT_EQ (p.parameters[0].id, juce::String ("sld_Volume"));
    EXPECT_FLOAT_EQ (p.parameters[0].defaultValue, 0.625f);
    EXPECT_EQ (p.parameters[numControls - 1].id, controlInfoTable.back().id);
}

TEST_F (ProgramBankTest, StoringBesideTheLargestIdReturnsTheStoredProgram)
{
    // With ID 2147483647 taken there is no larger one: the new program takes the lowest
    // free ID and sorts to the front, and the index returned must still be its own.
    auto& b = makeBankFrom (bankText ({ { 5, "Five", {} }, { 2147483647, "Largest", {} } }));

    const int index = b.storeProgram ("Brand New");
    // The range is checked first so the reads below never index outside the list.
    ASSERT_TRUE (juce::isPositiveAndBelow (index, b.getNumPrograms()));
    EXPECT_EQ (b.getProgramName (index), juce::String ("Brand New"));
    // ID 0 is the lowest free one, since only 5 and 2147483647 are taken.
    EXPECT_EQ (b.getPrograms()[index].id, 0);
    EXPECT_EQ (b.getNumPrograms(), 3);
}

TEST_F (ProgramBankTest, StoringUnderAnExistingNameKeepsItsIdentity)
{
    // Written by hand so the program carries a description, a favourite flag, a program-change
    // number, a ValueString and a row for a control the organ does not have.
    writeBank ("<ZW6II><Program ID=\"7\" Name=\"Mine\" Description=\"kept\" Favorite=\"1\" ProgramChange=\"12\">"
               "<Parameter ID=\"sld_Volume\" Value=\"0.25\" ValueString=\"quiet\"/>"
               "<Parameter ID=\"old_Control\" Value=\"0.5\"/></Program>"
               "<Program ID=\"9\" Name=\"Other\"/></ZW6II>");
    auto& b = makeBank();
    setValue ("sld_Volume", 0.75f);

    EXPECT_EQ (b.storeProgram ("Mine"), 0);
    const auto p = b.getPrograms()[0];
    EXPECT_EQ (p.id, 7);
    EXPECT_EQ (p.description, juce::String ("kept"));
    EXPECT_TRUE (p.favorite);
    EXPECT_EQ (p.programChange, 12);
    // The row for the unknown control is kept after the table's rows, hence numControls + 1, and
    // the overwritten volume row keeps its ValueString.
    EXPECT_EQ (p.parameters.size(), numControls + 1);
    EXPECT_EQ (p.parameters[0].id, juce::String ("sld_Volume"));
    EXPECT_FLOAT_EQ (p.parameters[0].defaultValue, 0.75f);
    EXPECT_EQ (p.parameters[0].valueText, juce::String ("quiet"));
    EXPECT_EQ (p.parameters[1].id, juce::String ("old_Control"));
    // Overwriting by name adds nothing, so the bank still holds two programs.
    EXPECT_EQ (b.getNumPrograms(), 2);
}

TEST_F (ProgramBankTest, StoringIntoAMissingFileStartsANewBank)
{
    auto& b = makeBankFrom (bankText (threePrograms()));
    // Both the bank and its backup are removed, so the store has neither file to read the old list
    // from.
    bankFile().deleteFile();
    backupFile().deleteFile();

    const int index = b.storeProgram ("Alone");
    // The list did not know the file was gone: the new program takes the next ID after it.
    EXPECT_EQ (index, 0);
    // The three programs held in memory are not carried over: the bank becomes just the new
    // program, and the file written for it reads back as a valid bank.
    ASSERT_EQ (b.getNumPrograms(), 1);
    EXPECT_EQ (b.getProgramName (0), juce::String ("Alone"));
    EXPECT_TRUE (b.isValidBankFile());
}

//==============================================================================
// Indices outside the bank are refused by every operation; nothing is written.

TEST_F (ProgramBankTest, IndicesOutsideTheBankAreRefused)
{
    auto& b = makeBankFrom (bankText ({ { 0, "Zero", { "sld_Volume=0.25" } }, { 1, "One", {} } }));
    ASSERT_TRUE (b.applyProgram (1));
    // The bytes are taken after the apply, so any write made by a refused call would show up as a
    // difference.
    const auto before = fileBytes (bankFile());
    setValue ("sld_Volume", 0.75f);

    // The values lie just below 0, exactly at the size, far past it, and at INT_MIN, the one int
    // whose negation overflows.
    for (const int bad : { -1, 2, 1000, std::numeric_limits<int>::min() })
    {
        SCOPED_TRACE (bad);
        EXPECT_FALSE (b.applyProgram (bad));
        EXPECT_FALSE (b.deleteProgram (bad));
        EXPECT_FALSE (b.swapPrograms (bad, 0));
        EXPECT_FALSE (b.swapPrograms (0, bad));
        EXPECT_FALSE (b.moveProgram (bad, 0));
        // setProgramAttribute returns nothing, so its refusal is checked afterwards through the
        // unchanged names and file bytes.
        b.setProgramAttribute (bad, "Name", "Changed");
    }

    EXPECT_EQ (fileBytes (bankFile()), before);
    EXPECT_EQ (namesOf (b), juce::StringArray ("Zero", "One"));
    EXPECT_FLOAT_EQ (value ("sld_Volume"), 0.75f) << "program 0 was never applied in place of a bad index";
    EXPECT_EQ (b.getCurrentProgramIndex(), 1);
}

TEST_F (ProgramBankTest, TheCurrentProgramFollowsItsProgramThroughChanges)
{
    // Each step runs on a fresh bank with program 1 ("Twenty") current, and it gives the index
    // that program should have afterwards, or -1 once it has been deleted.
    struct Step
    {
        const char* label;
        std::function<bool (ProgramBank&)> change;
        int expectedCurrent;
        juce::StringArray expectedNames;
    };

    const std::vector<Step> steps {
        { "delete before", [] (ProgramBank& b) { return b.deleteProgram (0); }, 0, { "Twenty", "Thirty" } },
        { "delete after", [] (ProgramBank& b) { return b.deleteProgram (2); }, 1, { "Ten", "Twenty" } },
        { "delete current", [] (ProgramBank& b) { return b.deleteProgram (1); }, -1, { "Ten", "Thirty" } },
        { "swap current down", [] (ProgramBank& b) { return b.swapPrograms (1, 2); }, 2, { "Ten", "Thirty", "Twenty" } },
        { "swap others", [] (ProgramBank& b) { return b.swapPrograms (0, 2); }, 1, { "Thirty", "Twenty", "Ten" } },
        { "swap with itself", [] (ProgramBank& b) { return b.swapPrograms (1, 1); }, 1, { "Ten", "Twenty", "Thirty" } },
        { "move current to top", [] (ProgramBank& b) { return b.moveProgram (1, 0); }, 0, { "Twenty", "Ten", "Thirty" } },
        { "move top past current", [] (ProgramBank& b) { return b.moveProgram (0, 2); }, 0, { "Twenty", "Thirty", "Ten" } },
        { "rename current", [] (ProgramBank& b) { b.setProgramAttribute (1, "Name", "Renamed"); return true; }, 1,
          { "Ten", "Renamed", "Thirty" } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.label);
        // A new bank per step keeps one step's change from reaching the next one.
        auto& b = makeBankFrom (bankText (threePrograms()));
        ASSERT_TRUE (b.applyProgram (1));

        EXPECT_TRUE (step.change (b));
        EXPECT_EQ (b.getCurrentProgramIndex(), step.expectedCurrent);
        EXPECT_EQ (namesOf (b), step.expectedNames);
    }
}

TEST_F (ProgramBankTest, DeletingTheOnlyProgramLeavesTheDefaults)
{
    auto& b = makeBankFrom (bankText ({ { 4, "Only", { "sld_Volume=0.25" } } }));
    ASSERT_TRUE (b.applyProgram (0));

    // Removing the last program leaves one generated default program with ID 0, and applies the
    // control defaults, such as volume 0.5.
    EXPECT_TRUE (b.deleteProgram (0));
    ASSERT_EQ (b.getNumPrograms(), 1);
    const auto p = b.getPrograms()[0];
    EXPECT_EQ (p.name, juce::String ("DEFAULT PROGRAM"));
    EXPECT_EQ (p.id, 0);
    EXPECT_FLOAT_EQ (value ("sld_Volume"), 0.5f);
    EXPECT_FLOAT_EQ (p.parameters[0].defaultValue, 0.5f);
}

TEST_F (ProgramBankTest, SwappingExchangesIdsAndPlaces)
{
    auto& b = makeBankFrom (bankText (threePrograms()));
    ASSERT_TRUE (b.swapPrograms (0, 2));
    // After the swap each ID stays with its place: "Thirty", now at index 0, carries ID 10, and
    // "Ten" at index 2 carries 30.
    const auto programs = b.getPrograms();
    EXPECT_EQ (programs[0].name, juce::String ("Thirty"));
    EXPECT_EQ (programs[0].id, 10);
    EXPECT_EQ (programs[2].name, juce::String ("Ten"));
    EXPECT_EQ (programs[2].id, 30);
    EXPECT_EQ (programs[2].parameters.size(), 2) << "the program's rows travel with it";
}

TEST_F (ProgramBankTest, AttributesAreWrittenAndReadBack)
{
    auto& b = makeBankFrom (bankText (threePrograms()));
    // The description holds &, quotes and angle brackets, which must survive being written to the
    // file and read back; isValidBankFile confirms that the file still parses.
    b.setProgramAttribute (2, "Description", "Bright & \"loud\" <always>");
    b.setProgramAttribute (2, "Favorite", "1");
    b.setProgramAttribute (2, "ProgramChange", "42");
    // An attribute name that cannot be an XML name must be passed over without making the file
    // unreadable.
    b.setProgramAttribute (2, "not a valid name", "x");

    const auto p = b.getPrograms()[2];
    EXPECT_EQ (p.description, juce::String ("Bright & \"loud\" <always>"));
    EXPECT_TRUE (p.favorite);
    EXPECT_EQ (p.programChange, 42);
    EXPECT_EQ (b.findProgramForProgramChange (42), 2);
    EXPECT_TRUE (b.isValidBankFile());
}

TEST_F (ProgramBankTest, ProgramChangesAreNumberedByPlaceOrSwitchedOff)
{
    std::vector<ProgramEntry> many;
    // 130 programs, more than the 128 program numbers 0 to 127.
    for (int i = 0; i < 130; ++i)
        many.push_back ({ i, "P" + juce::String (i), {} });

    auto& b = makeBankFrom (bankText (many));
    b.assignProgramChanges (true);
    auto programs = b.getPrograms();
    EXPECT_EQ (programs[0].programChange, 0);
    // Numbering by place stops at 127, so indices 127, 128 and 129 share that number, and a lookup
    // returns the first of them.
    EXPECT_EQ (programs[127].programChange, 127);
    EXPECT_EQ (programs[128].programChange, 127);
    EXPECT_EQ (programs[129].programChange, 127);
    EXPECT_EQ (b.findProgramForProgramChange (127), 127) << "the first program with the number wins";
    EXPECT_EQ (b.findProgramForProgramChange (128), -1);

    // Switching off sets every program's number to -1, so no program number finds a program.
    b.assignProgramChanges (false);
    for (const auto& p : b.getPrograms())
        EXPECT_EQ (p.programChange, -1);
    EXPECT_EQ (b.findProgramForProgramChange (0), -1);
}

TEST_F (ProgramBankTest, IdsNamesAndTheEmptyProgram)
{
    // With an empty bank the next ID is 0, and both name queries give the not-loaded placeholder.
    auto& b = makeBankFrom ("<ZW6II></ZW6II>");
    EXPECT_EQ (b.getNextProgramId(), 0);
    EXPECT_EQ (b.getProgramName (0), juce::String ("PROGRAMS NOT LOADED!"));
    EXPECT_EQ (b.getCurrentProgramName(), juce::String ("PROGRAMS NOT LOADED!"));

    // With only negative IDs the next ID still starts at 0; an index below 0 gives an empty name,
    // and an index at the end gives the "Empty Program" placeholder.
    makeBankFrom (bankText ({ { -5, "Minus Five", {} }, { -3, "Minus Three", {} } }));
    EXPECT_EQ (bank->getNextProgramId(), 0);
    EXPECT_EQ (bank->getProgramName (-1), juce::String());
    EXPECT_EQ (bank->getProgramName (1), juce::String ("Minus Three"));
    EXPECT_EQ (bank->getProgramName (2), juce::String ("Empty Program"));
    EXPECT_EQ (bank->getCurrentProgramName(), juce::String()) << "nothing applied yet";

    // The empty program holds one row per control with defaults in control units, so the split
    // note's row reads 60 rather than its normalised value.
    const auto empty = bank->createEmptyProgram();
    EXPECT_EQ (empty.id, 0);
    EXPECT_EQ (empty.name, juce::String ("NEW PROGRAM"));
    EXPECT_EQ (empty.description, juce::String ("New empty program"));
    EXPECT_EQ (empty.programChange, -1);
    ASSERT_EQ (empty.parameters.size(), numControls);
    EXPECT_EQ (empty.parameters[58].id, juce::String ("cmb_SplitNote"));
    EXPECT_EQ (empty.parameters[58].defaultValue, 60.0f) << "defaults in control units";

    // With INT_MAX taken, one past the largest would overflow, so the lowest free ID, 1, is given
    // instead.
    makeBankFrom (bankText ({ { std::numeric_limits<int>::max(), "Top", {} }, { 0, "Zero", {} } }));
    EXPECT_EQ (bank->getNextProgramId(), 1) << "no overflow past the largest ID";
}

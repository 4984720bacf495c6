// The host parameter table, the signal chain and the value bubble all read the plain
// control rows; these tests build each from the rows and check that they agree.

#include "core/ControlRowData.h"
#include "core/ControlTable.h"
#include "engine/chain/OrganSignalChain.h"
#include "ui/editor/ValueBubbleText.h"

#include <gtest/gtest.h>

static_assert (numControls == numControlRows);

TEST (ControlTableRows, TheHostTableIsBuiltRowByRow)
{
    ASSERT_EQ (controlInfoTable.size(), controlRows.size());
    for (std::size_t i = 0; i < controlRows.size(); ++i)
    {
        const auto& row = controlRows[i];
        const auto& info = controlInfoTable[i];
        EXPECT_EQ (info.id, juce::String (row.id));
        EXPECT_EQ (info.name, juce::String (row.name));
        EXPECT_EQ (info.defaultValue, row.defaultValue) << row.id;
        EXPECT_EQ (info.minValue, row.minValue) << row.id;
        EXPECT_EQ (info.maxValue, row.maxValue) << row.id;
        EXPECT_EQ (info.cc, row.cc) << row.id;
        EXPECT_EQ (findControlIndex (row.id), (int) i);
    }
}

TEST (ControlTableRows, OnlyTheDrawbarAndTrimRowsCarryADrawbarNumber)
{
    // Each row names its chain target (SignalChain.EveryRowButTheBrakeReachesADistinctSetting
    // checks that the targets are distinct); the drawbar number picks one of nine.
    for (const auto& row : controlRows)
    {
        const juce::String id (row.id);
        const bool numbered = id.startsWith ("sld_db_up_") || id.startsWith ("sld_db_lo_") || id.startsWith ("sld_Trim");
        EXPECT_GE (row.number, 0) << row.id;
        EXPECT_LE (row.number, numbered ? 8 : 0) << row.id;
        if (numbered)
            EXPECT_EQ (row.number + 1, id.getTrailingIntValue()) << row.id;
    }
}

TEST (ControlTableRows, TheChainAndTheBubbleApplyTheRowsLaw)
{
    // The chain's ring modulator rate and limiter times come from the row's law; the
    // bubble shows the same law times the row's display factor.
    struct Case { const char* id; float (*read) (const OrganSignalChain&); };
    const Case cases[] {
        { "sld_RingModRate",   [] (const OrganSignalChain& c) { return c.ringModulator.getRate(); } },
        { "sld_LimiterAttack", [] (const OrganSignalChain& c) { return c.limiter.getAttackMs(); } },
    };

    OrganSignalChain chain (44100.0f);
    for (const auto& c : cases)
    {
        const int index = findControlRow (c.id);
        ASSERT_GE (index, 0) << c.id;
        const auto& unit = controlRows[(std::size_t) index].unit;
        ASSERT_EQ (unit.law, ControlLaw::scaled) << c.id;

        for (float x : { 0.0f, 0.3f, 1.0f })
        {
            chain.setParameter (index, x);
            const double expected = (double) x * unit.scale + unit.offset;
            EXPECT_NEAR (c.read (chain), expected, 1.0e-4 * expected) << c.id << " at " << x;
            EXPECT_EQ (ValueBubbleText::forControl (c.id, x),
                       juce::String (expected * unit.factor, 1) + " " + unit.unit) << c.id;
        }
    }
}

TEST (ControlTableRows, TheMiddleFrequencyBubbleShowsTheEqualisersFrequency)
{
    // The equaliser maps the value itself; the row's law states that mapping, so the
    // bubble tells the frequency the equaliser will use without asking the chain.
    const int index = findControlRow ("sld_MidFreq");
    ASSERT_GE (index, 0);
    ASSERT_EQ (controlRows[(std::size_t) index].unit.law, ControlLaw::middleFrequency);

    OrganSignalChain chain (44100.0f);
    for (int step = 0; step <= 1000; ++step)
    {
        const double x = step / 1000.0;
        chain.setParameter (index, (float) x);
        EXPECT_EQ (ValueBubbleText::forControl ("sld_MidFreq", x), juce::String ((int) chain.getMiddleFrequency()) + " Hz")
            << "at " << x;
    }
}

TEST (ControlTableRows, ABubbleShowsAUnitExactlyWhereTheRowHasALaw)
{
    for (const auto& row : controlRows)
    {
        const auto text = ValueBubbleText::forControl (row.id, 0.5);
        if (row.unit.law == ControlLaw::none)
            EXPECT_TRUE (text.isEmpty() || text.endsWithChar ('%')) << row.id << ": " << text;
        else
            EXPECT_TRUE (text.isNotEmpty() && ! text.endsWithChar ('%')) << row.id << ": " << text;
    }
}

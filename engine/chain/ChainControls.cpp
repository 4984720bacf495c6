/*
 * Turns each control row's text ID into the chain control it drives and, for a numbered family, a
 * 0-based member number. It keeps those answers in a table built once and laid out in the same
 * order as controlRows. Drawbar and trim IDs are decoded from their prefix, an inner part and the
 * digits at the end. Every other ID is looked up by its exact name in a fixed list, and an ID
 * found nowhere yields a value-initialised row.
 */
#include "engine/chain/ChainControls.h"
#include "core/ControlRowData.h"

#include <string_view>

namespace
{
// Decides one ID in a fixed order: first the drawbar prefix, then the trim prefix, then the name
// list. Neither prefixed family is in the list, because its member number is read from the ID
// itself.
ChainControlRow controlFor (std::string_view id)
{
    using C = ChainControl;

    // substr shortens to what the ID holds, so an ID shorter than the prefix simply compares
    // unequal instead of throwing.
    const auto starts = [id] (std::string_view prefix) { return id.substr (0, prefix.size()) == prefix; };
    const auto has = [id] (std::string_view part) { return id.find (part) != std::string_view::npos; };
    // The number at the end of the ID ("sld_db_up_a3", "sld_Trim9").
    const auto trailingNumber = [id]
    {
        // Walks back over the final digits, weighting each by a growing power of ten: "sld_Trim12"
        // gives 2 + 1*10 = 12. An ID ending in no digit gives 0, so the member number below
        // becomes -1, which setParameter and setDrawbarTrim drop as out of range.
        int value = 0, scale = 1;
        for (auto i = id.size(); i > 0 && id[i - 1] >= '0' && id[i - 1] <= '9'; --i, scale *= 10)
            value += (id[i - 1] - '0') * scale;
        return value;
    };

    if (starts ("sld_db"))
    {
        // IDs count from 1 and rows from 0: "sld_db_up_a3" becomes upperDrawbarA with number 2,
        // and "sld_db_lo_b9" becomes lowerDrawbarB with number 8.
        const int k = trailingNumber();
        if (has ("up_a")) return { C::upperDrawbarA, k - 1 };
        if (has ("up_b")) return { C::upperDrawbarB, k - 1 };
        if (has ("lo_a")) return { C::lowerDrawbarA, k - 1 };
        if (has ("lo_b")) return { C::lowerDrawbarB, k - 1 };
        // The two pedal drawbars are separate controls, so their number is always 0, whatever
        // digits follow.
        if (has ("pd_1")) return { C::pedalDrawbar16, 0 };
        if (has ("pd_2")) return { C::pedalDrawbar8, 0 };
        // A drawbar ID with no known manual part maps to no control.
        return {};
    }

    // The same shift from 1-based to 0-based: "sld_Trim9" is drawbarTrim 8.
    if (starts ("sld_Trim"))
        return { C::drawbarTrim, trailingNumber() - 1 };

    // The match is on the whole ID, so a name that begins like another one ("sld_Mid",
    // "sld_MidFreq") is never confused with it.
    static const std::pair<const char*, C> byId[] = {
        { "cmb_UpperPreset", C::upperPreset }, { "cmb_LowerPreset", C::lowerPreset },
        { "sld_Volume", C::volume }, { "sld_Bass", C::bass }, { "sld_Mid", C::middle },
        { "sld_MidFreq", C::middleFrequency }, { "sld_Treble", C::treble }, { "sld_KeyClick", C::keyClick },
        { "sld_Drive", C::drive }, { "sld_Reverb", C::reverbLevel }, { "btn_TabVolume", C::tabVolume },
        { "btn_TabVibratoUpper", C::vibratoUpper }, { "btn_TabVibratoLower", C::vibratoLower },
        { "sld_VibratoChorus", C::vibratoChorus }, { "btn_TabPercussion", C::percussion },
        { "btn_TabPercVolume", C::percussionVolume }, { "btn_TabPercDecay", C::percussionDecay },
        { "btn_TabPercHarm", C::percussionHarmonic }, { "sld_Swell", C::swell },
        { "sld_RotarySwitch", C::rotarySwitch }, { "btn_Split", C::split }, { "cmb_SplitNote", C::splitNote },
        { "cmb_Generator", C::generator }, { "cmb_GeneratorShape", C::generatorShape },
        { "cmb_ResistorWires", C::resistorWires }, { "sld_Leakage", C::leakage }, { "sld_Crosstalk", C::crosstalk },
        { "sld_CrosstalkShape", C::crosstalkShape }, { "btn_ComplexWheels", C::complexWheels },
        { "btn_FoldbackOn16", C::foldback16 }, { "cmb_PedalsToLower", C::pedalsToLower },
        { "sld_BassDecay", C::bassDecay }, { "sld_PercLevel", C::percLevel }, { "sld_PercDropOut", C::percDropOut },
        { "sld_PercSoftLevel", C::percSoftLevel }, { "sld_PercNormLevel", C::percNormLevel },
        { "sld_PercFastDecay", C::percFastDecay }, { "sld_PercSlowDecay", C::percSlowDecay },
        { "btn_PercParadiseMod", C::paradiseMod }, { "sld_VibratoDepth", C::vibratoDepth },
        { "sld_VibratoMix", C::vibratoMix }, { "sld_KeyClickLength", C::keyClickLength },
        { "sld_KeyClickColor", C::keyClickColor }, { "sld_KeyClickRelease", C::keyClickRelease },
        { "sld_KeyClickBounce", C::keyClickBounce }, { "sld_PreampBass", C::preampBass },
        { "sld_PreampTreble", C::preampTreble }, { "btn_RingModOnOff", C::ringModOnOff },
        { "sld_RingModRate", C::ringModRate }, { "sld_RingModDepth", C::ringModDepth },
        { "sld_DelayLevel", C::delayLevel }, { "sld_DelayTime", C::delayTime }, { "sld_DelayFeedback", C::delayFeedback },
        { "sld_DelayStereo", C::delayStereo }, { "sld_SpringReverbLevel", C::springLevel },
        { "sld_SpringReverbTimbre", C::springTimbre }, { "sld_SpringReverbDecay", C::springDecay },
        { "sld_SpringReverbDamp", C::springDamp }, { "btn_RotaryOnOff", C::rotaryOnOff },
        { "sld_RotaryHornSlow", C::hornSlow }, { "sld_RotaryHornFast", C::hornFast },
        { "sld_RotaryBassSlow", C::bassSlow }, { "sld_RotaryBassFast", C::bassFast },
        { "sld_RotaryHornUp", C::hornUp }, { "sld_RotaryHornDn", C::hornDown }, { "sld_RotaryBassUp", C::bassUp },
        { "sld_RotaryBassDn", C::bassDown }, { "sld_RotaryBalance", C::rotaryBalance },
        { "sld_RotaryAmbience", C::rotaryAmbience }, { "sld_RotaryCabinet", C::rotaryCabinet },
        { "sld_RotaryMicAngle", C::micAngle }, { "sld_RotaryMicDistance", C::micDistance },
        { "sld_RotaryHornEQ", C::hornEq }, { "sld_RotaryMidReflect", C::midReflect },
        { "sld_RotaryDoppler", C::doppler }, { "sld_RotaryDryLeak", C::dryLeak },
        { "sld_RotaryBassPort", C::bassPort }, { "sld_RotaryTubeFeedback", C::tubeFeedback },
        { "sld_RotaryStopPosition", C::stopPosition }, { "sld_RotaryNoises", C::rotaryNoises },
        { "btn_RotaryMemphis", C::memphis }, { "btn_RotaryFrontStop", C::frontStop },
        { "btn_LimiterOnOff", C::limiterOnOff }, { "sld_LimiterInput", C::limiterInput },
        { "sld_LimiterOutput", C::limiterOutput }, { "sld_LimiterAttack", C::limiterAttack },
        { "sld_LimiterRelease", C::limiterRelease }, { "cmb_LimiterRatio", C::limiterRatio },
        { "sld_DigitalReverbDecay", C::reverbDecay }, { "sld_DigitalReverbDamp", C::reverbDamp },
        { "sld_DigitalReverbDiffusion", C::reverbDiffusion }, { "sld_DigitalReverbPreDelay", C::reverbPreDelay },
        { "sld_DigitalReverbRoomSize", C::reverbRoomSize }, { "sld_DigitalReverbHiShelf", C::reverbHighShelf },
        { "sld_DigitalReverbLoShelf", C::reverbLowShelf }, { "cmb_UpperOctave", C::upperOctave },
        { "cmb_LowerOctave", C::lowerOctave }, { "btn_OrganVersion1", C::organVersion },
        { "sld_AmpSelection", C::ampSelection },
    };

    // This linear search runs only while the table below is built, once per row.
    for (auto& [name, control] : byId)
        if (id == name)
            return { control, 0 };
    return {};   // "btn_RotaryBrake": the processor turns it into speed-switch changes
}
} // namespace

// Returns, for each of the first 147 control rows, the control it drives, at the same index as in
// controlRows.
const std::array<ChainControlRow, 147>& chainControlTable()
{
    // A function-local static is initialised once, on the first call, and C++ runs that
    // initialisation only once even when first calls race; every later call returns the same
    // table.
    static const std::array<ChainControlRow, 147> table = []
    {
        std::array<ChainControlRow, 147> rows;
        // Row i of the table answers controlRows[i], so an index into one is an index into the
        // other.
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = controlFor (controlRows[i].id);
        return rows;
    }();
    return table;
}

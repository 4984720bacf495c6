#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The fixed workloads the benchmarks render: which keys are held on which channel
    (upper 1, lower 2, pedals 3) and which effects are on. Shared by the processor bench
    and the side-by-side run against the peer organ, so both play the same MIDI. */
namespace BenchWorkloads
{
    enum class Keys { none, oneNote, chords, everyKey, probe };
    enum class Effects { factory, allOn };

    struct Workload
    {
        const char* name;
        Keys keys;
        Effects effects;
        bool legacyEngine;
    };

    /** How long each chord of the probe-like workload is held. */
    constexpr double probeChordSeconds = 2.0;

    /** The probe-like workload's change to chord `index`: the previous chord's note-offs
        (none for the first), then a ten-note upper chord, six lower notes and a pedal,
        moving round four keys. */
    inline juce::MidiBuffer probeChordChange (int index)
    {
        static constexpr int shift[] = { 0, 5, -2, 3 };
        juce::MidiBuffer midi;
        auto chord = [] (int i, auto&& note)
        {
            const int t = shift[i % 4];
            for (int n : { 55, 60, 62, 64, 67, 69, 72, 74, 76, 79 })
                note (1, n + t);
            for (int n : { 43, 48, 52, 55, 58, 60 })
                note (2, n + t);
            note (3, 36 + t);
        };
        if (index > 0)
            chord (index - 1, [&midi] (int channel, int n) { midi.addEvent (juce::MidiMessage::noteOff (channel, n), 0); });
        chord (index, [&midi] (int channel, int n) { midi.addEvent (juce::MidiMessage::noteOn (channel, n, (juce::uint8) 100), 0); });
        return midi;
    }

    /** Note-ons for the keys of a workload, all at sample 0. */
    inline juce::MidiBuffer noteOns (Keys keys)
    {
        juce::MidiBuffer midi;
        auto on = [&midi] (int channel, int note) { midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), 0); };

        switch (keys)
        {
            case Keys::none:
                break;
            case Keys::oneNote:
                on (1, 60);
                break;
            case Keys::chords:
                // Ten notes on the upper manual, a four-note chord on the lower, one pedal.
                for (int note : { 55, 60, 62, 64, 67, 69, 72, 74, 76, 79 })
                    on (1, note);
                for (int note : { 48, 52, 55, 58 })
                    on (2, note);
                on (3, 36);
                break;
            case Keys::everyKey:
                // 61 + 61 + 25 = 147 keys.
                for (int note = 36; note <= 96; ++note)
                {
                    on (1, note);
                    on (2, note);
                }
                for (int note = 36; note < 61; ++note)
                    on (3, note);
                break;
            case Keys::probe:
                return probeChordChange (0);
        }
        return midi;
    }

    inline const char* keysName (Keys keys)
    {
        switch (keys)
        {
            case Keys::none:     return "idle";
            case Keys::oneNote:  return "one note";
            case Keys::chords:   return "10-note chord + lower + pedal";
            case Keys::everyKey: return "all 147 keys";
            case Keys::probe:    return "probe-like: chords changing every 2 s";
        }
        return "";
    }

    /** Control IDs and normalised values that switch on every effect: rotary, both
        reverbs, delay, overdrive and limiter. */
    struct Setting { const char* id; float value; };
    inline const std::vector<Setting>& allEffectsOn()
    {
        static const std::vector<Setting> settings {
            { "btn_RotaryOnOff", 1.0f },
            { "sld_RotarySwitch", 1.0f },
            { "sld_Reverb", 0.5f },
            { "sld_SpringReverbLevel", 0.5f },
            { "sld_DelayLevel", 0.5f },
            { "sld_DelayFeedback", 0.5f },
            { "sld_Drive", 0.8f },
            { "btn_LimiterOnOff", 1.0f },
        };
        return settings;
    }
}

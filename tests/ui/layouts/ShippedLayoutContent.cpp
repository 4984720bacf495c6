/*
 * Builds the reference tables of what the shipped main, keyboard and remote-input layouts must
 * contain: panels, controls grouped by widget type, combo and menu items, table columns, platform
 * restrictions and host parameters reached through other widgets. Control IDs are packed into
 * blank-separated strings, and several of these strings are generated by helpers that join a
 * prefix with numbered or lettered suffixes. Tables returned by reference are function-local
 * statics, built once on first call. The control tables are rebuilt and returned by value on each
 * call.
 */
#include "ShippedLayoutContent.h"

namespace
{
    /** "prefix" followed by each of the suffixes, separated by blanks. */
    juce::String series (const juce::String& prefix, const juce::StringArray& suffixes)
    {
        // Each suffix is appended to the prefix with no separator. For example, prefix btn_DbView
        // with oneTo (4) yields btn_DbView1 btn_DbView2 btn_DbView3 btn_DbView4. An empty suffix
        // list yields an empty string, not a lone prefix.
        juce::StringArray ids;

        for (auto& s : suffixes)
            ids.add (prefix + s);

        // A single blank goes between IDs and none at either end, so a caller can join two series
        // with an explicit " ", as mainControls does for the drawbar knobs.
        return ids.joinIntoString (" ");
    }

    // Decimal strings from 1 through n inclusive, so numbered IDs start at 1. An n of zero or less
    // gives an empty array.
    juce::StringArray oneTo (int n)
    {
        juce::StringArray s;

        for (int i = 1; i <= n; ++i)
            s.add (juce::String (i));

        return s;
    }

    // Twelve suffixes in a fixed order: the digits 0 to 9, then A and B.
    juce::StringArray presetKeys()
    {
        juce::StringArray s;

        // Starts at 0, unlike oneTo, so the preset series include a ...0 button.
        for (int i = 0; i <= 9; ++i)
            s.add (juce::String (i));

        s.add ("A");
        s.add ("B");
        return s;
    }
}

namespace ShippedLayoutContent
{
    // Ten panel rows, each with ID, tab name, colour as hex text, background image file name and
    // special function. Only panel_device_settings has a special function, AudioMidiSettings,
    // which ShippedLayoutDocument::isSkippedPanel uses to leave that page out unless the platform
    // words contain Standalone.
    const std::vector<PanelRow>& mainPanels()
    {
        // Function-local static, initialised once, so the returned reference stays valid for the
        // rest of the program.
        static const std::vector<PanelRow> rows {
            { "panel_main", "MAIN", "0xFF000000", "bg.png", "" },
            { "panel_programs", "PROGRAMS", "0xFF202020", "", "" },
            { "panel_edit_organ", "EDIT ORGAN", "0xFF0E0E0E", "", "" },
            { "panel_edit_effects", "EDIT EFFECTS", "0xFF0E0E0E", "", "" },
            { "panel_settings", "SETTINGS", "0xFF202020", "settings_bkg.png", "" },
            { "panel_midi_processor", "JAVASCRIPT MIDI PROCESSOR", "0xFF202020", "", "" },
            { "panel_audition", "AUDITION", "0xFF202020", "", "" },
            { "panel_audioplayer", "AUDIO PLAYER", "0x00000000", "", "" },
            { "panel_help", "HELP", "0xFF1A1818", "", "" },
            { "panel_device_settings", "DEVICE SETTINGS", "0xFF000000", "", "AudioMidiSettings" },
        };
        return rows;
    }

    // Each row pairs a panel and a widget type name with blank-separated IDs. One panel and type
    // may span several rows, such as the panel_main ImgButton rows. One ID may also appear on
    // several panels: vuMasterL and vuMasterR appear on three, and btn_Edit_Organ on two. The
    // result is a fresh vector on each call.
    std::vector<ControlRow> mainControls()
    {
        // Shared suffixes 1 to 9 for the drawbar knobs and trim sliders; series ("sld_db_up_a",
        // nine) gives sld_db_up_a1 through sld_db_up_a9.
        const auto nine = oneTo (9);

        // Where a literal is followed by a series, the literal ends in a blank so the IDs stay
        // separated. Two series are joined with " ", giving 18 IDs in one drawbar row.
        return {
            { "panel_main", "ImgAnimation", "VariableDbBackground anim_RotorUp anim_RotorLo led_MidiUpper led_MidiLower" },
            { "panel_main", "Label", "lbl_Logo lbl_StatusBar" },
            { "panel_main", "ImgButton", "btn_Write btn_ProgramFiles btn_Prev btn_Next btn_Edit btn_Settings btn_Help" },
            { "panel_main", "ImgButton", "btn_TabVolume btn_TabVibratoUpper btn_TabVibratoLower btn_TabPercussion "
                                         "btn_TabPercVolume btn_TabPercDecay btn_TabPercHarm" },
            { "panel_main", "ImgButton", "btn_OctUpperLo btn_OctUpperNO btn_OctUpperHi btn_Split btn_OctLowerLo "
                                         "btn_OctLowerNO btn_OctLowerHi" },
            { "panel_main", "ImgButton", series ("btn_DbPresetUpper", presetKeys()) },
            { "panel_main", "ImgButton", series ("btn_DbPresetLower", presetKeys()) },
            { "panel_main", "ImgButton", series ("btn_DbView", oneTo (4)) },
            { "panel_main", "CustomComboBox", "cmb_SelectProgram" },
            { "panel_main", "vuMeter3", "vuMasterL vuMasterR" },
            { "panel_main", "ImgKnob", "sld_RotarySwitch sld_VibratoChorus sld_Volume sld_Bass sld_Treble sld_KeyClick "
                                       "sld_Drive sld_Reverb" },
            { "panel_main", "ImgKnob", series ("sld_db_up_a", nine) + " " + series ("sld_db_up_b", nine) },
            { "panel_main", "ImgKnob", series ("sld_db_lo_a", nine) + " " + series ("sld_db_lo_b", nine) },
            { "panel_main", "ImgKnob", "sld_db_pd_1 sld_db_pd_2" },
            { "panel_main", "ImgSlider", "sld_Swell" },
            { "panel_main", "SingleImgButton", "btn_Randomize btn_KeyboardShow btn_AuditionView btn_AudioPlayer" },
            { "panel_main", "SquareButton", "btn_AudioPlayer_AuxPlay" },

            { "panel_programs", "SingleImgButton", "btn_ProgramFiles_close btn_ProgramFiles_Help btn_OpenProgramMenu "
                                                   "btn_Cloud_Program_Download btn_Cloud_Program_Upload" },
            { "panel_programs", "SlideMenu", "menu_ProgramMenu" },
            { "panel_programs", "TableList", "table_Programs" },
            { "panel_programs", "SquareButton", "btn_Program_MoveUp btn_Program_MoveDown btn_Program_Delete "
                                                "btn_Program_PC_Auto btn_Program_PC_AllOff" },

            { "panel_edit_organ", "SingleImgButton", "btn_Edit_close btn_Edit_Organ_Help" },
            { "panel_edit_organ", "SquareButton", "btn_Edit_Organ btn_Edit_Effects" },
            { "panel_edit_organ", "vuMeter3", "vuMasterL vuMasterR" },
            { "panel_edit_organ", "CustomComboBox", "cmb_Generator cmb_GeneratorShape cmb_ResistorWires cmb_PedalsToLower cmb_SplitNote" },
            { "panel_edit_organ", "CustomSlider", "sld_Leakage sld_Crosstalk sld_CrosstalkShape sld_BassDecay "
                                                  + series ("sld_Trim", nine) },
            { "panel_edit_organ", "CustomSlider", "sld_PercLevel sld_PercDropOut sld_PercSoftLevel sld_PercNormLevel "
                                                  "sld_PercFastDecay sld_PercSlowDecay sld_VibratoDepth sld_VibratoMix "
                                                  "sld_KeyClickLength sld_KeyClickColor sld_KeyClickRelease sld_KeyClickBounce" },
            { "panel_edit_organ", "RockerSwitch", "btn_ComplexWheels btn_FoldbackOn16 btn_PercParadiseMod btn_OrganVersion1" },
            { "panel_edit_organ", "CustomKnob", "sld_PreampBass sld_PreampTreble" },

            { "panel_edit_effects", "SingleImgButton", "btn_Edit_close btn_Edit_Effects_Help btn_Network_open "
                                                       "btn_SubPreset_Add_Rotary btn_SubPreset_Del_Rotary "
                                                       "btn_SubPreset_Add_Reverb btn_SubPreset_Del_Reverb" },
            { "panel_edit_effects", "SquareButton", "btn_Edit_Organ btn_Edit_Effects" },
            { "panel_edit_effects", "vuMeter3", "vuMasterL vuMasterR" },
            { "panel_edit_effects", "RockerSwitch", "btn_RingModOnOff btn_RotaryOnOff btn_RotaryMemphis btn_RotaryFrontStop btn_LimiterOnOff" },
            { "panel_edit_effects", "CustomKnob", "sld_RingModRate sld_RingModDepth sld_DelayLevel sld_DelayTime "
                                                  "sld_DelayFeedback sld_DelayStereo sld_SpringReverbLevel "
                                                  "sld_SpringReverbTimbre sld_SpringReverbDecay sld_SpringReverbDamp" },
            { "panel_edit_effects", "CustomKnob", "sld_RotaryHornSlow sld_RotaryHornFast sld_RotaryBassSlow sld_RotaryBassFast "
                                                  "sld_RotaryHornUp sld_RotaryHornDn sld_RotaryBassUp sld_RotaryBassDn "
                                                  "sld_RotaryBalance sld_RotaryAmbience sld_RotaryCabinet sld_RotaryMicAngle "
                                                  "sld_RotaryMicDistance sld_RotaryHornEQ sld_RotaryMidReflect sld_RotaryDoppler "
                                                  "sld_RotaryDryLeak sld_RotaryBassPort sld_RotaryTubeFeedback "
                                                  "sld_RotaryStopPosition sld_RotaryNoises" },
            { "panel_edit_effects", "CustomKnob", "sld_LimiterInput sld_LimiterOutput sld_LimiterAttack sld_LimiterRelease "
                                                  "sld_Bass sld_Mid sld_MidFreq sld_Treble sld_Reverb sld_DigitalReverbDecay "
                                                  "sld_DigitalReverbDamp sld_DigitalReverbDiffusion sld_DigitalReverbPreDelay "
                                                  "sld_DigitalReverbRoomSize sld_DigitalReverbHiShelf sld_DigitalReverbLoShelf" },
            { "panel_edit_effects", "vuMeter", "vuRemoteIn vuLimiterGR" },
            { "panel_edit_effects", "ImgSlideSelector", "sld_AmpSelection" },
            { "panel_edit_effects", "CustomComboBox", "cmb_SubPreset_Rotary cmb_SubPreset_Reverb cmb_LimiterRatio" },

            { "panel_settings", "SingleImgButton", "btn_Settings_close btn_Settings_Help btn_Show_MidiMonitor "
                                                   "btn_Cloud_MidiMap_Download btn_Cloud_MidiMap_Upload" },
            { "panel_settings", "CustomComboBox", "cmb_GlobalTuning cmb_MidiChannelUpper cmb_MidiChannelLower "
                                                  "cmb_MidiChannelPedal cmb_SustainPedalFunction cmb_SwellPedalCurve cmb_WindowSize" },
            { "panel_settings", "RockerSwitch", "btn_ReceiveMidiPC btn_ReceiveMidiCC btn_UseAftertouch btn_DbPresetOctave "
                                                "btn_SendCCsnapshot btn_MidiProcessor_Enable btn_EnableBackgroundAudio" },
            { "panel_settings", "TableList", "table_MidiMap" },
            { "panel_settings", "SquareButton", "btn_MidiMap_ResetSelected btn_MidiMap_ResetAll btn_MidiMap_Import "
                                                "btn_MidiMap_Export btn_MidiProcessor_open" },
            { "panel_settings", "TextButton", "btn_OpenDeviceSettings" },

            { "panel_midi_processor", "SingleImgButton", "btn_MidiProcessor_close btn_MidiProcessor_Help "
                                                         "btn_Cloud_MidiProcessor_Download btn_Cloud_MidiProcessor_Upload" },
            { "panel_midi_processor", "RockerSwitch", "btn_MidiProcessor_Enable" },

            { "panel_audition", "SingleImgButton", "btn_Audition_close btn_Audition_Help" },
            { "panel_audition", "RockerSwitch", "btn_SessionRecorder" },
            { "panel_audition", "SquareButton", "btn_Audition_Play btn_Audition_Rewind btn_Audition_LoadMidifile "
                                                "btn_Audition_SaveMidifile btn_Audition_RenderWAV" },

            { "panel_audioplayer", "Label", "lbl_AudioPlayer_PageTitle" },
            { "panel_audioplayer", "SingleImgButton", "btn_AudioPlayer_close btn_AudioPlayer_Help btn_AudioPlayer_Prev btn_AudioPlayer_Next" },
            { "panel_audioplayer", "RockerSwitch", "btn_AudioPlayer_AutoPlay btn_AudioPlayer_MMC" },
            { "panel_audioplayer", "SquareButton", "btn_AudioPlayer_Load btn_AudioPlayer_Play btn_AudioPlayer_Solo_L btn_AudioPlayer_Solo_R" },
            { "panel_audioplayer", "CustomKnob", "sld_AudioPlayer_Volume" },
            { "panel_audioplayer", "CustomComboBox", "cmb_AudioPlayer_SongList" },

            { "panel_help", "Label", "lbl_VersionInfo" },
            { "panel_help", "CustomComboBox", "cmb_Help_export" },
            { "panel_help", "SingleImgButton", "btn_Help_home btn_Help_back btn_Help_search btn_Help_next btn_Help_close" },
            { "panel_help", "HtmlView", "text_Help" },

            { "panel_device_settings", "Label", "lbl_CPU" },
        };
    }

    // Each row lists (item ID, text) pairs for one combo box or slide menu, in display order. In
    // menu_ProgramMenu, ID 0 entries have texts beginning with "-", either alone or followed by a
    // word. IDs need not ascend or be consecutive: cmb_SustainPedalFunction lists 7 and 8 before
    // 4, and the program menu jumps from 7 to 10 and from 13 to 20. cmb_SelectProgram and
    // cmb_SplitNote have empty lists.
    const std::vector<ItemRow>& mainItems()
    {
        // An immediately invoked lambda lets the generated rows be appended once. C++ guarantees
        // one-time, thread-safe initialisation of this local static.
        static const std::vector<ItemRow> rows = []
        {
            std::vector<ItemRow> r {
                { "menu_ProgramMenu", { { 0, "-Programs" }, { 1, "Import Program" }, { 2, "Export Program" },
                                        { 3, "Revert Program" }, { 4, "Initialize Program" }, { 0, "-Banks" },
                                        { 5, "Import Bank" }, { 6, "Export Bank" }, { 0, "-" }, { 7, "Reload factory Bank" },
                                        { 0, "-Extra" }, { 10, "Export V1 Program" }, { 11, "Import V1 Program" }, { 0, "-" },
                                        { 12, "Export V1 Bank" }, { 13, "Import V1 Bank" }, { 0, "-Cloud" },
                                        { 20, "Download from Cloud" }, { 21, "Upload to Cloud" } } },
                { "cmb_Generator", { { 1, "Default" } } },
                { "cmb_GeneratorShape", { { 1, "OFF" }, { 2, "Boost 1" }, { 3, "Boost 2" }, { 4, "Boost 3" },
                                          { 5, "Cut 1" }, { 6, "Cut 2" }, { 7, "Cut 3" } } },
                { "cmb_ResistorWires", { { 1, "Console: NEW" }, { 2, "Console: OLD" }, { 3, "Spinet" } } },
                { "cmb_PedalsToLower", { { 1, "OFF" }, { 2, "Overlay" }, { 3, "Split" } } },
                { "cmb_LimiterRatio", { { 1, "2:1" }, { 2, "4:1" }, { 3, "8:1" }, { 4, "12:1" } } },
                { "cmb_SubPreset_Rotary", { { 1, "Reset" } } },
                { "cmb_SubPreset_Reverb", { { 1, "Reset" } } },
                { "cmb_SustainPedalFunction", { { 1, "OFF" }, { 2, "Rotary Slow/Fast Latched" }, { 3, "Rotary Slow/Fast Momentary" },
                                                { 7, "Rotary Stop/Fast Latched" }, { 8, "Rotary Stop/Fast Momentary" },
                                                { 4, "Sustain Upper" }, { 5, "Sustain Lower" }, { 6, "Sustain All" } } },
                { "cmb_SwellPedalCurve", { { 1, "Linear" }, { 2, "Exponential" }, { 3, "Logarithmic" }, { 4, "Reverse Linear" },
                                           { 5, "Reverse Exponential" }, { 6, "Reverse Logarithmic" } } },
                { "cmb_WindowSize", { { 1, "Smaller (70%)" }, { 2, "Small (85%)" }, { 3, "Normal (100%)" },
                                      { 4, "Large (115%)" }, { 5, "Larger (130%)" } } },
                { "cmb_AudioPlayer_SongList", { { 1, "Tap Eject icon to load a new file" } } },
                { "cmb_Help_export", { { 1, "Export Manual as HTML file" }, { 2, "Export Manual as PNG image" } } },
                { "cmb_SelectProgram", {} },
                { "cmb_SplitNote", {} },
            };

            // Twenty-one tuning items with IDs 1 to 21, labelled "A = " plus 429 + n plus " Hz".
            // ID 1 reads A = 430 Hz and ID 21 reads A = 450 Hz. ID 11 would read A = 440 Hz and
            // gets the text marking it as the default instead.
            ItemRow tuning { "cmb_GlobalTuning", {} };

            for (int n = 1; n <= 21; ++n)
                tuning.items.push_back ({ n, n == 11 ? juce::String ("A = 440 Hz (default)") : "A = " + juce::String (429 + n) + " Hz" });

            // Generated rows follow all literal rows, so a test that looks rows up by ID must not
            // rely on their position.
            r.push_back (tuning);

            // The three channel boxes get identical lists: IDs 1 to 16 labelled with their own
            // number, then ID 17 labelled OFF.
            for (auto* id : { "cmb_MidiChannelUpper", "cmb_MidiChannelLower", "cmb_MidiChannelPedal" })
            {
                ItemRow channels { id, {} };

                for (int n = 1; n <= 16; ++n)
                    channels.items.push_back ({ n, juce::String (n) });

                channels.items.push_back ({ 17, "OFF" });
                r.push_back (channels);
            }

            return r;
        }();
        return rows;
    }

    // Each table's column titles and widths, in column order. The fourth column of table_Programs
    // has an empty title and a width of 36.
    const std::vector<ColumnRow>& mainColumns()
    {
        static const std::vector<ColumnRow> rows {
            { "table_Programs", { { "#", 64 }, { "Program Name", 470 }, { "Description", 250 }, { "", 36 }, { "Program Change", 120 } } },
            { "table_MidiMap", { { "Parameter", 350 }, { "Channel", 60 }, { "CC", 60 }, { "Min", 60 }, { "Max", 60 },
                                 { "Rev", 30 }, { "Latch", 30 }, { "Lock", 30 } } },
        };
        return rows;
    }

    // Each row names an element and the ShowIf and HideIf words its Restriction must carry, with
    // nullptr where the attribute is absent. An empty ID means the element is found by panel and
    // type. menu_ProgramMenu has two rows: one shown on Windows and Mac but hidden on iOS, and one
    // shown only on iOS.
    const std::vector<RestrictionRow>& mainRestrictions()
    {
        static const std::vector<RestrictionRow> rows {
            { "panel_programs", "menu_ProgramMenu", "SlideMenu", "Windows Mac", "iOS" },
            { "panel_programs", "menu_ProgramMenu", "SlideMenu", "iOS", nullptr },
            { "panel_edit_effects", "", "Group", "Windows Mac", nullptr },
            { "panel_edit_effects", "btn_Network_open", "SingleImgButton", "Windows Mac", nullptr },
            { "panel_edit_effects", "vuRemoteIn", "vuMeter", "Windows Mac", nullptr },
            { "panel_settings", "cmb_WindowSize", "CustomComboBox", "Mac Windows", nullptr },
            { "panel_settings", "btn_EnableBackgroundAudio", "RockerSwitch", "Standalone", "Mac Windows" },
            { "panel_settings", "btn_OpenDeviceSettings", "TextButton", "Standalone", nullptr },
            { "panel_audition", "btn_Audition_RenderWAV", "SquareButton", "Standalone", nullptr },
            { "panel_help", "cmb_Help_export", "CustomComboBox", "Standalone Windows Mac", "iOS" },
            { "panel_help", "", "SingleImgButton", "Standalone Windows Mac", "iOS" },
            { "panel_device_settings", "lbl_CPU", "Label", "Standalone", nullptr },
        };
        return rows;
    }

    // Rows for the keyboard window's single panel, panel_keyboard, built anew on each call.
    std::vector<ControlRow> keyboardControls()
    {
        return {
            { "panel_keyboard", "SingleImgButton", "btn_Keyboard_close" },
            { "panel_keyboard", "SquareButton", "btn_Keyboard_ShowAll btn_Keyboard_ShowSmall" },
            { "panel_keyboard", "RockerSwitch", "btn_Keyboard_Select" },
            { "panel_keyboard", "Label", "lbl_Chord lbl_Keyboard_Upper lbl_Keyboard_Lower" },
            { "panel_keyboard", "Keyboard", "kbd_Upper kbd_Lower kbd_Small" },
        };
    }

    // Rows for the remote-input window's single panel, panel_remote_input, built anew on each
    // call.
    std::vector<ControlRow> remoteInputControls()
    {
        return {
            { "panel_remote_input", "SingleImgButton", "btn_Network_close" },
            { "panel_remote_input", "RockerSwitch", "btn_Network_Enable" },
            { "panel_remote_input", "Label", "lbl_Network_Port" },
        };
    }

    // Each host parameter with the blank-separated widgets that stand for it. The preset rows
    // reuse series with presetKeys, so they list the same twelve buttons as the preset rows of
    // mainControls, for example btn_DbPresetUpper0 through btn_DbPresetUpperB.
    const std::vector<ReachedThrough>& parametersReachedThroughOtherWidgets()
    {
        static const std::vector<ReachedThrough> rows {
            // The brake is the middle position of the rotary speed switch.
            { "btn_RotaryBrake", "sld_RotarySwitch" },
            { "cmb_UpperOctave", "btn_OctUpperLo btn_OctUpperNO btn_OctUpperHi" },
            { "cmb_LowerOctave", "btn_OctLowerLo btn_OctLowerNO btn_OctLowerHi" },
            { "cmb_UpperPreset", series ("btn_DbPresetUpper", presetKeys()) },
            { "cmb_LowerPreset", series ("btn_DbPresetLower", presetKeys()) },
        };
        return rows;
    }
}

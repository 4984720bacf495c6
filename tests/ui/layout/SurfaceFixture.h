/*
 * Supplies a test layout document, a second document that is served alongside it, and an HTML
 * page, together with a resource lookup that answers for those two by name before falling back to
 * the program's embedded resources. build creates a PluginUI, installs that lookup and loads a
 * document, which is the full layout unless another is passed. find then fetches a component by ID
 * from the built surface and casts it to the type a test expects. The lookup must be in place
 * before loading, which build's order of calls ensures; a test that sets up a surface by hand has
 * to keep the same order.
 */
#pragma once

// A small layout document with every widget type, restrictions, relative geometry, an
// included surface and the failure cases of the format, and the resources it names
// beyond the program's own images.

#include "resources/EmbeddedResources.h"
#include "ui/layout/PluginUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace SurfaceFixture
{
    // Raw string literal, so the XML keeps its quotes and tabs without escaping. Besides one of
    // each widget Type, it holds cases a loader must cope with: tags in the wrong case (imgknob,
    // panel, item, column, RESTRICTION, Type="imgknob"), an image not among the resources, an
    // ImgKnob with no type child, an unknown Type, an include of a file that isn't served, the ID
    // knb_Drive on two panels, two AudioMidiSettings panels, an unnamed Parameter and a second
    // MainWindow. Geometry mixes numbers with last, last+N, bottom-N, right-N, center and
    // percentages.
    inline const char* layout = R"XML(<?xml version="1.0" encoding="utf-8"?>
<Product Name="Fixture" Code="FIX" Width="800" Height="600" TabHeight="26" Indent="0">
	<!-- comments are ignored -->
	<MainWindow>
		<Panel ID="pnl_Controls" Name="Controls" Color="0xFF2A2420" Background="bg.png">
			<Parameter ID="grp_Turn" Type="Group" Label="TURN AND SLIDE" LabelColor="0xFFE0C890" Style="Framed" LabelPosition="Center" PosX="10" PosY="10" Width="380" Height="250"/>
			<Parameter ID="knb_Drive" Type="ImgKnob" Label="Drive" Title="Drive amount" PosX="30" PosY="50" Width="50" Height="50" Min="0" Max="10" Default="5">
				<ImgKnob KnobImage="knob.png" Frames="97"/>
			</Parameter>
			<Parameter ID="knb_Tall" Type="ImgKnob" PosX="last+70" PosY="last" Width="23" Height="130">
				<imgknob KnobImage="knob.png" Frames="97" Action="Reversed"/>
			</Parameter>
			<Parameter ID="knb_Vector" Type="CustomKnob" Label="Tone" HelpText="Turn for tone" Title="ignored" PosX="last+50" PosY="50" Width="60" Height="60" Default="0.25" Shadow="0x80000000,6,2,3">
				<CustomKnob NotchColor="0xFFFFC040" InnerLabel="T" ShowTextBox="1"/>
			</Parameter>
			<Parameter ID="sld_Custom" Type="CustomSlider" Label="Balance" PosX="30" PosY="160" Width="150" Height="24" Min="-1" Max="1" Shadow="0x80000000,4,1,1">
				<CustomSlider Color="0xFF80C0FF" CornerSize="3"/>
			</Parameter>
			<Parameter ID="sld_Plain" Type="Slider" Label="Plain" PosX="30" PosY="210" Width="200" Height="24" Min="0" Max="100" Step="1" Default="40">
				<Slider LabelWidth="50"/>
			</Parameter>
			<Parameter ID="sld_Upright" Type="Slider" PosX="300" PosY="110" Width="30" Height="120">
				<Slider Orientation="Vertical"/>
			</Parameter>
			<Parameter ID="sld_Fader" Type="ImgSlider" Label="Swell" PosX="340" PosY="110" Width="58" Height="126" Shadow="0xA0000000,4,2,2">
				<ImgSlider SliderImage="fader.png"/>
			</Parameter>
			<Parameter ID="btn_Latch" Type="ImgButton" Label="Perc" PosX="420" PosY="20" Width="40" Height="80">
				<ImgButton ButtonImage="tab_perc.png" ButtonType="Latch" Frames="2"/>
			</Parameter>
			<Parameter ID="btn_Push" Type="ImgButton" Label="Upper" HelpText="Selects the upper manual" PosX="last+50" PosY="20" Width="56" Height="28">
				<ImgButton ButtonImage="push_upper.png" Frames="3"/>
			</Parameter>
			<Parameter ID="btn_Square" Type="SquareButton" Label="Split" PosX="420" PosY="120" Width="90" Height="30" Shadow="0x80000000,4,2,2">
				<SquareButton ButtonType="Latch" TextOn="SPLIT ON" TextOff="SPLIT OFF" Color="0xFF505060" Style="Square"/>
			</Parameter>
			<Parameter ID="btn_SquarePush" Type="SquareButton" Label="Next" PosX="last+100" PosY="last" Width="60" Height="30">
				<SquareButton TextOn="NEXT" Color="0xFF405040" Style="Round"/>
			</Parameter>
			<Parameter ID="btn_Svg" Type="SVGButton" Label="Vector" PosX="600" PosY="120" Width="60" Height="30">
				<SVGButton ButtonType="latch" SVGFile="missing-drawing.svg" TextOn="ON" TextOff="OFF"/>
			</Parameter>
			<Parameter ID="btn_Menu" Type="SingleImgButton" Label="Menu" PosX="680" PosY="120" Width="32" Height="32">
				<SingleImgButton ButtonImage="menu.png" Opacity="0.8"/>
			</Parameter>
			<Parameter ID="tgl_Plain" Type="ToggleButton" Label="Toggle" PosX="420" PosY="170" Width="100" Height="24" Default="1"/>
			<Parameter ID="rad_A" Type="RadioButton" Label="A" PosX="540" PosY="170" Width="50" Height="24" Default="1">
				<RadioButton GroupID="7" Edge="left" OffColor="0xFF202020" OnColor="0xFFE0E0E0"/>
			</Parameter>
			<Parameter ID="rad_B" Type="RadioButton" Label="B" PosX="last+50" PosY="170" Width="50" Height="24">
				<RadioButton GroupID="7" Edge="Right"/>
			</Parameter>
			<Parameter ID="btn_Text" Type="TextButton" Label="Reset" PosX="660" PosY="170" Width="70" Height="24">
				<TextButton Color="0xFF603030"/>
			</Parameter>
			<Parameter ID="rck_Power" Type="RockerSwitch" Label="Power" PosX="420" PosY="230" Width="80" Height="30" Default="1">
				<RockerSwitch Style="Rounded" SwitchColor="0xFFC0C0C0" TextColor="0xFF101010"/>
			</Parameter>
			<Parameter ID="led_Midi" Type="LED" PosX="520" PosY="235" Width="20" Height="20">
				<LED Color="0xFF40FF40"/>
			</Parameter>
			<Parameter ID="knb_Missing" Type="ImgKnob" PosX="700" PosY="300" Width="11" Height="12">
				<ImgKnob KnobImage="no_such_knob.png"/>
			</Parameter>
			<Parameter ID="knb_NoChild" Type="ImgKnob" PosX="last" PosY="last" Width="13" Height="14"/>
			<Parameter ID="knb_WrongCase" Type="imgknob" PosX="last" PosY="last" Width="15" Height="16">
				<ImgKnob KnobImage="knob.png"/>
			</Parameter>
			<Parameter ID="kbd_Main" Type="Keyboard" PosX="10" PosY="bottom-140" Width="780" Height="100">
				<Keyboard StartNote="36" EndNote="96" Channel="2" VisibleNotes="30" WhiteColor="0xFFF0E8D8"/>
			</Parameter>
		</Panel>
		<Panel ID="pnl_Displays" Name="Displays" Color="0xFF202830">
			<Parameter ID="cmb_Choice" Type="ComboBox" PosX="80" PosY="20" Width="150" Height="24" Default="3">
				<ComboBox LabelPosition="Left">
					<Item ID="1" Text="One"/><Item ID="2" Text="Two"/><Item ID="3" Text="Three"/>
					<Item ID="7" Text="Seven"/><Item ID="8" Text="Eight"/><item ID="9" Text="not an item"/>
				</ComboBox>
			</Parameter>
			<Parameter ID="cmb_Custom" Type="CustomComboBox" Label="Model" PosX="330" PosY="20" Width="150" Height="26" Default="2">
				<CustomComboBox TextColor="0xFFFFE0A0" BackgroundColor="0xFF303030" ItemHeight="24">
					<Item ID="1" Text="Model A"/><Item ID="2" Text="Model B"/><Item ID="3" Text="Model C"/>
				</CustomComboBox>
			</Parameter>
			<Parameter ID="cmb_Small" Type="CustomComboBox" PosX="500" PosY="20" Width="80" Height="10">
				<CustomComboBox/>
			</Parameter>
			<Parameter ID="rol_Speed" Type="RollerBox" Label="Speed" PosX="620" PosY="20" Width="120" Height="26" Default="20">
				<RollerBox>
					<Item ID="10" Text="Slow" Value="1"/><Item ID="20" Text="Fast" Value="2"/><Item ID="30" Text="Stop" Value="3"/>
				</RollerBox>
			</Parameter>
			<Parameter ID="sel_Amp" Type="ImgSlideSelector" Label="Amp" PosX="20" PosY="90" Width="160" Height="90" Min="0" Max="3">
				<ImgSlideSelector SlideImage="slide_amps.png" Frames="4" ShowArrows="1" ArrowColor="0xFFFFFFFF"/>
			</Parameter>
			<Parameter ID="sel_One" Type="ImgSlideSelector" PosX="200" PosY="90" Width="160" Height="90" Min="2" Max="5">
				<ImgSlideSelector SlideImage="slide_amps.png" Frames="1"/>
			</Parameter>
			<Parameter ID="pad_Rotor" Type="PadXY" PosX="380" PosY="90" Width="120" Height="120">
				<PadXY KnobImage="star.png" ParameterID_X="sld_RotorX" ParameterID_Y="sld_RotorY"/>
			</Parameter>
			<Parameter ID="vu_Needle" Type="NeedleVuMeter" PosX="520" PosY="90" Width="50" Height="50">
				<NeedleVuMeter NeedleImage="knob.png" Frames="97"/>
			</Parameter>
			<Parameter ID="vu_Segments" Type="vuMeter" PosX="590" PosY="90" Width="16" Height="120">
				<vuMeter Color="0xFF101010" Green="8" Yellow="3" Red="2" dbMin="-60" dbMax="0"/>
			</Parameter>
			<Parameter ID="vu_Bar" Type="vuMeter3" Label="Out" PosX="620" PosY="90" Width="16" Height="120">
				<vuMeter3/>
			</Parameter>
			<Parameter ID="anim_Rotor" Type="ImgAnimation" PosX="660" PosY="90" Width="56" Height="56">
				<ImgAnimation AnimationImage="rot_anim.png" Frames="73"/>
			</Parameter>
			<Parameter ID="lbl_Title" Type="Label" PosX="20" PosY="230" Width="300" Height="30">
				<Label Color="0xFFFFE0A0" Style="Bold Italic" Justify="Center"/>
				DISPLAYS 	PAGE
			</Parameter>
			<Parameter Type="Label" PosX="20" PosY="270" Width="200" Height="20">
				<Label Justify="right"/>unnamed one</Parameter>
			<Parameter ID="lbl_Link" Type="Label" PosX="240" PosY="270" Width="150" Height="20">
				<Label Mouse="true" Color="0xFF80C0FF"/>click me</Parameter>
			<Parameter ID="html_Help" Type="HtmlView" PosX="20" PosY="300" Width="360" Height="120">
				<HtmlView Color="0xFFE0E0E0" src="pages/FixturePage.htm"/>
			</Parameter>
			<Parameter ID="table_Rows" Type="TableList" PosX="400" PosY="230" Width="380" Height="120">
				<TableList HeaderHeight="22" RowHeight="20" AllowSelection="multi" BackgroundColor="0xFF101418" RowDragDelay="300">
					<Column Title="Name" Width="200" Sortable="1"/>
					<Column Title="Value" Width="100" ReadOnly="1" ToolTip="read only"/>
					<column Title="not a column"/>
				</TableList>
			</Parameter>
			<Parameter ID="txt_Name" Type="TextField" Label="Name" PosX="400" PosY="370" Width="200" Height="24">
				<TextField LabelWidth="60"/>
			</Parameter>
			<Parameter ID="txe_Dark" Type="TextEditor" Label="Notes" PosX="20" PosY="450" Width="250" Height="24">
				<TextEditor Color="0xFF202020" Multiline="0" MaxLength="12"/>
				initial	text
			</Parameter>
			<Parameter ID="txe_Light" Type="TextEditor" PosX="300" PosY="450" Width="250" Height="60">
				<TextEditor Color="0xFFE0E0E0" ReadOnly="1"/>
			</Parameter>
			<Parameter ID="knb_Drive" Type="ImgKnob" PosX="600" PosY="440" Width="50" Height="50" Min="0" Max="10">
				<ImgKnob KnobImage="knob.png" Frames="97"/>
			</Parameter>
			<Parameter ID="inc_Inner" Type="Include" PosX="620" PosY="500" Width="160" Height="60">
				<Include File="Fixture-Inner.xml"/>
			</Parameter>
			<Parameter ID="inc_Missing" Type="Include" PosX="1" PosY="2" Width="3" Height="4">
				<Include File="nothing.xml"/>
			</Parameter>
			<Parameter ID="menu_Main" Type="SlideMenu" Label="MENU" PosX="99" PosY="99" Width="220" Height="300">
				<SlideMenu Color="0xFF303040" ItemHeight="28">
					<Item ID="1" Text="Load" Shortcut="L"/><Item Text="-"/><Item ID="2" Text="Save"/>
				</SlideMenu>
			</Parameter>
		</Panel>
		<panel ID="pnl_LowerCase" Name="lower case is no panel"/>
		<Panel ID="pnl_Rules" Name="Rules">
			<Parameter ID="led_Desktop" Type="LED" PosX="10" PosY="10" Width="20" Height="20">
				<Restriction ShowIf="Windows Mac"/>
				<LED Color="0xFFFF0000"/>
			</Parameter>
			<Parameter ID="led_StandaloneOnly" Type="LED" PosX="500" PosY="400" Width="20" Height="20">
				<Restriction ShowIf="Standalone"/>
				<LED Color="0xFFFF0000"/>
			</Parameter>
			<Parameter ID="led_Never" Type="LED" PosX="600" PosY="500" Width="20" Height="20">
				<RESTRICTION HideIf="Mac Windows"/>
				<LED/>
			</Parameter>
			<Parameter ID="led_After" Type="LED" PosX="last+30" PosY="last+5" Width="last+0" Height="last+10">
				<Restriction HideIf="iOS"/>
				<LED Color="0xFF00FF00"/>
			</Parameter>
			<Parameter ID="led_Bogus" Type="Bogus" PosX="right-100" PosY="center" Width="50%" Height="10%"/>
			<Parameter ID="led_AfterBogus" Type="LED" PosX="last" PosY="last" Width="last+0" Height="last+0">
				<LED/>
			</Parameter>
		</Panel>
		<Panel ID="pnl_Settings" Name="Settings" SpecialFunction="AudioMidiSettings" WithCloseButton="1" ContentColor="0xFF333333">
			<Parameter ID="lbl_SettingsNote" Type="Label" PosX="100" PosY="10" Width="300" Height="30"><Label/>device settings</Parameter>
		</Panel>
		<Panel ID="pnl_Settings2" Name="Settings again" SpecialFunction="AudioMidiSettings">
			<Parameter ID="lbl_SecondNote" Type="Label" PosX="100" PosY="10" Width="300" Height="30"><Label/>never built</Parameter>
		</Panel>
	</MainWindow>
	<MainWindow><Panel ID="pnl_SecondWindow" Name="ignored"/></MainWindow>
</Product>
)XML";

    // Served by lookup under the name FixtureInner_xml. It is the same 160 by 60 as the inc_Inner
    // slot in the outer layout. It reuses the ID led_Midi, which the outer Controls panel also
    // uses, and its ImgButton gives no Frames, so a test can see how a repeated ID and a default
    // frame count behave inside an included surface.
    inline const char* innerLayout = R"XML(<?xml version="1.0" encoding="utf-8"?>
<Product Name="inner" Code="INN" Width="160" Height="60">
	<MainWindow>
		<Panel ID="pnl_Inner" Name="Inner" Color="0xFF101010">
			<Parameter ID="btn_InnerLatch" Type="ImgButton" PosX="5" PosY="5" Width="20" Height="40">
				<ImgButton ButtonImage="tab_perc.png" ButtonType="Latch"/>
			</Parameter>
			<Parameter ID="led_Midi" Type="LED" PosX="last+40" PosY="10" Width="20" Height="20">
				<LED Color="0xFF4040FF"/>
			</Parameter>
		</Panel>
	</MainWindow>
</Product>
)XML";

    // Served by lookup under the name FixturePage_htm; a short HTML string with one inline bold
    // tag, enough for the HtmlView entry to show something.
    inline const char* page = "<p>Help for the <b>fixture</b> page.</p>";

    /** The program's resources plus the fixture's own: the included layout and a page. */
    inline const char* lookup (const char* name, int& size)
    {
        // Converted once so that each comparison below is by content rather than by pointer;
        // comparing two const char* values directly would compare addresses and could miss an
        // equal name.
        const auto named = juce::String (name);

        // Fixture names are checked before the embedded table, so if the program ever embeds a
        // resource under one of these names, the fixture's text is the one returned. Each pair is
        // a resource name and the literal served for it.
        for (auto [resource, text] : { std::pair { "FixtureInner_xml", innerLayout }, std::pair { "FixturePage_htm", page } })
        {
            // Exact match through juce::String's comparison with a C string: case and punctuation
            // must be the same as in the name the caller asks for, with no mapping from file
            // names.
            if (named == resource)
            {
                // Size excludes the terminating zero, since strlen stops before it; for page that
                // is the length of the HTML text alone. The pointer returned is to a string
                // literal, which lives for the whole program, so callers may keep it.
                size = (int) std::strlen (text);
                return text;
            }
        }

        // Every other name goes to the program's own table unchanged; both the pointer returned
        // and the size written are then whatever EmbeddedResources::lookup gives for it.
        return EmbeddedResources::lookup (name, size);
    }

    /** A surface built from the fixture at 0, 0. */
    inline std::unique_ptr<PluginUI> build (const char* document = layout)
    {
        auto surface = std::make_unique<PluginUI>();
        // Installed before loadLayout so that any resource requested while the document loads can
        // already be answered from the fixture's own texts as well as the embedded ones.
        surface->setResourceLookup (lookup);
        // document defaults to layout; passing innerLayout or a hand-written string builds a
        // surface from that instead, with the same lookup.
        surface->loadLayout (document);
        // Ownership passes to the caller; the surface is not added to any parent or window here.
        return surface;
    }

    /** The component of that ID under a panel of the surface, first found. */
    template <typename T = juce::Component>
    T* find (PluginUI& surface, const juce::String& id)
    {
        // dynamic_cast gives nullptr both when findPanelChild gives nullptr and when the component
        // found is not a T, so a null result alone doesn't tell the two apart. Since knb_Drive
        // appears on two panels, only one of those components can come back through this call.
        return dynamic_cast<T*> (surface.findPanelChild (id));
    }
}

#!/usr/bin/env python3
# Writes the three layouts of the control surface into resources/layouts/: the organ front
# and its pages ("ZW6II.xml"), the keyboard window and the remote-input window. The XML
# is committed; run this again after changing a row here and look at the pictures the
# layout tests write (build/test-output/ui/).   python3 tools/layouts/make_layouts.py
import os
import sys

sys.dont_write_bytecode = True

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layout_xml import Layout

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'resources', 'layouts')

# One palette for every page: ivory text, muted brass for captions and frames, dark glass.
IVORY = '0xFFF0E6D0'
BRASS = '0xFFC8B890'
DIMTEXT = '0xFFD8D0C0'
FRAME = '0xFF6A5A40'
BODY = '0xFF1A1816'
AMBER = '0xFFE8A040'
FAVOURITE = '0xFFFFE095'   # warm gold: favourite programs stand out from the plain white ones
CAPTION = 18          # caption labels: font 14, 9.8 px at the smallest window

def caption(L, text, x, y, w, h=CAPTION, colour=BRASS, justify='center', style=None):
    c = {'Color': colour, 'Justify': justify}
    if style: c['Style'] = style
    L.p(None, 'Label', x, y, w, h, child=c, text=text)

def title(L, text, x=20, y=8, w=480, h=32):
    L.p(None, 'Label', x, y, w, h, child={'Color': IVORY, 'Style': 'Bold'}, text=text)

def icon(L, ID, image, x, y, w=32, h=32, help=None, show=None, hide=None, opacity=None, mouse=None):
    c = {'ButtonImage': image}
    if mouse is not None: c['Mouse'] = mouse
    if opacity: c['Opacity'] = opacity
    a = {}
    if help: a['HelpText'] = help
    L.p(ID, 'SingleImgButton', x, y, w, h, child=c, show=show, hide=hide, **a)

def cslider(L, ID, label, x, y, w=200, h=22, default=0.5):
    L.p(ID, 'CustomSlider', x, y, w, h, label=label, LabelColor=DIMTEXT, LabelSize=13, Default=default,
        child={'Color': BRASS, 'LabelPosition': 'Top', 'CornerSize': 5})

def cknob(L, ID, label, x, y, w=56, h=56, default=0.5):
    L.p(ID, 'CustomKnob', x, y, w, h, label=label, LabelColor=DIMTEXT, LabelSize=13, Default=default,
        child={'BackgroundColor': '0xFF2A2624', 'OutlineColor': FRAME, 'NotchColor': IVORY,
               'LabelPosition': 'Top', 'RadiusReduction': 4})

def rocker(L, ID, label, x, y, w=80, h=26, on='ON', off='OFF', show=None, hide=None, labelpos='Top', full=False):
    c = {'OnLabel': on, 'OffLabel': off, 'LabelPosition': labelpos, 'BackgroundColor': BODY,
         'SwitchColor': BRASS, 'TextColor': DIMTEXT, 'OnColor': AMBER, 'OutlineColor': FRAME,
         'Style': 'Rounded', 'Version': 2}
    if full: c['FullSize'] = 'true'
    L.p(ID, 'RockerSwitch', x, y, w, h, label=label, LabelColor=DIMTEXT, LabelSize=13, child=c, show=show, hide=hide)

def combo(L, ID, label, x, y, w, h=24, items=(), labelpos=None, menu=False, default=None, show=None, hide=None,
          text=IVORY, itemheight=None, itemwidth=None):
    c = {'BackgroundColor': BODY, 'TextColor': text, 'OutlineColor': FRAME}
    if labelpos: c['LabelPosition'] = labelpos
    if menu: c['MenuMode'] = 'true'
    if itemheight: c['ItemHeight'] = itemheight
    if itemwidth: c['ItemWidth'] = itemwidth
    a = {}
    if default is not None: a['Default'] = default
    L.p(ID, 'CustomComboBox', x, y, w, h, label=label, LabelColor=DIMTEXT, LabelSize=13, child=c,
        items=[{'ID': i, 'Text': t} for i, t in items], show=show, hide=hide, **a)

def square(L, ID, label, x, y, w, h, latch=False, show=None, hide=None, colour='0xFF2E2A26', image=None):
    c = {'ButtonType': 'Latch' if latch else 'Momentary', 'Style': 'Square', 'Color': colour}
    if image:
        c.update({'ButtonImage': image, 'ButtonImageWidth': h - 10, 'ButtonImageHeight': h - 10})
    L.p(ID, 'SquareButton', x, y, w, h, label=label, child=c, show=show, hide=hide)

def group(L, text, x, y, w, h, style='Framed'):
    L.p(None, 'Group', x, y, w, h, label=text, LabelColor=BRASS, Style=style)

def meters(L, x, y, w=110):
    for i, ID in enumerate(('vuMasterL', 'vuMasterR')):
        L.p(ID, 'vuMeter3', x, y + i * 12, w, 8,
            child={'Orientation': 1, 'dbMin': -60, 'dbMax': 6, 'RedLevel': 0, 'YellowLevel': -12,
                   'ColorBackground': '0xFF2A2522', 'ColorGreen': '0xFF3C8C3C', 'ColorYellow': '0xFFE0C040',
                   'ColorRed': '0xFFE04030', 'DrawOutline': 'true'})

def imgbtn(L, ID, image, x, y, w, h, latch, frames, reversed_=False, title=None):
    c = {'ButtonImage': image, 'Frames': frames}
    if latch: c['ButtonType'] = 'Latch'
    else: c['ButtonType'] = 'Momentary'
    if reversed_: c['Action'] = 'Reversed'
    a = {}
    if title: a['Title'] = title
    L.p(ID, 'ImgButton', x, y, w, h, child=c, **a)

# ---------------------------------------------------------------------------------------
L = Layout('ZW6-II', 'ZW62', 1024, 768)

# 1. MAIN: the organ front ---------------------------------------------------------------
L.panel(ID='panel_main', Name='MAIN', Color='0xFF000000', Background='bg.png')
L.comment('Drawbar area: one background frame per drawbar view')
L.p('VariableDbBackground', 'ImgAnimation', 0, 509, 1024, 259, child={'AnimationImage': 'db_bkg.png', 'Frames': 4})

L.comment('Top rail: name, program selection and the page buttons')
L.p('lbl_Logo', 'Label', 20, 8, 170, 44,
    child={'Color': IVORY, 'Style': 'Bold', 'Mouse': 'true'}, text='ZW6-II')
imgbtn(L, 'btn_ProgramFiles', 'push_files.png', 198, 14, 68, 32, False, 3, title='Programs and files')
imgbtn(L, 'btn_Prev', 'push_prev.png', 274, 14, 40, 32, False, 3, title='Previous program')
combo(L, 'cmb_SelectProgram', '', 320, 14, 300, 32, text=FAVOURITE)   # favourites show in the box's own colour
imgbtn(L, 'btn_Next', 'push_next.png', 626, 14, 40, 32, False, 3, title='Next program')
imgbtn(L, 'btn_Write', 'push_write.png', 672, 14, 68, 32, False, 3, title='Write program')
imgbtn(L, 'btn_Edit', 'push_edit.png', 784, 14, 68, 32, False, 3, title='Edit organ and effects')
imgbtn(L, 'btn_Settings', 'push_settings.png', 858, 14, 68, 32, False, 3, title='Global settings and MIDI map')
imgbtn(L, 'btn_Help', 'push_help.png', 932, 14, 68, 32, False, 3, title="User's manual")

L.comment('Status line')
L.p('lbl_StatusBar', 'Label', 150, 76, 724, 24, child={'Color': '0xFFC8BC9C', 'Style': 'Italic', 'Justify': 'center', 'Mouse': 'true'},
    text='')

L.comment('Rotors and MIDI activity')
# The rotors are titled above: the place below the horn rotor (40, 185) is the
# notification bell's when the preset exchange has news.
caption(L, 'HORN', 28, 104, 72)
caption(L, 'DRUM', 108, 104, 72)
L.p('anim_RotorUp', 'ImgAnimation', 36, 128, 56, 56, child={'AnimationImage': 'rot_anim.png', 'Frames': 73})
L.p('anim_RotorLo', 'ImgAnimation', 116, 128, 56, 56, child={'AnimationImage': 'rot_anim.png', 'Frames': 73})
caption(L, 'MIDI IN', 24, 214, 160)
L.p('led_MidiUpper', 'ImgAnimation', 40, 238, 20, 20, child={'AnimationImage': 'led.png', 'Frames': 2})
caption(L, 'UPPER', 64, 239, 64, colour=DIMTEXT, justify='left')
L.p('led_MidiLower', 'ImgAnimation', 40, 264, 20, 20, child={'AnimationImage': 'led.png', 'Frames': 2})
caption(L, 'LOWER', 64, 265, 64, colour=DIMTEXT, justify='left')

L.comment('Volume and tone')
caption(L, 'VOLUME AND TONE', 196, 104, 456)
for i, (ID, text, d) in enumerate((('sld_Volume', 'VOLUME', 0.5), ('sld_Bass', 'BASS', 0.5), ('sld_Treble', 'TREBLE', 0.5),
                                    ('sld_KeyClick', 'CLICK', 0.5), ('sld_Drive', 'DRIVE', 0.5), ('sld_Reverb', 'REVERB', 0.1))):
    x = 208 + 76 * i
    L.p(ID, 'ImgKnob', x, 128, 50, 50, Default=d, child={'KnobImage': 'knob.png', 'Frames': 97, 'Action': 'Normal'})
    caption(L, text, x - 13, 180, 76, colour=DIMTEXT)

L.comment('Drawbar views')
caption(L, 'DRAWBAR VIEW', 196, 214, 456)
for i, (img, name) in enumerate((('push_console.png', 'Console'), ('push_compact.png', 'Compact'),
                                  ('push_upper.png', 'Upper'), ('push_lower.png', 'Lower'))):
    imgbtn(L, 'btn_DbView%d' % (i + 1), img, 276 + 76 * i, 240, 68, 32, True, 3, title='Drawbar View: ' + name)

L.comment('Player, recorder, keyboard and randomize; output meters')
caption(L, 'TOOLS', 672, 104, 240)
for i, (ID, img, text, tip) in enumerate((('btn_Randomize', 'icon_dice_w128.png', 'DICE', 'Randomize the organ'),
                                           ('btn_KeyboardShow', 'keyboard_w128.png', 'KEYS', 'On-screen keyboard'),
                                           ('btn_AuditionView', 'icon_musicassette_w128.png', 'MIDI', 'MIDI file recorder and player'),
                                           ('btn_AudioPlayer', 'icon_player_w128.png', 'PLAYER', 'Audio player'))):
    x = 688 + 60 * i
    icon(L, ID, img, x, 136, 32, 32, opacity=0.9)
    if ID == 'btn_AudioPlayer':
        L.p('btn_AudioPlayer_AuxPlay', 'SquareButton', 'last+32', 'last+14', 20, 20, label='',
            child={'ButtonType': 'Latch', 'Style': 'Round', 'Color': '0xFF2E2A26', 'ButtonImage': 'icon_play_w64.png',
                   'ButtonImageWidth': 10, 'ButtonImageHeight': 10})
    caption(L, text, x - 14, 180, 60, colour=DIMTEXT)
caption(L, 'OUTPUT', 672, 214, 240)
meters(L, 712, 244, 170)

L.comment('Swell pedal')
L.p('sld_Swell', 'ImgSlider', 944, 104, 44, 288, Default=1,
    child={'SliderImage': 'fader.png', 'SliderBackground': 'swell_track.png'})
caption(L, 'SWELL', 930, 394, 72)

L.comment('Vibrato and chorus, the tabs and the rotary speed: the playing controls')
L.p('sld_VibratoChorus', 'ImgKnob', 28, 294, 120, 100, Min=0, Max=5, Step=1, Default=5,
    child={'KnobImage': 'knob_vib.png', 'Frames': 6, 'Action': 'Normal'})
tabs = (('btn_TabVolume', 'tab_vol.png', False, 1), ('btn_TabVibratoUpper', 'tab_vib_up.png', True, 0),
        ('btn_TabVibratoLower', 'tab_vib_lo.png', True, 0), ('btn_TabPercussion', 'tab_perc.png', False, 1),
        ('btn_TabPercVolume', 'tab_pvol.png', False, 1), ('btn_TabPercDecay', 'tab_pdec.png', False, 1),
        ('btn_TabPercHarm', 'tab_pharm.png', False, 0))
xs = (150, 218, 280, 350, 412, 474, 536)
for (ID, img, rev, d), x in zip(tabs, xs):
    L.p(ID, 'ImgButton', x, 296, 58, 96, Default=d,
        child={'ButtonImage': img, 'ButtonType': 'Latch', 'Frames': 2, 'Action': 'Reversed' if rev else 'Normal'})
caption(L, 'ROTARY SPEED', 612, 294, 120)
L.p('sld_RotarySwitch', 'ImgKnob', 612, 314, 120, 80, Min=0, Max=1, Step=0.5, Default=0,
    child={'KnobImage': 'rot_switch.png', 'Frames': 3, 'Action': 'Normal'})

L.comment('Manual octaves, split and the drawbar preset keys')
caption(L, 'UPPER', 54, 400, 60, colour=DIMTEXT, justify='left')
for i, (suffix, img) in enumerate((('Lo', 'push_minone.png'), ('NO', 'push_zero.png'), ('Hi', 'push_plusone.png'))):
    imgbtn(L, 'btn_OctUpper' + suffix, img, 116 + 44 * i, 396, 40, 28, True, 3, title='Upper octave')
caption(L, 'LOWER', 546, 400, 60, colour=DIMTEXT, justify='left')
for i, (suffix, img) in enumerate((('Lo', 'push_minone.png'), ('NO', 'push_zero.png'), ('Hi', 'push_plusone.png'))):
    imgbtn(L, 'btn_OctLower' + suffix, img, 608 + 44 * i, 396, 40, 28, True, 3, title='Lower octave')
imgbtn(L, 'btn_Split', 'push_split.png', 484, 460, 60, 32, True, 3, title='Split the lower manual off the upper')
names = [str(n) for n in range(10)] + ['A', 'B']
for manual, x0 in (('Upper', 54), ('Lower', 546)):
    for k, n in enumerate(names):
        x = x0 + 36 * k
        caption(L, n, x, 432, 27, colour=DIMTEXT)
        img = 'push_presetw.png' if k in (0, 10, 11) else 'push_presetb.png'
        imgbtn(L, 'btn_DbPreset%s%s' % (manual, n), img, x, 450, 27, 56, True, 3,
               title='%s drawbar preset %s' % (manual, n))

L.comment('Drawbars: upper A and B, pedal, lower A and B; the editor rearranges them per view')
colours = ('brown', 'brown', 'white', 'white', 'black', 'white', 'black', 'black', 'white')
def drawbar(ID, x, colour, d):
    L.p(ID, 'ImgKnob', x, 586, 23, 130, Default=d,
        child={'KnobImage': 'db_small_%s.png' % colour, 'Frames': 9, 'Action': 'Reversed'})
for j in range(9): drawbar('sld_db_up_a%d' % (j + 1), 38 + 23 * j, colours[j], 0)
for j in range(9): drawbar('sld_db_up_b%d' % (j + 1), 263 + 23 * j, colours[j], 0)
for k in range(2): drawbar('sld_db_pd_%d' % (k + 1), 489 + 23 * k, 'brown', 0)
for j in range(9): drawbar('sld_db_lo_a%d' % (j + 1), 553 + 23 * j, colours[j], 0)
for j in range(9): drawbar('sld_db_lo_b%d' % (j + 1), 778 + 23 * j, colours[j], 0)

# Header shared by the edit pages ----------------------------------------------------------
def edit_header(L, text, helpid):
    title(L, text)
    square(L, 'btn_Edit_Organ', 'ORGAN', 520, 10, 112, 30, latch=True)
    square(L, 'btn_Edit_Effects', 'EFFECTS', 640, 10, 112, 30, latch=True)
    meters(L, 772, 15, 120)
    icon(L, helpid, 'icon_help_w128.png', 924, 8, 32, 32)
    icon(L, 'btn_Edit_close', 'cancel_w128.png', 976, 8, 32, 32)

# 2. PROGRAMS ------------------------------------------------------------------------------
L.panel(ID='panel_programs', Name='PROGRAMS', Color='0xFF202020')
title(L, 'PROGRAMS AND FILES', x=76)
icon(L, 'btn_OpenProgramMenu', 'menu.png', 20, 8, 36, 36)
icon(L, 'btn_Cloud_Program_Download', 'cloud_dn_w128.png', 780, 8, 32, 32)
icon(L, 'btn_Cloud_Program_Upload', 'cloud_up_w128.png', 828, 8, 32, 32)
icon(L, 'btn_ProgramFiles_close', 'cancel_w128.png', 976, 8, 32, 32)
icon(L, 'btn_ProgramFiles_Help', 'icon_help_w128.png', 'last - 50', 8, 32, 32)
icon(L, None, 'icon_info_fill_w256.png', 878, 8, 32, 32, opacity=0.6,
     help='Drag a program up or down in the list to move it; double-click a name to rename it.')
L.p('table_Programs', 'TableList', 20, 52, 984, 640,
    child={'HeaderHeight': 26, 'RowHeight': 36, 'AllowSelection': 'Single', 'MobileStyle': 'true',
           'BackgroundColor': '0xFF303030', 'RowDragDelay': 1000},
    columns=[{'Title': '#', 'Width': 64}, {'Title': 'Program Name', 'Width': 470},
             {'Title': 'Description', 'Width': 250}, {'Title': '', 'Width': 36},
             {'Title': 'Program Change', 'Width': 120}])
square(L, 'btn_Program_MoveUp', 'MOVE UP', 20, 712, 130, 36)
square(L, 'btn_Program_MoveDown', 'MOVE DOWN', 160, 712, 130, 36)
square(L, 'btn_Program_Delete', 'DELETE', 300, 712, 130, 36)
square(L, 'btn_Program_PC_Auto', 'AUTO NUMBER PC', 584, 712, 250, 36)
square(L, 'btn_Program_PC_AllOff', 'ALL PC OFF', 844, 712, 160, 36)
menu_items = [(0, '-Programs'), (1, 'Import Program'), (2, 'Export Program'), (3, 'Revert Program'), (4, 'Initialize Program'),
              (0, '-Banks'), (5, 'Import Bank'), (6, 'Export Bank'), (0, '-'), (7, 'Reload factory Bank'),
              (0, '-Extra'), (10, 'Export V1 Program'), (11, 'Import V1 Program'), (0, '-'), (12, 'Export V1 Bank'),
              (13, 'Import V1 Bank'), (0, '-Cloud'), (20, 'Download from Cloud'), (21, 'Upload to Cloud')]
def slide_menu(show, hide):
    L.p('menu_ProgramMenu', 'SlideMenu', 0, 0, 260, 768, label='PROGRAM FILES',
        child={'Color': '0xF0181614', 'ItemHeight': 34, 'ItemSpacing': 0, 'AnimationTime': 250},
        items=[({'ID': i, 'Text': t} if i else {'Text': t}) for i, t in menu_items], show=show, hide=hide)
slide_menu('Windows Mac', 'iOS')
slide_menu('iOS', None)

# 3. EDIT ORGAN ----------------------------------------------------------------------------
L.panel(ID='panel_edit_organ', Name='EDIT ORGAN', Color='0xFF0E0E0E')
edit_header(L, 'ORGAN PARAMETERS', 'btn_Edit_Organ_Help')
group(L, 'TONEWHEEL GENERATOR', 12, 52, 500, 266)
combo(L, 'cmb_Generator', 'MODEL', 110, 80, 386, items=[(1, 'Default')])
combo(L, 'cmb_GeneratorShape', 'SHAPE', 110, 112, 150,
      items=[(1, 'OFF'), (2, 'Boost 1'), (3, 'Boost 2'), (4, 'Boost 3'), (5, 'Cut 1'), (6, 'Cut 2'), (7, 'Cut 3')])
combo(L, 'cmb_ResistorWires', 'WIRING', 346, 112, 150, items=[(1, 'Console: NEW'), (2, 'Console: OLD'), (3, 'Spinet')])
cslider(L, 'sld_Leakage', 'LEAKAGE', 28, 168, 220, default=0)
cslider(L, 'sld_Crosstalk', 'CROSSTALK', 276, 168, 220)
cslider(L, 'sld_CrosstalkShape', 'CROSSTALK SHAPE', 28, 226, 220)
cslider(L, 'sld_BassDecay', 'BASS DECAY', 276, 226, 220, default=0)
rocker(L, 'btn_ComplexWheels', 'COMPLEX WHEELS', 28, 284, 150, 26)
rocker(L, 'btn_FoldbackOn16', "FOLDBACK ON 16'", 276, 284, 150, 26)

group(L, 'DRAWBAR TRIMS', 524, 52, 488, 266)
feet = ("16'", "5 1/3'", "8'", "4'", "2 2/3'", "2'", "1 3/5'", "1 1/3'", "1'")
for i in range(9):
    col, row = i % 2, i // 2
    cslider(L, 'sld_Trim%d' % (i + 1), feet[i], 544 + 236 * col, 96 + 48 * row, 212, 18)

group(L, 'PERCUSSION', 12, 328, 500, 196)
for i, (ID, text) in enumerate((('sld_PercLevel', 'LEVEL'), ('sld_PercDropOut', 'DROP-OUT'), ('sld_PercSoftLevel', 'SOFT LEVEL'),
                                 ('sld_PercNormLevel', 'NORMAL LEVEL'), ('sld_PercFastDecay', 'FAST DECAY'),
                                 ('sld_PercSlowDecay', 'SLOW DECAY'))):
    cslider(L, ID, text, 28 + 190 * (i % 2), 372 + 50 * (i // 2), 170, 20)
rocker(L, 'btn_PercParadiseMod', 'PARADISE MOD', 404, 372, 96, 26)

group(L, 'CHORUS/VIBRATO', 524, 328, 236, 196)
cslider(L, 'sld_VibratoDepth', 'DEPTH', 542, 384, 200)
cslider(L, 'sld_VibratoMix', 'CHORUS MIX', 542, 450, 200)

group(L, 'KEY CLICK', 772, 328, 240, 196)
for i, (ID, text) in enumerate((('sld_KeyClickLength', 'LENGTH'), ('sld_KeyClickColor', 'COLOUR'),
                                 ('sld_KeyClickRelease', 'RELEASE'), ('sld_KeyClickBounce', 'BOUNCE'))):
    cslider(L, ID, text, 790 + 108 * (i % 2), 384 + 66 * (i // 2), 96, 20)

group(L, 'OTHER', 12, 536, 1000, 220)
caption(L, 'KEYBOARD', 26, 618, 200, justify='left')
combo(L, 'cmb_SplitNote', 'SPLIT', 92, 642, 152)
combo(L, 'cmb_PedalsToLower', 'PEDALS', 92, 674, 152, items=[(1, 'OFF'), (2, 'Overlay'), (3, 'Split')])
caption(L, 'PREAMP', 330, 576, 220)
cknob(L, 'sld_PreampBass', 'BASS', 340, 622, 96, 64)
cknob(L, 'sld_PreampTreble', 'TREBLE', 444, 622, 96, 64)
caption(L, 'ENGINE', 796, 640, 180, justify='left')
rocker(L, 'btn_OrganVersion1', 'FIRST GENERATION', 800, 690, 170, 28)

# 4. EDIT EFFECTS --------------------------------------------------------------------------
L.panel(ID='panel_edit_effects', Name='EDIT EFFECTS', Color='0xFF0E0E0E')
edit_header(L, 'EFFECT PARAMETERS', 'btn_Edit_Effects_Help')
def krow(items, x0, y, dx, w, h=44):
    for i, (ID, text, *d) in enumerate(items):
        cknob(L, ID, text, x0 + dx * i, y, w, h, d[0] if d else 0.5)

group(L, 'RING MOD (pre)', 12, 52, 210, 106)
rocker(L, 'btn_RingModOnOff', '', 22, 110, 80, 24)
krow((('sld_RingModRate', 'RATE', 0), ('sld_RingModDepth', 'DEPTH')), 106, 104, 56, 54, 40)
group(L, 'DELAY (pre)', 230, 52, 284, 106)
krow((('sld_DelayLevel', 'LEVEL', 0), ('sld_DelayTime', 'TIME'), ('sld_DelayFeedback', 'REPEAT'), ('sld_DelayStereo', 'STEREO', 0)),
     238, 104, 68, 66, 40)
group(L, 'SPRING REVERB (pre)', 522, 52, 284, 106)
krow((('sld_SpringReverbLevel', 'LEVEL', 0), ('sld_SpringReverbTimbre', 'TIMBRE'), ('sld_SpringReverbDecay', 'DECAY'),
      ('sld_SpringReverbDamp', 'DAMP')), 530, 104, 68, 66, 40)
L.p(None, 'Group', 814, 52, 198, 106, label='REMOTE INPUT', LabelColor=BRASS, Style='Framed', show='Windows Mac')
L.p('vuRemoteIn', 'vuMeter', 828, 96, 108, 14, show='Windows Mac',
    child={'Color': '0xFF141414', 'Green': 3, 'Yellow': 2, 'Red': 1, 'LinearScale': 'true', 'RoundedStyle': 'true'})
caption(L, 'LEVEL', 828, 114, 108, colour=DIMTEXT)
icon(L, 'btn_Network_open', 'icon_network_w128.png', 952, 90, 40, 40, show='Windows Mac')

group(L, 'ROTARY EFFECT', 12, 166, 796, 340)
rocker(L, 'btn_RotaryOnOff', 'ROTARY', 30, 248, 80, 26)
L.p('sld_AmpSelection', 'ImgSlideSelector', 32, 310, 160, 90, Min=0, Max=3,
    child={'SlideImage': 'slide_amps.png', 'Frames': 4, 'ShowArrows': 'true', 'ArrowColor': '0xC0F0E6D0'})
rocker(L, 'btn_RotaryMemphis', 'MEMPHIS', 24, 456, 90, 24)
rocker(L, 'btn_RotaryFrontStop', 'FRONT STOP', 118, 456, 96, 24)
caption(L, 'HORN', 232, 190, 280)
caption(L, 'DRUM', 516, 190, 280)
krow((('sld_RotaryHornSlow', 'SLOW'), ('sld_RotaryHornFast', 'FAST'), ('sld_RotaryHornUp', 'RISE'), ('sld_RotaryHornDn', 'FALL'),
      ('sld_RotaryBassSlow', 'SLOW'), ('sld_RotaryBassFast', 'FAST'), ('sld_RotaryBassUp', 'RISE'), ('sld_RotaryBassDn', 'FALL')),
     232, 234, 71, 68)
krow((('sld_RotaryBalance', 'BALANCE'), ('sld_RotaryAmbience', 'ROOM'), ('sld_RotaryCabinet', 'CABINET'),
      ('sld_RotaryMicAngle', 'ANGLE'), ('sld_RotaryMicDistance', 'DISTANCE'), ('sld_RotaryHornEQ', 'HORN EQ'),
      ('sld_RotaryMidReflect', 'REFLECT'), ('sld_RotaryDoppler', 'DOPPLER')), 232, 328, 71, 68)
krow((('sld_RotaryDryLeak', 'DRY LEAK', 0), ('sld_RotaryBassPort', 'PORT', 0), ('sld_RotaryTubeFeedback', 'TUBE FB', 0),
      ('sld_RotaryStopPosition', 'STOP POS', 0), ('sld_RotaryNoises', 'NOISES', 0)), 232, 436, 71, 68)

L.p(None, 'Group', 816, 194, 194, 300, label='Rotary Sub-Presets', LabelColor='0xFF6A5A48', Style='Custom')
icon(L, None, 'menu.png', 893, 236, 40, 40, opacity=0.8, mouse='false')
combo(L, 'cmb_SubPreset_Rotary', '', 'last', 'last', 40, 40, items=[(1, 'Reset')], menu=True, labelpos='Top', itemheight=30)
icon(L, 'btn_SubPreset_Add_Rotary', 'add_w64.png', 852, 340, 32, 32)
icon(L, 'btn_SubPreset_Del_Rotary', 'del_w64.png', 942, 340, 32, 32)
caption(L, 'STORE', 838, 376, 60, colour=DIMTEXT)
caption(L, 'DELETE', 928, 376, 60, colour=DIMTEXT)

group(L, 'FET LIMITER (post)', 12, 516, 284, 244)
rocker(L, 'btn_LimiterOnOff', '', 24, 548, 80, 24)
L.p('vuLimiterGR', 'vuMeter', 116, 552, 168, 12,
    child={'Color': '0xFF141414', 'Green': 0, 'Yellow': 0, 'Red': 7, 'LinearScale': 'true', 'Reversed': 'true', 'RoundedStyle': 'true'})
caption(L, 'GAIN REDUCTION', 116, 566, 168, colour=DIMTEXT)
krow((('sld_LimiterInput', 'INPUT'), ('sld_LimiterOutput', 'OUTPUT'), ('sld_LimiterAttack', 'ATTACK'), ('sld_LimiterRelease', 'RELEASE')),
     20, 622, 68, 66)
combo(L, 'cmb_LimiterRatio', 'RATIO', 104, 714, 100, items=[(1, '2:1'), (2, '4:1'), (3, '8:1'), (4, '12:1')])

group(L, 'EQ (post)', 304, 516, 236, 244)
krow((('sld_Bass', 'BASS'), ('sld_Mid', 'MIDDLE'), ('sld_Treble', 'TREBLE')), 312, 622, 74, 72)
cknob(L, 'sld_MidFreq', 'MID FREQ', 386, 708, 72, 44)

group(L, 'DIGITAL REVERB (post)', 548, 516, 300, 244)
krow((('sld_Reverb', 'MIX', 0.1), ('sld_DigitalReverbDecay', 'DECAY'), ('sld_DigitalReverbDamp', 'DAMP'),
      ('sld_DigitalReverbDiffusion', 'DIFFUSE')), 554, 622, 72, 70)
krow((('sld_DigitalReverbPreDelay', 'PRE-DLY', 0.2), ('sld_DigitalReverbRoomSize', 'SIZE'),
      ('sld_DigitalReverbHiShelf', 'HI SHELF', 0.2), ('sld_DigitalReverbLoShelf', 'LO SHELF', 0.8)), 554, 708, 72, 70)
L.p(None, 'Group', 856, 516, 156, 244, label='Reverb Sub-Presets', LabelColor='0xFF6A5A48', Style='Custom')
icon(L, None, 'menu.png', 914, 566, 40, 40, opacity=0.8, mouse='false')
combo(L, 'cmb_SubPreset_Reverb', '', 'last', 'last', 40, 40, items=[(1, 'Reset')], menu=True, labelpos='Top', itemheight=30)
icon(L, 'btn_SubPreset_Add_Reverb', 'add_w64.png', 878, 660, 32, 32)
icon(L, 'btn_SubPreset_Del_Reverb', 'del_w64.png', 956, 660, 32, 32)
caption(L, 'STORE', 864, 696, 60, colour=DIMTEXT)
caption(L, 'DELETE', 942, 696, 64, colour=DIMTEXT)

# 5. SETTINGS ------------------------------------------------------------------------------
L.panel(ID='panel_settings', Name='SETTINGS', Color='0xFF202020', Background='settings_bkg.png')
title(L, 'GLOBAL SETTINGS / MIDI MAP')
icon(L, 'btn_Show_MidiMonitor', 'icon_MidiMonitor_w128.png', 780, 8, 32, 32)
icon(L, 'btn_Cloud_MidiMap_Download', 'cloud_dn_w128.png', 828, 8, 32, 32)
icon(L, 'btn_Cloud_MidiMap_Upload', 'cloud_up_w128.png', 876, 8, 32, 32)
icon(L, 'btn_Settings_Help', 'icon_help_w128.png', 924, 8, 32, 32)
icon(L, 'btn_Settings_close', 'cancel_w128.png', 976, 8, 32, 32)
caption(L, 'ORGAN', 20, 64, 260, justify='left')
combo(L, 'cmb_GlobalTuning', 'TUNING', 20, 110, 260, labelpos='Top', default=11,
      items=[(n, 'A = %d Hz%s' % (429 + n, ' (default)' if n == 11 else '')) for n in range(1, 22)])
combo(L, 'cmb_SustainPedalFunction', 'SUSTAIN PEDAL', 20, 164, 260, labelpos='Top',
      items=[(1, 'OFF'), (2, 'Rotary Slow/Fast Latched'), (3, 'Rotary Slow/Fast Momentary'), (7, 'Rotary Stop/Fast Latched'),
             (8, 'Rotary Stop/Fast Momentary'), (4, 'Sustain Upper'), (5, 'Sustain Lower'), (6, 'Sustain All')])
combo(L, 'cmb_SwellPedalCurve', 'SWELL PEDAL CURVE', 20, 218, 260, labelpos='Top',
      items=[(1, 'Linear'), (2, 'Exponential'), (3, 'Logarithmic'), (4, 'Reverse Linear'), (5, 'Reverse Exponential'),
             (6, 'Reverse Logarithmic')])
combo(L, 'cmb_WindowSize', 'WINDOW SIZE', 20, 272, 260, labelpos='Top', show='Mac Windows',
      items=[(1, 'Smaller (70%)'), (2, 'Small (85%)'), (3, 'Normal (100%)'), (4, 'Large (115%)'), (5, 'Larger (130%)')])
caption(L, 'MIDI CHANNELS', 310, 64, 300, justify='left')
chans = [(n, str(n)) for n in range(1, 17)] + [(17, 'OFF')]
combo(L, 'cmb_MidiChannelUpper', 'UPPER', 310, 110, 90, labelpos='Top', items=chans)
combo(L, 'cmb_MidiChannelLower', 'LOWER', 414, 110, 90, labelpos='Top', items=chans)
combo(L, 'cmb_MidiChannelPedal', 'PEDAL', 518, 110, 90, labelpos='Top', items=chans)
caption(L, 'MIDI', 310, 150, 300, justify='left')
rocker(L, 'btn_ReceiveMidiPC', 'PROGRAM CHANGE', 310, 196, 136, 24)
rocker(L, 'btn_ReceiveMidiCC', 'CONTROLLERS', 456, 196, 110, 24)
rocker(L, 'btn_UseAftertouch', 'AFTERTOUCH', 576, 196, 110, 24)
rocker(L, 'btn_DbPresetOctave', 'PRESET KEYS', 310, 250, 136, 24)
rocker(L, 'btn_SendCCsnapshot', 'SEND SNAPSHOT', 456, 250, 120, 24)
rocker(L, 'btn_MidiProcessor_Enable', 'SCRIPT', 586, 250, 100, 24)
caption(L, 'TOOLS', 720, 64, 290, justify='left')
square(L, 'btn_MidiProcessor_open', 'MIDI SCRIPT', 720, 108, 180, 30)
L.p('btn_OpenDeviceSettings', 'TextButton', 720, 150, 180, 30, label='AUDIO / MIDI DEVICES', show='Standalone',
    child={'Color': '0xFF2E2A26'})
rocker(L, 'btn_EnableBackgroundAudio', 'BACKGROUND AUDIO', 720, 250, 150, 24, show='Standalone', hide='Mac Windows')
caption(L, 'MIDI CONTROLLER MAP', 20, 314, 400, justify='left')
L.p('table_MidiMap', 'TableList', 20, 338, 710, 366,
    child={'HeaderHeight': 22, 'RowHeight': 30, 'AllowSelection': 'Single', 'MobileStyle': 'true',
           'BackgroundColor': '0xFF242420'},
    columns=[{'Title': t, 'Width': w} for t, w in (('Parameter', 350), ('Channel', 60), ('CC', 60), ('Min', 60), ('Max', 60),
                                                   ('Rev', 30), ('Latch', 30), ('Lock', 30))])
square(L, 'btn_MidiMap_ResetSelected', 'RESET SELECTED', 20, 716, 160, 32)
square(L, 'btn_MidiMap_ResetAll', 'RESET ALL', 190, 716, 130, 32)
square(L, 'btn_MidiMap_Import', 'IMPORT', 460, 716, 130, 32)
square(L, 'btn_MidiMap_Export', 'EXPORT', 600, 716, 130, 32)

# 6. MIDI processor ------------------------------------------------------------------------
L.panel(ID='panel_midi_processor', Name='JAVASCRIPT MIDI PROCESSOR', Color='0xFF202020')
title(L, 'JAVASCRIPT MIDI PROCESSOR', w=440)
rocker(L, 'btn_MidiProcessor_Enable', 'ENABLED', 600, 13, 80, 24, labelpos='Left')
icon(L, 'btn_Cloud_MidiProcessor_Download', 'cloud_dn_w128.png', 828, 8, 32, 32)
icon(L, 'btn_Cloud_MidiProcessor_Upload', 'cloud_up_w128.png', 876, 8, 32, 32)
icon(L, 'btn_MidiProcessor_Help', 'icon_help_w128.png', 924, 8, 32, 32)
icon(L, 'btn_MidiProcessor_close', 'cancel_w128.png', 976, 8, 32, 32)

# 7. AUDITION ------------------------------------------------------------------------------
L.panel(ID='panel_audition', Name='AUDITION', Color='0xFF202020')
title(L, 'MIDI FILE RECORDER / PLAYER')
icon(L, 'btn_Audition_Help', 'icon_help_w128.png', 924, 8, 32, 32)
icon(L, 'btn_Audition_close', 'cancel_w128.png', 976, 8, 32, 32)
rocker(L, 'btn_SessionRecorder', 'SESSION RECORDER', 20, 80, 160, 28)
square(L, 'btn_Audition_Rewind', '', 200, 64, 64, 48, image='icon_rewind_b128.png', colour='0xFFD8D0C0')
square(L, 'btn_Audition_Play', '', 274, 64, 64, 48, latch=True, image='icon_play_b128.png', colour='0xFFD8D0C0')
square(L, 'btn_Audition_LoadMidifile', 'LOAD MIDI FILE', 420, 72, 160, 32)
square(L, 'btn_Audition_SaveMidifile', 'SAVE MIDI FILE', 590, 72, 160, 32)
square(L, 'btn_Audition_RenderWAV', 'RENDER WAV', 844, 72, 160, 32, show='Standalone')

# 8. AUDIO PLAYER --------------------------------------------------------------------------
L.panel(ID='panel_audioplayer', Name='AUDIO PLAYER', Color='0x00000000')
L.p('lbl_AudioPlayer_PageTitle', 'Label', 20, 8, 480, 32, child={'Color': IVORY, 'Style': 'Bold'}, text='AUDIO PLAYER')
icon(L, 'btn_AudioPlayer_Help', 'icon_help_w128.png', 924, 8, 32, 32)
icon(L, 'btn_AudioPlayer_close', 'cancel_w128.png', 976, 8, 32, 32)
combo(L, 'cmb_AudioPlayer_SongList', '', 74, 60, 876, 32, items=[(1, 'Tap Eject icon to load a new file')])
icon(L, 'btn_AudioPlayer_Prev', 'arrow_left_w128.png', 20, 60, 40, 32)
icon(L, 'btn_AudioPlayer_Next', 'arrow_right_w128.png', 'right-74', 60, 40, 32)
square(L, 'btn_AudioPlayer_Load', '', 20, 660, 72, 56, image='icon_eject_b128.png', colour='0xFFD8D0C0')
square(L, 'btn_AudioPlayer_Play', '', 102, 660, 72, 56, latch=True, image='icon_play_b128.png', colour='0xFFD8D0C0')
square(L, 'btn_AudioPlayer_Solo_L', 'SOLO L', 214, 672, 90, 32, latch=True)
square(L, 'btn_AudioPlayer_Solo_R', 'SOLO R', 314, 672, 90, 32, latch=True)
rocker(L, 'btn_AudioPlayer_AutoPlay', 'AUTO PLAY', 460, 680, 80, 26)
rocker(L, 'btn_AudioPlayer_MMC', 'MIDI MACHINE CONTROL', 580, 680, 190, 26)
cknob(L, 'sld_AudioPlayer_Volume', 'VOLUME', 900, 660, 80, 56, 0.8)

# 9. HELP ----------------------------------------------------------------------------------
L.panel(ID='panel_help', Name='HELP', Color='0xFF1A1818')
icon(L, 'btn_Help_home', 'icon_home_w128.png', 20, 12, 36, 36)
icon(L, 'btn_Help_back', 'arrow_left_w128.png', 68, 12, 36, 36)
icon(L, 'btn_Help_next', 'arrow_right_w128.png', 116, 12, 36, 36)
icon(L, 'btn_Help_search', 'search_w256.png', 164, 14, 32, 32)
L.p('lbl_VersionInfo', 'Label', 220, 14, 300, 32, child={'Color': DIMTEXT, 'Style': 'Bold'}, text="User's manual")
combo(L, 'cmb_Help_export', '', 840, 14, 32, 32, menu=True, labelpos='Top', show='Standalone Windows Mac', hide='iOS',
      items=[(1, 'Export Manual as HTML file'), (2, 'Export Manual as PNG image')], itemwidth=340)
icon(L, None, 'text_w256.png', 'last', 'last', 32, 32, show='Standalone Windows Mac', hide='iOS', opacity=0.8, mouse='false')
icon(L, 'btn_Help_close', 'cancel_w128.png', 976, 12, 36, 36)
L.p('text_Help', 'HtmlView', 5, 60, 1014, 704, child={'Color': '0xFFE8E0D0', 'Scroll': 'true', 'MobileStyle': 'true', 'src': ''})

# 10. DEVICE SETTINGS (standalone) ---------------------------------------------------------
L.panel(ID='panel_device_settings', Name='DEVICE SETTINGS', Color='0xFF000000', SpecialFunction='AudioMidiSettings',
        WithCloseButton='true', ContentColor='0xFF323230')
L.p('lbl_CPU', 'Label', 5, 'bottom-25', 100, 18, show='Standalone', child={'Color': DIMTEXT}, text='CPU: 0%')

open(OUT + '/ZW6II.xml', 'w', newline='').write(L.text())

# Keyboard window ------------------------------------------------------------------------
K2 = Layout('Edit Window', '', 950, 365)
K2.panel(ID='panel_keyboard', Name='KEYBOARD', Color='0xF0000000')
K2.p(None, 'Label', 20, 16, 180, 32, child={'Color': IVORY, 'Style': 'Bold'}, text='KEYBOARD')
# The two mode buttons latch, so that the one in use shows lit (the editor keeps one on).
square(K2, 'btn_Keyboard_ShowAll', 'SHOW ALL', 210, 18, 120, 30, latch=True)
square(K2, 'btn_Keyboard_ShowSmall', '3 OCTAVES', 340, 18, 120, 30, latch=True)
rocker(K2, 'btn_Keyboard_Select', '', 480, 20, 140, 28, on='LOWER', off='UPPER', full=True)
K2.p('lbl_Chord', 'Label', 636, 16, 250, 32, child={'Color': AMBER, 'Style': 'Bold', 'Justify': 'center'}, text='')
icon(K2, 'btn_Keyboard_close', 'cancel_w128.png', 900, 16, 32, 32)
kb = {'StartNote': 36, 'EndNote': 96, 'VisibleNotes': 36, 'WhiteColor': '0xFFF0EDDE'}
# Each manual carries its name above its keys.
K2.p('lbl_Keyboard_Upper', 'Label', 12, 50, 300, 20, child={'Color': BRASS, 'Style': 'Bold'}, text='UPPER MANUAL')
K2.p('kbd_Upper', 'Keyboard', 0, 72, 950, 132, child=dict(kb, Channel=1, Scroll='false'))
K2.p('lbl_Keyboard_Lower', 'Label', 12, 208, 300, 20, child={'Color': BRASS, 'Style': 'Bold'}, text='LOWER MANUAL')
K2.p('kbd_Lower', 'Keyboard', 0, 230, 950, 132, child=dict(kb, Channel=2, Scroll='false'))
K2.p('kbd_Small', 'Keyboard', 0, 70, 950, 290,
     child={'StartNote': 36, 'EndNote': 96, 'VisibleNotes': 22, 'WhiteColor': '0xFFF0EDDE', 'Channel': 1, 'Scroll': 'true'})
open(OUT + '/KeyboardWindow.xml', 'w', newline='').write(K2.text())

# Remote input window --------------------------------------------------------------------
R = Layout('Network Window', '', 420, 250)
R.panel(ID='panel_remote_input', Name='REMOTE INPUT', Color='0xF8303030')
R.p(None, 'Label', 16, 18, 348, 28, child={'Color': IVORY, 'Style': 'Bold'}, text='REMOTE INPUT SETTINGS')
icon(R, 'btn_Network_close', 'cancel_w128.png', 372, 16, 32, 32)
rocker(R, 'btn_Network_Enable', 'Network Input', 150, 96, 120, 30)
caption(R, 'PORT (click to change)', 60, 150, 300, colour=DIMTEXT)
R.p('lbl_Network_Port', 'Label', 110, 172, 200, 40, HelpText='Click to change the network port',
    child={'Color': IVORY, 'BackgroundColor': '0xFF1A1816', 'Style': 'Bold', 'Justify': 'center', 'Mouse': 'true'}, text='65535')
open(OUT + '/RemoteInputWindow.xml', 'w', newline='').write(R.text())

#pragma once

/** A host that renders and never asks for an editor: a render server, a scanner, a
    headless session. The LV2 check runs itself as that host in a child process of its
    own (`zw6_lv2_check --headless-render lv2|vst3 GO_FILE`), so that whatever the plug-in
    does with a display is the child's alone: it loads the built LV2 through lilv or the
    built VST3 through its own interfaces, renders notes and parameter changes, saves and
    restores the state, and says on its output whether anything in the process is
    connected to a display or has loaded the X11 library. It then waits for GO_FILE
    (the test removes the display it was given first) and renders, saves and restores
    again. Its exit status is 0 when it rendered sound throughout. */
namespace HeadlessRender
{
/** The child's whole run; argv as main gets it. */
int runChild (int argc, char** argv);
}

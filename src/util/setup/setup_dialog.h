// The setup dialog's option logic, without any user-interface calls.
//
// A front-end (the GTK dialog, or the command line) owns a SetupDialog, calls
// setup_dialog_init once, mirrors the viewer's changes into the selections and
// check flags, and reports each change with setup_dialog_command, exactly as
// a dialog control would notify its dialog. VideoSettings then always equals
// what the dialog shows.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "util/setup/video_settings.h"

// Control ids and end codes.
enum SetupDialogId {
    SETUP_ID_RUNIT = 1,        // end code: accept
    SETUP_ID_NAH = 2,          // end code: decline (also Esc and the close box)
    SETUP_ID_RESOLUTION = 100,
    SETUP_ID_FULLSCREEN = 101,
    SETUP_ID_AA = 102,
    SETUP_ID_VSYNC = 103,
    SETUP_ID_ASPECT = 104,
};

// Notification code of a drop-down list whose selection was ended and accepted.
enum { SETUP_NOTIFY_SELECTION_ACCEPTED = 9 };

// What the platform says about fullscreen modes.
struct FullscreenModes {
    enum Kind { NONE, ANY_SIZE, LIST } kind = NONE;
    std::vector<std::pair<int, int>> largest_first;  // (width, height) for LIST
};

struct SetupDialog {
    std::vector<std::string> resolutions;
    std::vector<std::string> aa_modes;
    std::vector<std::string> aspects;
    int resolution_selected = -1;  // index into resolutions, -1 = none
    int aa_selected = -1;
    int aspect_selected = -1;
    bool fullscreen_checked = false;
    bool vsync_checked = false;
};

// Fills the lists and selections from the platform's modes and the settings,
// then notifies itself once per option control so the settings match. With no
// fullscreen modes at all nothing is filled, the settings keep their values
// and -1 is returned; otherwise 0.
int setup_dialog_init(SetupDialog* dialog, const FullscreenModes& modes, VideoSettings* settings);

// Handles one control notification. Returns the end code (1 or 2) when the
// command ends the dialog, else 0. An unknown aspect text is fatal.
int setup_dialog_command(SetupDialog* dialog, VideoSettings* settings, int id, int code);

// Selects the entry with `text` in `list`, appending it first if missing;
// returns its index. Used by the command-line front-end.
int setup_dialog_select_text(std::vector<std::string>* list, const std::string& text);

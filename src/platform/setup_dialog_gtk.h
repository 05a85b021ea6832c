// The setup dialog on screen: a modal GTK 3 dialog over the portable model.
#pragma once

#include "util/setup/setup_dialog.h"

// Shows the dialog for an initialised model and runs it until the viewer
// ends it. Returns 1 for "Runit", 2 for "Nah", Esc or the close box; 2 as well
// when no display can be opened.
int run_setup_dialog_gtk(SetupDialog* dialog, VideoSettings* settings);

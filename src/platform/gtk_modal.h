// Modal GTK dialogs that still let the program be asked to end.
//
// Once SDL is running it turns SIGTERM and SIGINT into a quit event in its
// own queue, which a GTK main loop never reads: a dialog on screen would
// outlive a `kill` or a session's end until someone answered it.
#pragma once

#include <gtk/gtk.h>

// Runs `dialog` as gtk_dialog_run does, except that a quit request queued in
// SDL meanwhile (looked for ten times a second) closes it with
// `response_on_quit`. The quit event stays queued for the caller's loop.
gint platform_gtk_run_modal(GtkDialog* dialog, gint response_on_quit);

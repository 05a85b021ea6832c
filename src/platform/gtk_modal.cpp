#include "platform/gtk_modal.h"

#include <SDL/SDL.h>

namespace {

struct QuitWatch {
    GtkDialog* dialog;
    gint response;
};

// Peeks (without taking) for a quit event; none, or SDL not running, leaves
// the dialog open.
gboolean close_on_quit(gpointer data) {
    auto* watch = static_cast<QuitWatch*>(data);
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0) {
        gtk_dialog_response(watch->dialog, watch->response);
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

gint platform_gtk_run_modal(GtkDialog* dialog, gint response_on_quit) {
    QuitWatch watch{dialog, response_on_quit};
    const guint source = g_timeout_add(100, close_on_quit, &watch);
    const gint response = gtk_dialog_run(dialog);
    g_source_remove(source);
    return response;
}

// Message boxes through standard error and, when interactive, GTK 3.
#include "platform/message_box.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "platform/gtk_modal.h"

namespace {

// One instance is shared by the functions below. The collected string is borrowed: it must stay
// alive until platform_collect_boxes is given null or another string.
struct MessageBoxState {
    bool interactive = false;
    bool gtk_tried = false;
    bool gtk_ready = false;
    std::string* collected = nullptr;  // see platform_collect_boxes
};

MessageBoxState& state() {
    static MessageBoxState s;
    return s;
}

GtkMessageType gtk_type_of(MessageBoxIcon icon) {
    switch (icon) {
        case MESSAGE_ICON_ERROR: return GTK_MESSAGE_ERROR;
        case MESSAGE_ICON_WARNING: return GTK_MESSAGE_WARNING;
        case MESSAGE_ICON_QUESTION: return GTK_MESSAGE_QUESTION;
        case MESSAGE_ICON_INFORMATION: return GTK_MESSAGE_INFO;
        default: return GTK_MESSAGE_OTHER;
    }
}

// Lets GTK finish unmapping a dialog before control returns to the caller.
void drain_gtk_events() {
    while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace

void platform_set_interactive(bool interactive) { state().interactive = interactive; }
void platform_collect_boxes(std::string* into) { state().collected = into; }
bool platform_is_interactive() { return state().interactive; }

// The outcome of the first call is kept, failure included, so later calls return at once without
// trying again.
bool platform_gtk_init() {
    MessageBoxState& s = state();
    if (!s.gtk_tried) {
        s.gtk_tried = true;
        // A busy display may refuse a connection for a moment.
        for (int tries = 0; tries < 20 && !s.gtk_ready; ++tries) {
            s.gtk_ready = gtk_init_check(nullptr, nullptr);
            // Checked only after an attempt has failed, so a display GTK reaches without DISPLAY
            // still works. With DISPLAY set, 20 failures 100 ms apart take about two seconds
            // before giving up.
            if (!s.gtk_ready && getenv("DISPLAY") == nullptr) break;
            if (!s.gtk_ready) g_usleep(100000);
        }
    }
    return s.gtk_ready;
}

MessageBoxResult platform_message_box(const char* caption, const char* text,
                                      MessageBoxButtons buttons, MessageBoxIcon icon) {
    // Collecting takes precedence over the interactive setting, so nothing blocks while it is on.
    if (std::string* into = state().collected) {
        *into += std::string(caption) + ": " + text + "\n";
        return MESSAGE_RESULT_OK;
    }
    fprintf(stderr, "%s\n\n%s\n", caption, text);
    fflush(stderr);

    // The interactive test comes first, so a non-interactive run never starts GTK. When GTK cannot
    // start, even an OK/Cancel box answers OK.
    if (!state().interactive || !platform_gtk_init()) return MESSAGE_RESULT_OK;

    // The text goes in as an argument to "%s", so a percent sign in it is shown as it is and not
    // read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(
        nullptr, GTK_DIALOG_MODAL, gtk_type_of(icon),
        buttons == MESSAGE_BOX_OK_CANCEL ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(dialog), caption);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    // Asked to end meanwhile: an OK box is answered, an OK/Cancel one cancelled.
    const gint on_quit = buttons == MESSAGE_BOX_OK ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL;
    gint response = platform_gtk_run_modal(GTK_DIALOG(dialog), on_quit);
    gtk_widget_destroy(dialog);
    drain_gtk_events();

    if (buttons == MESSAGE_BOX_OK) return MESSAGE_RESULT_OK;
    // Esc and the close box give GTK response codes other than OK, so they count as Cancel here; a
    // box with only OK has already returned.
    return response == GTK_RESPONSE_OK ? MESSAGE_RESULT_OK : MESSAGE_RESULT_CANCEL;
}

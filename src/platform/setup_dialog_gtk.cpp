// GTK 3 front-end of the setup dialog: the same title, labels, controls,
// order, mnemonics and default button as the dialog model describes; every
// change is reported to the model as the matching control notification.
#include "platform/setup_dialog_gtk.h"

#include <gtk/gtk.h>

#include "platform/gtk_modal.h"
#include "platform/message_box.h"

namespace {

struct GtkSetupDialog {
    SetupDialog* model;
    VideoSettings* settings;
    GtkWidget* resolution;
    GtkWidget* aa;
    GtkWidget* aspect;
    GtkWidget* fullscreen;
    GtkWidget* vsync;
};

GtkWidget* make_combo(const std::vector<std::string>& entries, int selected) {
    GtkWidget* combo = gtk_combo_box_text_new();
    for (const std::string& e : entries) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), e.c_str());
    }
    if (selected >= 0) gtk_combo_box_set_active(GTK_COMBO_BOX(combo), selected);
    return combo;
}

void on_combo_changed(GtkComboBox* combo, gpointer data) {
    GtkSetupDialog* d = static_cast<GtkSetupDialog*>(data);
    int index = gtk_combo_box_get_active(combo);
    int id;
    if (GTK_WIDGET(combo) == d->resolution) {
        d->model->resolution_selected = index;
        id = SETUP_ID_RESOLUTION;
    } else if (GTK_WIDGET(combo) == d->aa) {
        d->model->aa_selected = index;
        id = SETUP_ID_AA;
    } else {
        d->model->aspect_selected = index;
        id = SETUP_ID_ASPECT;
    }
    setup_dialog_command(d->model, d->settings, id, SETUP_NOTIFY_SELECTION_ACCEPTED);
}

void on_check_toggled(GtkToggleButton* button, gpointer data) {
    GtkSetupDialog* d = static_cast<GtkSetupDialog*>(data);
    bool checked = gtk_toggle_button_get_active(button);
    if (GTK_WIDGET(button) == d->fullscreen) {
        d->model->fullscreen_checked = checked;
        setup_dialog_command(d->model, d->settings, SETUP_ID_FULLSCREEN, 0);
    } else {
        d->model->vsync_checked = checked;
        setup_dialog_command(d->model, d->settings, SETUP_ID_VSYNC, 0);
    }
}

// Return accepts the dialog from any control but a push button (which
// Return presses itself), as in a dialog with a default button.
gboolean on_key_press(GtkWidget* dialog, GdkEventKey* event, gpointer) {
    if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter) return FALSE;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
    if (focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) return FALSE;
    gtk_dialog_response(GTK_DIALOG(dialog), SETUP_ID_RUNIT);
    return TRUE;
}

GtkWidget* make_label(const char* text) {
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    return label;
}

}  // namespace

int run_setup_dialog_gtk(SetupDialog* model, VideoSettings* settings) {
    if (!platform_gtk_init()) return SETUP_ID_NAH;

    GtkSetupDialog d;
    d.model = model;
    d.settings = settings;

    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Pluvos");
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 10);

    // Controls in the dialog's order: three labelled lists, then the buttons
    // and the two check boxes.
    d.resolution = make_combo(model->resolutions, model->resolution_selected);
    d.aa = make_combo(model->aa_modes, model->aa_selected);
    d.aspect = make_combo(model->aspects, model->aspect_selected);
    gtk_grid_attach(GTK_GRID(grid), make_label("Choose resolution"), 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), d.resolution, 1, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), make_label("Anti-aliasing"), 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), d.aa, 1, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), make_label("Aspect ratio"), 0, 2, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), d.aspect, 1, 2, 1, 1);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* runit = gtk_dialog_add_button(GTK_DIALOG(dialog), "_Runit", SETUP_ID_RUNIT);
    GtkWidget* nah = gtk_dialog_add_button(GTK_DIALOG(dialog), "_Nah", SETUP_ID_NAH);
    // Move the buttons out of the action area into the grid, beside the boxes.
    g_object_ref(runit);
    g_object_ref(nah);
    gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(runit)), runit);
    gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(nah)), nah);
    gtk_box_pack_start(GTK_BOX(buttons), runit, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(buttons), nah, TRUE, TRUE, 0);
    g_object_unref(runit);
    g_object_unref(nah);
    gtk_grid_attach(GTK_GRID(grid), buttons, 0, 3, 1, 2);

    d.fullscreen = gtk_check_button_new_with_mnemonic("_Fullscreen");
    d.vsync = gtk_check_button_new_with_mnemonic("_Vsync enable");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.fullscreen), model->fullscreen_checked);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.vsync), model->vsync_checked);
    gtk_grid_attach(GTK_GRID(grid), d.fullscreen, 1, 3, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), d.vsync, 1, 4, 1, 1);

    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid);

    // Signals are connected after the initial values so that only the
    // viewer's changes notify the model (it has notified itself already).
    g_signal_connect(d.resolution, "changed", G_CALLBACK(on_combo_changed), &d);
    g_signal_connect(d.aa, "changed", G_CALLBACK(on_combo_changed), &d);
    g_signal_connect(d.aspect, "changed", G_CALLBACK(on_combo_changed), &d);
    g_signal_connect(d.fullscreen, "toggled", G_CALLBACK(on_check_toggled), &d);
    g_signal_connect(d.vsync, "toggled", G_CALLBACK(on_check_toggled), &d);

    g_signal_connect(dialog, "key-press-event", G_CALLBACK(on_key_press), nullptr);
    gtk_widget_set_can_default(runit, TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), SETUP_ID_RUNIT);
    gtk_widget_show_all(dialog);
    gtk_widget_grab_focus(runit);

    // Asked to end while the dialog is up: as if "Nah" were pressed.
    gint response = platform_gtk_run_modal(GTK_DIALOG(dialog), SETUP_ID_NAH);
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();

    // Esc, the close box and "Nah" all end with the Cancel code.
    int end_code = response == SETUP_ID_RUNIT ? SETUP_ID_RUNIT : SETUP_ID_NAH;
    return setup_dialog_command(model, settings, end_code, 0);
}

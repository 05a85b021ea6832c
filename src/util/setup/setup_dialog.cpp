// The setup dialog's lists, initial selections and command handling.
#include "util/setup/setup_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/util/fatal.h"

// Translates between video settings and what the dialog shows. Init fills the lists, derives the
// selections from the settings and then replays the controls' commands, so that settings and
// display agree before the user changes anything. Later changes take the same route through
// setup_dialog_command, which parses the text of the selected entry, so the list texts are data as
// well as labels. Both functions work on the settings passed in and not on the global declared
// here.
VideoSettings video_settings;

namespace {

// Each entry needs the form width, x, height, because the resolution command splits it at the x.
// Init selects the first one, so the replay stores 640 by 480.
const char* const any_size_resolutions[] = {
    "640x480",  "720x480",  "720x576",  "800x600",   "1024x768", "1152x864",  "1280x768",
    "1280x800", "1280x960", "1280x1024", "1360x768", "1440x900", "1600x1200"};

// The selected entry's text, or "" when nothing is selected (a list read
// fails the same way an empty text would parse).
std::string selected_text(const std::vector<std::string>& list, int selected) {
    if (selected < 0 || selected >= static_cast<int>(list.size())) return std::string();
    return list[selected];
}

}  // namespace

int setup_dialog_init(SetupDialog* dialog, const FullscreenModes& modes, VideoSettings* settings) {
    // Leaves before the dialog or the settings are touched.
    if (modes.kind == FullscreenModes::NONE) return -1;

    if (modes.kind == FullscreenModes::ANY_SIZE) {
        for (const char* r : any_size_resolutions) dialog->resolutions.push_back(r);
        dialog->resolution_selected = 0;
    } else {
        // The platform lists the largest mode first; the dialog shows the
        // smallest first.
        int matched = -1;
        // The test comes before the decrement, so i runs from the last index down to 0 and an
        // empty list is skipped without wrapping.
        for (size_t i = modes.largest_first.size(); i-- > 0;) {
            int w = modes.largest_first[i].first;
            int h = modes.largest_first[i].second;
            char text[32];
            snprintf(text, sizeof(text), "%ix%i", w, h);
            dialog->resolutions.push_back(text);
            if (w == settings->width && h == settings->height) {
                matched = static_cast<int>(dialog->resolutions.size()) - 1;
            }
        }
        dialog->resolution_selected = matched >= 0 ? matched : 0;
        // A size of -1 overrides the match and takes the last entry, which is the largest mode:
        // 1920x1080 and 1280x720 are listed in reverse and index 1 is selected.
        if (settings->width == -1 || settings->height == -1) {
            dialog->resolution_selected = static_cast<int>(dialog->resolutions.size()) - 1;
        }
    }

    dialog->aa_modes = {"None", "2x", "4x", "8x", "16x"};
    // A sample count without an entry, such as 6, selects "None", and the replay below then stores
    // 0.
    switch (settings->aa_samples) {
        case 2: dialog->aa_selected = 1; break;
        case 4: dialog->aa_selected = 2; break;
        case 8: dialog->aa_selected = 3; break;
        case 16: dialog->aa_selected = 4; break;
        default: dialog->aa_selected = 0; break;
    }

    dialog->aspects = {"4:3", "16:9", "16:10"};
    if (settings->aspect_num == 4 && settings->aspect_den == 3) {
        dialog->aspect_selected = 0;
    } else if (settings->aspect_num == 16 && settings->aspect_den == 10) {
        dialog->aspect_selected = 2;
    } else {
        // Every other ratio falls back to 16:9; settings of 5 and 4 become 16 and 9 in the replay.
        dialog->aspect_selected = 1;
    }

    dialog->fullscreen_checked = settings->fullscreen;
    dialog->vsync_checked = settings->vsync;

    // Sent as if the user had accepted each control, which writes fallback choices back into the
    // settings.
    const int order[] = {SETUP_ID_RESOLUTION, SETUP_ID_AA, SETUP_ID_FULLSCREEN, SETUP_ID_VSYNC,
                         SETUP_ID_ASPECT};
    for (int id : order) setup_dialog_command(dialog, settings, id, SETUP_NOTIFY_SELECTION_ACCEPTED);
    return 0;
}

// Returns the id for SETUP_ID_RUNIT and SETUP_ID_NAH without changing any setting, and 0 for
// everything else, unknown ids included.
int setup_dialog_command(SetupDialog* dialog, VideoSettings* settings, int id, int code) {
    switch (id) {
        case SETUP_ID_RUNIT:
        case SETUP_ID_NAH:
            return id;
        case SETUP_ID_RESOLUTION:
            if (code == SETUP_NOTIFY_SELECTION_ACCEPTED) {
                std::string text = selected_text(dialog->resolutions, dialog->resolution_selected);
                // "1280x800" splits at position 4 into 1280 and 800. With no x found, the height
                // text stays empty and atoi makes it 0.
                size_t x = text.find('x');
                std::string before = text.substr(0, x);
                std::string after = x == std::string::npos ? std::string() : text.substr(x + 1);
                settings->width = atoi(before.c_str());
                settings->height = atoi(after.c_str());
            }
            return 0;
        case SETUP_ID_FULLSCREEN:
            settings->fullscreen = dialog->fullscreen_checked;
            return 0;
        case SETUP_ID_AA:
            if (code == SETUP_NOTIFY_SELECTION_ACCEPTED) {
                std::string text = selected_text(dialog->aa_modes, dialog->aa_selected);
                if (text == "None") {
                    settings->aa_samples = 0;
                } else {
                    // "16x" is cut to "16" and stored as 16.
                    settings->aa_samples = atoi(text.substr(0, text.find('x')).c_str());
                }
            }
            return 0;
        case SETUP_ID_VSYNC:
            settings->vsync = dialog->vsync_checked;
            return 0;
        case SETUP_ID_ASPECT:
            if (code == SETUP_NOTIFY_SELECTION_ACCEPTED) {
                std::string text = selected_text(dialog->aspects, dialog->aspect_selected);
                if (text == "4:3") {
                    settings->aspect_num = 4;
                    settings->aspect_den = 3;
                } else if (text == "16:9") {
                    settings->aspect_num = 16;
                    settings->aspect_den = 9;
                } else if (text == "16:10") {
                    settings->aspect_num = 16;
                    settings->aspect_den = 10;
                } else {
                    // Reached when the text is none of the three, which includes a selection
                    // outside the list.
                    FATAL("Unrecognized aspect ratio option %s!", text.c_str());
                }
            }
            return 0;
        default:
            return 0;
    }
}

// Returns the index of the first exact match; otherwise the text is appended and its new index
// returned, so the result is a valid position in the list.
int setup_dialog_select_text(std::vector<std::string>* list, const std::string& text) {
    for (size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i] == text) return static_cast<int>(i);
    }
    list->push_back(text);
    return static_cast<int>(list->size()) - 1;
}

// Message boxes: the fatal report, loader warnings and the OK/Cancel
// extension warning.
//
// Every box is written to standard error as the caption, a blank line and the
// text. In an interactive run (see platform_set_interactive) it is also shown
// as a modal GTK dialog with the same caption, text, buttons and icon. A
// non-interactive run never blocks: OK boxes return at once and an OK/Cancel
// box answers OK, its default button.
#pragma once

#include <string>

enum MessageBoxButtons { MESSAGE_BOX_OK, MESSAGE_BOX_OK_CANCEL };
enum MessageBoxIcon { MESSAGE_ICON_NONE, MESSAGE_ICON_ERROR, MESSAGE_ICON_WARNING,
                      MESSAGE_ICON_QUESTION, MESSAGE_ICON_INFORMATION };
enum MessageBoxResult { MESSAGE_RESULT_OK = 1, MESSAGE_RESULT_CANCEL = 2 };

MessageBoxResult platform_message_box(const char* caption, const char* text,
                                      MessageBoxButtons buttons, MessageBoxIcon icon);

// Whether boxes are shown on screen. Off by default (tools, tests, batch
// runs); the demo switches it on when a display is present and the viewer
// gave no setup option on the command line.
void platform_set_interactive(bool interactive);
bool platform_is_interactive();

// While `into` is not null, boxes are neither written nor shown: each one's
// caption and text are appended to *into (a line each) and an OK/Cancel box
// answers OK. How a reload collects a loader's warnings to report them as
// one message. Null ends the collecting.
void platform_collect_boxes(std::string* into);

// Starts GTK if it is not running yet; false when no display can be opened.
bool platform_gtk_init();

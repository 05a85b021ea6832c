// The loading screen: the logo above a progress bar, redrawn from inside the
// file accesses (at most every 40 ms), polling Esc while it is up, and faded
// to black in 500 ms before the music starts. Process-wide state; nothing is
// freed.
#pragma once

// Takes the video mode's size, clears both buffers to black and draws a first
// progress frame without logo. Installs the redraw as the file-access hook.
void loading_screen_begin(int width, int height);

// Loads "data/common/images/zentrolu_logo_transp.png" as the logo.
void loading_screen_load_logo();

// One redraw at `brightness` (0..1); unless `force`, only if 40 ms have passed
// since the last one. Esc or a quit request ends the program with status 1.
void loading_screen_update(float brightness, bool force);

// Fades to black over 500 ms, then stops all further updates.
void loading_screen_fade_out();

// The loading screen: the logo above a progress bar, redrawn from inside the
// file accesses (at most every 40 ms), polling Esc while it is up, and faded
// to black in 500 ms before the music starts. Process-wide state; nothing is
// freed.
#pragma once

#include <functional>

// Takes the video mode's size, clears both buffers to black and draws a first
// progress frame without logo. Installs the redraw as the file-access hook.
void loading_screen_begin(int width, int height);

// Loads "data/common/images/zentrolu_logo_transp.png" as the logo.
void loading_screen_load_logo();

// One redraw at `brightness` (0..1); unless `force`, only if 40 ms have passed
// since the last one. Esc or a quit request ends the program with status 1.
void loading_screen_update(float brightness, bool force);

// Fades to black over 500 ms, then stops all further updates. Between its
// frames it runs `between` while that returns true (work that would
// otherwise wait for the fade, such as drawing the scenes once for the
// driver); the fade's brightness follows the clock, so it still ends after
// 500 ms, later only by the last piece of work begun before then.
void loading_screen_fade_out(const std::function<bool()>& between = nullptr);

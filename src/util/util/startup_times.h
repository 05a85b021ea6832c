// The start-up times file (--startup-times FILE): one line per step of the
// start-up as it ends, for finding where the time before the first picture
// goes.
//
// Format: a first line starting with '#' names the columns, then per step
//   STEP SECONDS
// SECONDS: the system's monotonic clock (CLOCK_MONOTONIC) when the step
// ended, so that a benchmark that started the program can subtract its own
// reading of the same clock taken just before the launch. Steps, in order:
// "main" (libraries loaded, the command line read), "window" (the window and
// its OpenGL context open), "data" (the data file read), "programs" (the
// shader programs compiled and linked), "scenes" (every scene set up),
// "music" (the stream decoded: it decodes beside the scenes' set-up, so this
// is the wait for what is left of it), "warm-up" (the real-time run's
// warm-up drawn) and "first-frame" (the first real-time frame swapped, the
// first shot written or the first captured frame read back). Steps a run
// does not take are absent.
#pragma once

#include <string>

// Creates (or truncates) the file and writes the header line; a file that
// cannot be written is a fatal error naming it.
void startup_times_open(const std::string& path);

// Appends STEP with the clock now; nothing without an open file. Each step is
// written once: a later mark of the same step is ignored (a run takes many
// frames but has one first frame).
void startup_mark(const char* step);

// Flushes and closes the file; a failed write is a fatal error naming it.
void startup_times_close();

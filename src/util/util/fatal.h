// The program's one fatal error report.
//
// A failed check ends the process where it is found: the caption
// "Error in file <source path>:<line>" and the formatted message are shown as
// a message box (and always written to standard error), the temporary files
// are removed, and the process exits with status 1. Nothing is returned to
// the caller, so no error codes travel through the layers.
//
// Source paths are relative to the repository (the build maps __FILE__).
// Every buffer is bounded: over-long messages are truncated, never overflowed.
#pragma once

#include <cstddef>

// Capacities of the report's buffers, terminator included.
enum { FATAL_CAPTION_SIZE = 100, FATAL_MESSAGE_SIZE = 5000, FATAL_TEXT_SIZE = 5000 };

// Formats the report's texts without showing them; used by fatal_report and
// by tests. `caption` gets "Error in file %s:%i", `text` gets "%s\n\n%s" of
// caption and message.
void fatal_format(const char* file, int line, const char* message, char* caption,
                  size_t caption_size, char* text, size_t text_size);

[[noreturn]] void fatal_report(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The report of a placeholder operation that a subclass must override: the
// box text is the filled caption "Error in file %s:%i", the caption "Error".
[[noreturn]] void fatal_placeholder(const char* file, int line);

// A hook that every fatal report (and placeholder report) calls with its
// caption and message before anything is shown. A hook that returns lets the
// report go on and end the process; one that throws unwinds the caller
// instead, which is how the fuzzing harnesses make a rejected input end that
// input and not the whole run. Null, the default, for no hook.
using FatalHook = void (*)(const char* caption, const char* message);
// Installs `hook` and returns the one it replaces.
FatalHook set_fatal_hook(FatalHook hook);

// A thread that runs work beside the main thread (reading the data file
// while the window opens) must not end the process from under it, nor show
// a box: with its reports deferred, a fatal report on that thread unwinds it
// with a FatalDeferred holding the caption and message, which the thread
// that waits for the work then reports with fatal_report_deferred, the same
// texts, box and exit status as where it was found.
struct FatalDeferred {
    char caption[FATAL_CAPTION_SIZE];
    char message[FATAL_MESSAGE_SIZE];
    char text[FATAL_TEXT_SIZE];  // what the box shows
};
// Defers (true) or restores (false) the fatal reports of the calling thread.
void fatal_defer_on_this_thread(bool defer);
[[noreturn]] void fatal_report_deferred(const FatalDeferred& report);

#define FATAL(...) fatal_report(__FILE__, __LINE__, __VA_ARGS__)

// "NAME is NULL" when a pointer (an allocation or a look-up) is null.
#define FATAL_IF_NULL(ptr)                                                      \
    do {                                                                        \
        if ((ptr) == nullptr) fatal_report(__FILE__, __LINE__, "%s is NULL", #ptr); \
    } while (0)

// "Failed assert EXPR" when a consistency check fails.
#define FATAL_ASSERT(expr)                                                      \
    do {                                                                        \
        if (!(expr)) fatal_report(__FILE__, __LINE__, "Failed assert %s", #expr); \
    } while (0)

#define FATAL_PLACEHOLDER() fatal_placeholder(__FILE__, __LINE__)

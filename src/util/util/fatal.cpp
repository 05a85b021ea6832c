// The fatal error report: bounded formatting, a message box, exit status 1.
#include "util/util/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/message_box.h"

namespace {

// Process-wide: set once by a harness before any input is read, or for the
// length of one guarded load (guarded_load.h).
FatalHook fatal_hook = nullptr;

thread_local bool defer_reports = false;

// Shows a formatted report and ends the process, or unwinds the thread when
// its reports are deferred.
[[noreturn]] void report(const char* caption, const char* message, const char* text) {
    if (defer_reports) {
        FatalDeferred deferred;
        snprintf(deferred.caption, sizeof(deferred.caption), "%s", caption);
        snprintf(deferred.message, sizeof(deferred.message), "%s", message);
        snprintf(deferred.text, sizeof(deferred.text), "%s", text);
        throw deferred;
    }
    if (fatal_hook) fatal_hook(caption, message);
    platform_message_box(caption, text, MESSAGE_BOX_OK, MESSAGE_ICON_ERROR);
    // exit() runs the platform's exit handlers, which remove temporary files.
    exit(1);
}

}  // namespace

void fatal_defer_on_this_thread(bool defer) { defer_reports = defer; }

void fatal_report_deferred(const FatalDeferred& deferred) {
    // On a thread whose own reports are deferred this passes the report on.
    report(deferred.caption, deferred.message, deferred.text);
}

FatalHook set_fatal_hook(FatalHook hook) {
    const FatalHook previous = fatal_hook;
    fatal_hook = hook;
    return previous;
}

void fatal_format(const char* file, int line, const char* message, char* caption,
                  size_t caption_size, char* text, size_t text_size) {
    snprintf(caption, caption_size, "Error in file %s:%i", file, line);
    snprintf(text, text_size, "%s\n\n%s", caption, message);
}

void fatal_report(const char* file, int line, const char* format, ...) {
    char caption[FATAL_CAPTION_SIZE];
    char message[FATAL_MESSAGE_SIZE];
    char text[FATAL_TEXT_SIZE];

    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);

    fatal_format(file, line, message, caption, sizeof(caption), text, sizeof(text));
    report(caption, message, text);
}

void fatal_placeholder(const char* file, int line) {
    char caption[FATAL_CAPTION_SIZE];
    snprintf(caption, sizeof(caption), "Error in file %s:%i", file, line);
    report("Error", caption, caption);
}

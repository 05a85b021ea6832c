// guarded_load: a fatal hook that throws, caught around one load.
#include "util/util/guarded_load.h"

#include <cstdio>

#include "platform/message_box.h"
#include "util/util/fatal.h"

namespace {

// Swaps in a fatal hook that throws LoadFailure, so a fatal report inside the load unwinds to
// guarded_load and becomes a false return with its text.
struct LoadFailure {
    std::string message;
};

// Throwing keeps report() from going on to its message box and exit(1).
[[noreturn]] void throw_load_failure(const char* /*caption*/, const char* message) {
    throw LoadFailure{message};
}

}  // namespace

bool guarded_load(const std::function<void()>& load, std::string* what) {
    std::string boxes;
    platform_collect_boxes(&boxes);
    const FatalHook previous = set_fatal_hook(throw_load_failure);
    bool ok = true;
    std::string failure;
    try {
        load();
    } catch (const LoadFailure& f) {
        ok = false;
        failure = f.message;
    }
    // Reached after success and LoadFailure alike, so later reports meet the earlier hook again.
    set_fatal_hook(previous);
    platform_collect_boxes(nullptr);
    if (ok) {
        if (!boxes.empty()) fprintf(stderr, "%s", boxes.c_str());
        what->clear();
        return true;
    }
    *what = boxes + failure;
    while (!what->empty() && (what->back() == '\n' || what->back() == ' ')) what->pop_back();
    return false;
}

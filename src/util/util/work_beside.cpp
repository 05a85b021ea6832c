// Work beside the main thread, its failures reported by the waiting thread.
#include "util/util/work_beside.h"

#include <utility>

// Starts a thread that keeps its deferred fatal report in failure_; wait() joins before reading
// it, so the two threads need no lock.
WorkBeside::WorkBeside(std::function<void()> work) {
    thread_ = std::thread([this, work = std::move(work)] {
        fatal_defer_on_this_thread(true);
        try {
            work();
        } catch (const FatalDeferred& failure) {
            failure_.reset(new FatalDeferred(failure));
        }
    });
}

WorkBeside::~WorkBeside() {
    if (thread_.joinable()) thread_.join();
}

void WorkBeside::wait() {
    if (!thread_.joinable()) return;
    thread_.join();
    if (failure_) {
        // A local copy, because fatal_report_deferred does not return and failure_ is cleared
        // before it.
        const FatalDeferred failure = *failure_;
        failure_.reset();
        fatal_report_deferred(failure);
    }
}

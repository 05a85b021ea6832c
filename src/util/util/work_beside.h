// Work on a thread of its own beside the main thread (the data file's
// reading while the window opens, a scene's arithmetic while the next
// scenes load). Its fatal reports are deferred (fatal.h): a failure ends
// the work, not the process, and whoever waits for it reports it, with the
// same texts, box and exit status as where it was found.
//
// The work must not touch OpenGL, the window or anything the main thread
// uses until it has been waited for.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "util/util/fatal.h"

class WorkBeside {
public:
    explicit WorkBeside(std::function<void()> work);
    // Waits for the work; a failure nobody waited for is dropped with it.
    ~WorkBeside();
    WorkBeside(const WorkBeside&) = delete;
    WorkBeside& operator=(const WorkBeside&) = delete;

    // Waits until the work is done and reports its failure, if any, as a
    // fatal error on the calling thread. Later calls do nothing.
    void wait();

private:
    std::thread thread_;
    std::unique_ptr<FatalDeferred> failure_;  // set by the work's thread
};

// Running a loader so that its failure ends the load, not the process.
//
// Loaders report a bad file where they find it, with FATAL, which ends the
// program: right at start-up, where a broken asset must stop the run. A
// reload while the show plays must keep going instead. guarded_load runs a
// load with a fatal hook that throws: the report unwinds the loader's frames
// (whatever they hold by value or smart pointer is freed on the way) back to
// guarded_load, which returns its message. Meanwhile the loaders' warning
// boxes are collected into the message too, instead of being shown.
//
// The load must build into objects of its own and hand them over only after
// it returns: a failure leaves those half made, and the caller drops them
// and keeps what it had. Not reentrant with another hook of a harness: the
// hook in place before is put back afterwards.
#pragma once

#include <functional>
#include <string>

// Runs `load`. True when it returned; false when a fatal report ended it,
// with `what` = the collected warning boxes followed by the report's
// message, without a trailing line end. On success the warnings collected
// (if any) are written to standard error as boxes would have been.
bool guarded_load(const std::function<void()>& load, std::string* what);

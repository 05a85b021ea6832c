// The start-up times file: one line per start-up step, on the monotonic clock.
#include "util/util/startup_times.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

#include "util/util/fatal.h"

namespace {

FILE* times_file = nullptr;
std::string times_path;
std::set<std::string> steps_written;

double monotonic_seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

void startup_times_open(const std::string& path) {
    times_path = path;
    steps_written.clear();
    times_file = fopen(path.c_str(), "w");
    if (!times_file) FATAL("Failed to open the start-up times file %s for writing: %s", path.c_str(), strerror(errno));
    // Line by line: a benchmark may stop the run once the first frame is in.
    setvbuf(times_file, nullptr, _IOLBF, 0);
    if (fputs("# step monotonic_seconds\n", times_file) == EOF) {
        FATAL("Failed to write the start-up times file %s", path.c_str());
    }
}

void startup_mark(const char* step) {
    if (!times_file) return;
    if (!steps_written.insert(step).second) return;
    if (fprintf(times_file, "%s %.6f\n", step, monotonic_seconds()) < 0) {
        FATAL("Failed to write the start-up times file %s", times_path.c_str());
    }
}

void startup_times_close() {
    if (!times_file) return;
    const int closed = fclose(times_file);
    times_file = nullptr;
    if (closed != 0) FATAL("Failed to write the start-up times file %s", times_path.c_str());
}

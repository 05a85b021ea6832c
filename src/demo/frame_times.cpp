// The frame-times file: formatting and writing one line per frame.
#include "demo/frame_times.h"

#include <cerrno>
#include <cstring>

#include "util/util/fatal.h"

namespace {

// A new file with its '#' line, written line by line, so that a measurement
// can follow the run as it goes (one short write per frame).
FILE* open_log(const std::string& path, const char* what, const char* columns) {
    FILE* file = fopen(path.c_str(), "w");
    if (!file) FATAL("Failed to open the %s file %s for writing: %s", what, path.c_str(), strerror(errno));
    // Line buffering passes each line on at its newline, so a reader following the file sees whole
    // lines. setvbuf has to come before the first write to the stream.
    setvbuf(file, nullptr, _IOLBF, 0);
    if (fputs(columns, file) == EOF) FATAL("Failed to write the %s file %s", what, path.c_str());
    return file;
}

}  // namespace

void frame_times_open(FrameTimesLog* log, const std::string& path) {
    log->path = path;
    // Negative means no swap yet, so a log that is opened again does not measure its first frame
    // from an old swap.
    log->last_swap_seconds = -1.0;
    log->file = open_log(path, "frame-times", "# beat frame_ms wall_seconds scenes\n");
}

void frame_times_open_clock(FrameTimesLog* log, const std::string& path) {
    log->clock_path = path;
    log->clock_file = open_log(path, "clock-times", "# clock_beat wall_seconds\n");
}

std::string frame_times_line(double beat, double frame_ms, double wall_seconds,
                             const std::vector<const char*>& scene_names) {
    // Beat 12.5, 16.667 ms and wall time 1700000000.25 with scenes A and B give "12.500000 16.667
    // 1700000000.250000 A,B".
    char numbers[96];
    snprintf(numbers, sizeof(numbers), "%.6f %.3f %.6f ", beat, frame_ms, wall_seconds);
    std::string line = numbers;
    if (scene_names.empty()) return line + "-";
    for (size_t i = 0; i < scene_names.size(); ++i) {
        if (i > 0) line += ',';
        line += scene_names[i];
    }
    return line;
}

void frame_times_write(FrameTimesLog* log, double beat, double now_seconds, double wall_seconds,
                       const std::vector<const char*>& scene_names) {
    if (!log->file) return;
    // Swaps at 2.000 s and 2.016 s give 16.000 ms; while no swap is stored the frame gets 0.
    const double ms = log->last_swap_seconds < 0 ? 0.0 : (now_seconds - log->last_swap_seconds) * 1000.0;
    log->last_swap_seconds = now_seconds;
    const std::string line = frame_times_line(beat, ms, wall_seconds, scene_names) + "\n";
    if (fputs(line.c_str(), log->file) == EOF) FATAL("Failed to write the frame-times file %s", log->path.c_str());
}

void frame_times_write_clock(FrameTimesLog* log, double beat, double wall_seconds) {
    if (!log->clock_file) return;
    if (fprintf(log->clock_file, "%.6f %.6f\n", beat, wall_seconds) < 0) {
        FATAL("Failed to write the clock-times file %s", log->clock_path.c_str());
    }
}

void frame_times_close(FrameTimesLog* log) {
    // The clock file comes first because the return below, taken without a frame log, would skip
    // it. Handles are cleared once closed, so a second call does nothing.
    if (log->clock_file) {
        const int closed = fclose(log->clock_file);
        log->clock_file = nullptr;
        if (closed != 0) FATAL("Failed to write the clock-times file %s", log->clock_path.c_str());
    }
    if (!log->file) return;
    const int closed = fclose(log->file);
    log->file = nullptr;
    // Buffered lines may be written out only by fclose, so its result can be the first sign of a
    // failed write.
    if (closed != 0) FATAL("Failed to write the frame-times file %s", log->path.c_str());
}

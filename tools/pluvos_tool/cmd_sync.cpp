// pluvos-tool stamp-pcm and sync-offsets: the picture against the sound.
//
// stamp-pcm OUT.raw OUT.stamps copies raw PCM (16-bit stereo at 44100 Hz, as
// parec writes it) from standard input to OUT.raw and notes for every read
// the UTC wall clock and the frames received so far, one "WALL END_FRAME"
// line each: the recording's timestamps on the clock of the demo's
// frame-times file.
//
// sync-offsets FRAMES RECORDING.raw RECORDING.stamps [--events FILE] finds the clicks of the click track in the recording (each
// click's pitch says its beat modulo 8), and for each the first frame of the
// frame-times file that shows that beat. The offset is the frame's time
// minus the click's time: positive when the picture is late. It prints the
// median and the worst offset over the run and over the three seconds after
// each transport action of the events file ("NAME WALL" lines, as the
// measuring script writes them).
//
// sync-offsets FRAMES --pace BPM [--events FILE] is the same without a
// recording, for runs where nothing is heard (SDL's dummy driver): each
// beat's first frame against a steady clock at BPM fitted to the segment
// (the run between transport actions), so the median is zero by
// construction and the worst shows how unevenly the picture's beat keeps
// pace with the wall clock.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/pluvos_tool/commands.h"

namespace {

const double RATE = 44100.0;
const int CLICK_CLASSES = 8;        // the click's pitch repeats every 8 beats
const int CLICK_LOWEST_PITCH = 84;  // beat b sounds this + 3 * (b mod 8)
const double ACTION_WINDOW_SECONDS = 3.0;

double wall_now() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Frame {
    double beat, wall;
};

struct Chunk {
    double wall;
    int64_t end_frame;
};

struct Action {
    std::string name;
    double wall;
};

struct Click {
    double wall;      // onset on the recording's clock
    int pitch_class;  // 0..7
};

// Reads "WORD WORD ..." lines, skipping '#' comments; calls `line` with the
// whitespace-separated fields. False (with a message) when the file cannot be
// read or a line is malformed.
template <typename F>
bool read_lines(const char* path, int min_fields, F line) {
    FILE* f = fopen(path, "r");
    if (f == nullptr) {
        fprintf(stderr, "pluvos-tool: cannot read %s: %s\n", path, strerror(errno));
        return false;
    }
    char text[4096];
    int number = 0;
    bool ok = true;
    while (ok && fgets(text, sizeof(text), f) != nullptr) {
        number++;
        if (text[0] == '#' || text[0] == '\n') continue;
        std::vector<std::string> fields;
        for (char* p = strtok(text, " \t\r\n"); p != nullptr; p = strtok(nullptr, " \t\r\n")) fields.push_back(p);
        if (static_cast<int>(fields.size()) < min_fields || !line(fields)) {
            fprintf(stderr, "pluvos-tool: %s line %d is malformed\n", path, number);
            ok = false;
        }
    }
    fclose(f);
    return ok;
}

bool to_double(const std::string& s, double* out) {
    char* end = nullptr;
    errno = 0;
    *out = strtod(s.c_str(), &end);
    return end != s.c_str() && *end == '\0' && errno == 0 && std::isfinite(*out);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The recording mixed to mono floats; false when it cannot be read.
bool read_recording(const char* path, std::vector<float>* mono) {
    FILE* f = fopen(path, "rb");
    if (f == nullptr) {
        fprintf(stderr, "pluvos-tool: cannot read %s: %s\n", path, strerror(errno));
        return false;
    }
    int16_t frame[2 * 4096];
    size_t n;
    while ((n = fread(frame, 4, 4096, f)) > 0)
        for (size_t i = 0; i < n; i++) mono->push_back((frame[2 * i] + frame[2 * i + 1]) / 65536.0f);
    bool ok = !ferror(f);
    fclose(f);
    if (!ok) fprintf(stderr, "pluvos-tool: cannot read %s\n", path);
    return ok;
}

// Goertzel power of `hz` over `count` samples from `first`.
double tone_power(const std::vector<float>& x, size_t first, size_t count, double hz) {
    double k = 2.0 * std::cos(2.0 * M_PI * hz / RATE);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = first; i < first + count && i < x.size(); i++) {
        double s0 = x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// Click onsets: the first sample above the threshold after at least 50 ms of
// quiet, whose first two milliseconds reach most of a full click's level (a
// click entered halfway by a seek has already decayed). Times are frame
// indices; the caller converts them.
std::vector<std::pair<size_t, int>> find_clicks(const std::vector<float>& x) {
    const float threshold = 0.1f;
    const size_t quiet = static_cast<size_t>(0.05 * RATE);
    const size_t head = static_cast<size_t>(0.002 * RATE);
    const size_t body = static_cast<size_t>(0.010 * RATE);
    std::vector<size_t> onsets;
    std::vector<float> peaks;
    size_t last_loud = 0;
    bool any_loud = false;
    for (size_t i = 0; i < x.size(); i++) {
        if (std::fabs(x[i]) < threshold) continue;
        if (!any_loud || i - last_loud >= quiet) {
            float peak = 0.0f;
            for (size_t j = i; j < i + head && j < x.size(); j++) peak = std::max(peak, std::fabs(x[j]));
            onsets.push_back(i);
            peaks.push_back(peak);
        }
        any_loud = true;
        last_loud = i;
    }
    std::vector<std::pair<size_t, int>> clicks;
    if (onsets.empty()) return clicks;
    std::vector<double> levels(peaks.begin(), peaks.end());
    double full = median(levels);
    for (size_t c = 0; c < onsets.size(); c++) {
        if (peaks[c] < 0.6 * full) continue;
        int best = 0;
        double best_power = -1.0;
        for (int k = 0; k < CLICK_CLASSES; k++) {
            double hz = 440.0 * std::pow(2.0, (CLICK_LOWEST_PITCH + 3 * k - 69) / 12.0);
            double power = tone_power(x, onsets[c], body, hz);
            if (power > best_power) {
                best_power = power;
                best = k;
            }
        }
        clicks.push_back({onsets[c], best});
    }
    return clicks;
}

// The wall time of the frame that first shows beat `b` near `around`: the
// frame whose beat reaches b (less than a beat past it, so a seek
// that jumps over b does not count) while the frame before it was below b.
// Negative when no such frame is within two seconds (four beats at the
// click track's tempo: the clicks tell beats apart within eight).
double first_frame_showing(const std::vector<Frame>& frames, double b, double around) {
    double best = -1.0;
    for (size_t i = 1; i < frames.size(); i++) {
        if (!(frames[i - 1].beat < b && frames[i].beat >= b && frames[i].beat < b + 1.0)) continue;
        if (std::fabs(frames[i].wall - around) > 2.0) continue;
        if (best < 0.0 || std::fabs(frames[i].wall - around) < std::fabs(best - around)) best = frames[i].wall;
    }
    return best;
}

// The picture's clock at `wall`: frame i read its beat right after frame
// i - 1 was shown, so the readings are (wall of frame i - 1, beat of frame
// i), interpolated between the two around `wall`. NAN where there are none
// or the clock jumped (a seek) between them.
double clock_at(const std::vector<Frame>& frames, double wall) {
    for (size_t i = 1; i + 1 < frames.size(); i++) {
        double r0 = frames[i - 1].wall, r1 = frames[i].wall;
        if (wall < r0 || wall >= r1) continue;
        double b0 = frames[i].beat, b1 = frames[i + 1].beat;
        if (std::fabs(b1 - b0) > 1.0 || r1 <= r0) return NAN;
        return b0 + (b1 - b0) * (wall - r0) / (r1 - r0);
    }
    return NAN;
}

// The beat of the last frame shown at or before `wall`; NAN before the first.
double beat_shown_at(const std::vector<Frame>& frames, double wall) {
    double beat = NAN;
    for (const Frame& f : frames) {
        if (f.wall > wall) break;
        beat = f.beat;
    }
    return beat;
}

void print_segment(const char* name, std::vector<double> offsets) {
    if (offsets.empty()) {
        printf("%-10s clicks 0\n", name);
        return;
    }
    double worst = 0.0;
    for (double o : offsets)
        if (std::fabs(o) > std::fabs(worst)) worst = o;
    std::sort(offsets.begin(), offsets.end());
    printf("%-10s clicks %zu median %+.1f ms worst %+.1f ms range %+.1f..%+.1f ms\n", name, offsets.size(),
           1000.0 * median(offsets), 1000.0 * worst, 1000.0 * offsets.front(), 1000.0 * offsets.back());
}

// The --pace report (see the header). A segment starts half a second after
// the run's first frame or after an action (a seek's target is shown at once
// and then waits for the sound), and ends at the next action.
int pace_offsets(const std::vector<Frame>& frames, const std::vector<Action>& actions, double bpm) {
    const double seconds_per_beat = 60.0 / bpm;
    if (frames.size() < 2) {
        fprintf(stderr, "pluvos-tool: nothing to compare: %zu frames\n", frames.size());
        return 1;
    }
    std::vector<std::pair<std::string, std::pair<double, double>>> segments;
    double begin = frames.front().wall;
    std::string name = "run";
    for (const Action& a : actions) {
        segments.push_back({name, {begin + 0.5, a.wall}});
        name = "after " + a.name;
        begin = a.wall;
    }
    segments.push_back({name, {begin + 0.5, frames.back().wall}});
    std::vector<double> all;
    std::vector<std::pair<std::string, std::vector<double>>> reports;
    for (const auto& seg : segments) {
        if (seg.first == "after pause") continue;
        std::vector<std::pair<double, double>> crossings;  // beat, wall
        for (size_t i = 1; i < frames.size(); i++) {
            const Frame& f = frames[i];
            if (f.wall < seg.second.first || f.wall >= seg.second.second) continue;
            double b = std::ceil(frames[i - 1].beat);
            if (frames[i - 1].beat < b && f.beat >= b && f.beat < b + 0.5) crossings.push_back({b, f.wall});
        }
        std::vector<double> anchors;
        for (const auto& c : crossings) anchors.push_back(c.second - c.first * seconds_per_beat);
        std::vector<double> offsets;
        if (!anchors.empty()) {
            double anchor = median(anchors);
            for (const auto& c : crossings) offsets.push_back(c.second - (anchor + c.first * seconds_per_beat));
        }
        if (seg.first == "run") all.insert(all.end(), offsets.begin(), offsets.end());
        reports.push_back({seg.first, offsets});
    }
    printf("pace: each beat's first frame against a steady %.2f bpm clock fitted per segment\n", bpm);
    for (const auto& r : reports) print_segment(r.first.c_str(), r.second);
    return all.empty() ? 1 : 0;
}

}  // namespace

int tool_stamp_pcm(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: pluvos-tool stamp-pcm OUT.raw OUT.stamps\n");
        return 2;
    }
    FILE* raw = fopen(argv[1], "wb");
    FILE* stamps = raw ? fopen(argv[2], "w") : nullptr;
    if (raw == nullptr || stamps == nullptr) {
        fprintf(stderr, "pluvos-tool: cannot write %s\n", raw == nullptr ? argv[1] : argv[2]);
        if (raw) fclose(raw);
        return 1;
    }
    fprintf(stamps, "# WALL_SECONDS END_FRAME\n");
    char buffer[65536];
    int64_t bytes = 0;
    bool ok = true;
    for (;;) {
        ssize_t n = read(0, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        double wall = wall_now();
        bytes += n;
        ok = ok && fwrite(buffer, 1, static_cast<size_t>(n), raw) == static_cast<size_t>(n);
        ok = ok && fprintf(stamps, "%.6f %lld\n", wall, static_cast<long long>(bytes / 4)) > 0;
    }
    ok = (fclose(raw) == 0) && ok;
    ok = (fclose(stamps) == 0) && ok;
    if (!ok) {
        fprintf(stderr, "pluvos-tool: cannot write the recording %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// The seconds per beat of the click track (130 bpm, as the soundtrack).
const double CLICK_SECONDS_PER_BEAT = 60.0 / 130.0;

int tool_sync_offsets(int argc, char** argv) {
    const char* usage =
        "usage: pluvos-tool sync-offsets FRAMES RECORDING.raw RECORDING.stamps [--events FILE]\n"
        "       pluvos-tool sync-offsets FRAMES --pace BPM [--events FILE]\n";
    if (argc < 4) {
        fprintf(stderr, "%s", usage);
        return 2;
    }
    const char* events_path = nullptr;
    double pace_bpm = 0.0;
    // SYNC_OFFSETS_LIST=1 in the environment lists every click as well.
    const char* list_env = getenv("SYNC_OFFSETS_LIST");
    const bool list = list_env != nullptr && !strcmp(list_env, "1");
    if (!strcmp(argv[2], "--pace")) {
        if (!to_double(argv[3], &pace_bpm) || pace_bpm <= 0.0) {
            fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    if (argc == 6 && !strcmp(argv[4], "--events")) {
        events_path = argv[5];
    } else if (argc != 4) {
        fprintf(stderr, "%s", usage);
        return 2;
    }

    std::vector<Frame> frames;
    if (!read_lines(argv[1], 3, [&](const std::vector<std::string>& f) {
            Frame fr;
            if (!to_double(f[0], &fr.beat) || !to_double(f[2], &fr.wall)) return false;
            frames.push_back(fr);
            return true;
        }))
        return 1;
    std::vector<Action> actions;
    if (events_path != nullptr &&
        !read_lines(events_path, 2, [&](const std::vector<std::string>& f) {
            Action a;
            a.name = f[0];
            if (!to_double(f[1], &a.wall)) return false;
            actions.push_back(a);
            return true;
        }))
        return 1;
    if (pace_bpm > 0.0) return pace_offsets(frames, actions, pace_bpm);
    std::vector<Chunk> chunks;
    if (!read_lines(argv[3], 2, [&](const std::vector<std::string>& f) {
            double end;
            Chunk c;
            if (!to_double(f[0], &c.wall) || !to_double(f[1], &end) || end < 0) return false;
            c.end_frame = static_cast<int64_t>(end);
            chunks.push_back(c);
            return true;
        }))
        return 1;
    std::vector<float> mono;
    if (!read_recording(argv[2], &mono)) return 1;
    if (frames.size() < 2 || chunks.empty() || mono.empty()) {
        fprintf(stderr, "pluvos-tool: nothing to compare: %zu frames, %zu recording reads, %zu samples\n",
                frames.size(), chunks.size(), mono.size());
        return 1;
    }

    // The recording is continuous: frame n was heard at start + n / RATE.
    // A read hands over frames as soon as the server has taken them, so each
    // read's time less its frames' duration bounds the start; the median of
    // those bounds is robust to reads that were late.
    std::vector<double> starts;
    for (const Chunk& c : chunks) starts.push_back(c.wall - c.end_frame / RATE);
    const double start = median(starts);
    std::vector<double> spread;
    for (double s : starts) spread.push_back(std::fabs(s - start));
    std::sort(spread.begin(), spread.end());
    printf("recording: %.2f s from wall %.6f, read timing spread p90 %.1f ms\n", mono.size() / RATE, start,
           1000.0 * spread[spread.size() * 9 / 10]);

    std::vector<double> run, clock_run;
    std::vector<std::vector<double>> after(actions.size()), clock_after(actions.size());
    int unmatched = 0, while_paused = 0;
    std::vector<std::pair<size_t, int>> clicks = find_clicks(mono);
    for (const auto& c : clicks) {
        double wall = start + c.first / RATE;
        // Which action's window (or pause) the click falls in.
        int window = -1;
        bool paused = false;
        for (size_t a = 0; a < actions.size(); a++) {
            if (actions[a].name == "pause") {
                double until = a + 1 < actions.size() ? actions[a + 1].wall : 1e300;
                if (wall >= actions[a].wall && wall < until) paused = true;
                continue;
            }
            if (wall >= actions[a].wall && wall < actions[a].wall + ACTION_WINDOW_SECONDS) window = static_cast<int>(a);
        }
        if (paused) {
            while_paused++;
            continue;
        }
        double shown = beat_shown_at(frames, wall);
        if (std::isnan(shown)) {
            unmatched++;
            continue;
        }
        // The beats of that pitch class around what the picture shows; the
        // click is the one whose first frame is nearest in time (a picture
        // that stalls, or has not yet taken a seek, may show a beat far off).
        double base = std::floor(shown / CLICK_CLASSES) * CLICK_CLASSES + c.second;
        double b = base, frame_wall = -1.0;
        for (double candidate : {base - CLICK_CLASSES, base, base + CLICK_CLASSES}) {
            double at = first_frame_showing(frames, candidate, wall);
            if (at >= 0.0 && (frame_wall < 0.0 || std::fabs(at - wall) < std::fabs(frame_wall - wall))) {
                frame_wall = at;
                b = candidate;
            }
        }
        if (frame_wall < 0.0) {
            unmatched++;
            continue;
        }
        double offset = frame_wall - wall;
        if (list) printf("click at %.3f s: beat %.0f, offset %+.1f ms\n", wall - frames.front().wall, b, 1000.0 * offset);
        run.push_back(offset);
        if (window >= 0) after[window].push_back(offset);
        // The clock alone: how far behind the heard beat its reading was
        // when the click was heard, whatever the frames took to draw.
        double reading = clock_at(frames, wall);
        if (!std::isnan(reading)) {
            double behind = (b - reading) * CLICK_SECONDS_PER_BEAT;
            clock_run.push_back(behind);
            if (window >= 0) clock_after[window].push_back(behind);
        }
    }
    printf("clicks: %zu heard, %zu matched, %d while paused, %d without a frame showing their beat\n",
           clicks.size(), run.size(), while_paused, unmatched);
    printf("shown: the first frame showing each click's beat, minus the click\n");
    print_segment("run", run);
    for (size_t a = 0; a < actions.size(); a++) {
        if (actions[a].name == "pause" || actions[a].name == "quit") continue;
        std::string name = "after " + actions[a].name;
        print_segment(name.c_str(), after[a]);
    }
    printf("clock: how far the picture's clock was behind the heard beat at each click\n");
    print_segment("clock run", clock_run);
    for (size_t a = 0; a < actions.size(); a++) {
        if (actions[a].name == "pause" || actions[a].name == "quit") continue;
        std::string name = "clock after " + actions[a].name;
        print_segment(name.c_str(), clock_after[a]);
    }
    return run.empty() ? 1 : 0;
}

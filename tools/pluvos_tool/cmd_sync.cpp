// pluvos-tool stamp-pcm and sync-offsets: the picture against the sound.
//
// stamp-pcm OUT.raw OUT.stamps copies raw PCM (16-bit stereo at 44100 Hz, as
// parec writes it) from standard input to OUT.raw and notes for every read
// the UTC wall clock and the frames received so far, one "WALL END_FRAME"
// line each: the recording's timestamps on the clock of the demo's
// frame-times file.
//
// sync-offsets FRAMES RECORDING.raw RECORDING.stamps [--events FILE] finds
// the clicks of the click track in the recording (each click's pitch says its
// beat modulo 8), tells which beat each one is, and for each the first frame
// of the frame-times file that shows that beat. The offset is the frame's
// time minus the click's time: positive when the picture is late. It prints
// the median and the worst offset over the run and after each transport
// action of the events file ("NAME WALL" lines, as the measuring script
// writes them, WALL when the key was pressed): from the first buffer swap
// after the key (the demo takes keys between frames) for three seconds, or
// up to the fourth matched click if the picture stalled meanwhile. Clicks
// heard from when the picture froze for a pause (the first frame showing
// the paused beat, if that came before the key was noted) to the next
// action are left out. Beside each
// frame's offset it prints the clock's: how far the picture's clock, read
// where the click was heard, was behind the click's beat. The clock's
// readings come from the demo's clock-times file when one is given
// (--clock FILE, one reading per frame); without one, each frame's beat is
// taken as the clock read right after the frame before it was shown, which
// holds for a demo whose frames show the clock as it was when their drawing
// began.
//
// Which beat a click is: clicks one beat apart to the sample, each a pitch
// class on from the one before, are one stretch of continuous sound (a seek
// or a resume starts another). Within a stretch the beats follow from the
// first, so a stretch needs one anchor, its first click's beat: each click
// heard while the picture runs votes for the beat of its pitch class nearest
// the beat the picture shows, if a frame shows that beat soon; the most
// votes win. Clicks the picture never showed (the sound still queued when a
// seek moved the picture away, or beats passed while the picture stalled)
// thus keep their true beats and count as without a frame, instead of being
// matched to a beat eight away.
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
const size_t ACTION_MIN_CLICKS = 4;  // or longer, up to the next action, for this many
// The seconds per beat of the click track (130 bpm, as the soundtrack).
const double CLICK_SECONDS_PER_BEAT = 60.0 / 130.0;
// A click votes for its stretch's anchor only with a frame this near: less
// than half the eight beats after which the pitch classes repeat.
const double VOTE_WINDOW_SECONDS = 1.5;
// A click with a known beat is matched with the frame showing that beat
// within this time: stalls of the picture of a few seconds are measured,
// not dropped.
const double MATCH_WINDOW_SECONDS = 4.0;
// Two clicks are one beat apart in continuous sound to within the rounding
// of the beat to a sample and the detection of the onset.
const double STRETCH_TOLERANCE_SECONDS = 0.002;
// The picture's clock jumped (a seek) between two frames when its beat moved
// this much further than the time between them gives, or back.
const double SEEK_BEATS = 0.5;
// A seek lands on a beat when the frame after it shows that beat to within
// this much.
const double LANDED_BEATS = 0.001;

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

// A click found in the recording, with its place in its stretch.
struct Click {
    double wall;      // onset on the recording's clock
    size_t onset;     // onset in frames of the recording
    int pitch_class;  // 0..7
    int stretch = 0;  // index of its stretch of continuous sound
    int step = 0;     // beats after the stretch's first click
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
        size_t length = strlen(text);
        if (length == sizeof(text) - 1 && text[length - 1] != '\n') {
            fprintf(stderr, "pluvos-tool: %s line %d is too long\n", path, number);
            ok = false;
            break;
        }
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
// click entered halfway by a seek has already decayed). The recording's
// first frame was heard at `start` (wall clock). Their stretches are not yet
// known.
std::vector<Click> find_clicks(const std::vector<float>& x, double start) {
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
    std::vector<Click> clicks;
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
        Click click;
        click.wall = start + onsets[c] / RATE;
        click.onset = onsets[c];
        click.pitch_class = best;
        clicks.push_back(click);
    }
    return clicks;
}

// Splits the clicks (in the order heard) into stretches of continuous sound:
// a click one beat after the one before, to the tolerance, and one pitch
// class on, continues its stretch. Returns the number of stretches.
int split_into_stretches(std::vector<Click>* clicks) {
    const double beat_frames = CLICK_SECONDS_PER_BEAT * RATE;
    int stretches = 0;
    for (size_t i = 0; i < clicks->size(); i++) {
        Click& c = (*clicks)[i];
        if (i > 0) {
            const Click& before = (*clicks)[i - 1];
            double gap = static_cast<double>(c.onset - before.onset);
            if (std::fabs(gap - beat_frames) <= STRETCH_TOLERANCE_SECONDS * RATE &&
                c.pitch_class == (before.pitch_class + 1) % CLICK_CLASSES) {
                c.stretch = before.stretch;
                c.step = before.step + 1;
                continue;
            }
        }
        c.stretch = stretches++;
        c.step = 0;
    }
    return stretches;
}

// True when the picture's clock jumped (a seek) between frames i - 1 and i.
// Frame i read its beat right after frame i - 1 was shown, and frame i - 1
// right after frame i - 2: between the two readings a running clock moves
// with the time from frame i - 2 to frame i - 1, however long that frame
// took; a paused or held clock moves less, which is no seek.
bool jumped(const std::vector<Frame>& frames, size_t i) {
    double moved = frames[i].beat - frames[i - 1].beat;
    double expected = i >= 2 ? (frames[i - 1].wall - frames[i - 2].wall) / CLICK_SECONDS_PER_BEAT : 0.0;
    return moved > expected + SEEK_BEATS || moved < -SEEK_BEATS;
}

// True when the clock jumped anywhere between frames `a` and `b`.
bool jumped_between(const std::vector<Frame>& frames, size_t a, size_t b) {
    for (size_t i = std::min(a, b) + 1; i <= std::max(a, b) && i < frames.size(); i++)
        if (jumped(frames, i)) return true;
    return false;
}

// The wall time at which the picture first shows beat `b`, nearest `around`
// and within `window` seconds of it; negative when it does not, and then
// `index` is left alone, else it is the frame's index. Running, that is the
// first frame at b or less than a beat past it after a frame below b. A seek
// that lands on b shows it at once and holds it until its sound is heard:
// there the beat is shown when the picture moves on, at the first later
// frame past the held beat. A seek that jumps past b never shows it.
double first_frame_showing(const std::vector<Frame>& frames, double b, double around, double window,
                           size_t* index) {
    double best = -1.0;
    for (size_t i = 1; i < frames.size(); i++) {
        const double beat = frames[i].beat;
        if (beat < b || beat >= b + 1.0) continue;
        size_t shown = i;
        if (jumped(frames, i)) {
            if (beat - b > LANDED_BEATS) continue;
            while (shown < frames.size() && frames[shown].beat <= beat) shown++;
            if (shown == frames.size()) continue;
        } else if (!(frames[i - 1].beat < b)) {
            continue;
        }
        double wall = frames[shown].wall;
        if (std::fabs(wall - around) > window) continue;
        if (best < 0.0 || std::fabs(wall - around) < std::fabs(best - around)) {
            best = wall;
            *index = shown;
        }
    }
    return best;
}

// When the picture froze for a pause whose key was noted at `noted` (after
// the key went out, so the frame shown next is already paused): the first
// of the frames just before it that show the same beat, or `noted` itself.
double picture_frozen_at(const std::vector<Frame>& frames, double noted) {
    size_t next = 0;
    while (next < frames.size() && frames[next].wall < noted) next++;
    if (next == frames.size()) return noted;
    size_t first = next;
    while (first > 0 && frames[first - 1].beat == frames[next].beat) first--;
    return std::min(noted, frames[first].wall);
}

// The clock's reading for each frame (the beat it gave and the wall time it
// was read), from a clock-times file. Without one: frame i read its beat
// right after frame i - 1 was shown, so its reading is (beat of frame i,
// wall of frame i - 1); frame 0 has none.
std::vector<Frame> clock_readings(const std::vector<Frame>& frames) {
    std::vector<Frame> readings;
    for (size_t i = 0; i < frames.size(); i++) readings.push_back({frames[i].beat, i > 0 ? frames[i - 1].wall : NAN});
    return readings;
}

// The picture's clock at `wall`: the readings of frames i and i + 1 (one per
// frame), interpolated between the two around `wall`. NAN where there are
// none or the clock jumped (a seek) between them; else `index` is i.
double clock_at(const std::vector<Frame>& readings, double wall, size_t* index) {
    for (size_t i = 1; i + 1 < readings.size(); i++) {
        double r0 = readings[i].wall, r1 = readings[i + 1].wall;
        if (!(wall >= r0 && wall < r1)) continue;
        double b0 = readings[i].beat, b1 = readings[i + 1].beat;
        if (std::fabs(b1 - b0) > 1.0 || r1 <= r0) return NAN;
        *index = i;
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

// The beat of each stretch's first click (see the header), NAN for a
// stretch that no click could vote for.
std::vector<double> stretch_anchors(const std::vector<Frame>& frames, const std::vector<Click>& clicks,
                                    int stretches) {
    std::vector<std::vector<std::pair<double, int>>> votes(static_cast<size_t>(stretches));  // anchor, count
    for (const Click& c : clicks) {
        double shown = beat_shown_at(frames, c.wall);
        if (std::isnan(shown)) continue;
        double base = std::floor(shown / CLICK_CLASSES) * CLICK_CLASSES + c.pitch_class;
        double beat = base;
        for (double candidate : {base - CLICK_CLASSES, base + CLICK_CLASSES})
            if (std::fabs(candidate - shown) < std::fabs(beat - shown)) beat = candidate;
        size_t index = 0;
        if (first_frame_showing(frames, beat, c.wall, VOTE_WINDOW_SECONDS, &index) < 0.0) continue;
        std::vector<std::pair<double, int>>& v = votes[static_cast<size_t>(c.stretch)];
        double anchor = beat - c.step;
        auto it = std::find_if(v.begin(), v.end(), [&](const std::pair<double, int>& p) { return p.first == anchor; });
        if (it == v.end()) v.push_back({anchor, 1});
        else it->second++;
    }
    std::vector<double> anchors;
    for (const auto& v : votes) {
        double anchor = NAN;
        int most = 0;
        for (const auto& p : v)
            if (p.second > most) {  // ties: the anchor voted for first
                most = p.second;
                anchor = p.first;
            }
        anchors.push_back(anchor);
    }
    return anchors;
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

int tool_sync_offsets(int argc, char** argv) {
    const char* usage =
        "usage: pluvos-tool sync-offsets FRAMES RECORDING.raw RECORDING.stamps [--events FILE] [--clock FILE]\n"
        "       pluvos-tool sync-offsets FRAMES --pace BPM [--events FILE]\n";
    if (argc < 4) {
        fprintf(stderr, "%s", usage);
        return 2;
    }
    const char* events_path = nullptr;
    const char* clock_path = nullptr;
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
    for (int i = 4; i < argc; i += 2) {
        if (i + 1 < argc && !strcmp(argv[i], "--events") && events_path == nullptr) {
            events_path = argv[i + 1];
        } else if (i + 1 < argc && !strcmp(argv[i], "--clock") && clock_path == nullptr && pace_bpm <= 0.0) {
            clock_path = argv[i + 1];
        } else {
            fprintf(stderr, "%s", usage);
            return 2;
        }
    }

    std::vector<Frame> frames;
    if (!read_lines(argv[1], 3, [&](const std::vector<std::string>& f) {
            Frame fr;
            if (!to_double(f[0], &fr.beat) || !to_double(f[2], &fr.wall)) return false;
            frames.push_back(fr);
            return true;
        }))
        return 1;
    std::vector<Frame> readings = clock_readings(frames);
    if (clock_path != nullptr) {
        readings.clear();
        if (!read_lines(clock_path, 2, [&](const std::vector<std::string>& f) {
                Frame reading;
                if (!to_double(f[0], &reading.beat) || !to_double(f[1], &reading.wall)) return false;
                readings.push_back(reading);
                return true;
            }))
            return 1;
        if (readings.size() != frames.size()) {
            fprintf(stderr, "pluvos-tool: %s has %zu clock readings for the %zu frames of %s\n", clock_path,
                    readings.size(), frames.size(), argv[1]);
            return 1;
        }
    }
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
    // The demo handles keys between frames: an action takes effect right
    // after the first buffer swap at or after its key was pressed (a long
    // frame holds it back).
    for (Action& a : actions) {
        for (const Frame& f : frames)
            if (f.wall >= a.wall) {
                a.wall = f.wall;
                break;
            }
    }
    if (pace_bpm > 0.0) return pace_offsets(frames, actions, pace_bpm);
    std::vector<Chunk> chunks;
    if (!read_lines(argv[3], 2, [&](const std::vector<std::string>& f) {
            double end;
            Chunk c;
            // At most a year of sound: anything more is not a recording's.
            if (!to_double(f[0], &c.wall) || !to_double(f[1], &end) || end < 0 || end > 365.0 * 86400.0 * RATE)
                return false;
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

    // Each click's offsets, in the order heard.
    struct Result {
        double wall;
        bool matched = false;
        double offset = 0.0;
        bool has_clock = false;
        double behind = 0.0;
    };
    std::vector<Result> results;
    int unmatched = 0, while_paused = 0;
    std::vector<Click> clicks = find_clicks(mono, start);
    const int stretches = split_into_stretches(&clicks);
    const std::vector<double> anchors = stretch_anchors(frames, clicks, stretches);
    // A pause holds from when the picture froze: its key is noted once the
    // key has gone out, and the demo may have frozen a frame or so before
    // that note, while the sound already on its way to the speaker still
    // played on (a click heard then can never be shown before the resume).
    std::vector<double> paused_from(actions.size(), 0.0);
    for (size_t a = 0; a < actions.size(); a++)
        if (actions[a].name == "pause") paused_from[a] = picture_frozen_at(frames, actions[a].wall);
    for (const Click& c : clicks) {
        const double wall = c.wall;
        bool paused = false;
        for (size_t a = 0; a < actions.size(); a++) {
            if (actions[a].name != "pause") continue;
            double until = a + 1 < actions.size() ? actions[a + 1].wall : 1e300;
            if (wall >= paused_from[a] && wall < until) paused = true;
        }
        if (paused) {
            while_paused++;
            continue;
        }
        Result r;
        r.wall = wall;
        const double anchor = anchors[static_cast<size_t>(c.stretch)];
        const double b = anchor + c.step;
        size_t shown_index = 0;
        const double frame_wall =
            std::isnan(anchor) ? -1.0 : first_frame_showing(frames, b, wall, MATCH_WINDOW_SECONDS, &shown_index);
        if (frame_wall < 0.0) {
            if (list && !std::isnan(anchor))
                printf("click at %.3f s: beat %.0f, no frame shows it\n", wall - frames.front().wall, b);
            unmatched++;
            results.push_back(r);
            continue;
        }
        r.matched = true;
        r.offset = frame_wall - wall;
        if (list) printf("click at %.3f s: beat %.0f, offset %+.1f ms\n", wall - frames.front().wall, b, 1000.0 * r.offset);
        // The clock alone: how far behind the heard beat its reading was
        // when the click was heard, whatever the frames took to draw. Not
        // where a seek came between the reading and the frame showing the
        // beat: the sound heard then was queued before the seek.
        size_t reading_index = 0;
        double reading = clock_at(readings, wall, &reading_index);
        if (!std::isnan(reading) && !jumped_between(frames, std::min(shown_index, reading_index),
                                                    std::max(shown_index, reading_index + 1))) {
            r.has_clock = true;
            r.behind = (b - reading) * CLICK_SECONDS_PER_BEAT;
        }
        results.push_back(r);
    }

    // The stretch after an action: from when it took effect for three
    // seconds, or up to its fourth matched click if the picture stalled
    // meanwhile, and never into the next action.
    std::vector<double> run, clock_run;
    std::vector<std::vector<double>> after(actions.size()), clock_after(actions.size());
    for (const Result& r : results) {
        if (!r.matched) continue;
        run.push_back(r.offset);
        if (r.has_clock) clock_run.push_back(r.behind);
    }
    for (size_t a = 0; a < actions.size(); a++) {
        const double until = a + 1 < actions.size() ? actions[a + 1].wall : 1e300;
        for (const Result& r : results) {
            if (!r.matched || r.wall < actions[a].wall || r.wall >= until) continue;
            if (r.wall >= actions[a].wall + ACTION_WINDOW_SECONDS && after[a].size() >= ACTION_MIN_CLICKS) break;
            after[a].push_back(r.offset);
            if (r.has_clock) clock_after[a].push_back(r.behind);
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

// The transport's decisions on beats: seeking keys, the loop, the overlay's
// text.
#include "demo/transport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns key actions, loop bounds and frame times into plain values, with no state kept between
// calls except in the caller's FrameClock. Seeking and loop wrapping return whether there is a
// beat to go to, and write the target only then. A parsed loop range is switched on only once both
// numbers pass, and the overlay shows a rate only after the clock has measured a frame.
bool transport_target_beat(TransportAction action, float beat, const std::vector<float>& scene_starts,
                           float end_beat, float* target) {
    float to = 0.0f;
    switch (action) {
        case TRANSPORT_BAR_BACK:
            to = beat - TRANSPORT_BAR_BEATS;
            break;
        case TRANSPORT_BAR_FORWARD:
            to = beat + TRANSPORT_BAR_BEATS;
            break;
        case TRANSPORT_HOME:
            to = 0.0f;
            break;
        case TRANSPORT_PREVIOUS_SCENE: {
            // The latest start behind the beat (beyond the grace); beat 0 if none.
            to = 0.0f;
            // At beat 16.5 with starts 0 and 16 the limit is 15.5, so the target is 0; at 17.5 the
            // limit is 16.5, so it is 16.
            for (float start : scene_starts)
                if (start < beat - TRANSPORT_PREVIOUS_GRACE_BEATS) to = std::max(to, start);
            break;
        }
        case TRANSPORT_NEXT_SCENE: {
            bool found = false;
            for (float start : scene_starts) {
                // The list may be unsorted, so the smallest start beyond the beat is kept; until
                // found is set, the 0 in `to` is not a candidate.
                if (start > beat && (!found || start < to)) {
                    to = start;
                    found = true;
                }
            }
            if (!found) return false;
            break;
        }
        default:
            return false;
    }
    *target = std::min(std::max(to, 0.0f), std::max(end_beat, 0.0f));
    return true;
}

bool loop_wrap(const LoopRange& loop, float beat, float* target) {
    if (!loop.on || (beat >= loop.from_beat && beat < loop.to_beat)) return false;
    *target = loop.from_beat;
    return true;
}

namespace {
bool parse_number(const std::string& text, float* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an old error would reject a good
    // number.
    errno = 0;
    double v = strtod(text.c_str(), &end);
    // A nonzero *end means text was left over, so 8:24:32 fails on its second part.
    if (errno || *end || !std::isfinite(v) || v < 0.0 || v > 1e6) return false;
    *out = static_cast<float>(v);
    return true;
}
}  // namespace

bool parse_loop_range(const char* text, LoopRange* out) {
    const char* colon = strchr(text, ':');
    if (colon == nullptr) return false;
    LoopRange loop;
    if (!parse_number(std::string(text, colon - text), &loop.from_beat) ||
        !parse_number(colon + 1, &loop.to_beat) || !(loop.to_beat > loop.from_beat)) {
        return false;
    }
    loop.on = true;
    *out = loop;
    return true;
}

void frame_clock_tick(FrameClock* clock, double seconds) {
    // The negative initial value marks that no frame has been ticked, so the first tick only
    // stores its time.
    if (clock->last_seconds >= 0.0) {
        double frame = seconds - clock->last_seconds;
        // The first measured frame time becomes the average unchanged; later, an average of 20 ms
        // and a 30 ms frame give 21 ms.
        clock->average_seconds =
            clock->average_seconds > 0.0 ? clock->average_seconds + 0.1 * (frame - clock->average_seconds) : frame;
    }
    clock->last_seconds = seconds;
}

std::vector<std::string> overlay_lines(float beat, bool paused, const std::vector<std::string>& active_scenes,
                                       const FrameClock& clock, const std::string& reload_log,
                                       int max_log_lines) {
    std::vector<std::string> lines;
    char text[128];
    snprintf(text, sizeof(text), "beat %.2f%s", beat, paused ? "  paused" : "");
    lines.push_back(text);
    std::string scenes;
    for (const std::string& name : active_scenes) scenes += (scenes.empty() ? "" : ", ") + name;
    lines.push_back(scenes.empty() ? "no scene" : scenes);
    if (clock.average_seconds > 0.0) {
        snprintf(text, sizeof(text), "%.1f fps  %.1f ms", 1.0 / clock.average_seconds,
                 clock.average_seconds * 1000.0);
    } else {
        snprintf(text, sizeof(text), "-- fps  -- ms");
    }
    lines.push_back(text);
    size_t at = 0;
    int shown = 0;
    while (at < reload_log.size() && shown < max_log_lines) {
        size_t end = reload_log.find('\n', at);
        if (end == std::string::npos) end = reload_log.size();
        // Empty lines are skipped and do not count towards the limit.
        if (end > at) {
            lines.push_back(reload_log.substr(at, end - at));
            ++shown;
        }
        at = end + 1;
    }
    return lines;
}

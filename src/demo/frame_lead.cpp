// The lead of a real-time frame over the music's clock (see frame_lead.h).
#include "demo/frame_lead.h"

#include <algorithm>

void frame_lead_restart(FrameLead* lead) { *lead = FrameLead(); }

double frame_lead_expected_seconds(const FrameLead& lead) {
    if (lead.count < FRAME_LEAD_MIN_FRAMES) return 0.0;
    // The median: a single slow frame (a scene's first draw, a frame that
    // waited for the machine) does not move it.
    const int n = lead.count;
    double sorted[FRAME_LEAD_WINDOW];
    for (int i = 0; i < n; ++i) {
        int j = i;
        for (; j > 0 && sorted[j - 1] > lead.frame_seconds[i]; --j) sorted[j] = sorted[j - 1];
        sorted[j] = lead.frame_seconds[i];
    }
    return n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
}

double frame_lead_shown_seconds(FrameLead* lead, double clock_seconds, bool paused, double limit_seconds) {
    if (lead->clock_seen && clock_seconds > lead->last_clock_seconds) lead->clock_moving = true;
    lead->clock_seen = true;
    lead->last_clock_seconds = clock_seconds;
    double shown = clock_seconds;
    if (!paused && lead->clock_moving) {
        shown += frame_lead_expected_seconds(*lead);
        // A frame faster than the ones before it would otherwise show an
        // earlier time than the frame before it.
        if (lead->shown_any) shown = std::max(shown, lead->last_shown_seconds);
        if (limit_seconds >= 0.0) shown = std::min(shown, std::max(limit_seconds, clock_seconds));
    }
    lead->shown_any = true;
    lead->last_shown_seconds = shown;
    return shown;
}

void frame_lead_measured(FrameLead* lead, double seconds) {
    lead->frame_seconds[lead->next] = std::max(seconds, 0.0);
    lead->next = (lead->next + 1) % FRAME_LEAD_WINDOW;
    lead->count = std::min(lead->count + 1, static_cast<int>(FRAME_LEAD_WINDOW));
}

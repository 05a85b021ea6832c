// The time a real-time frame shows, without a window: the clock plus the
// median time the last frames took until on screen, never ahead of the sound
// after a restart, never backwards between restarts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/frame_lead.h"

namespace {

// One step of a run: a frame starts with the clock at `clock` and must show
// `shown`; or the frame just shown took `seconds`; or a restart (a seek, a
// pause, a resume).
struct Step {
    enum Kind { FRAME, TOOK, RESTART } kind;
    double clock = 0.0;
    double shown = 0.0;
    bool paused = false;
    double limit = -1.0;
    double seconds = 0.0;
};

Step frame(double clock, double shown, bool paused = false, double limit = -1.0) {
    Step s{Step::FRAME};
    s.clock = clock;
    s.shown = shown;
    s.paused = paused;
    s.limit = limit;
    return s;
}
Step took(double seconds) {
    Step s{Step::TOOK};
    s.seconds = seconds;
    return s;
}
Step restart() { return Step{Step::RESTART}; }

// Three frames `seconds` apart from `from`, each taking `seconds`: too few
// for a lead, so each shows the clock.
std::vector<Step> steady(double from, double seconds) {
    std::vector<Step> steps;
    for (int i = 0; i < 3; ++i) {
        steps.push_back(frame(from + i * seconds, from + i * seconds));
        steps.push_back(took(seconds));
    }
    return steps;
}

std::vector<Step> join(std::vector<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(FrameLead, ShownTimeOfEachFrame) {
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a held clock (a start, a seek, a resume before the sound is heard) is shown as it is, "
         "however many frames were measured",
         {frame(8.0, 8.0), took(0.02), frame(8.0, 8.0), took(0.02), frame(8.0, 8.0), took(0.02), frame(8.0, 8.0),
          took(0.02), frame(8.01, 8.03)}},
        {"no lead before three frames are measured, then their median",
         {frame(1.0, 1.0), took(0.01), frame(1.01, 1.01), took(0.02), frame(1.03, 1.03), took(0.012),
          frame(1.042, 1.054)}},
        {"the median of an even count",
         {frame(1.0, 1.0), took(0.01), frame(1.01, 1.01), took(0.02), frame(1.03, 1.03), took(0.03),
          frame(1.06, 1.08), took(0.04), frame(1.10, 1.125)}},
        {"one slow frame does not move the median",
         {frame(2.0, 2.0), took(0.01), frame(2.01, 2.01), took(0.9), frame(2.91, 2.91), took(0.01),
          frame(2.92, 2.93)}},
        {"only the last seven frames count",
         {frame(3.0, 3.0), frame(3.01, 3.01), took(0.05), took(0.05), took(0.05), took(0.05), took(0.05),
          took(0.05), took(0.05), took(0.01), took(0.01), took(0.01), frame(3.5, 3.55), took(0.01),
          frame(3.6, 3.61)}},
        {"a restart forgets the frames: the seek's target is shown as it is, even behind the last frame",
         join({{frame(5.0, 5.0)}, steady(5.0, 0.02), {frame(5.06, 5.08), restart(), frame(4.0, 4.0),
                                                             took(0.02), frame(4.0, 4.0), took(0.02),
                                                             frame(4.01, 4.01), took(0.02), frame(4.03, 4.05)}})},
        {"a frame faster than the ones before never shows a time before the frame before it",
         join({{frame(6.0, 6.0)}, steady(6.0, 0.03),
               {frame(6.09, 6.12), took(0.001), took(0.001), took(0.001), took(0.001), took(0.001),
                frame(6.091, 6.12), frame(6.125, 6.126)}})},
        {"paused, the clock exactly, whatever was measured",
         join({{frame(7.0, 7.0)}, steady(7.0, 0.02), {frame(7.05, 7.05, true), frame(7.05, 7.05, true)}})},
        {"no frame shows past the limit, unless the clock itself is there",
         join({{frame(9.0, 9.0)}, steady(9.0, 0.02),
               {frame(9.99, 10.0, false, 10.0), frame(10.001, 10.001, false, 10.0)}})},
        {"before the limit the lead is whole",
         join({{frame(9.0, 9.0)}, steady(9.0, 0.02), {frame(9.5, 9.52, false, 10.0)}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameLead lead;
        frame_lead_restart(&lead);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.kind == Step::TOOK) frame_lead_measured(&lead, s.seconds);
            if (s.kind == Step::RESTART) frame_lead_restart(&lead);
            if (s.kind != Step::FRAME) continue;
            EXPECT_NEAR(frame_lead_shown_seconds(&lead, s.clock, s.paused, s.limit), s.shown, 1e-9)
                << "step " << i << ": a frame at " << s.clock;
        }
    }
}

}  // namespace

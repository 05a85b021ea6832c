// The start-up options: filled by the setup dialog (or its command-line
// equivalent), read-only once the window is open.
#pragma once

struct VideoSettings {
    int width = -1;       // window width in pixels; -1 = not chosen yet
    int height = -1;      // window height in pixels; -1 = not chosen yet
    bool fullscreen = true;
    int aa_samples = 4;   // multisample count; 0 = no anti-aliasing
    bool vsync = true;
    int aspect_num = 16;  // picture aspect ratio numerator
    int aspect_den = 9;   // picture aspect ratio denominator
};

// The process-wide settings record.
extern VideoSettings video_settings;

// The picture aspect ratio as the demo uses it: a single-precision quotient.
inline float video_aspect_ratio(const VideoSettings& s) {
    return static_cast<float>(s.aspect_num) / static_cast<float>(s.aspect_den);
}

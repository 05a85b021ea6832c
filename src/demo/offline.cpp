// Shots and capture on the music's virtual clock.
#include "demo/offline.h"

#include <GL/glew.h>
#include <SDL/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo/demo.h"
#include "platform/audio_stream.h"
#include "platform/clock.h"
#include "util/music/music.h"
#include "util/texture/image_reduce.h"
#include "util/texture/png_writer.h"
#include "util/util/startup_times.h"
#include "util/util/fatal.h"

namespace {

// Renders the frame at `seconds` of music into the back buffer.
void draw_at(Demo* demo, double seconds) {
    // The beat is worked out from the requested time instead of being read from the clock, which
    // moves to this frame only on the next line. Drawing comes last, when both the scenes and the
    // clock are ready.
    demo->prime_first_frames(static_cast<float>(demo->music->beats_at(seconds)));
    demo->music->set_virtual_seconds(seconds);
    demo->draw_frame();
}

// The decoded music from frame `first` for `count` frames, silence past the end.
std::vector<float> music_span(const Music& music, int64_t first, int64_t count) {
    // Filled with zeros first, so samples the read leaves untouched stay silent. One audio frame
    // holds AUDIO_CHANNELS values.
    std::vector<float> out(static_cast<size_t>(count * AUDIO_CHANNELS), 0.0f);
    audio_pcm_read(music.stream->pcm, first, count, out.data());
    return out;
}

// The progress line: rewritten in place on a terminal; into a log or a pipe
// one line per 5 % of the frames (and the last), so it stays readable.
void print_progress(int done, int total, float beat, double started, bool last) {
    const bool in_place = isatty(fileno(stderr)) != 0;
    // 250 frames give a step of 12; fewer than 20 would give 0, so the minimum of 1 keeps the
    // modulo below from dividing by zero.
    const int step = std::max(1, total / 20);
    if (!in_place && !last && done % step != 0) return;
    double elapsed = platform_ticks_seconds() - started;
    double fps = elapsed > 0 ? done / elapsed : 0.0;
    // With 100 of 400 frames done in 20 s the rate is 5 fps, and the other 300 take 60 s, shown as
    // 1:00. Adding 0.5 rounds to the nearest second.
    int left = fps > 0 ? static_cast<int>((total - done) / fps + 0.5) : 0;
    fprintf(stderr, "%sframe %d/%d  beat %7.2f  %5.1f fps  %d:%02d left %s", in_place ? "\r" : "",
            done, total, beat, fps, left / 60, left % 60, in_place && !last ? "" : "\n");
    fflush(stderr);
}

// A capture whose first frame is at or after the end of the music would show
// only black frames: refused before anything is drawn.
void refuse_start_after_music(const Demo& demo, const CaptureRequest& request, double length_seconds) {
    const double end_beat = demo.music->beats_at(length_seconds);
    if (request.frames_given) {
        // This is the first frame number that lies at or past the end: 10 s at 30 fps give 300, so
        // 299 is the last start accepted. Subtracting 1e-9 keeps a product that lands a hair above
        // 300 from being rounded up to 301.
        const int64_t end_frame = static_cast<int64_t>(std::ceil(length_seconds * request.fps - 1e-9));
        if (request.first_frame >= end_frame) {
            FATAL("Frame %lld is at or after the end of the music (frame %lld at %d fps, beat %.2f)",
                  (long long)request.first_frame, (long long)end_frame, request.fps, end_beat);
        }
    } else if (request.from_given && seconds_at_beat(demo, request.from_beat) >= length_seconds) {
        FATAL("Beat %g is at or after the end of the music (beat %.2f)", request.from_beat, end_beat);
    }
}

// The --frame-costs file of a capture: one "FRAME MILLISECONDS" line a frame.
struct FrameCostLog {
    std::string path;
    FILE* fp = nullptr;
};

void frame_cost_log_open(FrameCostLog* log, const std::string& path) {
    log->path = path;
    // Without a path fp stays null, and the write and close functions then do nothing, so callers
    // need not ask whether a log was requested.
    if (path.empty()) return;
    log->fp = fopen(path.c_str(), "w");
    if (!log->fp) FATAL("Failed to write %s: %s", path.c_str(), strerror(errno));
}

void frame_cost_log_write(FrameCostLog* log, int64_t frame, double seconds) {
    // The result is not tested here; a failure sets the stream's error flag, which
    // frame_cost_log_close reads.
    if (log->fp) fprintf(log->fp, "%lld %.3f\n", (long long)frame, seconds * 1000.0);
}

void frame_cost_log_close(FrameCostLog* log) {
    if (!log->fp) return;
    // The error flag has to be read before fclose, after which the stream may no longer be used.
    // In the next line fclose stands first in the condition, so the file is closed even when an
    // earlier write failed.
    const bool written = !ferror(log->fp);
    if (fclose(log->fp) != 0 || !written) FATAL("Failed to write %s", log->path.c_str());
    log->fp = nullptr;
}

}  // namespace

double seconds_at_beat(const Demo& demo, double beat) {
    return demo.music->seconds_at_beat(beat);
}

void read_window_rgb(int width, int height, std::vector<unsigned char>* rgb) {
    const size_t stride = static_cast<size_t>(width) * 3;
    std::vector<unsigned char> bottom_first(stride * height);
    // Rows of three-byte pixels need not be a multiple of four long: a width of 1022 makes 3066
    // bytes, which OpenGL's default alignment would pad to 3068, and the stride used here would no
    // longer fit.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottom_first.data());
    rgb->resize(stride * height);
    // OpenGL returns the bottom row first, while the callers get the top row first: at a height of
    // 480, output row 0 is copied from row 479.
    for (int y = 0; y < height; ++y) {
        memcpy(rgb->data() + stride * y, bottom_first.data() + stride * (height - 1 - y), stride);
    }
}

std::vector<float> capture_sound(const Demo& demo, int64_t first_frame, int frames, int fps) {
    // Kept as a double because the quotient need not be whole: a rate of 44100 at 24 fps gives
    // 1837.5. Start and length are each rounded once for the whole range, so the error does not
    // grow with the number of frames.
    const double samples_per_frame = AUDIO_RATE / static_cast<double>(fps);
    return music_span(*demo.music, std::llround(first_frame * samples_per_frame),
                      std::llround(frames * samples_per_frame));
}

void offline_begin(Demo* demo) {
    // A fixed seed makes rand() give the same sequence in each offline run, so it is set before
    // the first frame is drawn.
    srand(OFFLINE_RANDOM_SEED);
    demo->music->use_virtual_clock();
    demo->music->play();  // on the virtual clock: plays until its end is reached
}

// Unlike read_window_rgb this leaves the rows bottom first. The caller's buffer must hold width *
// height * 4 bytes.
void read_window_bgra(int width, int height, unsigned char* bgra) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
}

// One complete step of a capture, shared by render_capture and render_cost_probe, so the probe
// times the same drawing, reading and submitting as a real run. The writer must be open, since its
// width is a divisor here.
void capture_frame(Demo* demo, double seconds, CaptureWriter* writer) {
    draw_at(demo, seconds);
    // A window 3840 wide and a writer 1920 wide give 2. The same factor is applied to the height,
    // so both sizes must shrink by the same whole number.
    const int factor = demo->width / writer->width;
    if (factor <= 1) {
        read_window_bgra(demo->width, demo->height, capture_writer_frame(writer));
    } else {
        // Drawn larger: read the whole window, then average each block of
        // factor x factor pixels into the writer's frame.
        static std::vector<unsigned char> large;
        // The buffer is kept between calls; with an unchanged window size this allocates only for
        // the first frame.
        large.resize(static_cast<size_t>(demo->width) * demo->height * CAPTURE_PIXEL_BYTES);
        read_window_bgra(demo->width, demo->height, large.data());
        image_reduce(large.data(), demo->width, demo->height, CAPTURE_PIXEL_BYTES, factor,
                     capture_writer_frame(writer));
    }
    capture_writer_submit(writer);
    // The swap follows the reading because the back buffer's contents are undefined after it.
    SDL_GL_SwapBuffers();
    startup_mark("first-frame");
}

void render_shots(Demo* demo, const std::vector<ShotRequest>& shots, int supersample) {
    offline_begin(demo);
    // In time order, so every scene meets its frames as it would in a run.
    std::vector<ShotRequest> ordered = shots;
    // A stable sort keeps shots at the same beat in the order they were requested.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ShotRequest& a, const ShotRequest& b) { return a.beat < b.beat; });
    // A window of 2560 x 1440 with supersample 2 gives pictures of 1280 x 720; supersample must be
    // at least 1.
    const int width = demo->width / supersample, height = demo->height / supersample;
    std::vector<unsigned char> rgb, small(static_cast<size_t>(width) * height * 3);
    for (const ShotRequest& shot : ordered) {
        draw_at(demo, seconds_at_beat(*demo, shot.beat));
        read_window_rgb(demo->width, demo->height, &rgb);
        image_reduce(rgb.data(), demo->width, demo->height, 3, supersample, small.data());
        if (!png_write_file(shot.file.c_str(), width, height, 3, small.data())) {
            FATAL("Failed to write %s", shot.file.c_str());
        }
        SDL_GL_SwapBuffers();
        startup_mark("first-frame");
        printf("shot at beat %g: %s\n", shot.beat, shot.file.c_str());
    }
}

void capture_frame_range(const Demo& demo, const CaptureRequest& request, int64_t* first, int* count) {
    if (request.frames_given) {
        refuse_start_after_music(demo, request, static_cast<double>(demo.music->stream->pcm.frames) / AUDIO_RATE);
        // The end frame is exclusive: 100 to 200 means 100 frames starting at 100. The sign and
        // order are checked first, so the subtraction cannot overflow, and the limit makes the
        // cast to int below exact. An end past the music is accepted.
        if (request.first_frame < 0 || request.end_frame <= request.first_frame ||
            request.end_frame - request.first_frame > INT32_MAX)
            FATAL("Nothing to capture in frames %lld to %lld", (long long)request.first_frame,
                  (long long)request.end_frame);
        *first = request.first_frame;
        *count = static_cast<int>(request.end_frame - request.first_frame);
        return;
    }
    const double length = static_cast<double>(demo.music->stream->pcm.frames) / AUDIO_RATE;
    refuse_start_after_music(demo, request, length);
    const double from = request.from_given ? seconds_at_beat(demo, request.from_beat) : 0.0;
    const double to = request.to_given ? seconds_at_beat(demo, request.to_beat) : length;
    // Written as a negation so that a NaN on either side is refused too.
    if (!(to > from)) FATAL("Nothing to capture between beats %g and %g", request.from_beat, request.to_beat);

    // Frame n shows the music at n / fps seconds.
    *first = static_cast<int64_t>(std::ceil(from * request.fps - 1e-9));
    *count = static_cast<int>(std::llround((to - from) * request.fps));
    if (*count <= 0) FATAL("Nothing to capture between beats %g and %g", request.from_beat, request.to_beat);
}

void render_capture(Demo* demo, const CaptureRequest& request) {
    offline_begin(demo);
    Music* music = demo->music;

    int64_t first = 0;
    int total = 0;
    capture_frame_range(*demo, request, &first, &total);
    // Prints the first frame and the count, then stops before anything is drawn or written.
    if (request.print_frames) {
        printf("%lld %d\n", (long long)first, total);
        return;
    }
    if (request.probe_frames > 0) {
        render_cost_probe(demo, request, first, total);
        return;
    }
    FrameCostLog costs;
    frame_cost_log_open(&costs, request.frame_costs);
    if (request.sound_only) {
        capture_write_float_wav(request.file, capture_sound(*demo, first, total, request.fps));
        printf("Wrote the sound of %d frames at %d fps to %s\n", total, request.fps, request.file.c_str());
        return;
    }

    CaptureWriter writer;
    writer.lossless = request.lossless;
    // The sound of the whole range is handed over before the first picture; an empty vector stands
    // for none. The writer gets the reduced size, from which capture_frame derives its factor.
    capture_writer_open(&writer, request.file, program_in_path("ffmpeg"), request.fps,
                        demo->width / request.supersample, demo->height / request.supersample,
                        request.video_only ? std::vector<float>() : capture_sound(*demo, first, total, request.fps));

    const double started = platform_ticks_seconds();
    for (int i = 0; i < total; ++i) {
        const double frame_started = platform_ticks_seconds();
        // The time is computed from the frame number instead of by adding up steps, so no error
        // builds up, and a frame shows the same moment in whichever range it is captured: frame
        // 120 at 60 fps is 2 s.
        capture_frame(demo, static_cast<double>(first + i) / request.fps, &writer);
        // The cost covers drawing, reading back, submitting and swapping, but not the progress
        // line or the event handling below.
        frame_cost_log_write(&costs, first + i, platform_ticks_seconds() - frame_started);
        const float beat = static_cast<float>(music->beats());
        print_progress(i + 1, total, beat, started, i + 1 == total);
        // Keep the window responsive and let Esc stop a long capture.
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // The end of the music posts a quit request of its own; only the
            // viewer's Esc or window close stops a capture.
            bool esc = event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE;
            bool closed = event.type == SDL_QUIT && music->is_playing();
            // After the last frame a stop request is ignored, as the capture is complete and
            // closes normally below.
            if ((esc || closed) && i + 1 < total) {
                // What was written stays a whole, playable file.
                capture_writer_close(&writer);
                fprintf(stderr, "\nCapture stopped at beat %.2f (frame %d of %d): %s\n", beat, i + 1,
                        total, writer.use_ffmpeg ? request.file.c_str() : (writer.stem + "_*.png").c_str());
                // The non-zero status lets a calling script tell a stopped capture from a complete
                // one.
                exit(1);
            }
        }
    }
    capture_writer_close(&writer);
    frame_cost_log_close(&costs);
    if (writer.use_ffmpeg) {
        printf("Captured %d frames at %d fps to %s\n", total, request.fps, request.file.c_str());
    } else {
        printf("ffmpeg not found: wrote %d frames as %s_NNNNNN.png and the sound as %s.wav\n", total,
               writer.stem.c_str(), writer.stem.c_str());
    }
}

void render_cost_probe(Demo* demo, const CaptureRequest& request, int64_t first, int count) {
    CaptureWriter writer;
    writer.discard = true;
    capture_writer_open(&writer, "", false, request.fps, demo->width / request.supersample,
                        demo->height / request.supersample, std::vector<float>());
    // Rounding up keeps the number of measured frames within probe_frames: 1000 frames with 30
    // probes give a step of 34, so offsets 0 to 986 are drawn, 30 in all. With fewer frames than
    // probes the step is 1. The caller has checked that probe_frames is above zero.
    const int step = (count + request.probe_frames - 1) / request.probe_frames;
    printf("frames %lld %d %d\n", (long long)first, count, step);
    for (int i = 0; i < count; i += step) {
        const double started = platform_ticks_seconds();
        capture_frame(demo, static_cast<double>(first + i) / request.fps, &writer);
        printf("cost %lld %.3f\n", (long long)(first + i), (platform_ticks_seconds() - started) * 1000.0);
    }
    capture_writer_close(&writer);
    fflush(stdout);
}

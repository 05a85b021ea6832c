// Process entry: the command line, the setup dialog, the OpenGL window, the
// loading of every asset, the demo, and the tear-down in a fixed order.
#include <GL/glew.h>
#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo/demo.h"
#include "demo/offline.h"
#include "main/build_info.h"
#include "main/command_line.h"
#include "main/extensions.h"
#include "util/setup/setup_dialog.h"
#include "platform/leak_check.h"
#include "platform/message_box.h"
#include "platform/setup_dialog_gtk.h"
#include "util/data/datafile.h"
#include "util/data/loading_screen.h"
#include "util/fbo/picture_target.h"
#include "util/util/fatal.h"
#include "util/util/startup_times.h"

namespace {

// The largest window side a supersampled run may draw (the software
// renderer's largest viewport and render target).
const int MAX_DRAWN_SIZE = 16384;

FullscreenModes query_fullscreen_modes() {
    FullscreenModes modes;
    SDL_Rect** list = SDL_ListModes(nullptr, SDL_FULLSCREEN | SDL_HWSURFACE);
    if (list == nullptr) {
        modes.kind = FullscreenModes::NONE;
    } else if (list == reinterpret_cast<SDL_Rect**>(-1)) {
        modes.kind = FullscreenModes::ANY_SIZE;
    } else {
        modes.kind = FullscreenModes::LIST;
        for (int i = 0; list[i]; ++i) modes.largest_first.emplace_back(list[i]->w, list[i]->h);
    }
    return modes;
}

// Runs the dialog, on screen or from the command line. Returns its end code.
int choose_video_settings(const CommandLine& cl, int desktop_w, int desktop_h) {
    SetupDialog dialog;
    setup_dialog_init(&dialog, query_fullscreen_modes(), &video_settings);
    int end_code;
    if (command_line_skips_dialog(cl)) {
        apply_command_line(cl, &dialog, &video_settings);
        end_code = setup_dialog_command(&dialog, &video_settings, SETUP_ID_RUNIT, 0);
    } else {
        end_code = run_setup_dialog_gtk(&dialog, &video_settings);
    }
    // A platform without any fullscreen mode leaves the size unchosen: open a
    // window of the desktop's size instead.
    if (end_code == SETUP_ID_RUNIT && (video_settings.width <= 0 || video_settings.height <= 0)) {
        video_settings.width = desktop_w > 0 ? desktop_w : 640;
        video_settings.height = desktop_h > 0 ? desktop_h : 480;
        video_settings.fullscreen = false;
    }
    return end_code;
}

void open_window(int bits_per_pixel) {
    const VideoSettings& s = video_settings;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window is single-sampled: anti-aliasing draws into a multisampled
    // picture of its own (util/fbo/picture_target.h), which smooths on
    // drivers whose multisampled windows do not.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, s.vsync ? 1 : 0);

    Uint32 flags = SDL_OPENGL | SDL_RESIZABLE;
    if (s.fullscreen) flags |= SDL_FULLSCREEN;

    // The string stays in the environment for the life of the process.
    static char centered[] = "SDL_VIDEO_CENTERED=1";
    putenv(centered);

    if (!SDL_SetVideoMode(s.width, s.height, bits_per_pixel, flags)) {
        FATAL("Video mode set failed: %s\n", SDL_GetError());
    }
    SDL_WM_SetCaption("Pluvos", nullptr);

    GLenum err = glewInit();
    if (err != GLEW_OK) {
        FATAL("GLEW Error: %s\n", reinterpret_cast<const char*>(glewGetErrorString(err)));
    }
    check_gl_extensions();
    picture_target_init(s.aa_samples);
    if (s.fullscreen) SDL_ShowCursor(SDL_DISABLE);

    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

DataMode data_mode_for(DataModeOption option) {
    switch (option) {
        case DATA_OPTION_LOOSE: return DATA_LOOSE;
        case DATA_OPTION_PACK:
        case DATA_OPTION_PACK_ONLY: return DATA_WRITE;
        default: return DATA_READ;
    }
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine cl;
    std::string error;
    if (!parse_command_line(argc, argv, &cl, &error)) {
        fprintf(stderr, "pluvos: %s\n\n", error.c_str());
        print_usage(stderr);
        return 2;
    }
    if (cl.help) {
        print_usage(stdout);
        return 0;
    }
    if (cl.version) {
        printf("pluvos %s\n", build_version_text());
        return 0;
    }

    // A frame-times file that cannot be written ends the run before anything
    // is shown.
    FrameTimesLog frame_times;
    if (!cl.frame_times.empty()) frame_times_open(&frame_times, cl.frame_times);
    if (!cl.startup_times.empty()) startup_times_open(cl.startup_times);
    startup_mark("main");
    if (!cl.clock_times.empty()) frame_times_open_clock(&frame_times, cl.clock_times);

    // Boxes appear on screen only when a viewer is there to answer them.
    const char* display = getenv("DISPLAY");
    platform_set_interactive(display && *display && !command_line_skips_dialog(cl));

    // Runs that only pack, shoot or capture play nothing: they must not need
    // (or hold) a sound device.
    if (cl.data == DATA_OPTION_PACK_ONLY || !cl.shots.empty() || command_line_captures(cl)) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    // With a display named, only X11 will do: when a connection attempt
    // fails, SDL would otherwise fall back to a text-mode driver without
    // OpenGL, and the run would end with "OpenGL not available" instead of
    // trying the display again. A busy display may refuse a connection for
    // a moment: try for five seconds before giving up.
    if (display && *display) setenv("SDL_VIDEODRIVER", "x11", 0);
    int tries = 0;
    while (SDL_Init(SDL_INIT_VIDEO) < 0) {
        if (++tries == 50) FATAL("Video initialization failed: %s\n", SDL_GetError());
        SDL_Delay(100);
    }

    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    const int bits_per_pixel = info->vfmt->BitsPerPixel;
    if (choose_video_settings(cl, info->current_w, info->current_h) != SETUP_ID_RUNIT) {
        SDL_Quit();
        return 0;
    }

    // Supersampled shots and captures draw into a window that many times
    // the size asked for; the pictures are shrunk back when read.
    if (cl.supersample > 1) {
        const long w = static_cast<long>(video_settings.width) * cl.supersample;
        const long h = static_cast<long>(video_settings.height) * cl.supersample;
        if (w > MAX_DRAWN_SIZE || h > MAX_DRAWN_SIZE) {
            FATAL("Supersampled size %ldx%ld exceeds %d pixels", w, h, MAX_DRAWN_SIZE);
        }
        video_settings.width = static_cast<int>(w);
        video_settings.height = static_cast<int>(h);
    }
    // The data file is read and decoded beside the window's opening; the
    // loading screen, which shows how many of its entries are used, begins
    // once it is read.
    data_mode = data_mode_for(cl.data);
    DataFileReading* data_reading = read_datafile_start();
    open_window(bits_per_pixel);
    startup_mark("window");
    read_datafile_finish(data_reading);
    loading_screen_begin(video_settings.width, video_settings.height);
    startup_mark("data");
    loading_screen_load_logo();

    Demo* demo = new Demo(video_aspect_ratio(video_settings));
    write_datafile();

    if (cl.data != DATA_OPTION_PACK_ONLY) {
        demo->resize(video_settings.width, video_settings.height);
        if (!cl.shots.empty()) {
            render_shots(demo, cl.shots, cl.supersample);
        } else if (command_line_captures(cl)) {
            CaptureRequest capture;
            capture.file = cl.capture;
            capture.fps = cl.fps;
            capture.from_given = cl.from_given;
            capture.from_beat = cl.from_beat;
            capture.to_given = cl.to_given;
            capture.to_beat = cl.to_beat;
            capture.frames_given = cl.frames_given;
            capture.first_frame = cl.first_frame;
            capture.end_frame = cl.end_frame;
            capture.video_only = cl.video_only;
            capture.sound_only = cl.sound_only;
            capture.lossless = cl.lossless;
            capture.print_frames = cl.print_frames;
            capture.supersample = cl.supersample;
            capture.probe_frames = cl.probe_frames;
            capture.frame_costs = cl.frame_costs;
            render_capture(demo, capture);
        } else {
            float from = cl.from_given ? cl.from_beat : 0.0f;
            // A loop starts at its first beat unless --from is inside it.
            if (cl.loop.on && !(from >= cl.loop.from_beat && from < cl.loop.to_beat)) from = cl.loop.from_beat;
            demo->loop = cl.loop;
            demo->watch = cl.watch;
            demo->frame_times = frame_times;
            demo->plan_warm_up(from);
            demo->start(from, cl.audio_offset_ms);
            demo->run();
        }
    }

    delete demo;
    startup_times_close();
    remove_temp_files();
    check_leaks_before_shutdown();
    SDL_Quit();
    return 0;
}

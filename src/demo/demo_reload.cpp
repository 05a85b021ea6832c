// The driver's reload of changed loose files (F5, --watch).
//
// The file-access layer keeps every loose file the run has read with its
// stamp when it was read (data_files_read). A reload compares those stamps
// with the files on disk and hands each changed file to what was made from
// it: the shader programs built from it, the textures made from it, the
// music's timing, or the scenes whose set-up read it. Every load that can fail runs
// guarded (guarded_load.h): its failure becomes a message, and what was made
// before stays in use.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/timeline.h"
#include "platform/clock.h"
#include "scenes/scene/scene.h"
#include "util/data/datafile.h"
#include "util/music/music.h"
#include "util/shaderprogram/shaderprogram.h"
#include "util/texture/texture_reload.h"
#include "util/util/guarded_load.h"

namespace {

// The loose folder --watch watches.
const char* const LOOSE_FOLDER = "data";

// After a save, --watch waits until the folder has been quiet this long: an
// editor's save is often several events (a new file written, renamed over
// the old one), and a burst of saves reloads once.
const double WATCH_SETTLE_SECONDS = 0.05;

// The file on disk behind a loaded image.
std::string image_file(const std::string& path) { return data_disk_path(path.c_str()); }

}  // namespace

int Demo::reload_changed_files() {
    std::vector<std::string> changed;
    std::vector<FileStamp> stamps;
    for (const auto& [file, stamp] : data_files_read()) {
        const FileStamp now = platform_file_stamp(file);
        if (now == stamp) continue;
        changed.push_back(file);
        stamps.push_back(now);
    }
    // Seen now: a file nothing reads again is not changed at the next
    // reload. What is read again below takes the stamp of that reading.
    for (size_t i = 0; i < changed.size(); ++i) data_set_read_stamp(changed[i], stamps[i]);
    reload_log.clear();
    if (changed.empty()) {
        printf("reload: no loose file changed\n");
        fflush(stdout);
        return 0;
    }

    int failed = 0;
    // One line per file: the loader's lines joined.
    const auto report = [&](const std::string& file, std::string what) {
        for (char& c : what)
            if (c == '\n') c = ';';
        const std::string message = file + ": " + what + " (the previous version stays)\n";
        fprintf(stderr, "Reload: %s", message.c_str());
        reload_log += message;
        ++failed;
    };

    // Each file goes to what was made from it; a file nothing else claims
    // is one a scene's set-up read.
    std::vector<std::string> shader_files, images, scene_inputs;
    bool timing = false;
    const std::vector<std::string> image_paths = loaded_image_paths();
    for (const std::string& file : changed) {
        bool claimed = false;
        if (is_shader_source(file)) {
            shader_files.push_back(file);
            claimed = true;
        }
        for (const std::string& path : image_paths) {
            if (image_file(path) != file) continue;
            images.push_back(path);
            claimed = true;
        }
        const std::vector<std::string>& timing_files = music->timing_files;
        if (std::find(timing_files.begin(), timing_files.end(), file) != timing_files.end()) {
            timing = true;
            claimed = true;
        }
        if (!claimed) scene_inputs.push_back(file);
    }

    if (!shader_files.empty()) {
        std::string log;
        int tried = 0;
        const int bad = reload_shader_programs_reading(shader_files, &log, &tried);
        if (bad) {
            fprintf(stderr, "Shader reload: %d of %d programs keep their previous build:\n%s", bad, tried,
                    log.c_str());
            reload_log += log;
            failed += bad;
        } else {
            printf("reloaded %d shader programs\n", tried);
        }
    }
    for (const std::string& path : images) {
        std::string what;
        if (reload_image(path, &what)) printf("reloaded image %s\n", path.c_str());
        else report(image_file(path), what);
    }
    if (timing) {
        std::string what;
        if (music->reload_timing(&what)) {
            printf("reloaded music timing and modulators from %s\n", music->description_path.c_str());
        } else {
            std::string file = music->description_path;
            for (const std::string& f : changed)
                if (what.find(f) != std::string::npos) file = f;
            report(file, what);
        }
    }
    if (!scene_inputs.empty()) {
        const float beat = static_cast<float>(music->beats());
        bool renewed = false;
        for (size_t i = 0; i < scenes.size(); ++i) {
            std::string input;
            for (const std::string& file : scene_inputs)
                if (std::find(scene_files[i].begin(), scene_files[i].end(), file) != scene_files[i].end())
                    input = file;
            if (input.empty() || !scene_makers[i]) continue;
            std::string what;
            if (set_up_scene_again(i, &what)) {
                printf("reloaded %s: %s set up again\n", input.c_str(), scene_names[i]);
                renewed = true;
            } else {
                report(input, what);
            }
        }
        // The new scenes first see their start, as after a seek to this beat.
        if (renewed) prime_first_frames(beat);
    }
    if (failed) overlay_visible = true;  // the messages are shown there too
    fflush(stdout);
    return failed;
}

bool Demo::set_up_scene_again(size_t index, std::string* what) {
    Scene* old = scenes[index];
    Scene* fresh = scene_makers[index]();
    fresh->start_beat = old->start_beat;
    fresh->end_beat = old->end_beat;
    fresh->music = music;
    fresh->shaders = shaders;
    fresh->render_target = render_target;
    fresh->ascii_engine = ascii_engine;
    fresh->aspect_ratio = aspect_ratio;
    std::vector<std::string> read;
    std::vector<std::string>* outer = set_data_read_log(&read);
    const bool ok = guarded_load(
        [fresh] {
            fresh->init();
            fresh->finish_loading();
        },
        what);
    set_data_read_log(outer);
    // A failed set-up's scene is dropped with what it made so far, a
    // replaced one with everything it made.
    Scene* gone = ok ? old : fresh;
    gone->release();
    delete gone;
    if (!ok) return false;
    scenes[index] = fresh;
    scene_files[index] = read;
    scene_started[index] = false;
    return true;
}

void Demo::start_watching() {
    std::string error;
    file_watch = platform_watch_tree(LOOSE_FOLDER, &error);
    if (file_watch == nullptr) {
        fprintf(stderr, "--watch: cannot watch %s (%s); F5 still reloads\n", LOOSE_FOLDER, error.c_str());
        return;
    }
    printf("watching %s for saved files\n", LOOSE_FOLDER);
    fflush(stdout);
}

bool Demo::poll_watch() {
    if (file_watch == nullptr) return false;
    const double now = platform_ticks_seconds();
    if (platform_watch_poll(file_watch)) watch_settle_at = now + WATCH_SETTLE_SECONDS;
    if (watch_settle_at < 0.0 || now < watch_settle_at) return false;
    watch_settle_at = -1.0;
    reload_changed_files();
    return true;
}

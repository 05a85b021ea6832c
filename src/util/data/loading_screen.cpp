// The loading screen's drawing, pacing and Esc handling.
#include "util/data/loading_screen.h"

#include <GL/glew.h>
#include <SDL/SDL.h>

#include <cstdlib>

#include "platform/clock.h"
#include "util/data/datafile.h"
#include "util/texture/texture.h"
#include "util/util/fatal.h"

namespace {

struct LoadingScreen {
    int width = 1, height = 1;
    Texture* logo = nullptr;
    uint32_t next_redraw_ms = 0;
    int done = 0;
    // Stands in as the bar's length outside read mode; in read mode each redraw replaces it with
    // the number of entries.
    int total = 150;
    bool finished = false;
};
LoadingScreen loading;

// Not forced, so a burst of file accesses costs at most one redraw per 40 ms.
void on_file_access() { loading_screen_update(1.0f, false); }

void draw_quad(float x0, float y0, float x1, float y1) {
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
}

}  // namespace

void loading_screen_begin(int width, int height) {
    loading.width = width;
    loading.height = height == 0 ? 1 : height;
    // Two rounds, because each swap brings the other buffer of a double-buffered window to the
    // back.
    for (int i = 0; i < 2; ++i) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapBuffers();
    }
    loading.logo = nullptr;
    // From here on file accesses may redraw, so the size and the empty logo must be set before
    // this.
    set_data_access_hook(on_file_access);
    loading_screen_update(1.0f, true);
}

void loading_screen_load_logo() {
    static const char* const path = "data/common/images/zentrolu_logo_transp.png";
    Texture* tex_loading = new Texture();
    FATAL_ASSERT(tex_loading);
    if (!tex_loading->load(path, true, GL_LINEAR, false, GL_LINEAR)) {
        FATAL("Failed to load texture %s", path);
    }
    // Published only after the load has succeeded: a redraw set off while the file is being read
    // still finds a null logo and draws the bar alone.
    loading.logo = tex_loading;
    loading_screen_update(1.0f, false);
}

void loading_screen_update(float brightness, bool force) {
    if (loading.finished) return;
    uint32_t now = platform_ticks_ms();
    if (!force && now < loading.next_redraw_ms) return;
    // Forced redraws move the deadline too, so an unforced one has to wait 40 ms after them as
    // well.
    loading.next_redraw_ms = now + 40;

    // Drains the whole queue, so any other events that arrive while the screen is up are
    // discarded. Calls that return early above poll nothing.
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        bool esc = event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE;
        if (esc || event.type == SDL_QUIT) {
            remove_temp_files();
            exit(1);
        }
    }

    if (data_mode == DATA_READ) {
        loading.total = data_entry_count();
        loading.done = data_used_entry_count();
    } else {
        // Without an entry count to measure against, the bar advances one step per redraw and
        // starts again at 0 after 149.
        loading.done = (loading.done + 1) % loading.total;
    }

    // The state this drawing depends on: the fade-out also runs between
    // the scenes' warm-up draws, which leave their own behind.
    glUseProgramObjectARB(0);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    // A 16:9 band across the full width, centred vertically.
    const int band = static_cast<int>(loading.width * 0.5625);
    // At 1280x1024 the band is 720 high and starts at 152. In a window lower than the band the
    // offset is negative and the band is cropped equally at top and bottom.
    glViewport(0, (loading.height - band) / 2, loading.width, band);
    // Clearing ignores the viewport, so the areas above and below the band turn black too; it does
    // obey the scissor test, which is why that is disabled first.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT |
            GL_ACCUM_BUFFER_BIT);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glColor4f(brightness, brightness, brightness, 1.0f);

    if (loading.logo) {
        if (loading.logo->width == 0 || loading.logo->height == 0) FATAL("Invalid texture!");
        // Keep the logo's aspect ratio inside the band, centred.
        float aspect = static_cast<float>(loading.logo->width) / loading.logo->height;
        // Height as a fraction of the band for a logo 0.7 of its width: a 2:1 logo gives 0.7 / (2
        // * 0.5625), about 0.62.
        float q = 0.7f / (aspect * 0.5625f);
        loading.logo->draw_quad(0.15f, (1.0f - q) / 2.0f, 0.7f, q);
    }

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With texturing left on, the bar would be tinted by whatever texture is bound.
    glDisable(GL_TEXTURE_2D);

    // The bar stays white until half the entries are used, then fades along.
    if (loading.done <= loading.total / 2) glColor4f(1, 1, 1, 1);
    draw_quad(0.1f, 0.0911111f, 0.9f, 0.1f);   // frame top
    draw_quad(0.1f, 0.05f, 0.9f, 0.0588889f);  // frame bottom
    draw_quad(0.095f, 0.05f, 0.1f, 0.1f);      // frame left
    draw_quad(0.9f, 0.05f, 0.905f, 0.1f);      // frame right
    // Maps progress onto the frame's inside, x from 0.1 to 0.9: 75 of 150 ends at 0.5. An empty
    // data file gives an empty bar instead of a division by zero.
    float p = loading.total > 0
                  ? static_cast<float>(loading.done) / static_cast<float>(loading.total) * 0.8f + 0.1f
                  : 0.1f;
    draw_quad(0.1f, 0.05f, p, 0.1f);           // fill

    SDL_GL_SwapBuffers();
}

void loading_screen_fade_out(const std::function<bool()>& between) {
    uint32_t end = platform_ticks_ms() + 500;
    // An empty function must not be called, as std::function would throw; it counts as having no
    // work.
    bool more = static_cast<bool>(between);
    for (uint32_t now = platform_ticks_ms(); now < end; now = platform_ticks_ms()) {
        // The factor is 1/500: with 250 ms left the brightness is 0.5.
        float brightness = static_cast<float>(end - now) * 0.002f;
        loading_screen_update(brightness < 0.0f ? 0.0f : brightness, true);
        if (more) more = between();
    }
    // The loop's last frame may still be slightly bright, so a fully black one is drawn. It must
    // come before `finished` is set, which turns every later update, including those from the
    // file-access hook, into a no-op.
    loading_screen_update(0.0f, true);
    loading.finished = true;
}

// The loading screen drawn in a test window: redraw pacing, the bar's colour
// during the fade-out, and Esc while loading.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL/SDL.h>
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/clock.h"
#include "platform/temp_files.h"
#include "support/gl_context.h"
#include "util/data/datafile.h"
#include "util/data/loading_screen.h"

namespace {

const int W = 640, H = 480;
const int BAND_H = int(W * 0.5625), BAND_Y = (H - BAND_H) / 2;
const int BAR_ROW = BAND_Y + int(0.075 * BAND_H);  // halfway up the bar

// What the last redraw put on screen (red channel). The software renderer
// swaps by copying, so the back buffer still holds the swapped picture; its
// front buffer cannot be read back here.
int shown_level(int x, int y) {
    glReadBuffer(GL_BACK);
    TestPixel p = test_read_pixel(x, y);
    return p.r;
}

// Length in pixels of the bar's white fill, which grows by 0.8 * W / 150 per
// counted redraw in loose mode.
int fill_pixels() {
    int n = 0;
    for (int x = int(0.1 * W) + 1; x < int(0.9 * W) - 1; x++)
        if (shown_level(x, BAR_ROW) == 255) n++;
    return n;
}

int redraws_in(int pixels) { return int(pixels / (0.8 * W / 150) + 0.5); }

}  // namespace

// The screen's state is process-wide and starts once: this test follows one
// loading screen in loose mode (progress counted per redraw, out of 150) from
// its beginning.
TEST(LoadingScreenGl, RedrawsAtMostEvery40MsAndBarFadesOnlyPastHalfway) {
    ASSERT_EQ(data_mode, DATA_LOOSE);
    test_gl_context(W, H);
    // File accesses within 40 ms of a redraw draw nothing new: after two
    // forced redraws and five quick accesses, one more forced redraw shows
    // three steps, not eight. (Nothing is read back in between, since that
    // takes time; the first picture is not timed, as it warms the renderer.)
    loading_screen_begin(W, H);
    uint32_t redraw_start = platform_ticks_ms();
    loading_screen_update(1.0f, true);
    for (int i = 0; i < 5; i++) loading_screen_update(1.0f, false);
    bool within_40_ms = platform_ticks_ms() - redraw_start < 40;
    loading_screen_update(1.0f, true);
    const int steps = redraws_in(fill_pixels());
    if (within_40_ms) {
        EXPECT_EQ(steps, 3);
    }
    // Once 40 ms have passed, an access redraws again.
    SDL_Delay(45);
    loading_screen_update(1.0f, false);
    EXPECT_EQ(redraws_in(fill_pixels()), steps + 1);

    // At half brightness the frame stays white while at most half the steps
    // are done, then dims with the rest of the picture.
    const int frame_x = int(0.0975 * W);
    loading_screen_update(0.5f, true);
    EXPECT_EQ(shown_level(frame_x, BAR_ROW), 255);
    for (int i = 0; i < 75; i++) loading_screen_update(1.0f, true);  // now past 75 of 150
    loading_screen_update(0.5f, true);
    EXPECT_NEAR(shown_level(frame_x, BAR_ROW), 128, 2);

    // After the fade-out, updates draw no more (a redraw would move the bar).
    loading_screen_fade_out();
    const int after_fade = fill_pixels();
    loading_screen_update(1.0f, true);
    loading_screen_update(1.0f, true);
    EXPECT_EQ(fill_pixels(), after_fade);
}

// Esc during loading ends the program with status 1 and no temporary file is
// left behind (the child makes its temporary files in a fresh folder).
TEST(LoadingScreenGl, EscWhileLoadingExitsWithStatusOneAndRemovesTempFiles) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char folder[] = "/tmp/pluvos-esc-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setenv("TMPDIR", folder, 1);
    EXPECT_EXIT(
        {
            test_gl_context(W, H);
            std::string name;
            FILE* f = platform_temp_file_open(&name);
            if (!f || access(name.c_str(), F_OK) != 0) exit(3);
            loading_screen_begin(W, H);
            SDL_Event esc = {};
            esc.type = SDL_KEYDOWN;
            esc.key.keysym.sym = SDLK_ESCAPE;
            SDL_PushEvent(&esc);
            loading_screen_update(1.0f, true);
            exit(4);  // not reached: the update ends the program
        },
        ::testing::ExitedWithCode(1), "");
    unsetenv("TMPDIR");
    int left = 0;
    if (DIR* d = opendir(folder)) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') left++;
        closedir(d);
    }
    EXPECT_EQ(left, 0);
    rmdir(folder);
}

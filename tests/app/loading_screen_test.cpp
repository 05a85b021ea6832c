// The loading screen as a viewer sees it: screenshots of the demo's window
// taken while it loads, measured against the logo image and the bar geometry.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "support/process.h"
#include "util/texture/image.h"
#include "window_support.h"

namespace {

// An RGB(A) picture addressed with y = 0 at the bottom row, as GL draws it.
struct Picture {
    Image image;
    ~Picture() { image_free(&image); }
    int width() const { return int(image.width); }
    int height() const { return int(image.height); }
    // The brightest of the three colour channels at (x, y).
    int level(int x, int y) const {
        const unsigned char* p =
            image.pixels + (size_t(y) * image.width + size_t(x)) * size_t(image.bits_per_pixel / 8);
        return std::max({p[0], p[1], p[2]});
    }
};

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive; empty while x1 < x0
    void add(int x, int y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
};

// The box of the pixels brighter than `threshold` within rows [row0, row1).
Box bright_box(const Picture& p, int row0, int row1, int threshold) {
    Box b;
    for (int y = row0; y < row1; y++)
        for (int x = 0; x < p.width(); x++)
            if (p.level(x, y) > threshold) b.add(x, y);
    return b;
}

const int BRIGHT = 60;  // a channel level that counts as drawn, not background

}  // namespace

// A 4:3 window shows the screen in a centred 16:9 band: the logo keeps its
// aspect ratio, centred in the band, above a framed progress bar whose fill
// starts at the frame's left side.
TEST(LoadingScreen, ScreenshotShowsCentredLogoAndFramedBarInA16By9Band) {
    const int W = 640, H = 480;
    Process demo;
    std::string failure;
    std::string id = start_windowed_demo(&demo, &failure);
    ASSERT_FALSE(id.empty()) << failure;

    // Band and bar geometry in window pixels, y up from the bottom row.
    const int band_h = int(W * 0.5625), band_y = (H - band_h) / 2;
    auto bx = [&](double u) { return int(u * W); };
    auto by = [&](double v) { return band_y + int(v * band_h); };
    const int frame_row = by(0.075);  // halfway up the bar

    // Screenshots until one shows the loading picture with the logo at full
    // brightness (the frame drawn white), before the fade-out. The very first
    // pictures have no logo yet.
    std::string shot = "/tmp/pluvos-loading-" + std::to_string(getpid()) + ".png";
    Picture pic;
    bool caught = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!caught && std::chrono::steady_clock::now() < end && process_running(demo)) {
        image_free(&pic.image);
        if (window_screenshot(id, shot) && image_load(shot.c_str(), &pic.image) &&
            pic.width() == W && pic.height() == H && pic.level(bx(0.0975), frame_row) == 255 &&
            bright_box(pic, by(0.12), band_y + band_h, BRIGHT).x1 >= 0)
            caught = true;
    }
    unlink(shot.c_str());
    ASSERT_TRUE(caught) << "no full-brightness loading picture was seen";

    // Black above and below the band.
    for (int y = 0; y < H; y++) {
        if (y >= band_y && y < band_y + band_h) continue;
        for (int x = 0; x < W; x++) ASSERT_EQ(pic.level(x, y), 0) << "at " << x << "," << y;
    }

    // The frame: four white sides, black just outside them.
    EXPECT_EQ(pic.level(bx(0.0975), frame_row), 255);  // left side
    EXPECT_EQ(pic.level(bx(0.9025), frame_row), 255);  // right side
    EXPECT_EQ(pic.level(W / 2, by(0.0955)), 255);      // top side
    EXPECT_EQ(pic.level(W / 2, by(0.0544)), 255);      // bottom side
    EXPECT_EQ(pic.level(bx(0.09), frame_row), 0);
    EXPECT_EQ(pic.level(bx(0.915), frame_row), 0);
    EXPECT_EQ(pic.level(W / 2, by(0.11)), 0);
    EXPECT_EQ(pic.level(W / 2, by(0.04)), 0);
    // Inside the frame the fill is one white run from the left side, then black.
    bool in_fill = true;
    for (int x = bx(0.1) + 1; x < bx(0.9) - 1; x++) {
        int level = pic.level(x, frame_row);
        if (in_fill && level == 0) in_fill = false;
        ASSERT_EQ(level, in_fill ? 255 : 0) << "bar row at x " << x;
    }

    // The logo: its drawn pixels, mapped onto the quad left 0.15, width 0.7,
    // height keeping the image's aspect ratio, centred in the band.
    Picture logo;
    std::string logo_path =
        std::string(PLUVOS_DEMO_DIR) + "/data/common/images/zentrolu_logo_transp.png";
    ASSERT_TRUE(image_load(logo_path.c_str(), &logo.image));
    Box in_image = bright_box(logo, 0, logo.height(), BRIGHT);
    ASSERT_LT(in_image.x0, in_image.x1);
    double q = 0.7 / (double(logo.width()) / logo.height() * 0.5625);
    double quad_x = 0.15 * W, quad_w = 0.7 * W;
    double quad_y = band_y + (1 - q) / 2 * band_h, quad_h = q * band_h;
    auto map_x = [&](int x) { return quad_x + (x + 0.5) / logo.width() * quad_w; };
    auto map_y = [&](int y) { return quad_y + (y + 0.5) / logo.height() * quad_h; };

    Box on_screen = bright_box(pic, by(0.12), band_y + band_h, BRIGHT);
    const double tolerance = 3.0;  // pixels; the logo is minified with filtering
    EXPECT_NEAR(on_screen.x0, map_x(in_image.x0), tolerance);
    EXPECT_NEAR(on_screen.x1, map_x(in_image.x1), tolerance);
    EXPECT_NEAR(on_screen.y0, map_y(in_image.y0), tolerance);
    EXPECT_NEAR(on_screen.y1, map_y(in_image.y1), tolerance);

    // Loading goes on to its end; Esc then ends the running demo.
    ASSERT_TRUE(wait_until_loaded(id, 120));
    press(id, "Escape");
    ProcessResult r = process_wait(&demo, 120);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

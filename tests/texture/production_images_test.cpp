// The images and the font the build puts into the demo folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "texture/image_fixtures.h"
#include "util/texture/png_loader.h"

namespace {

Image load_demo_png(const char* name) {
    std::string path = std::string(PLUVOS_DEMO_DIR) + "/" + name;
    FILE* fp = fopen(path.c_str(), "rb");
    Image image;
    if (!fp) {
        ADD_FAILURE() << "missing " << path;
        return image;
    }
    EXPECT_TRUE(png_read(fp, &image)) << path;
    fclose(fp);
    return image;
}

// Alpha at (x, y), y = 0 at the top row.
int alpha_at(const Image& image, unsigned x, unsigned y) {
    return image.pixels[((size_t(image.height) - 1 - y) * image.width + x) * 4 + 3];
}

// Opaque pixels (alpha above half) in one 8 x 12 cell of the chart.
int cell_ink(const Image& chart, int code) {
    int ink = 0;
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 8; x++) ink += alpha_at(chart, (code % 16) * 8 + x, (code / 16) * 12 + y) > 127;
    return ink;
}

}  // namespace

TEST(ProductionImages, AsciiChartLayout) {
    Image chart = load_demo_png("data/common/images/asciichart.png");
    ASSERT_NE(chart.pixels, nullptr);
    // 16 x 16 cells of 8 x 12 pixels, the text screen's cell.
    EXPECT_EQ(chart.width, 128u);
    EXPECT_EQ(chart.height, 192u);
    EXPECT_EQ(cell_ink(chart, ' '), 0);
    EXPECT_EQ(cell_ink(chart, 0), 0);
    EXPECT_EQ(cell_ink(chart, 0xdb), 96);  // full block
    EXPECT_EQ(cell_ink(chart, 0xdc), 48);  // lower half block
    for (int c = '!'; c <= '~'; c++) EXPECT_GT(cell_ink(chart, c), 0) << char(c);
    // A horizontal line runs across its whole cell, so neighbours join.
    int line = 0;
    for (int x = 0; x < 8; x++) line += alpha_at(chart, (0xc4 % 16) * 8 + x, (0xc4 / 16) * 12 + 5) > 127;
    EXPECT_EQ(line, 8);
    image_free(&chart);
}

TEST(ProductionImages, LogoIsAWideTransparentWordmark) {
    Image logo = load_demo_png("data/common/images/zentrolu_logo_transp.png");
    ASSERT_NE(logo.pixels, nullptr);
    EXPECT_EQ(logo.width, 4 * logo.height);
    EXPECT_EQ(alpha_at(logo, 0, 0), 0);
    EXPECT_EQ(alpha_at(logo, logo.width - 1, logo.height - 1), 0);
    int opaque = 0;
    for (unsigned x = 0; x < logo.width; x++) opaque += alpha_at(logo, x, logo.height / 2) == 255;
    EXPECT_GT(opaque, int(logo.width) / 4);
    image_free(&logo);
}

TEST(ProductionImages, FontIsLiberationMono) {
    std::vector<unsigned char> installed =
        fixture_read(std::string(PLUVOS_DEMO_DIR) + "/data/common/fonts/courier_new.ttf");
    std::vector<unsigned char> liberation =
        fixture_read("/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf");
    ASSERT_GT(installed.size(), 10000u);
    EXPECT_EQ(installed, liberation);
}

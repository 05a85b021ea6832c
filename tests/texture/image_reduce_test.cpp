// Shrinking a picture by a whole factor: each output byte is the rounded
// mean of its block, the layout and row order are kept, and leftover rows
// and columns are left out.
#include <gtest/gtest.h>

#include <vector>

#include "util/texture/image_reduce.h"

TEST(ImageReduce, EachPixelIsTheRoundedMeanOfItsBlock) {
    const struct {
        int width, height, channels, factor;
        std::vector<unsigned char> in, out;
    } cases[] = {
        // Factor 1 copies.
        {2, 1, 3, 1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        // 2x2 blocks of one channel: means 1.5 (rounds up), 0.25 (down),
        // 255 (no overflow) and 0.5.
        {4, 4, 1, 2,
         {1, 2, 0, 0,
          1, 2, 1, 0,
          255, 255, 1, 0,
          255, 255, 1, 0},
         {2, 0,
          255, 1}},
        // Channels stay apart (BGRA): a black and a white pixel over a red
        // and a blue one.
        {2, 2, 4, 2,
         {0, 0, 0, 255, 255, 255, 255, 255,
          0, 0, 200, 255, 200, 0, 0, 255},
         {114, 64, 114, 255}},
        // A 3x3 block from a 4x4 picture: the last row and column are left out.
        {4, 4, 1, 3,
         {9, 9, 9, 100,
          0, 0, 0, 100,
          0, 0, 9, 100,
          100, 100, 100, 100},
         {4}},
        // Rows keep their order: the top pair and the bottom pair of a 2x4
        // picture stay on top and at the bottom.
        {2, 4, 1, 2, {10, 10, 10, 10, 200, 200, 200, 200}, {10, 200}},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> out(c.out.size(), 77);
        image_reduce(c.in.data(), c.width, c.height, c.channels, c.factor, out.data());
        EXPECT_EQ(out, c.out) << c.width << "x" << c.height << " by " << c.factor;
    }
}

// A mipmap level from the one above: 2x2 means as image_reduce's for even
// sizes; a side of 1 stays 1 and its texels are taken twice; an odd side
// leaves its last column or row out.
TEST(ImageReduce, MipmapLevelsHalveEachSideDownToOne) {
    const struct {
        int width, height, channels;
        std::vector<unsigned char> in, out;
    } cases[] = {
        {4, 2, 1, {1, 2, 0, 0, 1, 2, 1, 0}, {2, 0}},
        // 1x4 (a column): pairs of rows; 4x1 (a row): pairs of columns.
        {1, 4, 1, {10, 20, 200, 201}, {15, 201}},
        {4, 1, 1, {10, 20, 200, 201}, {15, 201}},
        // 3x3 to 1x1: the top left block only.
        {3, 3, 1, {9, 9, 100, 0, 0, 100, 100, 100, 100}, {5}},
        // 2x1 RGB to 1x1: channels apart.
        {2, 1, 3, {0, 100, 255, 255, 100, 0}, {128, 100, 128}},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> out(c.out.size(), 77);
        image_half_for_mipmap(c.in.data(), c.width, c.height, c.channels, out.data());
        EXPECT_EQ(out, c.out) << c.width << "x" << c.height;
    }
    std::vector<unsigned char> picture(6 * 4 * 4);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<unsigned char>(i * 37 % 256);
    std::vector<unsigned char> halved(3 * 2 * 4), reduced(3 * 2 * 4);
    image_half_for_mipmap(picture.data(), 6, 4, 4, halved.data());
    image_reduce(picture.data(), 6, 4, 4, 2, reduced.data());
    EXPECT_EQ(halved, reduced);
}

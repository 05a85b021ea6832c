// Box-filter reduction of 8-bit pictures.
#include "util/texture/image_reduce.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Shrinks pictures by averaging blocks of bytes, channel by channel, in integer arithmetic. One
// function takes a whole factor and splits the sum in two, first down the rows and then across the
// columns; the other makes a single mipmap level and clamps its coordinates so that sides of one
// pixel still work. Both write tightly packed rows into a buffer the caller has already sized.
void image_reduce(const unsigned char* src, int src_width, int src_height, int channels, int factor,
                  unsigned char* dst) {
    // Integer division drops the remainder: width 10 with factor 4 gives 2 output pixels, and
    // columns 8 and 9 are not read.
    const int out_w = src_width / factor, out_h = src_height / factor;
    const size_t src_stride = static_cast<size_t>(src_width) * channels;
    const size_t out_stride = static_cast<size_t>(out_w) * channels;
    if (factor == 1) {
        memcpy(dst, src, src_stride * src_height);
        return;
    }
    const unsigned area = static_cast<unsigned>(factor * factor);
    // One output row at a time: sum the block's input rows column by column,
    // then the columns of each block.
    std::vector<unsigned> column_sums(static_cast<size_t>(out_w) * factor * channels);
    for (int y = 0; y < out_h; ++y) {
        // The sums are reused between output rows, so they must start from zero for each one.
        std::fill(column_sums.begin(), column_sums.end(), 0u);
        for (int r = 0; r < factor; ++r) {
            const unsigned char* row = src + src_stride * (static_cast<size_t>(y) * factor + r);
            // Bytes of different channels stay in separate sums because the index runs over bytes,
            // not pixels.
            for (size_t i = 0; i < column_sums.size(); ++i) column_sums[i] += row[i];
        }
        unsigned char* out = dst + out_stride * y;
        for (int x = 0; x < out_w; ++x) {
            for (int c = 0; c < channels; ++c) {
                unsigned sum = 0;
                for (int k = 0; k < factor; ++k)
                    sum += column_sums[(static_cast<size_t>(x) * factor + k) * channels + c];
                // Adding half the area rounds to nearest: with factor 2, a sum of 10 gives (10 +
                // 2) / 4 = 3, where plain division would give 2.
                out[static_cast<size_t>(x) * channels + c] = static_cast<unsigned char>((sum + area / 2) / area);
            }
        }
    }
}

void image_half_for_mipmap(const unsigned char* src, int width, int height, int channels, unsigned char* dst) {
    const int out_w = std::max(1, width / 2), out_h = std::max(1, height / 2);
    const size_t stride = static_cast<size_t>(width) * channels;
    for (int y = 0; y < out_h; ++y) {
        // With height 1 both rows clamp to row 0, so the mean is taken over that row twice. With
        // height 5 the last output row reads rows 2 and 3.
        const unsigned char* row0 = src + stride * std::min(2 * y, height - 1);
        const unsigned char* row1 = src + stride * std::min(2 * y + 1, height - 1);
        unsigned char* out = dst + static_cast<size_t>(y) * out_w * channels;
        for (int x = 0; x < out_w; ++x) {
            const size_t a = static_cast<size_t>(std::min(2 * x, width - 1)) * channels;
            const size_t b = static_cast<size_t>(std::min(2 * x + 1, width - 1)) * channels;
            for (int c = 0; c < channels; ++c) {
                const unsigned sum = row0[a + c] + row0[b + c] + row1[a + c] + row1[b + c];
                out[static_cast<size_t>(x) * channels + c] = static_cast<unsigned char>((sum + 2) / 4);
            }
        }
    }
}

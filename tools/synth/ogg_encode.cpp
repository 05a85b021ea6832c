// Ogg Vorbis encoding of the finished mix with libvorbisenc (VBR).
#include "ogg_encode.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>

// Writes the mix as one Ogg Vorbis stream: three header packets, then audio in chunks of up to
// 4096 frames, then an end mark. Samples pass through analysis and the bitrate stage to become
// packets, which the Ogg stream gathers into pages for the file. A failed page write clears a
// shared flag but does not stop encoding, so the cleanup at the end still runs.
bool write_ogg(const char* path, const std::vector<float>& interleaved, float quality,
               const char* title) {
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, 44100, quality) != 0) {
        fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", title);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x5a544c55);  // a fixed serial number keeps the file reproducible
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    // Decoders need these three packets in this order. The flush after them makes the audio start
    // on a fresh page, as the format requires.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    bool ok = true;
    auto write_page = [&]() {
        // Once a write has failed, the short circuit skips all later ones.
        ok = ok && fwrite(page.header, 1, page.header_len, f) == size_t(page.header_len);
        ok = ok && fwrite(page.body, 1, page.body_len, f) == size_t(page.body_len);
    };
    while (ogg_stream_flush(&os, &page) != 0) write_page();

    const size_t frames = interleaved.size() / 2;
    const size_t chunk = 4096;
    for (size_t at = 0;; at += chunk) {
        // 10000 frames give chunks of 4096, 4096 and 1808, then 0, which ends the loop after the
        // encoder is drained.
        size_t n = at >= frames ? 0 : at + chunk <= frames ? chunk : frames - at;
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; i++) {
                buffer[0][i] = interleaved[2 * (at + i)];
                buffer[1][i] = interleaved[2 * (at + i) + 1];
            }
        }
        vorbis_analysis_wrote(&vd, static_cast<int>(n));  // 0 marks the end
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) write_page();
            }
        }
        if (n == 0) break;
    }
    while (ogg_stream_flush(&os, &page) != 0) write_page();
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    // Cleared last because the encoder state refers to it.
    vorbis_info_clear(&vi);
    // fclose comes first so the file is closed even after a failure, and its result catches errors
    // in the final buffered write.
    return fclose(f) == 0 && ok;
}

// Decoded sound read a span at a time: from the samples, or decoded on
// demand from an Ogg Vorbis file in blocks, the last few of which are kept.
//
// The audio callback reads on from where it was, a block's worth every few
// callbacks; the main thread reads what is being heard (the oscilloscope),
// a little behind the callback, so nearly every read finds its block kept.
// A block that is not follows a seek of the decoder, which libvorbisfile
// makes sample-exact: the frames are those of a decoding from the start.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/audio_source.h"
#include "platform/audio_stream.h"

namespace {

enum {
    BLOCK_FRAMES = 4096,  // about 93 ms
    KEPT_BLOCKS = 16      // about 1.5 s, 512 KB
};

}  // namespace

struct PcmDecoder {
    std::mutex lock;
    std::vector<unsigned char> file;
    MemorySource source{};
    OggVorbis_File vorbis{};
    bool opened = false;
    int64_t frames = 0;      // the sound's length
    int64_t next_frame = 0;  // the frame the decoder gives next
    struct Block {
        int64_t index = -1;  // which block of the sound, -1: none yet
        uint64_t last_use = 0;
        float samples[2 * BLOCK_FRAMES];
    };
    std::vector<Block> blocks = std::vector<Block>(KEPT_BLOCKS);
    uint64_t uses = 0;

    ~PcmDecoder() {
        if (opened) ov_clear(&vorbis);
    }

    // Decodes block `index` into `block`; frames the decoder cannot give
    // (the file was checked, so only past its end) are silence.
    void decode(int64_t index, Block* block) {
        const int64_t first = index * BLOCK_FRAMES;
        const int64_t count = std::min<int64_t>(BLOCK_FRAMES, frames - first);
        if (next_frame != first && ov_pcm_seek(&vorbis, first) != 0) next_frame = -1;
        else next_frame = first;
        int64_t got = 0;
        while (next_frame >= 0 && got < count) {
            float** channels;
            int link = 0;
            const long n = ov_read_float(&vorbis, &channels, static_cast<int>(count - got), &link);
            if (n <= 0) break;
            const int last = ov_info(&vorbis, link)->channels - 1;
            for (long i = 0; i < n; i++) {
                block->samples[2 * (got + i)] = channels[0][i];
                block->samples[2 * (got + i) + 1] = channels[last][i];
            }
            got += n;
            next_frame += n;
        }
        std::fill(block->samples + 2 * got, block->samples + 2 * BLOCK_FRAMES, 0.0f);
        block->index = index;
    }

    // The kept block `index`, decoded now if it is not kept (in place of the
    // one used longest ago).
    const Block& block(int64_t index) {
        Block* oldest = &blocks[0];
        for (Block& b : blocks) {
            if (b.index == index) {
                b.last_use = ++uses;
                return b;
            }
            if (b.last_use < oldest->last_use) oldest = &b;
        }
        decode(index, oldest);
        oldest->last_use = ++uses;
        return *oldest;
    }
};

std::shared_ptr<PcmDecoder> audio_pcm_decoder(const void* file, int size, int64_t frames) {
    std::shared_ptr<PcmDecoder> decoder = std::make_shared<PcmDecoder>();
    const unsigned char* bytes = static_cast<const unsigned char*>(file);
    decoder->file.assign(bytes, bytes + size);
    decoder->source = {decoder->file.data(), decoder->file.size(), 0};
    if (ov_open_callbacks(&decoder->source, &decoder->vorbis, nullptr, 0, MEMORY_VORBIS_CALLBACKS) != 0)
        return nullptr;
    decoder->opened = true;
    decoder->frames = frames;
    return decoder;
}

void audio_pcm_read(const AudioPcm& pcm, int64_t first, int64_t count, float* out) {
    if (count <= 0) return;
    // Silence outside the sound.
    const int64_t begin = std::max<int64_t>(first, 0);
    const int64_t end = std::min<int64_t>(first + count, pcm.frames);
    if (begin >= end) {
        std::fill(out, out + 2 * count, 0.0f);
        return;
    }
    std::fill(out, out + 2 * (begin - first), 0.0f);
    std::fill(out + 2 * (end - first), out + 2 * count, 0.0f);
    if (!pcm.on_demand) {
        std::memcpy(out + 2 * (begin - first), pcm.samples.data() + 2 * begin,
                    static_cast<size_t>(end - begin) * 2 * sizeof(float));
        return;
    }
    PcmDecoder& decoder = *pcm.on_demand;
    std::lock_guard<std::mutex> hold(decoder.lock);
    for (int64_t at = begin; at < end;) {
        const int64_t index = at / BLOCK_FRAMES;
        const int64_t in_block = at - index * BLOCK_FRAMES;
        const int64_t n = std::min<int64_t>(BLOCK_FRAMES - in_block, end - at);
        const PcmDecoder::Block& block = decoder.block(index);
        std::memcpy(out + 2 * (at - first), block.samples + 2 * in_block, static_cast<size_t>(n) * 2 * sizeof(float));
        at += n;
    }
}

size_t audio_pcm_bytes(const AudioPcm& pcm) {
    size_t bytes = pcm.samples.capacity() * sizeof(float);
    if (pcm.on_demand) bytes += pcm.on_demand->file.capacity() + pcm.on_demand->blocks.size() * sizeof(PcmDecoder::Block);
    return bytes;
}

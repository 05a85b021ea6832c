// The in-memory file source of the music decoders.
#include "platform/audio_source.h"

#include <cstdio>
#include <cstring>

size_t source_read(MemorySource* src, void* out, size_t bytes) {
    // The subtraction cannot wrap as long as pos stays within size, which source_seek's range
    // check and the clamp below preserve.
    size_t left = src->size - src->pos;
    // With size 10 and pos 8, a request for 4 bytes yields 2, and the next one yields 0, the end
    // of file.
    if (bytes > left) bytes = left;
    memcpy(out, src->data + src->pos, bytes);
    src->pos += bytes;
    return bytes;
}

long source_seek(MemorySource* src, long offset, int whence) {
    long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<long>(src->pos)
                                                          : static_cast<long>(src->size);
    long target = base + offset;
    if (target < 0 || target > static_cast<long>(src->size)) return -1;
    src->pos = static_cast<size_t>(target);
    return target;
}

namespace {

size_t vorbis_read(void* out, size_t size, size_t count, void* src) {
    if (size == 0) return 0;
    // Counts whole items as fread does.
    return source_read(static_cast<MemorySource*>(src), out, size * count) / size;
}

int vorbis_seek(void* src, ogg_int64_t offset, int whence) {
    // libvorbisfile expects fseek's 0 on success, not the new position.
    return source_seek(static_cast<MemorySource*>(src), static_cast<long>(offset), whence) < 0 ? -1
                                                                                                : 0;
}

long vorbis_tell(void* src) { return static_cast<long>(static_cast<MemorySource*>(src)->pos); }

}  // namespace

// The null entry is the close callback: ov_clear then leaves the bytes to their owner.
const ov_callbacks MEMORY_VORBIS_CALLBACKS = {vorbis_read, vorbis_seek, nullptr, vorbis_tell};

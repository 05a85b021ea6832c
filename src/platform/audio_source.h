// The in-memory file source both decoders read from, and libvorbisfile's
// callbacks over it: shared by the whole decoding (audio_decode.cpp) and the
// decoding on demand (audio_pcm.cpp).
#pragma once

#include <vorbis/vorbisfile.h>

#include <cstddef>

// A read cursor over the file bytes, shared by both decoders' callbacks.
struct MemorySource {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

size_t source_read(MemorySource* src, void* out, size_t bytes);
// fseek semantics; returns the new position or -1 (the position is unchanged).
long source_seek(MemorySource* src, long offset, int whence);

// libvorbisfile's callbacks over a MemorySource.
extern const ov_callbacks MEMORY_VORBIS_CALLBACKS;

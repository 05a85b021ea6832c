// Ogg Vorbis file writer for the synthesizer's output.
#pragma once

#include <vector>

// Encodes interleaved stereo floats at 44100 Hz with VBR `quality` (-0.1..1)
// and a TITLE comment. False when the file cannot be written.
bool write_ogg(const char* path, const std::vector<float>& interleaved, float quality,
               const char* title);

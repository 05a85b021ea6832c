// Reading captured videos in tests through ffmpeg.
#pragma once

#include <string>
#include <vector>

// The checksum of every decoded frame of one stream of `file` ("v" for the
// picture, "a" for the sound), in order (ffmpeg's framemd5); empty when
// ffmpeg cannot read the file.
std::vector<std::string> frame_checksums(const std::string& file, const char* stream);

// Per-frame checksums of a video through ffmpeg's framemd5 muxer.
#include "support/video.h"

#include <sstream>

#include "support/process.h"

std::vector<std::string> frame_checksums(const std::string& file, const char* stream) {
    ProcessResult r = process_run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-i", file, "-map",
                                   std::string("0:") + stream, "-f", "framemd5", "-"},
                                  "/", 300);
    std::vector<std::string> sums;
    // A time-out also lands here, since it leaves the status at -1.
    if (r.status != 0) return sums;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The checksum is the field after the last comma. A line without a comma would be kept
        // whole, since npos + 1 wraps to 0.
        sums.push_back(line.substr(line.rfind(',') + 1));
    }
    return sums;
}

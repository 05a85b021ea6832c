// The figures pluvos-tool sync-offsets prints (and scripts/sync-measure.sh
// passes on), read back for the tests.
#pragma once

#include <map>
#include <string>

struct SyncSegment {
    int clicks = 0;
    double median_ms = 0.0;
    double worst_ms = 0.0;
};

struct SyncReport {
    std::map<std::string, SyncSegment> segments;  // "run", "after right", ...
    int heard = -1;          // clicks found in the recording
    int while_paused = -1;   // of those, heard while the picture was paused
};

SyncReport parse_sync_report(const std::string& text);

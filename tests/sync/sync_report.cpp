// Reads the report lines "NAME clicks N median M ms worst W ms ..." and
// "clicks: N heard, M matched, P while paused, ...".
#include "sync/sync_report.h"

#include <cstdio>
#include <sstream>

SyncReport parse_sync_report(const std::string& text) {
    SyncReport report;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        int heard = 0, matched = 0, paused = 0;
        if (sscanf(line.c_str(), "clicks: %d heard, %d matched, %d while paused", &heard, &matched, &paused) == 3) {
            report.heard = heard;
            report.while_paused = paused;
            continue;
        }
        size_t at = line.find(" clicks ");
        if (at == std::string::npos) continue;
        std::string name = line.substr(0, at);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        SyncSegment s;
        int fields = sscanf(line.c_str() + at, " clicks %d median %lf ms worst %lf ms", &s.clicks, &s.median_ms,
                            &s.worst_ms);
        if (fields == 3 || (fields == 1 && s.clicks == 0)) report.segments[name] = s;
    }
    return report;
}

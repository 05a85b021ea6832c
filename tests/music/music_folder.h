// A private folder holding a music description's files for the Music and
// modulator configuration tests: "music/song.ogg" (the fixture signal) and
// "music/song.mid" (tracks "Lead" and "Bass" with notes, tempo `us`
// microseconds per quarter note).
#pragma once

#include <string>

struct MusicFolder {
    std::string dir;  // absolute, no trailing "/"

    explicit MusicFolder(int us_per_quarter = 461538);
    // Writes `text` to dir + "/music/" + name and returns that path.
    std::string write(const std::string& name, const std::string& text) const;
    // A description "music/desc.xml" naming song.ogg and song.mid, with
    // `children` inside its root; returns its path.
    std::string description(const std::string& children) const;
};

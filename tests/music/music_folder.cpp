// Set-up of a music folder for the tests.
#include "music/music_folder.h"

#include <sys/stat.h>

#include <cstdlib>

#include "music/audio_fixtures.h"
#include "music/midi_bytes.h"

// Puts on disk a small set of files that Music can load. A counter kept for the whole process
// gives each instance its own folder, so tests do not overwrite each other's files. The sound
// comes from the shared fixture and the MIDI file is put together in memory; descriptions are
// added later beside them.
MusicFolder::MusicFolder(int us) {
    static int count = 0;
    dir = audio_fixtures().dir + "/folder" + std::to_string(count++);
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/music").c_str(), 0700);
    const std::vector<char>& ogg = audio_fixtures().ogg;
    write_bytes(dir + "/music/song.ogg", ogg.data(), ogg.size());
    MidiBytes m = midi_header(3, 96);
    // The tempo is split into three bytes, high byte first: 461538 gives 7, 10, 226. It must fit
    // in 24 bits.
    add_track(&m, track_events({0, 0xff, 0x51, 3, us >> 16, us >> 8 & 255, us & 255, 0, 0xff, 0x2f, 0}));
    for (const char* name : {"Lead", "Bass"}) {
        MidiBytes e = track_events({0, 0xff, 0x03, 4});
        e.add_text(name);
        e.add({0, 0x90, 60, 100, 96, 0x80, 60, 0, 0, 0xff, 0x2f, 0});
        add_track(&m, e);
    }
    write_bytes(dir + "/music/song.mid", m.bytes.data(), m.bytes.size());
}

std::string MusicFolder::write(const std::string& name, const std::string& text) const {
    std::string path = dir + "/music/" + name;
    write_bytes(path, text.data(), text.size());
    return path;
}

std::string MusicFolder::description(const std::string& children) const {
    return write("desc.xml",
                 "<?xml version=\"1.0\" ?>\n<modulators stream_filename=\"song.ogg\" "
                 "mididata_filename=\"song.mid\">\n" + children + "\n</modulators>\n");
}

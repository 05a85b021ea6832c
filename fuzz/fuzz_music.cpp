// The music description's modulator associations and the controller
// template they name. The input is the description, then a zero byte, then
// the template (stored as "music/cutoff-template.xml" in the data file, as
// read mode finds it). The MIDI file is a fixed one with the production's
// track names. Every modulator that is built gives finite values.
#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "util/data/datafile.h"
#include "util/music/midi.h"
#include "util/music/modulator_config.h"
#include "util/music/music.h"

namespace {

const char* const TRACKS[] = {"Pad", "Bass", "Lead", "Arp", "Drums"};

// Five named tracks with one note each, at 130 bpm.
std::vector<uint8_t> midi_file() {
    std::vector<uint8_t> m = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 6, 0, 96,
                              'M', 'T', 'r', 'k', 0, 0, 0, 11,
                              0, 0xff, 0x51, 3, 0x07, 0x0a, 0xe2, 0, 0xff, 0x2f, 0};
    for (const char* name : TRACKS) {
        std::vector<uint8_t> e = {0, 0xff, 0x03, uint8_t(strlen(name))};
        e.insert(e.end(), name, name + strlen(name));
        for (int b : {0, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0, 0xff, 0x2f, 0}) e.push_back(uint8_t(b));
        for (int b : {int('M'), int('T'), int('r'), int('k'), 0, 0, 0, int(e.size())}) m.push_back(uint8_t(b));
        m.insert(m.end(), e.begin(), e.end());
    }
    return m;
}

void write_seeds() {
    std::vector<uint8_t> seed = fuzz_read_file(fuzz_source_path("data/common/music/das-zentrolu.xml"));
    seed.push_back(0);
    std::vector<uint8_t> tmpl = fuzz_read_file(fuzz_source_path("data/common/music/cutoff-template.xml"));
    seed.insert(seed.end(), tmpl.begin(), tmpl.end());
    fuzz_write_seed("production", seed.data(), seed.size());
    _Exit(0);  // not exit(): the fuzzer counts an exit as a finding
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_setup();
    if (!fuzz_seed_dir().empty()) write_seeds();
    static const std::vector<uint8_t> midi = midi_file();

    const char* text = reinterpret_cast<const char*>(data);
    size_t split = strnlen(text, size);
    std::string description(text, split);
    data_mode = DATA_READ;
    data_clear_entries();
    {
        std::vector<uint8_t> chunk;
        const uint8_t* tmpl = split < size ? data + split + 1 : data + size;
        fuzz_append_chunk(&chunk, "music/cutoff-template.xml", tmpl, size_t(data + size - tmpl));
        read_datafile_payload(chunk.data(), chunk.size());
    }
    try {
        Music music(new MidiData(midi.data(), int(midi.size())));
        // As load_xml_document does for a file: the text's end is checked first.
        check_xml_text_end("music/pluvos.xml", description.c_str(), description.size());
        TiXmlDocument doc;
        doc.Parse(description.c_str());
        TiXmlElement* root = doc.FirstChildElement("modulators");
        if (root) load_modulator_associations(root, "music/", &music);
        for (MidiTrack& track : music.midi->tracks)
            for (auto& modulator : track.modulators) {
                if (!std::isfinite(modulator->intensity) || !std::isfinite(modulator->period)) abort();
                for (float now : {0.0f, 0.001f, 0.5f, 1.0f, 3.0f, 100.0f})
                    for (float off : {-1.0f, 0.0f, 0.75f, 2.0f})
                        if (!std::isfinite(modulator->evaluate(now, off, 0.0f))) abort();
            }
    } catch (const FuzzRejected&) {
    }
    data_clear_entries();
    return 0;
}

// The music description, the stream and the beat clock.
#include "util/music/music.h"

#include <tinyxml.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "util/data/datafile.h"
#include "util/music/modulator_config.h"
#include "util/util/fatal.h"
#include "util/util/guarded_load.h"

namespace {

const char* const MUSIC_DESCRIPTION = "data/common/music/das-zentrolu.xml";

// The value of a required attribute of the description's root.
const char* required_attribute(TiXmlElement* element, const char* name, const char* path) {
    // The text belongs to the element's document, so it may be used only while that document
    // lives.
    const char* value = element->Attribute(name);
    if (value == nullptr)
        FATAL("Music description %s: the element \"modulators\" has no attribute \"%s\"", path,
              name);
    return value;
}

}  // namespace

Music::Music() : Music(MUSIC_DESCRIPTION) {}

// `decoding` has to be set before load runs, because open_stream reads it to choose how the stream
// is created.
Music::Music(MusicDecoding how) : decoding(how) { load(MUSIC_DESCRIPTION); }

Music::Music(const char* path) { load(path); }

// A bare stream brings no MIDI data: `midi` stays null and `bpm` keeps its initial value. Only a
// description supplies both.
void Music::load(const char* path) {
    size_t length = strlen(path);
    char extension[5] = {};
    // A path shorter than four characters is taken whole, so `tail` never points before its start.
    // At most four characters are copied and the fifth byte stays the terminator: "Song.OGG" gives
    // ".ogg".
    const char* tail = path + (length >= 4 ? length - 4 : 0);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // plain char can hold for bytes above 127.
    for (int i = 0; tail[i] != '\0'; i++)
        extension[i] = static_cast<char>(tolower(static_cast<unsigned char>(tail[i])));
    if (!strcmp(extension, ".mp3") || !strcmp(extension, ".ogg"))
        open_stream(path);
    else if (!strcmp(extension, ".xml"))
        load_description(path);
    else
        FATAL("Music format %s not supported", extension);
}

// Ownership of `parsed` passes to this object, whose destructor deletes it, so the caller must not
// free it. `stream` stays null, so only the tempo conversions and held or frame times are usable.
Music::Music(MidiData* parsed) : midi(parsed) {
    FATAL_IF_NULL(midi);
    bpm = midi->bpm;
}

Music::~Music() {
    delete midi;
    audio_stream_destroy(stream);
}

namespace {

// The description's root element, read from `path` into `doc`.
TiXmlElement* read_description(TiXmlDocument* doc, const char* path) {
    // The caller supplies the document because the returned element lives inside it.
    if (!load_xml_document(doc, path))
        FATAL("Could not load %s. Error='%s'. Exiting.\n", path, doc->ErrorDesc());
    TiXmlElement* element = doc->FirstChildElement("modulators");
    FATAL_IF_NULL(element);
    return element;
}

// The description's folder with its trailing "/" ("" for none).
std::string folder_of(const char* path) {
    // "a/b/c.xml" gives "a/b/", and "c.xml" gives an empty string, so file names can simply be
    // appended.
    std::string base = path;
    size_t slash = base.rfind('/');
    return slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
}

}  // namespace

// The MIDI file must come before the associations, which need its tracks and its tempo. Both
// attributes are checked before the stream is opened.
void Music::load_description(const char* path) {
    TiXmlDocument doc;
    TiXmlElement* element = read_description(&doc, path);
    const std::string base = folder_of(path);
    const char* stream_filename = required_attribute(element, "stream_filename", path);
    const char* mididata_filename = required_attribute(element, "mididata_filename", path);
    open_stream((base + stream_filename).c_str());
    description_path = path;
    // The description has already been read when the log is installed below, so its path is
    // entered by hand.
    timing_files = {path};
    std::vector<std::string>* outer = set_data_read_log(&timing_files);
    load_midi((base + mididata_filename).c_str());
    load_modulator_associations(element, base.c_str(), this);
    // Restoring the previous log keeps later, unrelated reads out of `timing_files`.
    set_data_read_log(outer);
}

// Everything is first built in a separate Music without a stream, and this object is touched only
// once that has succeeded. Afterwards, pointers to the old MIDI data, its tracks or modulators are
// no longer valid.
bool Music::reload_timing(std::string* what) {
    std::unique_ptr<Music> fresh;
    std::vector<std::string> read;
    const char* path = description_path.c_str();
    std::vector<std::string>* outer = set_data_read_log(&read);
    const bool ok = guarded_load(
        [&] {
            TiXmlDocument doc;
            TiXmlElement* element = read_description(&doc, path);
            const std::string base = folder_of(path);
            // The stream's name only has to be present; its value is not used, as the stream is
            // not reopened.
            required_attribute(element, "stream_filename", path);
            const char* mididata_filename = required_attribute(element, "mididata_filename", path);
            // This constructor takes the tempo from the new MIDI data, so envelope times are
            // converted at the new tempo and not at the current one.
            fresh.reset(new Music(new MidiData((base + mididata_filename).c_str())));
            load_modulator_associations(element, base.c_str(), fresh.get());
        },
        what);
    // This must run after a failure as well, since `read` is local and the log must not keep
    // pointing at it.
    set_data_read_log(outer);
    if (!ok) return false;
    std::swap(midi, fresh->midi);  // the old MIDI data and modulators go with `fresh`
    bpm = midi->bpm;
    timing_files = read;
    return true;
}

void Music::open_stream(const char* path) {
    if ((audio_get_version() >> 16) != AUDIO_INTERFACE_VERSION)
        FATAL("An incorrect version of BASS was loaded");
    if (!audio_init(AUDIO_RATE)) FATAL("Can't initialize device");
    int size = 0;
    char* file = load_file(path, "rb", false, &size);
    if (file == nullptr) FATAL("Failed to read music data from %s!", path);
    // The stream plays from its own decoded copy (or decodes its own copy of
    // the file), so the file can go.
    stream = decoding == MUSIC_DECODE_IN_BACKGROUND ? audio_stream_create_decoding(file, size, path)
                                                    : audio_stream_create(file, size, path);
    free(file);
}

void Music::wait_decoded() { audio_stream_wait_decoded(stream); }

void Music::load_midi(const char* path) {
    // The nothrow form returns null only when memory runs out; it says nothing about whether the
    // file could be read.
    midi = new (std::nothrow) MidiData(path);
    if (midi == nullptr) FATAL("Loading %s failed!", path);
    bpm = midi->bpm;
}

void Music::set_volume(float volume) { audio_stream_set_volume(stream, volume); }

void Music::play() {
    audio_stream_set_loop(stream, false);
    audio_stream_play(stream);
    if (!audio_stream_is_playing(stream)) FATAL("Failed to start the music!");
}

bool Music::is_playing() { return audio_stream_is_playing(stream); }

// A hold wins over a frame time, and a frame time over the live stream. The picture offset is
// added only to the live position; held and frame times are returned just as they were set.
double Music::seconds() {
    if (holding) return held_seconds;
    if (in_frame) return frame_seconds;
    return audio_stream_seconds(stream) + picture_offset_seconds;
}

double Music::beats() { return beats_at(seconds()); }

// The factor is 1/60: with a beat offset of 0, 30 seconds at 120 bpm are 60 beats.
double Music::beats_at(double at_seconds) const {
    return at_seconds * 0.016666666666666666 * bpm + beat_offset;
}

double Music::seconds_at_beat(double beat) const {
    return (beat - beat_offset) / bpm * 60.0;
}

// The cases follow the same order as in seconds(). Held and frame times are picture times, so the
// offset is taken off again to find the stream position: 10.0 s with an offset of 0.1 reads the
// sound at 9.9 s.
void Music::get_sample_data(float* buffer, int count) {
    if (buffer == nullptr) FATAL("Invalid buffer");
    if (holding)
        audio_stream_get_data_at(stream, held_seconds - picture_offset_seconds, buffer, count);
    else if (in_frame)
        audio_stream_get_data_at(stream, frame_seconds - picture_offset_seconds, buffer, count);
    else
        audio_stream_get_data(stream, buffer, count);
}

void Music::use_virtual_clock() { audio_stream_use_virtual_clock(stream); }

void Music::set_virtual_seconds(double seconds) { audio_stream_set_virtual_seconds(stream, seconds); }

void Music::seek(double at_seconds) { audio_stream_seek(stream, at_seconds); }

void Music::set_paused(bool paused) { audio_stream_set_paused(stream, paused); }

// Reads the stream directly, so one must have been opened.
bool Music::paused() const { return stream->paused; }

// Holds do not nest: a second call replaces the time, and a single release_hold ends it.
void Music::hold(double at_seconds) {
    holding = true;
    held_seconds = at_seconds;
}

void Music::release_hold() { holding = false; }

void Music::show_frame(double at_seconds) {
    in_frame = true;
    frame_seconds = at_seconds;
}

void Music::end_frame() { in_frame = false; }

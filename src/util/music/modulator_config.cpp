// Reading and checking the modulator associations and controller templates.
//
// Element texts convert with scanf: integers with "%i" (-1 when the text does
// not convert), a denominator with "%i%s" whose suffix starting with "t" or
// "T" marks a triplet, reals with "%f" (0.0 when the text does not convert).
// A missing text counts as a text that does not convert.
#include "util/music/modulator_config.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "util/data/datafile.h"
#include "util/music/modulator.h"
#include "util/music/music.h"
#include "util/util/fatal.h"

namespace {

// GetText gives null for an element without text, and the empty string put in its place lets
// callers hand the result straight to sscanf or strcmp. The pointer is borrowed from the element's
// document. The element itself must not be null, so callers test it first.
const char* text_of(TiXmlElement* element) {
    const char* text = element->GetText();
    return text != nullptr ? text : "";
}

// "%i" takes the base from the prefix: "010" reads as 8 and "0x10" as 16. Characters after the
// number are ignored, so "12abc" gives 12.
int read_int(TiXmlElement* element) {
    int value = -1;
    // sscanf returns EOF for an empty text and 0 for one that does not start with a number, so
    // comparing with 1 covers both.
    if (sscanf(text_of(element), "%i", &value) != 1) value = -1;
    return value;
}

// "%f" also accepts "nan" and "inf", so callers must test the result with std::isfinite before
// using it.
float read_float(TiXmlElement* element) {
    float value = 0.0f;
    if (sscanf(text_of(element), "%f", &value) != 1) value = 0.0f;
    return value;
}

// A denominator with an optional suffix; a suffix starting with t or T marks
// a triplet.
int read_denominator(TiXmlElement* element, bool* triplet) {
    int value = -1;
    // The blank stays in place when the text has no suffix, so the triplet test then finds no "t".
    // The width of 15 in the format leaves room for the terminator.
    char suffix[16] = " ";
    // "8t" converts two items, giving 8 and "t"; a plain "8" converts one, which is enough. "%s"
    // skips blanks, so "8 t" is a triplet too.
    if (sscanf(text_of(element), "%i%15s", &value, suffix) < 1) value = -1;
    *triplet = suffix[0] == 't' || suffix[0] == 'T';
    return value;
}

// Context of one association element, for messages.
struct Association {
    // Both pointers are borrowed, one from the XML document and one from the track's name, so an
    // Association must not outlive either.
    TiXmlElement* element;
    const char* track_name;

    // `of` is the element being read, which may lie deeper than the association's own `element`;
    // the latter only names the place in the message.
    const char* attribute(TiXmlElement* of, const char* name) const {
        const char* value = of->Attribute(name);
        if (value == nullptr)
            FATAL("Music description: the element \"%s\" of the association \"%s\" for track "
                  "\"%s\" has no attribute \"%s\"",
                  of->Value(), element->Value(), track_name, name);
        return value;
    }
};

// Names must match exactly, including case, and the first match wins when several tracks share a
// name. The result points into midi->tracks, so it must not be kept across a change to that list.
MidiTrack* find_track(MidiData* midi, TiXmlElement* element) {
    const char* name = element->Attribute("association");
    if (name == nullptr)
        FATAL("Music description: the association element \"%s\" has no attribute "
              "\"association\"",
              element->Value());
    for (MidiTrack& track : midi->tracks)
        if (track.name == name) return &track;
    // No return follows, because FATAL does not hand control back; the other checks here rely on
    // that too.
    FATAL("Music description: the association element \"%s\" names the track \"%s\", which "
          "the MIDI file does not have",
          element->Value(), name);
}

// Each child is tested before it is used, the LFO is built from wave, tempo and controller number,
// and only then is the controller template read into it. The caller receives ownership through a
// raw pointer.
Modulator* build_lfo(TiXmlElement* lfo_element, const Association& a, const std::string& base) {
    FATAL_IF_NULL(lfo_element->FirstChildElement( "wave" ));
    const char* wave_text = text_of(lfo_element->FirstChildElement("wave"));
    int wave;
    if (!strcmp(wave_text, "sine"))
        wave = LFO_SINE;
    else if (!strcmp(wave_text, "saw"))
        wave = LFO_SAW;
    else
        FATAL("Unrecognized LFO wave type: %s", wave_text);
    // The controller element lies inside the tempo element, not beside it, so every level has to
    // be tested before the next one is looked up.
    TiXmlElement* tempo_element = lfo_element->FirstChildElement("tempo");
    FATAL_IF_NULL(tempo_element);
    FATAL_IF_NULL(tempo_element->FirstChildElement( "numerator" ));
    FATAL_IF_NULL(tempo_element->FirstChildElement( "denominator" ));
    FATAL_IF_NULL(tempo_element->FirstChildElement( "controller" ));
    FATAL_IF_NULL(tempo_element->FirstChildElement( "controller" )->FirstChildElement( "cc" ));
    int numerator = read_int(tempo_element->FirstChildElement("numerator"));
    bool triplet = false;
    int denominator = read_denominator(tempo_element->FirstChildElement("denominator"), &triplet);
    TiXmlElement* controller = tempo_element->FirstChildElement("controller");
    int cc = read_int(controller->FirstChildElement("cc"));
    // The unique_ptr keeps ownership while the template is read, so an exception on the way, such
    // as a failed allocation, frees the LFO.
    std::unique_ptr<LFO> lfo(new LFO(wave, cc, numerator, denominator, triplet));
    // The LFO divides by its period: 0 or below has no meaning and would
    // make its value infinite or NaN.
    if (!(lfo->period > 0.0f) || !std::isfinite(lfo->period))
        FATAL("Music description: the LFO tempo %i / %i%s of the association \"%s\" for track "
              "\"%s\" gives a period of %g beats; it must be above 0",
              numerator, denominator, triplet ? " (triplet)" : "", a.element->Value(),
              a.track_name, lfo->period);
    FATAL_IF_NULL(tempo_element->FirstChildElement( "controller" )->FirstChildElement( "template" ));
    // The template's file name is taken relative to the description's folder; `base` already ends
    // in "/" or is empty, so plain concatenation is enough.
    const char* file = a.attribute(controller->FirstChildElement("template"), "file");
    load_controller_template((base + file).c_str(), lfo.get());
    // Without release() the unique_ptr would delete the object that is being returned.
    return lfo.release();
}

// A real number of the envelope that must be finite and not negative.
float checked_envelope_value(TiXmlElement* element, const Association& a, const char* unit) {
    // NaN compares false with everything, so the test for a negative value alone would let it
    // through; isfinite is what stops it.
    float value = read_float(element);
    if (!std::isfinite(value) || value < 0.0f)
        FATAL("Music description: the envelope's %s of the association \"%s\" for track \"%s\" "
              "is %g %s; it must be a finite value of 0 or more",
              element->Value(), a.element->Value(), a.track_name, value, unit);
    return value;
}

// One envelope phase in seconds: its value in beats and its slope.
void read_phase(TiXmlElement* element, const Association& a, float bpm, float* beats, int* slope) {
    // Phase lengths are given in seconds and stored in beats, with 0.016666668 standing for 1/60:
    // 0.5 s at 120 bpm becomes 0.5 / 60 * 120 = 1 beat.
    const char* unit = a.attribute(element, "unit");
    if (strcmp(unit, "s") != 0) FATAL("Unrecognized unit type: %s", unit);
    *beats = checked_envelope_value(element, a, "s") * 0.016666668f * bpm;
    // The seconds were already finite, but multiplying by the tempo can still overflow or bring in
    // a tempo that is not finite, so the product is tested again.
    if (!std::isfinite(*beats))
        FATAL("Music description: the envelope's %s of the association \"%s\" for track \"%s\" "
              "is %g beats at %g bpm; it must be finite",
              element->Value(), a.element->Value(), a.track_name, *beats, bpm);
    const char* slope_text = a.attribute(element, "slope");
    if (!strcmp(slope_text, "linear"))
        *slope = SLOPE_LINEAR;
    else if (!strcmp(slope_text, "exp"))
        *slope = SLOPE_EXP;
    else if (!strcmp(slope_text, "exp_inv"))
        *slope = SLOPE_EXP_INV;
    else
        FATAL("Unrecognized slope type: %s", slope_text);
}

// The three phases are times and depend on `bpm`, which must therefore be the tempo of the MIDI
// file the envelope will run with.
Modulator* build_envelope(TiXmlElement* env_element, const Association& a, float bpm) {
    FATAL_IF_NULL(env_element->FirstChildElement( "attack" ));
    FATAL_IF_NULL(env_element->FirstChildElement( "decay" ));
    FATAL_IF_NULL(env_element->FirstChildElement( "sustain" ));
    FATAL_IF_NULL(env_element->FirstChildElement( "release" ));
    float attack, decay, release;
    int attack_slope, decay_slope, release_slope;
    // Each read_phase call either fills both outputs or ends in FATAL, so the variables need no
    // initial values.
    read_phase(env_element->FirstChildElement("attack"), a, bpm, &attack, &attack_slope);
    read_phase(env_element->FirstChildElement("decay"), a, bpm, &decay, &decay_slope);
    TiXmlElement* sustain_element = env_element->FirstChildElement("sustain");
    const char* unit = a.attribute(sustain_element, "unit");
    if (strcmp(unit, "percent") != 0) FATAL("Unrecognized unit type: %s", unit);
    // Sustain is a level, not a time, so the tempo plays no part: 80 percent becomes 0.8.
    float sustain = checked_envelope_value(sustain_element, a, "percent") * 0.01f;
    read_phase(env_element->FirstChildElement("release"), a, bpm, &release, &release_slope);
    return new ADSR(attack, attack_slope, decay, decay_slope, sustain, release, release_slope);
}

// Unlike an LFO, the arpeggiator has its numerator and denominator directly below its own element,
// without a tempo level, and it reads no controller template.
Modulator* build_arp(TiXmlElement* arp_element) {
    FATAL_IF_NULL(arp_element->FirstChildElement( "pattern" ));
    const char* pattern_text = text_of(arp_element->FirstChildElement("pattern"));
    int pattern;
    if (!strcmp(pattern_text, "updown"))
        pattern = ARP_UPDOWN;
    else if (!strcmp(pattern_text, "up"))
        pattern = ARP_UP;
    else if (!strcmp(pattern_text, "down"))
        pattern = ARP_DOWN;
    else
        FATAL("Unrecognized arp pattern: %s", pattern_text);
    FATAL_IF_NULL(arp_element->FirstChildElement( "octaves" ));
    FATAL_IF_NULL(arp_element->FirstChildElement( "numerator" ));
    FATAL_IF_NULL(arp_element->FirstChildElement( "denominator" ));
    int octaves = read_int(arp_element->FirstChildElement("octaves"));
    int numerator = read_int(arp_element->FirstChildElement("numerator"));
    bool triplet = false;
    int denominator = read_denominator(arp_element->FirstChildElement("denominator"), &triplet);
    return new Arp(pattern, octaves, numerator, denominator, triplet);
}

}  // namespace

// The MIDI data must be loaded first, since tracks are looked up in it and envelope times are
// converted with music->bpm. Elements are handled in document order, which is also the order of
// the modulators within a track.
void load_modulator_associations(TiXmlElement* root, const char* base, Music* music) {
    FATAL_IF_NULL(music->midi);
    for (TiXmlElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        MidiTrack* track = find_track(music->midi, element);
        // The Association borrows the track's name for messages and is used only within this pass
        // of the loop.
        Association a = {element, track->name.c_str()};
        // At most one modulator: the first lfo, else envelope, else arp.
        Modulator* modulator = nullptr;
        if (TiXmlElement* lfo = element->FirstChildElement("lfo"))
            modulator = build_lfo(lfo, a, base);
        else if (TiXmlElement* env = element->FirstChildElement("envelope"))
            modulator = build_envelope(env, a, music->bpm);
        else if (TiXmlElement* arp = element->FirstChildElement("arp"))
            modulator = build_arp(arp);
        // The append has to come before the intensity is handled, because the intensity goes to
        // the last modulator in the list. An element with none of the three kinds appends nothing.
        if (modulator != nullptr) track->modulators.emplace_back(modulator);

        TiXmlElement* intensity = element->FirstChildElement("intensity");
        // Without an intensity element the modulator keeps its default of 1.0.
        if (intensity == nullptr) continue;
        const char* unit = a.attribute(intensity, "unit");
        if (strcmp(unit, "float") != 0) FATAL("Unexpected intensity unit: %s", unit);
        if (track->modulators.empty())
            FATAL("Music description: the association element \"%s\" sets an intensity for track "
                  "\"%s\", which has no modulator yet",
                  element->Value(), track->name.c_str());
        float value = read_float(intensity);
        // Only finiteness is required here; a negative intensity is accepted, unlike a negative
        // envelope value.
        if (!std::isfinite(value))
            FATAL("Music description: the intensity of the association element \"%s\" for track "
                  "\"%s\" is %g; it must be finite",
                  element->Value(), track->name.c_str(), value);
        // For an element with no modulator of its own, back() is the one an earlier element gave
        // the same track. So an "lfo" element followed by an element with only an intensity
        // changes that LFO.
        track->modulators.back()->intensity = value;
    }
}

// Ranges are appended to those `lfo` already has, in document order. Numbers are copied out, so
// nothing refers to `doc` once it is destroyed on return.
void load_controller_template(const char* path, Modulator* lfo) {
    TiXmlDocument doc;
    if (!load_xml_document(&doc, path))
        FATAL("Could not load %s. Error='%s'. Exiting.\n", path, doc.ErrorDesc());
    TiXmlElement* element = doc.FirstChildElement("unit");
    FATAL_IF_NULL(element);
    FATAL_IF_NULL(element->FirstChildElement( "template" ));
    // At least one range is required; a template without any is a fatal error, not an empty list.
    FATAL_IF_NULL(element->FirstChildElement( "template" )->FirstChildElement( "range" ));
    for (TiXmlElement* cur_el = element->FirstChildElement("template")->FirstChildElement("range");
         cur_el != nullptr; cur_el = cur_el->NextSiblingElement("range")) {
        FATAL_IF_NULL(cur_el->FirstChildElement( "min" ));
        FATAL_IF_NULL(cur_el->FirstChildElement( "max" ));
        FATAL_IF_NULL(cur_el->FirstChildElement( "value" ));
        FATAL_IF_NULL(cur_el->FirstChildElement( "value" )->FirstChildElement( "numerator" ));
        FATAL_IF_NULL(cur_el->FirstChildElement( "value" )->FirstChildElement( "denominator" ));
        int min = read_int(cur_el->FirstChildElement("min"));
        int max = read_int(cur_el->FirstChildElement("max"));
        TiXmlElement* value = cur_el->FirstChildElement("value");
        int numerator = read_int(value->FirstChildElement("numerator"));
        bool triplet = false;
        int denominator = read_denominator(value->FirstChildElement("denominator"), &triplet);
        // A range of 1 / 8t gives 1 * 4 / 8 * 0.6666667, about 0.333 beats. A denominator of 0
        // gives 0, which the check below rejects.
        float period = modulator_period(numerator, denominator, triplet);
        // A range's period replaces the LFO's: the same rule holds.
        if (!(period > 0.0f) || !std::isfinite(period))
            FATAL("Controller template %s: the range for controller values %i to %i has the "
                  "tempo %i / %i%s, a period of %g beats; it must be above 0",
                  path, min, max, numerator, denominator, triplet ? " (triplet)" : "", period);
        // The bounds are stored in one byte each, so only 0 to 255 keep their value in the cast.
        lfo->add_range(static_cast<uint8_t>(min), static_cast<uint8_t>(max), period);
    }
}

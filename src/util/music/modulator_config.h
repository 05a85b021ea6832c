// Modulator configuration: the association elements of the music
// description attach modulators (LFO, envelope, arpeggiator) to MIDI tracks
// by track name; LFOs also read a controller template that maps ranges of a
// controller's values to periods. Units are converted to beats at the
// Music's bpm, so the MIDI file must have been read first.
#pragma once

class TiXmlElement;
class Modulator;
struct Music;

// Reads every child element of the description's root `root`, in document
// order, and appends the modulators they describe to the tracks of
// music->midi. `base` is the description's folder with its trailing "/".
void load_modulator_associations(TiXmlElement* root, const char* base, Music* music);

// Reads the controller template `path` into the controller ranges of `lfo`.
void load_controller_template(const char* path, Modulator* lfo);

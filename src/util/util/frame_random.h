// Random numbers drawn from a seed that a frame derives from its own time,
// so that what a frame shows depends on its beat alone and never on how
// many numbers the frames drawn before it took (a capture that starts
// later, a seek or a shot must show what a whole run shows there).
#pragma once

#include <cstdint>

// A seed from a time value (beats or seconds, exactly as the frame uses it)
// and a stream number that keeps independent uses apart.
uint64_t frame_random_seed(float time, uint32_t stream);

// The next number of the sequence, 0..32767 (the range of the C library's
// generator's low 15 bits, which the callers were written for).
int frame_random_next(uint64_t* state);

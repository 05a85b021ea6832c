// Seeded random numbers: splitmix64 over the time's bits and a stream.
#include "util/util/frame_random.h"

#include <cstring>

namespace {

// Hashes a time and a stream into a seed; the caller then steps that state itself, so sequences
// share nothing.
uint64_t splitmix64(uint64_t* state) {
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

uint64_t frame_random_seed(float time, uint32_t stream) {
    uint32_t bits = 0;
    memcpy(&bits, &time, sizeof(bits));
    // The stream fills the high half and the time's bits the low, so distinct pairs give distinct
    // states.
    uint64_t state = (static_cast<uint64_t>(stream) << 32) | bits;
    return splitmix64(&state);
}

int frame_random_next(uint64_t* state) { return static_cast<int>(splitmix64(state) & 32767u); }

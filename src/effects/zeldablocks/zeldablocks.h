// Flying blocks: a cloud of small spinning squares that rise through a box
// of space and start again at its bottom, drawn as camera-facing quads
// through the blocks program.
//
// Each frame every block's four identical vertices (its centre) and its
// spin-encoding texture coordinates are written in place into one buffer
// made by init, uploaded to one GL buffer and drawn with one call; nothing
// is allocated after init.
//
// Ownership: the scene owns the object; it owns `vertex_data` (freed by the
// destructor), its GL buffer and its program, which the destructor deletes.
// The program stays current after render.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "effects/effect/effect.h"
#include "util/matrix/matrix.h"
#include "util/shaderprogram/shaderprogram.h"

namespace Effects {

// One flying square.
struct Block {
    float x, y, z;  // position
    float angle;    // current spin value
    float speed;    // rises per time unit, 0.05..0.15
    float spin;     // 0.1..5.0
};

struct ZeldaBlocks final : Effect {
    std::vector<Block> blocks;     // one entry per block
    bool initialized = false;      // init has run
    unsigned int count = 0;        // number of blocks
    float size = 0;                // edge of a block, shader parameter "size"
    Vector4 area_from = {0, 0, 0, 1};  // x0, y0, z0 (w not used)
    Vector4 area_to = {0, 0, 0, 1};    // x1, y1, z1 (w not used)
    float depth = 0;               // |z1 - z0|, the height of one rise
    float radius = 0;              // radius of the disc in which blocks start
    unsigned char* vertex_data = nullptr;  // count * 80 bytes: positions, then texcoords
    int texcoord_offset = 0;       // count * 48, byte offset of the texcoords
    int texcoord_bytes = 0;        // count * 32
    GLuint vertex_buffer = 0;      // refilled from vertex_data every frame
    ShaderProgram program;

    // Builds the program; needs a GL context.
    ZeldaBlocks();
    ~ZeldaBlocks();
    ZeldaBlocks(const ZeldaBlocks&) = delete;
    ZeldaBlocks& operator=(const ZeldaBlocks&) = delete;

    // Once per object: stores the parameters, gives every block a random
    // speed and spin, places it on the bottom of the box and makes the
    // buffers.
    void init(unsigned int count, float size, const Vector4& area_from, const Vector4& area_to);

    // Moves every block to time `t` (the scenes pass the beat) and writes
    // `vertex_data`; no GL call. Fatal before init.
    void update(float t);

    // update, then one draw call of all blocks.
    void render(float time) override;

    // Puts `block` at a random point of the start disc, at z0: with numbers
    // from the C library's generator when `frame_seed` is null (init), else
    // from the sequence it seeds (a block placed anew during the show).
    void place(Block& block, uint64_t* frame_seed) const;
};

// Height of a block rising from z0 through `depth` at `speed`, at time t:
// it returns to z0 every 1 / speed time units.
float zeldablocks_height(float t, float speed, float z0, float depth);
// The spin value at time t: a + sin(a) / a with a = t * spin, and its limit
// 1 + 0 where a is 0.
float zeldablocks_angle(float t, float spin);

}  // namespace Effects

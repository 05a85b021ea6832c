// Flying blocks: block motion, the per-frame vertex data and the draw.
#include "effects/zeldablocks/zeldablocks.h"

#include <cmath>
#include <cstdlib>

#include "util/util/fatal.h"
#include "util/util/frame_random.h"
#include "util/util/frame_profile.h"

namespace Effects {

// A fresh random number 0..1 in steps of 1/32767: 15 random bits scaled by
// 1/32767, from the C library's generator (RAND_MAX here is far above
// 32767) or from a frame's own seeded sequence.
static float random_unit(uint64_t* frame_seed) {
    // The mask keeps the low 15 bits of rand(), so that branch gives 0 to 32767.
    const int bits = frame_seed ? frame_random_next(frame_seed) : (rand() & 32767);
    return (float)bits * 3.0518509e-05f;
}

ZeldaBlocks::ZeldaBlocks()
    : program("data/effects/zeldablocks/zeldablocks.vert", "data/effects/zeldablocks/zeldablocks.frag") {
    for (const char* name : {"right", "up", "size"}) program.expect_uniform(name);  // set by render
}

// An object that init never ran on has a null vertex_data, which free ignores, and no buffer name
// to delete.
ZeldaBlocks::~ZeldaBlocks() {
    free(vertex_data);
    if (vertex_buffer != 0) glDeleteBuffers(1, &vertex_buffer);
}

// u counts rises, and taking off its whole part leaves the fraction of the current one. With t 25,
// speed 0.1, z0 -5 and depth 10, u is 2.5 and the height 25 - 5 - 20 = 0, halfway up.
float zeldablocks_height(float t, float speed, float z0, float depth) {
    float u = t * speed;
    return u * depth + z0 - std::trunc(u) * depth;
}

float zeldablocks_angle(float t, float spin) {
    float a = t * spin;
    // Without this return, a of 0 would divide 0 by 0 and put NaN into the texture coordinates.
    if (a == 0.0f) return 1.0f;
    return a + std::sin(a) / a;
}

void ZeldaBlocks::place(Block& block, uint64_t* frame_seed) const {
    float cx = (area_from.x + area_to.x) / 2;
    float cy = (area_from.y + area_to.y) / 2;
    float x, y;
    // Draws from the square around the disc and tries again until the point falls inside, which
    // spreads the points evenly over the disc. About 79 % of tries (pi / 4) succeed, so the count
    // of random numbers used varies.
    do {
        x = cx - radius + 2 * radius * random_unit(frame_seed);
        y = cy - radius + 2 * radius * random_unit(frame_seed);
    } while ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius);
    block.x = x;
    block.y = y;
    block.z = area_from.z;
}

void ZeldaBlocks::init(unsigned int count, float size, const Vector4& area_from,
                       const Vector4& area_to) {
    // A second run would overwrite vertex_data and vertex_buffer and leak the first pair.
    if (initialized) FATAL("ZeldaBlocks::init() called twice! (%s:%i)", __FILE__, __LINE__);
    this->count = count;
    this->size = size;
    this->area_from = area_from;
    this->area_to = area_to;
    initialized = true;
    depth = std::fabs(area_to.z - area_from.z);
    // Takes 0.7 of half the longer side: an area of 20 by 10 gives 7, so the disc reaches past the
    // shorter side's half of 5.
    radius = 0.7f * std::fmax(std::fabs(area_to.x - area_from.x), std::fabs(area_to.y - area_from.y)) / 2;

    blocks.resize(count);
    for (Block& block : blocks) {
        block.speed = 0.05f + 0.1f * random_unit(nullptr);
        block.spin = 0.1f + 4.9f * random_unit(nullptr);
        block.angle = 0;
        place(block, nullptr);
    }

    // Each block needs 80 bytes: four vertices of three position floats and two texture floats.
    // The extra byte keeps the request above zero for a count of 0, where malloc may return null
    // and the check below would be fatal.
    unsigned char* buffer_vertex = (unsigned char*)malloc((size_t)count * 80 + 1);
    FATAL_IF_NULL(buffer_vertex);
    vertex_data = buffer_vertex;
    texcoord_offset = (int)(count * 48);
    texcoord_bytes = (int)(count * 32);
    glGenBuffers(1, &vertex_buffer);
}

void ZeldaBlocks::update(float t) {
    if (!initialized)
        FATAL("ZeldaBlocks::render() called without initializing effect! (%s:%i)", __FILE__, __LINE__);
    float* positions = (float*)vertex_data;
    float* texcoords = (float*)(vertex_data + texcoord_offset);
    float z1 = area_to.z;
    for (unsigned int i = 0; i < count; ++i) {
        Block& b = blocks[i];
        // Height and spin follow from t alone, not from the previous frame, so a jump in time
        // needs no catching up.
        b.z = zeldablocks_height(t, b.speed, area_from.z, depth);
        b.angle = zeldablocks_angle(t, b.spin);
        if (z1 < b.z) {
            // Placed anew from the time and the block alone: where it
            // appears must not depend on the frames drawn before this one.
            uint64_t frame_seed = frame_random_seed(t, i);
            place(b, &frame_seed);
            b.z = zeldablocks_height(t, b.speed, area_from.z, depth);
            b.angle = zeldablocks_angle(t, b.spin);
        }
        float* p = positions + 12 * i;
        for (int k = 0; k < 4; ++k) {
            p[3 * k] = b.x;
            p[3 * k + 1] = b.y;
            p[3 * k + 2] = b.z;
        }
        // Moves sine and cosine from -1..1 to 0..1. Vertices 0 and 3 carry s, 1 and 2 carry c, and
        // the second coordinate tells the two pairs apart.
        float s = 0.5f * (std::sin(b.angle) + 1);
        float c = 0.5f * (std::cos(b.angle) + 1);
        float* q = texcoords + 8 * i;
        q[0] = s, q[1] = 0;
        q[2] = c, q[3] = 0;
        q[4] = c, q[5] = 1;
        q[6] = s, q[7] = 1;
    }
}

void ZeldaBlocks::render(float time) {
    ProfileScope profile_scope(PROFILE_EFFECTS);
    update(time);

    // The state set from here on is not put back: later drawing finds the depth test on, and
    // lighting, culling and the alpha test off.
    glColor4f(0, 0, 0, 1);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glUseProgramObjectARB(0);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    glDisable(GL_CULL_FACE);

    // The view's x and y axes in model space: the first two rows of the
    // modelview's rotation (column-major, element (r, c) at 4c + r).
    GLfloat m[16];
    // The caller must have loaded its view into the modelview matrix before render.
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    program.use();
    program.set_uniform_vec3("right", m[0], m[4], m[8]);
    program.set_uniform_vec3("up", m[1], m[5], m[9]);
    program.set_uniform_float("size", size);

    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)count * 80, vertex_data, GL_DYNAMIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    // With a buffer bound, the pointer arguments are byte offsets into it.
    glVertexPointer(3, GL_FLOAT, 0, (const void*)0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, (const void*)(size_t)texcoord_offset);
    glDrawArrays(GL_QUADS, 0, (GLsizei)(4 * count));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // Left bound, the buffer would turn later client-memory pointers into offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace Effects

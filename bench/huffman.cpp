// Decoding speed of the data file's Huffman block: the table decoder against
// the reference tree walk and against zlib's inflate (the same payload
// compressed at level 6, as gzip -6 does), in payload bytes per second.
//
// Two payloads, generated deterministically:
//   mixed (about 26 MB): COLLADA-like XML with float arrays, raw binary float
//     arrays, already-compressed bytes (zlib output of noisy data) and
//     GLSL-like shader text, in the proportions of a production's assets;
//   text (about 8 MB): the GLSL-like shader text alone.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "util/data/huffman.h"

namespace {

// A small deterministic generator, so every build benchmarks the same bytes.
struct Lcg {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The upper 31 bits are handed out because the low bits of a generator modulo 2^64 repeat
        // after short periods.
        return uint32_t(state >> 33);
    }
    // Dividing by 2^31 keeps the result below 1, since next() is at most 2^31 - 1.
    double unit() { return next() / 2147483648.0; }  // 0..1
    // Gives 0 to n - 1; n must be above zero, as it is the divisor.
    int below(int n) { return int(next() % uint32_t(n)); }
};

// The values travel as doubles, so counts and ids are printed with %.0f, and a format may use
// fewer than three of them. snprintf returns the untruncated length, which is what gets appended,
// so a formatted piece has to stay under 256 characters.
void append_format(std::string* out, const char* format, double a, double b = 0, double c = 0) {
    char line[256];
    int n = snprintf(line, sizeof(line), format, a, b, c);
    out->append(line, size_t(n));
}

// Shader-like source text: declarations, expressions and comments drawn from
// a vocabulary, with numbers of varying digits, so that it compresses about
// as well as hand-written GLSL does (gzip -6 keeps roughly a quarter).
std::string shader_text(size_t size, uint64_t seed) {
    static const char* types[] = {"float", "vec2", "vec3", "vec4", "mat3", "mat4", "sampler2D", "int", "bool"};
    static const char* words[] = {
        "colour", "normal", "light", "shadow", "depth", "texel", "offset", "blur", "radius", "weight",
        "position", "eye", "half", "specular", "diffuse", "ambient", "intensity", "fade", "time",
        "beat", "scale", "bias", "sample", "angle", "centre", "distance", "attenuation", "glow",
        "noise", "tint", "edge", "mask", "level", "strength", "direction", "tangent", "binormal"};
    static const char* functions[] = {"texture2D", "normalize", "dot", "max", "min", "mix", "pow",
                                      "clamp", "length", "reflect", "smoothstep", "sin", "cos", "abs"};
    static const char* comments[] = {
        "// ", "    // ", "/* ", " */"};
    Lcg rng{seed};
    // The literal bounds here and below (37 words, 9 types, 14 functions) are the lengths of the
    // tables above and must change with them.
    auto word = [&]() { return std::string(words[rng.below(37)]); };
    auto name = [&]() {
        std::string n = word();
        if (rng.below(2)) n += "_" + word();
        if (rng.below(4) == 0) n += std::to_string(rng.below(8));
        return n;
    };
    auto number = [&]() {
        char buf[32];
        // One to five decimals; about two thirds of the numbers lie in 0..2 and the rest in
        // 0..100. A draw of 0.5 with the larger scale and two decimals gives "50.00".
        snprintf(buf, sizeof(buf), "%.*f", 1 + rng.below(5), rng.unit() * (rng.below(3) ? 2 : 100));
        return std::string(buf);
    };
    std::string out;
    while (out.size() < size) {
        // Ten equally likely kinds: 0 to 3 give a declaration, a comment, a function head and a
        // closing brace, and the other six an assignment. Braces need not pair up, as the text is
        // only ever compressed.
        int kind = rng.below(10);
        if (kind == 0) {
            out += std::string(rng.below(2) ? "uniform " : "varying ") + types[rng.below(9)] + " " + name() + ";\n";
        } else if (kind == 1) {
            out += comments[rng.below(2)];
            for (int i = 0, n = 3 + rng.below(8); i < n; ++i) out += word() + (i + 1 < n ? " " : "\n");
        } else if (kind == 2) {
            out += "\nvoid " + name() + "()\n{\n";
        } else if (kind == 3) {
            out += "}\n";
        } else {
            out += std::string("    ") + types[rng.below(5)] + " " + name() + " = " +
                   functions[rng.below(14)] + "(" + name() + ", " + number() + ")";
            // Up to two further terms, so that the lines differ in length.
            for (int i = 0, n = rng.below(3); i < n; ++i)
                out += std::string(rng.below(2) ? " * " : " + ") + name();
            out += ";\n";
        }
    }
    // The loop stops at or past `size`, so this only cuts, possibly in the middle of a line.
    out.resize(size);
    return out;
}

std::string collada_text(size_t size, uint64_t seed) {
    Lcg rng{seed};
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA version=\"1.4.1\">\n";
    int mesh = 0;
    while (out.size() < size) {
        // 300 to 3299 floats per mesh. The divisions below round down: 1000 floats give 333
        // vertices, 111 triangles and 333 indices from 0 to 332.
        int count = 300 + rng.below(3000);
        append_format(&out, "<geometry id=\"mesh%.0f\" name=\"mesh%.0f\"><mesh>\n", mesh, mesh);
        append_format(&out, "<source id=\"mesh%.0f-positions\"><float_array id=\"mesh%.0f-positions-array\" count=\"%.0f\">",
                      mesh, mesh, count);
        double phase = rng.unit() * 6.28;
        // A slow sine with a jitter of at most 0.005: neighbouring numbers tend to share their
        // leading digits while the last ones are close to random. Every third value ends its line,
        // one vertex per line.
        for (int i = 0; i < count; ++i)
            append_format(&out, i % 3 == 2 ? "%.6f\n" : "%.6f ",
                          std::sin(i * 0.01 + phase) * 10 + (rng.unit() - 0.5) * 0.01);
        out += "</float_array>\n<technique_common><accessor count=\"";
        append_format(&out, "%.0f\" stride=\"3\"><param name=\"X\" type=\"float\"/>", count / 3);
        out += "<param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor>"
               "</technique_common></source>\n<triangles material=\"metal\" count=\"";
        append_format(&out, "%.0f\"><input semantic=\"VERTEX\" source=\"#mesh%.0f-vertices\" offset=\"0\"/><p>", count / 9, mesh);
        for (int i = 0; i < count / 3; ++i) append_format(&out, "%.0f ", rng.below(count / 3));
        out += "</p></triangles></mesh></geometry>\n";
        ++mesh;
    }
    out.resize(size);
    return out;
}

// Vertices of a 512 x 512 grid as x, y, z: x and y run from -10 to just under 10, z is a wave with
// a little noise. Past 262144 vertices the grid starts again, with only the noise in z differing.
std::string float_arrays(size_t size, uint64_t seed) {
    Lcg rng{seed};
    std::vector<float> values(size / 4);
    for (size_t i = 0; i < values.size(); i += 3) {
        // i / 3 is the vertex, its remainder by 512 the column and the quotient the row: i = 1536
        // is vertex 512, so u = 0 and v = 1/512.
        double u = (i / 3 % 512) / 512.0, v = (i / 3 / 512 % 512) / 512.0;
        values[i] = float(u * 20 - 10);
        // The array may end inside a vertex: 8 MiB hold 2097152 floats, two more than a multiple
        // of three, so the last vertex has x and y but no z.
        if (i + 1 < values.size()) values[i + 1] = float(v * 20 - 10);
        if (i + 2 < values.size()) values[i + 2] = float(std::sin(u * 9) * std::cos(v * 7) + rng.unit() * 1e-3);
    }
    std::string out(reinterpret_cast<const char*>(values.data()), values.size() * 4);
    // Pads with up to three zero bytes when `size` is not a multiple of four.
    out.resize(size, '\0');
    return out;
}

// zlib output of noisy bytes: stands for the PNG, JPEG and Ogg data.
std::string compressed_bytes(size_t size, uint64_t seed) {
    Lcg rng{seed};
    std::vector<uint8_t> noisy(size * 2);
    uint8_t level = 128;
    for (auto& b : noisy) {
        // A random walk in steps of -4 to 4, wrapping round at the ends of the byte range; the
        // line below adds 0 to 2 on top without moving the walk.
        level = uint8_t(level + rng.below(9) - 4);
        b = uint8_t(level + rng.below(3));
    }
    std::vector<uint8_t> packed(compressBound(noisy.size()));
    uLongf packed_size = packed.size();
    compress2(packed.data(), &packed_size, noisy.data(), noisy.size(), 6);
    // Takes the front of the stream; if that is too short, the loop repeats it from its start.
    // With 4 packed bytes and a size of 10 the length goes 4, 8, 10.
    std::string out(packed.begin(), packed.begin() + std::min<size_t>(packed_size, size));
    while (out.size() < size) out += out.substr(0, size - out.size());
    return out;
}

// The raw bytes with both compressed forms, made once in the constructor so that the timed loops
// only decode. The vectors are trimmed to the real compressed lengths, because their sizes are
// what the decoders receive as input length.
struct Payload {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> huffman;
    std::vector<uint8_t> deflated;

    explicit Payload(const std::string& text) : bytes(text.begin(), text.end()) {
        huffman.resize(huffman_block_bound(bytes.size()));
        huffman.resize(huffman_compress(bytes.data(), bytes.size(), huffman.data()));
        // compress2 reads `size` as the room available and overwrites it with the bytes written,
        // hence the second resize.
        uLongf size = compressBound(bytes.size());
        deflated.resize(size);
        compress2(deflated.data(), &size, bytes.data(), bytes.size(), 6);
        deflated.resize(size);
    }
};

// Built at the first call and then shared, so a run filtered to the text benchmarks never pays for
// it. Each part has its own seed.
const Payload& mixed_payload() {
    static const Payload payload(collada_text(8 << 20, 1) + float_arrays(8 << 20, 2) +
                                 shader_text(3 << 20, 3) + compressed_bytes(7 << 20, 4));
    return payload;
}

const Payload& text_payload() {
    static const Payload payload(shader_text(8 << 20, 5));
    return payload;
}

// Rates count decoded bytes, not compressed ones, so decoders of different formats compare
// directly. A ratio of 0.25 means the data shrank to a quarter.
void report(benchmark::State& state, const Payload& p, size_t compressed_size) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.bytes.size()));
    state.counters["payload_MB"] = p.bytes.size() / 1048576.0;
    state.counters["ratio"] = double(compressed_size) / p.bytes.size();
}

// The output is allocated before the loop and has the payload's exact size, since the decoder is
// told no capacity. The comparison after the loop is untimed and sees the last pass's output.
void decode_table(benchmark::State& state, const Payload& p) {
    std::vector<uint8_t> out(p.bytes.size());
    for (auto _ : state) {
        huffman_decompress(p.huffman.data(), p.huffman.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    if (out != p.bytes) state.SkipWithError("table decoder output differs");
    report(state, p, p.huffman.size());
}

// Reads the same block as decode_table, so the two ratios agree and only the speed differs.
void decode_tree(benchmark::State& state, const Payload& p) {
    std::vector<uint8_t> out(p.bytes.size());
    for (auto _ : state) {
        huffman_decompress_tree(p.huffman.data(), p.huffman.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    if (out != p.bytes) state.SkipWithError("tree walk output differs");
    report(state, p, p.huffman.size());
}

void inflate_zlib(benchmark::State& state, const Payload& p) {
    std::vector<uint8_t> out(p.bytes.size());
    for (auto _ : state) {
        // uncompress overwrites `size` with the decoded length, so the capacity is set again for
        // every pass. Its time includes the Adler-32 check that the zlib format carries.
        uLongf size = out.size();
        if (uncompress(out.data(), &size, p.deflated.data(), p.deflated.size()) != Z_OK)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    if (out != p.bytes) state.SkipWithError("inflate output differs");
    report(state, p, p.deflated.size());
}

// The payload is an argument here, so it is built before decode_table starts its timed loop, and
// repeated calls with other iteration counts reuse it.
void BM_Mixed_TableDecoder(benchmark::State& s) { decode_table(s, mixed_payload()); }
void BM_Mixed_TreeWalk(benchmark::State& s) { decode_tree(s, mixed_payload()); }
void BM_Mixed_Inflate(benchmark::State& s) { inflate_zlib(s, mixed_payload()); }
void BM_Text_TableDecoder(benchmark::State& s) { decode_table(s, text_payload()); }
void BM_Text_TreeWalk(benchmark::State& s) { decode_tree(s, text_payload()); }
void BM_Text_Inflate(benchmark::State& s) { inflate_zlib(s, text_payload()); }

}  // namespace

BENCHMARK(BM_Mixed_TableDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mixed_TreeWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mixed_Inflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text_TableDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text_TreeWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text_Inflate)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

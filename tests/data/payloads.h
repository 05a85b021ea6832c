// Deterministic test payloads for the Huffman coder and the data file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

// Byte value v (v < symbols) occurs Fibonacci(v + 1) times, shuffled: the code
// tree becomes a chain whose deepest codes are symbols - 1 bits long.
inline std::vector<uint8_t> fibonacci_payload(int symbols, uint32_t seed) {
    std::vector<uint8_t> out;
    uint64_t a = 1, b = 1;
    for (int v = 0; v < symbols; ++v) {
        out.insert(out.end(), size_t(a), uint8_t(v));
        uint64_t next = a + b;
        a = b;
        b = next;
    }
    std::mt19937 rng(seed);
    std::shuffle(out.begin(), out.end(), rng);
    return out;
}

// `size` bytes drawn from a geometric-like distribution over `alphabet`
// values (alphabet 256 and skew 1.0 is close to uniform).
inline std::vector<uint8_t> random_payload(size_t size, int alphabet, double skew, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<double> weights(alphabet);
    double w = 1.0;
    for (int i = 0; i < alphabet; ++i, w *= skew) weights[i] = w;
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    std::vector<uint8_t> out(size);
    for (auto& byte : out) byte = uint8_t(pick(rng));
    return out;
}

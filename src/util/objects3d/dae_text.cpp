// Text conversions of the COLLADA loader: case, references, number lists and
// matrices.
#include "util/objects3d/dae_text.h"

#include <tinyxml.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Calls piece(text, length) for each piece between single spaces, ending at
// the first empty piece (a leading, doubled or trailing space).
template <typename F>
void for_each_piece(const char* text, F piece) {
    if (!text) return;
    std::string buffer;
    const char* p = text;
    while (*p) {
        const char* end = strchr(p, ' ');
        const size_t length = end ? (size_t)(end - p) : strlen(p);
        if (length == 0) return;
        // Copied so that the piece ends in a zero byte; the C conversions would otherwise see the
        // rest of the list.
        buffer.assign(p, length);
        piece(buffer.c_str());
        // The last piece has no space after it, so there is no position to go on from.
        if (!end) return;
        p = end + 1;
    }
}

float scan_float(const char* piece) {
    // sscanf leaves the variable alone when it finds no number, so this start value is the result
    // for such a piece.
    float value = 0;
    sscanf(piece, "%f", &value);
    return value;
}

int scan_int(const char* piece) {
    int value = 0;
    sscanf(piece, "%i", &value);
    return value;
}

// The row-major numbers n[0..16) as a column-major matrix.
void transpose_into(const float* n, Matrix4& m) {
    // For example, n[3], the end of the first row, lands in m[12], the x translation.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) m[4 * c + r] = n[4 * r + c];
}

}  // namespace

std::string dae_lower(const char* text) {
    std::string out = text ? text : "";
    // The cast matters for bytes above 127: tolower is undefined for negative values other than
    // EOF, and char may be signed.
    for (char& c : out) c = (char)tolower((unsigned char)c);
    return out;
}

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string dae_decode_uri(const char* text) {
    std::string out;
    if (!text) return out;
    for (size_t i = 0; text[i]; i++) {
        // Tested left to right, so text[i + 2] is read only if text[i + 1] is not the terminator.
        if (text[i] == '%' && text[i + 1] && text[i + 2]) {
            const int high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
            // Both digits are zero only for the zero byte, which would cut the name short where
            // the caller passes it on as a C string.
            if (high >= 0 && low >= 0 && (high | low) != 0) {
                out += (char)(high * 16 + low);
                // With the loop's own step this passes the whole escape. The decoded byte is not
                // looked at again, so "%2541" gives "%41", not "A".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string dae_reference_keep_case(const char* text) {
    // An empty text has no first character to skip; text + 1 would point past its terminator.
    if (!text || !*text) return std::string();
    return std::string(text + 1);
}

std::string dae_reference(const char* text) { return dae_lower(dae_reference_keep_case(text).c_str()); }

const char* dae_attribute(const TiXmlElement* element, const char* name) {
    // The pointer belongs to the element, so it is valid only as long as the document keeps that
    // attribute.
    const char* value = element ? element->Attribute(name) : nullptr;
    return value ? value : "";
}

const char* dae_text(const TiXmlElement* element) {
    // TinyXML returns text only if it is the element's first child, so an element that opens with
    // a child element reads as "".
    const char* text = element ? element->GetText() : nullptr;
    return text ? text : "";
}

void dae_read_floats_atof(const char* text, std::vector<float>& out) {
    for_each_piece(text, [&out](const char* piece) { out.push_back((float)atof(piece)); });
}

void dae_read_floats(const char* text, std::vector<float>& out) {
    for_each_piece(text, [&out](const char* piece) { out.push_back(scan_float(piece)); });
}

void dae_read_ints(const char* text, std::vector<int>& out) {
    for_each_piece(text, [&out](const char* piece) { out.push_back(scan_int(piece)); });
}

void dae_read_names(const char* text, std::vector<std::string>& out) {
    for_each_piece(text, [&out](const char* piece) { out.push_back(dae_lower(piece)); });
}

void dae_read_matrices(const char* text, std::vector<Matrix4>& out) {
    float numbers[16];
    int filled = 0;
    // Numbers gather across pieces and each sixteenth one emits a matrix: 35 numbers append two
    // and leave three unused.
    for_each_piece(text, [&](const char* piece) {
        numbers[filled++] = scan_float(piece);
        if (filled == 16) {
            Matrix4 m;
            transpose_into(numbers, m);
            out.push_back(m);
            filled = 0;
        }
    });
}

void dae_read_matrix(const char* text, Matrix4& m) {
    float numbers[16];
    // The current elements are laid out in row-major order first, as defaults. Five numbers then
    // replace the first row and the start of the second.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) numbers[4 * r + c] = m[4 * c + r];
    int filled = 0;
    for_each_piece(text, [&](const char* piece) {
        if (filled < 16) numbers[filled++] = scan_float(piece);
    });
    transpose_into(numbers, m);
}

int dae_read_values(const char* text, float* values, int count) {
    if (!text) return 0;
    int read = 0, used = 0;
    const char* p = text;
    while (read < count) {
        float value;
        // Unlike for_each_piece, this skips any run of white space. %n stores the characters
        // consumed, by which p advances, and is not counted in the result, so success is exactly
        // 1.
        if (sscanf(p, " %f%n", &value, &used) != 1) break;
        // Stored only after a successful conversion: "1 2 x" with a count of 3 returns 2 and
        // leaves values[2] as it was.
        values[read++] = value;
        p += used;
    }
    return read;
}

void dae_read_color(const char* text, Vector4& c) {
    // Starting from the current colour lets a list of three numbers keep the old w.
    float values[4] = {c.x, c.y, c.z, c.w};
    dae_read_values(text, values, 4);
    c = Vector4{values[0], values[1], values[2], values[3]};
}

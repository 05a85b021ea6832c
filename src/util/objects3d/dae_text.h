// The text conventions every COLLADA element the loader reads follows.
//
// - Identifiers (ids, names, references, image file names) are stored in
//   lower case, converted character by character with tolower.
// - A reference (url, source or target attribute naming an element, written
//   "#id") is used without its first character, whatever that character is.
// - Number lists are split at single space characters only. TinyXML has
//   already condensed runs of white space (line breaks included) into one
//   space, so exporters' multi-line lists read as expected. Reading ends at
//   the first empty piece. Each piece is converted on its own: by atof for
//   the float lists of geometry sources and skin weights, by scanf-style
//   "%f" or "%i" for every other list ("%i" honours number prefixes: 010 is
//   8, 0x10 is 16). A piece that holds no number contributes 0.
// - Matrices are 16 numbers in the document's row-major order, read with
//   "%f" and transposed into a column-major Matrix4; a list of matrices is
//   read 16 numbers at a time and an incomplete last group is dropped.
// - A single value or colour that cannot be converted leaves its field
//   unchanged.
//
// Null texts and attributes (an empty element, a missing attribute) read as
// the empty string. Nothing here touches OpenGL or the scene records.
#pragma once

#include <string>
#include <vector>

#include "util/matrix/matrix.h"

class TiXmlElement;

// The text in lower case; null gives "".
std::string dae_lower(const char* text);
// An image reference, which COLLADA writes as a URI: every %XX escape (two
// hexadecimal digits) becomes its byte, so "Wood%20Planks.png" names the
// file "Wood Planks.png". An escape of the zero byte and a "%" not followed
// by two hexadecimal digits are kept as written. Null gives "".
std::string dae_decode_uri(const char* text);
// The reference without its first character, in lower case ("" stays "").
std::string dae_reference(const char* text);
// The reference without its first character, case kept.
std::string dae_reference_keep_case(const char* text);

// An attribute's value, or "" when the element or the attribute is missing.
const char* dae_attribute(const TiXmlElement* element, const char* name);
// The element's text, or "" when the element is missing or holds no text.
const char* dae_text(const TiXmlElement* element);

// Number lists, appended to `out`.
void dae_read_floats_atof(const char* text, std::vector<float>& out);
void dae_read_floats(const char* text, std::vector<float>& out);  // "%f"
void dae_read_ints(const char* text, std::vector<int>& out);      // "%i"
// Names, each in lower case.
void dae_read_names(const char* text, std::vector<std::string>& out);
// Whole matrices (16 numbers each, transposed); an incomplete group is dropped.
void dae_read_matrices(const char* text, std::vector<Matrix4>& out);

// One matrix into m: the numbers given replace the elements they stand for,
// elements not given keep their values.
void dae_read_matrix(const char* text, Matrix4& m);
// Up to `count` numbers read with "%f" into values[0..count); values that
// cannot be read are left as they are. Returns how many were read.
int dae_read_values(const char* text, float* values, int count);
// A colour "%f %f %f %f" into c; unread components unchanged.
void dae_read_color(const char* text, Vector4& c);

// The round trip of the internal scene format: collecting entries in
// write mode, packing them into a data file and reading it back, and the
// field-by-field comparison of a COLLADA load with what read mode rebuilds.
#pragma once

#include <functional>
#include <string>

#include "util/objects3d/objects3d.h"

// Runs `add_entries` in write mode, packs what it added into a temporary
// data file and reads that back in read mode (the mode stays DATA_READ).
void pack_and_reopen(const std::function<void()>& add_entries);

// A COLLADA load of `path` (no window: textures are not created).
void collada_model(const std::string& path, Objects3D& model);

void expect_matrix(const Matrix4& a, const Matrix4& b);
void expect_vector(const Vector4& a, const Vector4& b);

// Field by field: what the format stores is equal, what it does not store
// has the initial value on the read side.
void expect_same_records(const Objects3D& loaded, const Objects3D& read);

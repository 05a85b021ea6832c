// Consistency checks of loaded records that both scene loaders (COLLADA and
// the internal format) run, so no later operation reads past a list: every
// failure is fatal with a message naming the record through `where` (for
// example "triangles of geometry tri in data/pluvos/intro.dae").
#pragma once

#include "util/objects3d/objects3d.h"

// The object's index lists hold whole triangles, the normal and texcoord
// lists are empty or as long as the vertex list, and every index lies inside
// its mesh's data (at the mesh's strides).
void check_object_indices(const GeomObject& object, const char* where);

// vcounts are not negative, v holds exactly their sum of (joint, weight)
// pairs, and each pair names a joint that has an inverse bind matrix and a
// weight that exists.
void check_influences(const Controller& controller, const char* where);

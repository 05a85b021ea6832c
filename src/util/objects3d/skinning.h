// CPU skinning of a GeomObject's mesh by its skin controller: every vertex of
// the controller is moved by the weighted sum of its joints' transforms
// (bind shape, inverse bind, then the joint's world matrix below the master
// node), and the normals its corners use are turned by the upper-left 3x3
// blocks of the same matrices and renormalised. Rest positions and normals
// come from the object's vertices_clean and normals_clean; the results are
// written into the mesh's vertices and normals.
//
// The caller (Objects3D::skin_node) has checked the controller, the object,
// its mesh and the strides of 3; every index met here is checked as it is used.
#pragma once

struct Objects3D;
struct Controller;
struct GeomObject;

// The production path: each joint's matrices are computed once per pass, at
// the joint's first influence.
void skin_mesh(Objects3D& scene, const Controller& ctrl, GeomObject& geom_object);

// The reference path, kept for comparison: the joint's whole world-matrix
// chain is computed for every influence and the three transforms are applied
// one after another. Same results within float rounding.
void skin_mesh_reference(Objects3D& scene, const Controller& ctrl, GeomObject& geom_object);

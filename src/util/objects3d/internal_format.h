// The internal scene format: a loaded Objects3D stored as named entries of
// the data file, so the shipped program never parses COLLADA.
//
// With P the scene path exactly as given to the load, the entries are:
//   P                       header, 8 int32 counts: cameras, lights,
//                           animations, materials, controllers, meshes,
//                           geom objects, nodes
//   P.<tag><i><field>       one per stored field of record i of a kind
//   P.<tag><i>              the record's fixed-layout block
// with the tags "cam", "light", "anim", "material", "controller", "mesh",
// "geom_object", "node" and i in decimal from 0. Strings are stored with
// their zero byte; float and int lists as 4 bytes per element (an empty
// list is an entry of 0 bytes); Vector4 lists as x, y, z (12 bytes, w reads
// back as 1); Matrix4 lists as 16 floats in column-major order. Everything
// is little-endian, as the records hold it on the x86-64 targets.
//
// Fields not stored start from their initial values after reading (the
// camera's eye, centre and up; a light's shadow state; a geom object's
// transform, clipping and buffers; a node's mirrored, visible and enabled).
#pragma once

struct Objects3D;

// Adds the header and every record's entries with add_data (write mode).
// An entry name that already exists is skipped by add_data, so a scene
// loaded twice is stored once.
void write_internal(const Objects3D& scene, const char* path);

// Rebuilds the eight record lists of an empty scene from the entries with
// get_data (read mode), checks every index it read like a COLLADA load, and
// prepares the skinned objects; master_node becomes entry 0 of nodes.
// Materials get their diff_tex_fname but no texture: the caller creates the
// textures once OpenGL is available. Every failure is fatal.
void read_internal(Objects3D& scene, const char* path);

// Drawing a scene with OpenGL: one pass lit by all lights, or an ambient
// pass followed, for every non-ambient light, by six depth passes into the
// light's cube shadow map and one additive pass that reads it. The node tree
// is walked children first; each object is drawn from its vertex and index
// buffers through the program its scene holds for the pass.
//
// Under a software renderer a shadowed draw's cost is its textured lookups:
// an anisotropic lookup costs many trilinear ones. So the ambient pass is
// preceded by a depth-only pass that lays down its depths, and the ambient
// pass (depth test less-or-equal) then shades each pixel's nearest surface
// only, where it used to shade every surface in drawing order. The picture
// is the same: the last surface drawn at the nearest depth still wins. And
// where the ambient pass adds little to a pixel (a dim ambient colour, see
// ambient_pass_is_dim) its lookups are trilinear; the light pass keeps the
// texture's anisotropy.
//
// Better still, when every drawn object is opaque the ambient pass draws
// the back faces only: the first light's pass draws the front faces' ambient
// colour as well, in its place (see Objects3D::ambient_in_light_pass), with
// one anisotropic lookup per pixel for both.
#include <GL/glew.h>

#include <algorithm>
#include <cstdint>

#include "util/objects3d/objects3d.h"
#include "util/objects3d/record_index.h"
#include "util/shaderprogram/shaderprogram.h"
#include "util/texture/texture.h"
#include "util/util/fatal.h"
#include "util/util/frame_profile.h"

namespace {
void select_fixed_function() {
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glUseProgramObjectARB(0);
}

// A material colour plus the material's color_add, as GL takes it.
void set_material_colour(GLenum which, const Vector4& colour, const Vector4& add) {
    const float sum[4] = {colour.x + add.x, colour.y + add.y, colour.z + add.z,
                          colour.w + add.w};
    glMaterialfv(GL_FRONT_AND_BACK, which, sum);
}
}  // namespace

ShaderProgram* Objects3D::program_for(int mode, bool textured) const {
    switch (mode) {
    case DRAW_NORMAL: return textured ? normal_tex_program : normal_program;
    case DRAW_AMBIENT: return textured ? ambient_tex_program : ambient_program;
    case DRAW_DEPTH: return depth_program;
    case DRAW_LIGHT: return textured ? light_tex_program : light_program;
    default: FATAL("Unsupported draw mode %i", mode);
    }
}

Camera& Objects3D::current_camera() {
    if (cur_cam < 0 || (size_t)cur_cam >= cameras.size())
        FATAL("cur_cam %i out of range for %i cameras!", cur_cam, (int)cameras.size());
    return *cameras[cur_cam];
}

const Material& Objects3D::object_material(const GeomObject& obj) const {
    CHECK_RECORD_INDEX(obj.material_index, materials.size(), "Material index", "object", obj.id,
                       "materials");
    return *materials[obj.material_index];
}

void Objects3D::draw_scenes(int mode, int light, bool with_ambient) {
    FATAL_IF_NULL(master_node);
    // The ambient pass's colours come from the global ambient colour as it
    // stands now (an ambient light sets it, GL's default otherwise).
    if (mode == DRAW_AMBIENT) glGetFloatv(GL_LIGHT_MODEL_AMBIENT, &global_ambient.x);
    draw_subtree(*master_node, master_node->mirrored, mode, light, with_ambient, 0);
    for (Objects3D* linked : linked_scenes) {
        FATAL_IF_NULL(linked->master_node);
        linked->draw_subtree(*linked->master_node, linked->master_node->mirrored, mode, light,
                             with_ambient, 0);
    }
}

void Objects3D::draw(bool with_shadows) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (!with_shadows) {
        // During loading there is no camera or viewport yet: the draw then
        // only creates the buffers, through whatever projection is current.
        if (cur_cam >= 0 && (size_t)cur_cam < cameras.size() && viewport_width > 0 &&
            viewport_height > 0)
            cameras[cur_cam]->setup_projection(viewport_width, viewport_height, viewport_aspect);
        apply_lights();
        // GL lights past this scene's were switched off and the frame's
        // state reset left them black; the programs may leave them out.
        applied_lights = (int)lights.size();
        for (Objects3D* linked : linked_scenes) linked->applied_lights = applied_lights;
        ProfileScope profile_scope(PROFILE_COLOUR);
        draw_scenes(DRAW_NORMAL, 0);
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        return;
    }

    glDepthFunc(GL_LEQUAL);
    if (cameras.empty()) FATAL("No camera defined! Needed for shadows");
    Camera& camera = current_camera();
    camera.setup_projection(viewport_width, viewport_height, viewport_aspect);

    glDisable(GL_CULL_FACE);
    {
        // The depth pre-pass: what the ambient pass will write to the depth
        // buffer (every object that writes depth, both faces), no colour.
        ProfileScope profile_scope(PROFILE_DEPTH);
        GLboolean colour_mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, colour_mask);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        draw_scenes(DRAW_DEPTH, 0);
        glColorMask(colour_mask[0], colour_mask[1], colour_mask[2], colour_mask[3]);
    }
    const int ambient_light = ambient_light_for_draw();
    {
        ProfileScope profile_scope(PROFILE_COLOUR);
        if (ambient_light >= 0) {
            // Back faces get the ambient colour alone: drawn here, so that
            // the light's pass can cull them (a renderer that tests depth
            // after shading, as llvmpipe does with multisampling, would
            // otherwise run its costly program on every back face).
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
        }
        draw_scenes(DRAW_AMBIENT, 0);
    }

    for (size_t i = 0; i < lights.size(); i++) {
        Light& light = *lights[i];
        if (light.type == LIGHT_AMBIENT) continue;
        light.casts_shadows = true;
        light.create_shadow_map();
        // The light of the pass is always GL light 0, placed through the
        // camera's view that setup_projection loaded.
        light.apply(0);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        {
            ProfileScope profile_scope(PROFILE_DEPTH);
            for (int face = 0; face < 6; face++) {
                light.begin_shadow_face(face);
                draw_scenes(DRAW_DEPTH, (int)i);
                Light::end_shadow_face();
            }
        }
        camera.setup_projection(viewport_width, viewport_height, viewport_aspect);

        // Additive light pass; unit 0 holds the shadow cube map. In the
        // ambient pass's place it blends as that pass would have, on the
        // front faces that the ambient pass left out.
        const bool with_ambient = (int)i == ambient_light;
        if (!with_ambient) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
        }
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glEnable(GL_TEXTURE_CUBE_MAP);
        glBindTexture(GL_TEXTURE_CUBE_MAP, light.shadow_texture);
        {
            ProfileScope profile_scope(PROFILE_COLOUR);
            draw_scenes(DRAW_LIGHT, (int)i, with_ambient);
        }
        // The state an additive pass leaves, whichever pass this was.
        glBlendFunc(GL_ONE, GL_ONE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_CUBE_MAP);
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

bool Objects3D::visible_window_box(float box[4]) {
    FATAL_IF_NULL(master_node);
    if (cur_cam < 0 || (size_t)cur_cam >= cameras.size() || viewport_width <= 0 ||
        viewport_height <= 0)
        return false;
    // The camera's projection, view and viewport as draw sets them.
    GLint saved_viewport[4];
    glGetIntegerv(GL_VIEWPORT, saved_viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    cameras[cur_cam]->setup_projection(viewport_width, viewport_height, viewport_aspect);
    Matrix4 projection, view, clip;
    GLint viewport[4];
    glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
    glGetFloatv(GL_MODELVIEW_MATRIX, view.m);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glViewport(saved_viewport[0], saved_viewport[1], saved_viewport[2], saved_viewport[3]);
    mat_multiply(projection, view, clip);

    float ndc[4] = {0, 0, 0, 0};
    bool any = false;
    if (!widen_by_subtree(*master_node, clip, ndc, any, 0)) return false;
    for (const Objects3D* linked : linked_scenes) {
        FATAL_IF_NULL(linked->master_node);
        if (!linked->widen_by_subtree(*linked->master_node, clip, ndc, any, 0)) return false;
    }
    for (int k = 0; k < 2; k++) {
        box[k] = viewport[k] + (ndc[k] + 1) * 0.5f * viewport[k + 2];
        box[k + 2] = viewport[k] + (ndc[k + 2] + 1) * 0.5f * viewport[k + 2];
    }
    return true;
}

bool Objects3D::widen_by_subtree(const Node& node, const Matrix4& clip_from_parent, float ndc[4],
                                 bool& any, size_t depth) const {
    check_tree_depth(node, depth);
    if (!node.enabled) return true;
    Matrix4 clip_from_node;
    mat_multiply(clip_from_parent, node.matrix, clip_from_node);
    for (size_t k = 0; k < node.children.size(); k++)
        if (!widen_by_subtree(child_node(node, k), clip_from_node, ndc, any, depth + 1))
            return false;
    if (!node.visible) return true;
    for (int index : node.objects) {
        CHECK_RECORD_INDEX(index, geom_objects.size(), "Object index", "node", node.id, "objects");
        const GeomObject& obj = *geom_objects[index];
        if (!obj.visible) continue;
        if (!obj.has_bounds) return false;
        Matrix4 clip_from_object;
        mat_multiply(clip_from_node, obj.transform, clip_from_object);
        float box[4];
        if (!mat_project_box(clip_from_object, obj.bounds_min, obj.bounds_max, box)) return false;
        if (!any) {
            for (int i = 0; i < 4; i++) ndc[i] = box[i];
            any = true;
            continue;
        }
        ndc[0] = std::min(ndc[0], box[0]);
        ndc[1] = std::min(ndc[1], box[1]);
        ndc[2] = std::max(ndc[2], box[2]);
        ndc[3] = std::max(ndc[3], box[3]);
    }
    return true;
}

int Objects3D::ambient_light_for_draw() const {
    int first = -1;
    for (size_t i = 0; i < lights.size() && first < 0; i++)
        if (lights[i]->type != LIGHT_AMBIENT) first = (int)i;
    if (first < 0) return -1;
    // The pass in the ambient pass's place blends as the ambient pass would:
    // an opaque fragment's colour, times one, plus the picture times a factor
    // of its own, is then the same sum whether the light's colour arrives
    // with it or is added after.
    if (glIsEnabled(GL_BLEND)) {
        GLint source = 0, destination = 0, equation = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &source);
        glGetIntegerv(GL_BLEND_DST_RGB, &destination);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
        if (source != GL_ONE && source != GL_SRC_ALPHA) return -1;
        if (equation != GL_FUNC_ADD) return -1;
        if (destination != GL_ZERO && destination != GL_ONE && destination != GL_ONE_MINUS_SRC_ALPHA)
            return -1;
    }
    std::vector<const Objects3D*> scenes{this};
    scenes.insert(scenes.end(), linked_scenes.begin(), linked_scenes.end());
    for (const Objects3D* scene : scenes) {
        if (!scene->ambient_in_light_pass || !scene->master_node) return -1;
        for (const ShaderProgram* program : {scene->light_program, scene->light_tex_program})
            if (!program || !program->has_uniform("with_ambient")) return -1;
        if (!scene->subtree_is_opaque(*scene->master_node, 0)) return -1;
    }
    return first;
}

bool Objects3D::subtree_is_opaque(const Node& node, size_t depth) const {
    check_tree_depth(node, depth);
    if (!node.enabled) return true;
    for (size_t k = 0; k < node.children.size(); k++)
        if (!subtree_is_opaque(child_node(node, k), depth + 1)) return false;
    if (!node.visible) return true;
    for (int index : node.objects) {
        CHECK_RECORD_INDEX(index, geom_objects.size(), "Object index", "node", node.id, "objects");
        const GeomObject& obj = *geom_objects[index];
        if (!obj.visible) continue;
        const Material& material = object_material(obj);
        if (material.diffuse.w + material.color_add.w < 1.0f) return false;
        if (obj.textured && !(material.texture && material.texture->opaque)) return false;
    }
    return true;
}

void Objects3D::draw_node(Node* node, bool inherited_mirrored, int mode, int light) {
    FATAL_IF_NULL(node);
    program_for(mode, false);  // an unsupported mode is fatal whatever the node holds
    draw_subtree(*node, inherited_mirrored, mode, light, false, 0);
}

void Objects3D::expect_light_pass_uniforms(ShaderProgram& program, bool textured) {
    for (const char* name : {"shadow", "camera_view_matrix_inv", "light_view_matrix", "light_projection_matrix"})
        program.expect_uniform(name);
    if (textured) program.expect_uniform("texture");
}

void Objects3D::set_light_pass_uniforms(const ShaderProgram& program, bool textured, int light,
                                        bool with_ambient) {
    CHECK_RECORD_INDEX(light, lights.size(), "Light index", "scene", file_name, "lights");
    program.set_uniform_int("shadow", 0);
    if (program.has_uniform("with_ambient")) program.set_uniform_int("with_ambient", with_ambient);
    if (textured) program.set_uniform_int("texture", 1);
    const Matrix4 camera_view_inv = current_camera().get_view_matrix_inverse();
    const Matrix4 light_view = lights[light]->get_view_matrix();
    const Matrix4 light_projection = lights[light]->get_projection_matrix();
    program.set_uniform_mat4("camera_view_matrix_inv", camera_view_inv);
    program.set_uniform_mat4("light_view_matrix", light_view);
    program.set_uniform_mat4("light_projection_matrix", light_projection);
}

void Objects3D::draw_subtree(Node& node, bool inherited_mirrored, int mode, int light,
                             bool with_ambient, size_t depth) {
    check_tree_depth(node, depth);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(node.matrix.m);
    const bool mirrored = node.mirrored != inherited_mirrored;
    if (node.enabled)
        for (size_t k = 0; k < node.children.size(); k++)
            draw_subtree(child_node(node, k), mirrored, mode, light, with_ambient, depth + 1);
    // Set after the children, so each node's objects get their own winding.
    glFrontFace(mirrored ? GL_CW : GL_CCW);
    if (node.visible && node.enabled) {
        for (int index : node.objects) {
            CHECK_RECORD_INDEX(index, geom_objects.size(), "Object index", "node", node.id,
                               "objects");
            const GeomObject& obj = *geom_objects[index];
            const ShaderProgram* program = program_for(mode, obj.textured);
            if (program) program->use();
            else select_fixed_function();
            const bool transparent = object_material(obj).diffuse.w < TRANSPARENT_ALPHA;
            if (mode == DRAW_DEPTH && transparent) continue;  // casts no shadow
            if (mode == DRAW_LIGHT && program)
                set_light_pass_uniforms(*program, obj.textured, light, with_ambient);
            if (mode == DRAW_NORMAL && program && program->has_uniform("unused_lights"))
                program->set_uniform_int("unused_lights", MAX_GL_LIGHTS - applied_lights);
            glDepthMask(transparent ? GL_FALSE : GL_TRUE);
            const bool anisotropic = !(mode == DRAW_AMBIENT && obj.textured &&
                                       ambient_pass_is_dim(object_material(obj), global_ambient));
            draw_object_sampled(index, anisotropic);
            glDepthMask(GL_TRUE);
        }
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void Objects3D::draw_object(int index) { draw_object_sampled(index, true); }

void Objects3D::draw_object_sampled(int index, bool anisotropic) {
    CHECK_RECORD_INDEX(index, geom_objects.size(), "Object index", "scene", file_name,
                       "geom_objects");
    GeomObject* object = geom_objects[index].get();
    if (!object->visible) return;
    const Material& material = object_material(*object);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(object->transform.m);

    if (object->vertex_buffer == 0 || object->index_buffer == 0) {
        if (!object->create_buffers()) FATAL("Failed to create VBOs!");
    }
    if (!object->update_clip()) FATAL("Failed to update VBOs!");

    glColor4f(1, 1, 1, 1);
    glDisable(GL_COLOR_MATERIAL);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.shininess);
    set_material_colour(GL_AMBIENT, material.ambient, material.color_add);
    set_material_colour(GL_DIFFUSE, material.diffuse, material.color_add);
    set_material_colour(GL_SPECULAR, material.specular, material.color_add);
    set_material_colour(GL_EMISSION, material.emission, material.color_add);

    if (object->textured) {
        // An object can be marked textured by name after loading; without a
        // texture there would be nothing to bind.
        if (!material.texture)
            FATAL("Object %s is textured but its material %s has no texture",
                  object->id.c_str(), material.id.c_str());
        // In the light pass unit 0 holds the shadow cube map.
        const bool cube_map = glIsEnabled(GL_TEXTURE_CUBE_MAP);
        glEnable(GL_TEXTURE_2D);
        material.texture->bind(cube_map ? 1 : 0);
        if (!anisotropic) material.texture->sample_anisotropic(false);
    } else {
        glDisable(GL_TEXTURE_2D);
    }

    FATAL_ASSERT(object->mesh_id >= 0);
    FATAL_IF_NULL(object->mesh_ptr);
    const Mesh& mesh = *object->mesh_ptr;
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, object->vertex_buffer);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, object->index_buffer);
    const bool has_vertices = !object->buffer_vertices.empty();
    const bool has_normals = !object->buffer_normals.empty();
    const bool has_texcoords = !object->buffer_texcoords.empty();
    if (has_vertices) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(mesh.vertices_stride, GL_FLOAT, 0, nullptr);
    }
    if (has_normals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, (const void*)(uintptr_t)object->vertices_bytes);
    }
    if (has_texcoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(mesh.texcoords_stride, GL_FLOAT, 0,
                          (const void*)(uintptr_t)(object->vertices_bytes + object->normals_bytes));
    }
    // The index buffer already starts after the corners skipped from below.
    glDrawElements(GL_TRIANGLES, object->draw_index_count(), GL_UNSIGNED_INT, nullptr);
    if (has_texcoords) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (has_normals) glDisableClientState(GL_NORMAL_ARRAY);
    if (has_vertices) glDisableClientState(GL_VERTEX_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    if (object->textured) {
        // The texture is still bound to the unit it was drawn from.
        if (!anisotropic) material.texture->sample_anisotropic(true);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

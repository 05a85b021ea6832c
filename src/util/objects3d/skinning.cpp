// CPU skinning: one driver over vertices and influences, with two ways of
// getting a joint's transform (per pass and, for reference, per influence).
#include "util/objects3d/skinning.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "util/objects3d/objects3d.h"
#include "util/objects3d/record_index.h"
#include "util/util/fatal.h"

namespace {

// out = upper-left 3x3 block of m times v.
inline void mul3(const Matrix4& m, const float v[3], float out[3]) {
    // Column c of m starts at m[4 * c]; the translation in m[12] to m[14] is left out, so
    // directions turn but do not shift. out must not overlap v, which is still read after out[0]
    // is written.
    for (int r = 0; r < 3; r++) out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2];
}

// The world matrix below the master node of joint `jt`, with its checks.
void joint_world_matrix(Objects3D& scene, const Controller& ctrl, int jt, Matrix4& j) {
    CHECK_RECORD_INDEX(jt, ctrl.joints.size(), "Joint index", "controller", ctrl.id, "joints");
    // Two lookups lead to the matrix: jt selects an entry of the controller's joints, and that
    // entry is an index into scene.nodes.
    const int node_index = ctrl.joints[jt];
    CHECK_RECORD_INDEX(node_index, scene.nodes.size(), "Joint node index", "controller", ctrl.id,
                       "nodes");
    const int this_index = scene.nodes[node_index]->this_index;
    if (this_index < 0) FATAL("Failed assert nodes[ ctrl->joints[ cur_joint ] ]->this_index >= 0");
    // Reset first, because the caller may pass a matrix that still holds the previous joint's
    // result.
    mat_identity(j);
    scene.mult_node_matrix(this_index, j);
}

// The reference points into ctrl, so it holds only while the controller's matrix list is
// unchanged.
const Matrix4& inverse_bind_matrix(const Controller& ctrl, int jt) {
    CHECK_RECORD_INDEX(jt, ctrl.inv_bind_matrices.size(), "Joint index", "controller", ctrl.id,
                       "inverse bind matrices");
    return ctrl.inv_bind_matrices[jt];
}

// Per influence: the chain is walked again each time and the transforms are
// applied one by one, as the textbook formula reads.
class PerInfluenceJoints {
  public:
    PerInfluenceJoints(Objects3D& scene, const Controller& ctrl) : scene_(scene), ctrl_(ctrl) {}

    // Has to run before point and normal, which use the j_ and ib_ set here until the next call.
    void begin(int jt) {
        joint_world_matrix(scene_, ctrl_, jt, j_);
        ib_ = &inverse_bind_matrix(ctrl_, jt);
    }
    // Applied right to left as in J·IB·S: bind shape first, joint world matrix last.
    void point(Vector4& q) const {
        mat_transform_point(ctrl_.bind_shape_matrix, q);
        mat_transform_point(*ib_, q);
        mat_transform_point(j_, q);
    }
    void normal(const float n[3], float out[3]) const {
        float a[3], b[3];
        mul3(ctrl_.bind_shape_matrix, n, a);
        mul3(*ib_, a, b);
        mul3(j_, b, out);
    }

  private:
    Objects3D& scene_;
    const Controller& ctrl_;
    Matrix4 j_;
    const Matrix4* ib_ = nullptr;
};

// Per pass: at a joint's first influence its point matrix J·IB·S and its
// normal matrix (the product of the three 3x3 blocks) are made and kept.
class PerPassJoints {
  public:
    // One empty slot per joint; begin fills a slot when an influence first names that joint, so
    // unused joints cost no matrix work.
    PerPassJoints(Objects3D& scene, const Controller& ctrl)
        : scene_(scene), ctrl_(ctrl), joints_(ctrl.joints.size()) {}

    void begin(int jt) {
        // Checked here as well as in joint_world_matrix, because the slot is taken before that
        // function runs and is not reached at all for a ready joint.
        CHECK_RECORD_INDEX(jt, joints_.size(), "Joint index", "controller", ctrl_.id, "joints");
        Joint& joint = joints_[jt];
        if (!joint.ready) {
            Matrix4 j, ib_s;
            joint_world_matrix(scene_, ctrl_, jt, j);
            const Matrix4& ib = inverse_bind_matrix(ctrl_, jt);
            mat_multiply(ib, ctrl_.bind_shape_matrix, ib_s);
            mat_multiply(j, ib_s, joint.point);
            // 3x3 product J3·IB3·S3, column by column.
            for (int c = 0; c < 3; c++) {
                // Sending column c of the bind shape's block through IB and then J yields column c
                // of the product, stored at normal[3 * c].
                const float s_col[3] = {ctrl_.bind_shape_matrix[4 * c],
                                        ctrl_.bind_shape_matrix[4 * c + 1],
                                        ctrl_.bind_shape_matrix[4 * c + 2]};
                float ib_col[3];
                mul3(ib, s_col, ib_col);
                mul3(j, ib_col, &joint.normal[3 * c]);
            }
            joint.ready = true;
        }
        // The pointer stays valid because joints_ gets its full size in the constructor and is
        // never resized.
        current_ = &joint;
    }
    void point(Vector4& q) const { mat_transform_point(current_->point, q); }
    void normal(const float n[3], float out[3]) const {
        const float* m = current_->normal;
        // The same product as mul3, but columns are 3 floats apart here instead of 4.
        for (int r = 0; r < 3; r++) out[r] = m[r] * n[0] + m[3 + r] * n[1] + m[6 + r] * n[2];
    }

  private:
    struct Joint {
        Matrix4 point;
        float normal[9];  // column-major 3x3
        bool ready = false;
    };
    Objects3D& scene_;
    const Controller& ctrl_;
    std::vector<Joint> joints_;
    const Joint* current_ = nullptr;
};

// Joints supplies begin, point and normal, so both ways of getting a transform share the same
// loops and checks. Input comes from the rest arrays and output goes to the mesh, so a repeated
// pass starts from the rest pose and not from the last result.
template <class Joints>
void skin_with(const Controller& ctrl, GeomObject& geom_object, Joints& joints) {
    Mesh& mesh = *geom_object.mesh_ptr;
    const std::vector<float>& rest_vertices = geom_object.vertices_clean;
    const std::vector<float>& rest_normals = geom_object.normals_clean;
    // The shorter array sets the limit, so one check covers both the read from rest data and the
    // write to the mesh: 24 rest floats and 21 mesh floats allow 7 vertices.
    const size_t vertex_limit = std::min(rest_vertices.size(), mesh.vertices.size()) / 3;
    const size_t normal_limit = std::min(rest_normals.size(), mesh.normals.size()) / 3;
    std::vector<float> accumulated;
    // Runs on across vertices, since v is one flat list: with vcounts 2 and 3, the second vertex
    // uses pairs 2 to 4, that is v[4] to v[9].
    size_t pair = 0;

    for (size_t vertex = 0; vertex < ctrl.vcounts.size(); vertex++) {
        if (vertex >= geom_object.normals_from_vertex.size())
            FATAL("Failed assert geom_object->normals_from_vertex.size() > vertex");
        const std::vector<int>& used_normals = geom_object.normals_from_vertex[vertex];
        CHECK_RECORD_INDEX(vertex, vertex_limit, "Skinned vertex", "object", geom_object.id,
                           "vertices");
        for (int normal_index : used_normals)
            CHECK_RECORD_INDEX(normal_index, normal_limit, "Normal index", "object",
                               geom_object.id, "normals");
        // Sets the sums back to zero for this vertex, one triple per normal in used_normals.
        accumulated.assign(3 * used_normals.size(), 0.0f);

        const float* rest = &rest_vertices[3 * vertex];
        float pos[3] = {0, 0, 0};
        for (int n = 0; n < ctrl.vcounts[vertex]; n++, pair++) {
            // The higher of the pair's two positions is tested, which covers the lower one too.
            CHECK_RECORD_INDEX(2 * pair + 1, ctrl.v.size(), "Influence entry", "controller",
                               ctrl.id, "entries");
            const int jt = ctrl.v[2 * pair];
            const int wt = ctrl.v[2 * pair + 1];
            joints.begin(jt);
            CHECK_RECORD_INDEX(wt, ctrl.weights.size(), "Weight index", "controller", ctrl.id,
                               "weights");
            const float w = ctrl.weights[wt];

            // A fresh copy for each influence, because point changes q in place; the 1 lets
            // translations take effect.
            Vector4 q{rest[0], rest[1], rest[2], 1};
            joints.point(q);
            // Weights are used as stored: 0.75 of a point at x = 4 and 0.25 of one at x = 8 give 3
            // + 2 = 5.
            pos[0] += w * q.x;
            pos[1] += w * q.y;
            pos[2] += w * q.z;

            for (size_t k = 0; k < used_normals.size(); k++) {
                float turned[3];
                joints.normal(&rest_normals[3 * (size_t)used_normals[k]], turned);
                accumulated[3 * k] += w * turned[0];
                accumulated[3 * k + 1] += w * turned[1];
                accumulated[3 * k + 2] += w * turned[2];
            }
        }

        float* out = &mesh.vertices[3 * vertex];
        out[0] = pos[0];
        out[1] = pos[1];
        out[2] = pos[2];
        for (size_t k = 0; k < used_normals.size(); k++) {
            const float* a = &accumulated[3 * k];
            // Blending shortens normals: equal halves of (1, 0, 0) and (0, 1, 0) sum to length
            // 0.707, and the division brings the result back to length 1.
            const float len = sqrtf(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
            // A vertex without influences has no direction: its normals become 0
            // rather than 0/0.
            float* dst = &mesh.normals[3 * (size_t)used_normals[k]];
            for (int i = 0; i < 3; i++) dst[i] = len > 0.0f ? a[i] / len : 0.0f;
        }
    }
}

}  // namespace

void skin_mesh(Objects3D& scene, const Controller& ctrl, GeomObject& geom_object) {
    // The cache lives for one call, so joints moved between calls get new matrices.
    PerPassJoints joints(scene, ctrl);
    skin_with(ctrl, geom_object, joints);
}

void skin_mesh_reference(Objects3D& scene, const Controller& ctrl, GeomObject& geom_object) {
    PerInfluenceJoints joints(scene, ctrl);
    skin_with(ctrl, geom_object, joints);
}

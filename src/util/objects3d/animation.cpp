// Evaluating one animation channel at a time.
#include "util/objects3d/animation.h"

#include "util/objects3d/record_index.h"
#include "util/util/fatal.h"

// Applies this channel to `m` in place, on top of the transformation the caller has already put
// there, so the order in which channels are evaluated matters.
void Animation::evaluate(float time, Matrix4& m) {
    if (timeline.empty()) FATAL("Animation %s doesn't have timeline entries?", id.c_str());

    // Find the keys around the time, raised to the first key when earlier.
    const float tc = time < timeline[0] ? timeline[0] : time;
    const int keys = (int)timeline.size();
    // Finds the first key later than `tc`; a key exactly at `tc` counts as passed. With keys 0, 1
    // and 3, a time of 2 gives i = 2, e = 1 and f = 0.5.
    int i = 0;
    while (i < keys && !(tc < timeline[i])) i++;
    int e;
    float f;
    // At or after the last key both indices name that key, so its value is held.
    if (i == keys) {
        e = i = keys - 1;
        f = 1.0f;
    } else {
        e = i - 1;
        // tc is never below the first key, so i is at least 1 here.
        const long long entry = (long long)interpolation_stride * e;
        CHECK_RECORD_INDEX(entry, interpolation.size(), "Interpolation entry", "animation", id,
                           "entries");
        const int code = interpolation[entry];
        if (code != INTERPOLATION_LINEAR && code != INTERPOLATION_BEZIER)
            FATAL("Unsupported interpolation type %i!", code);
        // The search ensures timeline[e] <= tc < timeline[i], so the divisor is above 0 and f lies
        // from 0 up to, but not including, 1.
        f = (tc - timeline[e]) / (timeline[i] - timeline[e]);
    }

    switch (type) {
        case ANIMATION_ROTATION: {
            // Testing `i` is enough, since `e` is never larger.
            CHECK_RECORD_INDEX(i, rotation_amount.size(), "Key", "animation", id, "rotation keys");
            const float angle = (1.0f - f) * rotation_amount[e] + f * rotation_amount[i];
            mat_rotate(m, angle, axis.x, axis.y, axis.z);
            break;
        }
        case ANIMATION_TRANSLATION: {
            CHECK_RECORD_INDEX(i, translation.size(), "Key", "animation", id, "translation keys");
            const Vector4& a = translation[e];
            const Vector4& b = translation[i];
            Vector4 offset{(1.0f - f) * a.x + f * b.x, (1.0f - f) * a.y + f * b.y,
                           (1.0f - f) * a.z + f * b.z, 1.0f};
            mat_transform(m, offset, offset);
            // Only the translation elements are replaced; the rest of `m` stays as it came in.
            m[12] = offset.x;
            m[13] = offset.y;
            m[14] = offset.z;
            break;
        }
        case ANIMATION_MATRIX: {
            CHECK_RECORD_INDEX(i, matrix.size(), "Key", "animation", id, "matrix keys");
            // The copy keeps the incoming matrix as a factor while `m` receives the product.
            Matrix4 blended, before = m;
            mat_blend(matrix[i], matrix[e], blended, f);
            mat_multiply(before, blended, m);
            break;
        }
        default:
            FATAL("Unknown animation type %i!", type);
    }

    bool changed = false;
    for (int k = 0; k < 16; k++)
        if (m[k] != last_matrix[k]) changed = true;
    if (changed) {
        // The time recorded is that of the last change and, for increasing keys, stays within the
        // timeline, even when `time` lies outside it.
        last_time = (1.0f - f) * timeline[e] + f * timeline[i];
        last_matrix = m;
    }
}

// COLLADA animation channels: one Animation per animation element (read from
// its first inner animation when it wraps one), driving one node by a
// rotation about a coordinate axis, a translation or a whole matrix. Its
// sampler must have exactly the INPUT, OUTPUT and INTERPOLATION inputs, so
// tangent inputs of bezier curves are rejected.
#include <tinyxml.h>

#include "util/objects3d/dae_loader_internal.h"
#include "util/objects3d/dae_text.h"
#include "util/util/fatal.h"

namespace {

// The values of one source read by the array rule; which list is filled
// depends on the accessor's stride and value type.
struct SourceArray {
    // read_animation copies this into the channel's interpolation_stride, so a 0 must not survive
    // here: it would make each key use entry 0.
    int stride = 1;                   // the accessor's stride, 0 read as 1
    std::vector<float> floats;        // stride 1, float
    std::vector<std::string> names;   // name, any stride (lower case)
    std::vector<Vector4> vectors;     // stride 3, float: (x, y, z, 1)
    std::vector<Matrix4> matrices;    // stride 16, float or float4x4
};

// Tells the caller which one of the four lists of SourceArray was filled; the other three are left
// as they were.
enum ArrayKind { ARRAY_FLOATS, ARRAY_NAMES, ARRAY_VECTORS, ARRAY_MATRICES };

// Follows the accessor's reference to the array element, then lets the stride and the type of the
// first param decide how the text is parsed. A stride of 3 whose first param is a float therefore
// gives vectors, and the later params are not looked at.
ArrayKind read_array(const TiXmlElement* source, SourceArray& out) {
    const TiXmlElement* common = source->FirstChildElement("technique_common");
    const TiXmlElement* accessor = common ? common->FirstChildElement("accessor") : nullptr;
    FATAL_IF_NULL(accessor);
    // The count is only tested for being positive, and text that is not a number fails too because
    // atoi gives 0. How many values are read depends on the array's text, not on this number.
    const int count = atoi(dae_attribute(accessor, "count"));
    FATAL_ASSERT(count > 0);
    const int stride = atoi(dae_attribute(accessor, "stride"));
    out.stride = stride == 0 ? 1 : stride;
    // The case is kept because the loop below compares against the raw id attribute. The ids of
    // whole sources, in contrast, are compared in lower case by read_animation.
    const std::string array_id = dae_reference_keep_case(dae_attribute(accessor, "source"));
    const TiXmlElement* param = accessor->FirstChildElement("param");
    FATAL_IF_NULL(param);
    const std::string type = dae_lower(dae_attribute(param, "type"));

    // The array is found by its id alone, whatever its tag is, so number and name arrays take the
    // same path. Children without an id are skipped and the first match wins.
    const TiXmlElement* array = nullptr;
    DAE_FOR_EACH_CHILD(child, source) {
        if (child->Attribute("id") && array_id == child->Attribute("id")) {
            array = child;
            break;
        }
    }
    if (!array) FATAL("Failed to find array %s!", array_id.c_str());
    const char* text = dae_text(array);

    // The type is in lower case by now. Stride 1 with floats covers key times and rotation angles.
    if (out.stride == 1 && type == "float") {
        dae_read_floats(text, out.floats);
        return ARRAY_FLOATS;
    }
    // Names are accepted with any stride and all of them are kept, so the reader of the list has
    // to apply the stride itself.
    if (type == "name") {
        dae_read_names(text, out.names);
        return ARRAY_NAMES;
    }
    if (out.stride == 3 && type == "float") {
        std::vector<float> values;
        dae_read_floats(text, values);
        const size_t i = values.size();
        // Values must come in whole triples, or the loop below would read past the end: six values
        // give two vectors, seven are fatal.
        FATAL_ASSERT(0 == ( i % 3 ));
        for (size_t k = 0; k < i; k += 3) out.vectors.push_back(Vector4{values[k], values[k + 1], values[k + 2], 1});
        return ARRAY_VECTORS;
    }
    // Both spellings of the type describe the same data, sixteen numbers per matrix.
    if (out.stride == 16 && (type == "float" || type == "float4x4")) {
        dae_read_matrices(text, out.matrices);
        return ARRAY_MATRICES;
    }
    // No return follows, so this function relies on FATAL not coming back.
    FATAL("Unsupported array of stride %i and type %s!", out.stride, type.c_str());
}

// Wording for the mismatch message of read_array_of; the default case stands for ARRAY_MATRICES.
const char* kind_name(ArrayKind kind) {
    switch (kind) {
        case ARRAY_FLOATS: return "single numbers";
        case ARRAY_NAMES: return "names";
        case ARRAY_VECTORS: return "vectors";
        default: return "matrices";
    }
}

// The array rule for a source whose values must be of one kind.
void read_array_of(const DaeLoader& loader, const Animation& animation, const TiXmlElement* source,
                   ArrayKind wanted, SourceArray& out) {
    // The document decides the kind, so it is known only after parsing. Comparing it here
    // guarantees that the list the caller copies next is the one that was filled.
    const ArrayKind kind = read_array(source, out);
    if (kind != wanted)
        FATAL("Source %s of animation %s in %s holds %s where %s are needed",
              dae_attribute(source, "id"), animation.id.c_str(), loader.path, kind_name(kind),
              kind_name(wanted));
}

// Builds one channel in three steps that depend on each other: the channel's target fixes the
// type, the sampler names the three sources, and only then are the sources read, because the type
// decides what the output source must hold.
void read_animation(DaeLoader& loader, const TiXmlElement* el) {
    std::unique_ptr<Animation> animation(new Animation());
    // Taken before el may move to the inner element, so the wrapper's id names the channel, not
    // the inner one's.
    animation->id = dae_lower(el->Attribute("id") ? el->Attribute("id") : "default_anim");
    // Points into animation->id, which must therefore stay unchanged until the last message that
    // uses it.
    const char* anim_id = animation->id.c_str();
    // Exporters wrap the channel in one more animation element.
    if (const TiXmlElement* inner = el->FirstChildElement("animation")) el = inner;

    const TiXmlElement* channel = el->FirstChildElement("channel");
    if (!channel) FATAL("Animation %s has no channel tag", anim_id);
    if (!channel->Attribute("source")) FATAL("Animation %s has no channel source", anim_id);
    const std::string channel_source = dae_reference(channel->Attribute("source"));
    if (!channel->Attribute("target")) FATAL("Animation %s has no channel target", anim_id);
    std::string target = dae_lower(channel->Attribute("target"));

    // The target was lower-cased above, so an attribute ending in rotateX.ANGLE is recognised by
    // "rotatex". The tests run in order and the first hit sets the type; a rotation also gets its
    // unit axis here.
    if (target.find("rotatex") != std::string::npos) {
        animation->type = ANIMATION_ROTATION;
        animation->axis = Vector4{1, 0, 0, 1};
    } else if (target.find("rotatey") != std::string::npos) {
        animation->type = ANIMATION_ROTATION;
        animation->axis = Vector4{0, 1, 0, 1};
    } else if (target.find("rotatez") != std::string::npos) {
        animation->type = ANIMATION_ROTATION;
        animation->axis = Vector4{0, 0, 1, 1};
    } else if (target.find("translate") != std::string::npos) {
        animation->type = ANIMATION_TRANSLATION;
    } else if (target.find("matrix") != std::string::npos) {
        animation->type = ANIMATION_MATRIX;
    } else {
        FATAL("Unknown animation target %s\n", target.c_str());
    }
    // The node id is what stands before the first slash: "arm/rotatex.angle" gives "arm". A target
    // without a slash names no node and is fatal.
    const size_t slashpos = target.find('/');
    FATAL_ASSERT(std::string::npos != slashpos);
    animation->target = target.substr(0, slashpos);

    const TiXmlElement* sampler = el->FirstChildElement("sampler");
    if (!sampler) FATAL("Animation %s has no sampler tag", anim_id);
    if (!sampler->Attribute("id")) FATAL("Animation %s sampler is missing id", anim_id);
    const std::string sampler_id = dae_lower(sampler->Attribute("id"));
    // The channel must refer to the very sampler read here, otherwise the inputs below would
    // belong to some other curve.
    if (sampler_id != channel_source)
        FATAL("Animation %s channel source %s doesn't match sampler %s", anim_id,
              channel_source.c_str(), sampler_id.c_str());

    // The flags record that an input was present, independently of what its source text holds, so
    // a missing input gets its own message below.
    std::string input_source, output_source, interpolation_source;
    bool has_input = false, has_output = false, has_interpolation = false;
    DAE_FOR_EACH_NAMED(input, sampler, "input") {
        const std::string semantic = dae_lower(dae_attribute(input, "semantic"));
        const std::string source = dae_reference(dae_attribute(input, "source"));
        if (semantic == "input") {
            input_source = source;
            has_input = true;
        } else if (semantic == "output") {
            output_source = source;
            has_output = true;
        } else if (semantic == "interpolation") {
            interpolation_source = source;
            has_interpolation = true;
        } else {
            FATAL("Unknown semantic %s in animation %s", semantic.c_str(), anim_id);
        }
    }
    if (!has_input) FATAL("Couldn't find sampler input in animation %s", anim_id);
    if (!has_output) FATAL("Couldn't find sampler output in animation %s", anim_id);
    if (!has_interpolation) FATAL("Couldn't find sampler interpolation in animation %s", anim_id);

    // The sources may stand in any order, since their roles were settled above. Each one has to
    // match one of the three ids; a source left over is fatal.
    DAE_FOR_EACH_NAMED(source, el, "source") {
        const std::string id = dae_lower(dae_attribute(source, "id"));
        // Fresh for each source, because read_array appends to its lists and values of an earlier
        // source would otherwise be copied again.
        SourceArray values;
        if (id == input_source) {
            read_array_of(loader, *animation, source, ARRAY_FLOATS, values);
            animation->timeline.insert(animation->timeline.end(), values.floats.begin(), values.floats.end());
        } else if (id == output_source) {
            // One output value per key is a single angle, a triple or a whole matrix, depending on
            // the type set from the target. The last branch can only be ANIMATION_MATRIX, as no
            // other type gets this far.
            if (animation->type == ANIMATION_ROTATION) {
                read_array_of(loader, *animation, source, ARRAY_FLOATS, values);
                animation->rotation_amount.insert(animation->rotation_amount.end(),
                                                  values.floats.begin(), values.floats.end());
            } else if (animation->type == ANIMATION_TRANSLATION) {
                read_array_of(loader, *animation, source, ARRAY_VECTORS, values);
                animation->translation.insert(animation->translation.end(), values.vectors.begin(),
                                              values.vectors.end());
            } else {
                read_array_of(loader, *animation, source, ARRAY_MATRICES, values);
                animation->matrix.insert(animation->matrix.end(), values.matrices.begin(),
                                         values.matrices.end());
            }
        } else if (id == interpolation_source) {
            read_array_of(loader, *animation, source, ARRAY_NAMES, values);
            // The names are stored unthinned, so the stride has to travel with them. With stride 2
            // and six names, keys 0, 1 and 2 use entries 0, 2 and 4.
            animation->interpolation_stride = values.stride;
            for (const std::string& name : values.names) {
                // The names arrive in lower case, so LINEAR and BEZIER match; any other
                // interpolation stops the load.
                if (name == "linear")
                    animation->interpolation.push_back(INTERPOLATION_LINEAR);
                else if (name == "bezier")
                    animation->interpolation.push_back(INTERPOLATION_BEZIER);
                else
                    FATAL("Got unknown interpolation type %s!", name.c_str());
            }
        } else {
            FATAL("Source id %s didn't match anything!", id.c_str());
        }
    }
    // Handed over only when complete. Moving the pointer leaves the Animation at its address.
    loader.scene->animations.push_back(std::move(animation));
}

}  // namespace

// Takes each child of the library as an animation, in document order; a null library adds no
// channels.
void dae_read_animations(DaeLoader& loader, const TiXmlElement* library) {
    DAE_FOR_EACH_CHILD(el, library) read_animation(loader, el);
}

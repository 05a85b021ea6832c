// The COLLADA loader's text conventions and library readers: cameras,
// lights, materials and effects, geometries.
#include <gtest/gtest.h>

#include "collada/dae_support.h"
#include "support/death.h"
#include "util/objects3d/dae_text.h"

namespace {

// The comparison allows a few units in the last place, which alpha values such as 0.8, worked out
// from 0.2, need. A wrong colour reports each channel that differs.
void expect_color(const Vector4& c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c.x, r);
    EXPECT_FLOAT_EQ(c.y, g);
    EXPECT_FLOAT_EQ(c.z, b);
    EXPECT_FLOAT_EQ(c.w, a);
}

// Ids are compared exactly, so callers pass the lower-case form that the loader stores. On a miss
// the test is marked as failed but goes on with the default material at index 0, because a
// reference must refer to something.
const Material& material_named(const ColladaScene& scene, const char* id) {
    for (const std::unique_ptr<Material>& m : scene.materials)
        if (m->id == id) return *m;
    ADD_FAILURE() << "no material " << id;
    return *scene.materials[0];
}

class SceneFixture : public ::testing::Test {
  protected:
    // Parsing runs once for the whole suite, so tests may only read the scene: a change made by
    // one would be seen by those that run after it.
    static void SetUpTestSuite() {
        scene = new ColladaScene();
        load_collada_file(collada_fixture("scene.dae"), *scene);
    }
    static void TearDownTestSuite() { delete scene; }
    static ColladaScene* scene;
};
ColladaScene* SceneFixture::scene = nullptr;

}  // namespace

TEST(DaeText, NumberListsSplitAtSingleSpacesWithPrefixes) {
    std::vector<int> ints;
    // The prefix picks the base: 010 is octal and gives 8, 0x10 is hexadecimal and gives 16.
    // Characters after the digits are ignored, so 7abc counts as 7.
    dae_read_ints("010 0x10 -3 7abc", ints);
    EXPECT_EQ(ints, (std::vector<int>{8, 16, -3, 7}));
    // Reading ends at the first empty piece.
    ints.clear();
    dae_read_ints("1 2  3", ints);
    EXPECT_EQ(ints, (std::vector<int>{1, 2}));
    std::vector<float> floats;
    // A piece that is not a number becomes 0 and keeps its place in the list, unlike in
    // dae_read_values, which stops there.
    dae_read_floats_atof("0.5 -2e1 x", floats);
    EXPECT_EQ(floats, (std::vector<float>{0.5f, -20.0f, 0.0f}));
    std::vector<std::string> names;
    dae_read_names("Bone01 HIP", names);
    EXPECT_EQ(names, (std::vector<std::string>{"bone01", "hip"}));
    // Both reference functions drop the first character without asking whether it is '#', as xWood
    // shows; they differ in whether the rest is lowered.
    EXPECT_EQ(dae_reference("#Wood-FX"), "wood-fx");
    EXPECT_EQ(dae_reference_keep_case("xWood"), "Wood");
}

// Image references are URIs: escapes are decoded before the folder part is
// cut, so an escaped separator cannot lead out of the scene's folder.
TEST(DaeText, ImageReferencesAreDecodedUris) {
    // An escape counts only with two hexadecimal digits, in either case. Otherwise the percent
    // sign stays as text: in 100%.png a dot follows it, and in end%2 the text runs out. %00 is
    // also left alone, since a decoded zero byte would cut the path short wherever it is used as a
    // C string.
    struct Case { const char* uri; const char* decoded; } cases[] = {
        {"Rusty%20Metal%20Plate.PNG", "Rusty Metal Plate.PNG"},
        {"a%2fb%5Cc.png", "a/b\\c.png"},
        {"100%.png", "100%.png"},
        {"bad%zz%4.png", "bad%zz%4.png"},
        {"nul%00.png", "nul%00.png"},
        {"end%2", "end%2"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(dae_decode_uri(c.uri), c.decoded) << c.uri;
    EXPECT_EQ(dae_decode_uri(nullptr), "");

    ColladaScene scene;
    // The Escape image decodes to ../../secret.png, and cutting at the last slash leaves
    // secret.png. With the steps swapped there would be no slash to cut at, and the decoded name
    // would climb two folders up.
    load_collada_text(dae_document(
        "<library_images><image id=\"Plate\"><init_from>file:///home/maker/My%20Textures/"
        "Rusty%20Metal%20Plate.PNG</init_from></image>"
        "<image id=\"Escape\"><init_from>..%2F..%2Fsecret.png</init_from></image></library_images>"
        "<library_materials><material id=\"m\"><instance_effect url=\"#fx\"/></material>"
        "<material id=\"n\"><instance_effect url=\"#fy\"/></material></library_materials>"
        "<library_effects><effect id=\"fx\"><profile_COMMON><technique><phong><diffuse>"
        "<texture texture=\"Plate\"/></diffuse></phong></technique></profile_COMMON></effect>"
        "<effect id=\"fy\"><profile_COMMON><technique><phong><diffuse>"
        "<texture texture=\"Escape\"/></diffuse></phong></technique></profile_COMMON></effect>"
        "</library_effects>"), scene);
    ASSERT_EQ(scene.textures.size(), 2u);
    EXPECT_EQ(scene.textures[0].path, scene.scene_directory + "rusty metal plate.png");
    EXPECT_EQ(scene.textures[1].path, scene.scene_directory + "secret.png");
}

TEST(DaeText, MatricesAreTransposedAndIncompleteGroupsDropped) {
    std::vector<Matrix4> list;
    // The text is written row by row, so the translation 5 6 7 stands at positions 3, 7 and 11 and
    // moves to 12, 13 and 14 in the list entry. The 19 numbers make one full group of 16, and the
    // three nines are left over.
    dae_read_matrices("1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1 9 9 9", list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0][12], 5);
    EXPECT_EQ(list[0][13], 6);
    EXPECT_EQ(list[0][14], 7);
    EXPECT_EQ(list[0][3], 0);
    float values[3] = {4, 4, 4};
    // The return value is the count of numbers stored. Parsing ends at x, and the slots from there
    // on keep their earlier 4.
    EXPECT_EQ(dae_read_values("1.5 x", values, 3), 1);
    EXPECT_EQ(values[0], 1.5f);
    EXPECT_EQ(values[1], 4);
}

TEST_F(SceneFixture, Cameras) {
    ASSERT_EQ(scene->cameras.size(), 2u);
    const Camera& lens = *scene->cameras[0];
    EXPECT_EQ(lens.id, "cam-lens");
    EXPECT_FLOAT_EQ(lens.xfov, 49.1f);
    EXPECT_FLOAT_EQ(lens.yfov, 30);
    EXPECT_FLOAT_EQ(lens.znear, 0.5f);
    EXPECT_FLOAT_EQ(lens.zfar, 250);
    // Without fields of view both stay -1 (the projection derives 45 degrees).
    const Camera& plain = *scene->cameras[1];
    EXPECT_EQ(plain.xfov, -1);
    EXPECT_EQ(plain.yfov, -1);
    EXPECT_EQ(plain.znear, 2);
    EXPECT_EQ(plain.zfar, 1000);
}

TEST_F(SceneFixture, LightsByKindAndSpotAsBlackPointLight) {
    ASSERT_EQ(scene->lights.size(), 4u);
    const Light& point = *scene->lights[0];
    EXPECT_EQ(point.id, "lamp-point");
    EXPECT_EQ(point.type, LIGHT_POINT);
    expect_color(point.ambient, 1, 0.5f, 0.25f, 1);
    expect_color(point.diffuse, 1, 0.5f, 0.25f, 1);
    expect_color(point.specular, 1, 0.5f, 0.25f, 1);
    EXPECT_EQ(point.constant_attenuation, 2);
    EXPECT_EQ(point.linear_attenuation, 0.5f);
    EXPECT_EQ(point.quadratic_attenuation, 0.125f);
    const Light& spot = *scene->lights[1];
    // A spot light keeps its place in the list, so later indices still match the file. Its diffuse
    // and ambient colours are zero, alpha included, and a cutoff of 180 degrees is OpenGL's value
    // for no cone.
    EXPECT_EQ(spot.type, LIGHT_POINT);
    expect_color(spot.diffuse, 0, 0, 0, 0);
    expect_color(spot.ambient, 0, 0, 0, 0);
    EXPECT_EQ(spot.spot_cutoff, 180);
    EXPECT_EQ(scene->lights[2]->type, LIGHT_DIRECTIONAL);
    expect_color(scene->lights[2]->diffuse, 0.75f, 0.75f, 0.5f, 1);
    EXPECT_EQ(scene->lights[3]->type, LIGHT_AMBIENT);
    expect_color(scene->lights[3]->ambient, 0.25f, 0.25f, 0.25f, 1);
}

TEST_F(SceneFixture, DefaultMaterialFirstThenFileOrder) {
    // Four materials come from the file. The built-in one takes index 0, which is also where
    // objects without a bound material point.
    ASSERT_EQ(scene->materials.size(), 5u);
    const Material& dummy = *scene->materials[0];
    EXPECT_EQ(dummy.id, "dummy");
    EXPECT_EQ(dummy.fx, "dummy");
    expect_color(dummy.emission, 0.1f, 0.1f, 0.1f, 1);
    expect_color(dummy.diffuse, 0.6f, 0.6f, 0.6f, 1);
    expect_color(dummy.specular, 0.6f, 0.6f, 0.6f, 1);
    EXPECT_EQ(scene->materials[1]->id, "wood-material");
    EXPECT_EQ(scene->materials[1]->fx, "wood-fx");
}

TEST_F(SceneFixture, TextureThroughNewparamChainFromSceneDirectory) {
    const Material& wood = material_named(*scene, "wood-material");
    // textures\Wood.PNG: lower case, folder part cut at the backslash.
    EXPECT_EQ(wood.diff_tex_fname, scene->scene_directory + "wood.png");
    EXPECT_EQ(scene->scene_directory, collada_fixture(""));
    // A textured diffuse slot gives twice the ambient colour, limited to 1.
    expect_color(wood.diffuse, 0.5f, 1, 1, 1);
    expect_color(wood.emission, 0, 0, 0, 1);
    EXPECT_EQ(wood.shininess, 125);  // 500 halved twice
    EXPECT_EQ(wood.texture, nullptr);  // created later, with a GL context
    // 128 is the highest shininess that fixed-function OpenGL accepts. The 500 above comes down
    // through 250, which is still too high, to 125.
    EXPECT_EQ(material_named(*scene, "shiny").shininess, 128);
    // Slots other than diffuse load their textures but store none.
    const Material& metal = material_named(*scene, "metal");
    EXPECT_EQ(metal.diff_tex_fname, scene->scene_directory + "metal.tga");
    // -1 in each component marks a slot that held a texture instead of a colour. It can't be
    // confused with an absent slot, which reads as white.
    expect_color(metal.specular, -1, -1, -1, -1);
    expect_color(metal.emission, 1, 1, 1, 1);  // absent slot
    ASSERT_EQ(scene->textures.size(), 3u);
    EXPECT_EQ(scene->textures[0].effect_id, "wood-fx");
    EXPECT_TRUE(scene->textures[0].diffuse);
    EXPECT_EQ(scene->textures[2].path, scene->scene_directory + "metal.tga");
    EXPECT_FALSE(scene->textures[2].diffuse);
}

TEST(DaeMaterials, TransparencyCases) {
    // With A_ONE the alpha is colour times transparency: 1 * 0.2 = 0.2. Without the attribute it
    // is one minus that product: 1 - 0.2 = 0.8. The colour channels count here, not the fourth
    // component, which is 1 in the grey A_ONE case that yields 0.5. Grey gives 0.5 either way, so
    // only the white cases tell the two modes apart.
    struct Case {
        const char* transparent;
        const char* opaque;
        const char* transparency;
        float alpha;
    } cases[] = {
        {"0.5 0.5 0.5 1", "", "1", 0.5f},
        {"0.5 0.5 0.5 1", " opaque=\"A_ONE\"", "1", 0.5f},
        {"1 1 1 1", "", "0.2", 0.8f},
        {"1 1 1 1", " opaque=\"A_ONE\"", "0.2", 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.transparent) + c.opaque + " " + c.transparency);
        ColladaScene scene;
        load_collada_text(dae_document(std::string(
                              "<library_materials><material id=\"M\"><instance_effect url=\"#FX\"/>"
                              "</material></library_materials><library_effects><effect id=\"FX\">"
                              "<profile_COMMON><technique sid=\"t\"><phong>"
                              "<diffuse><color>0.2 0.3 0.4 1</color></diffuse>"
                              "<transparent") + c.opaque + "><color>" + c.transparent +
                              "</color></transparent><transparency><float>" + c.transparency +
                              "</float></transparency></phong></technique></profile_COMMON>"
                              "</effect></library_effects>"),
                          scene);
        const Material& m = *scene.materials[1];
        expect_color(m.diffuse, 0.2f, 0.3f, 0.4f, c.alpha);
        EXPECT_FLOAT_EQ(m.emission.w, c.alpha);  // absent slot (1, 1, 1) gets it too
        EXPECT_FLOAT_EQ(m.ambient.w, c.alpha);
        EXPECT_FLOAT_EQ(m.specular.w, c.alpha);
    }
}

TEST_F(SceneFixture, TrianglesWithOffsetsAndColorInput) {
    ASSERT_EQ(scene->meshes.size(), 2u);
    const Mesh& quad = *scene->meshes[0];
    EXPECT_EQ(quad.id, "quad-mesh");
    EXPECT_EQ(quad.offvertex, 0);
    EXPECT_EQ(quad.offnormal, 1);
    EXPECT_EQ(quad.offtexcoord, 2);
    // Each corner takes four numbers from the index list, although the object below keeps three
    // index lists. With a stride of 3 the second corner would start at the first one's colour
    // index.
    EXPECT_EQ(quad.stride, 4);  // the COLOR input at offset 3 counts
    EXPECT_EQ(quad.vertices_stride, 3);
    EXPECT_EQ(quad.normals_stride, 3);
    EXPECT_EQ(quad.texcoords_stride, 2);
    EXPECT_EQ(quad.vertices.size(), 12u);
    EXPECT_EQ(quad.vertex_input_source, "quad-vertices");
    EXPECT_EQ(quad.position_source, "quad-positions");

    // Each primitive element becomes an object of its own, so two meshes give three: two from the
    // quad and one from the pentagon.
    ASSERT_EQ(scene->geom_objects.size(), 3u);
    const GeomObject& first = *scene->geom_objects[0];
    EXPECT_EQ(first.id, "quad-mesh");
    EXPECT_EQ(first.mesh_id, 0);
    EXPECT_EQ(first.mesh_ptr, &quad);
    EXPECT_EQ(first.ivertices, (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(first.inormals, (std::vector<int>{0, 1, 0, 1, 1, 1}));
    EXPECT_EQ(first.itexcoords, (std::vector<int>{0, 1, 2, 0, 2, 1}));
    // The first triangles element fixes the layout of every primitive.
    const GeomObject& second = *scene->geom_objects[1];
    EXPECT_EQ(second.ivertices, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(second.inormals, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(second.material, "dummy");
    EXPECT_EQ(second.material_index, 0);
}

TEST_F(SceneFixture, PentagonBecomesFan) {
    const GeomObject& penta = *scene->geom_objects[2];
    EXPECT_EQ(penta.id, "penta");
    // A polygon of n corners gives n - 2 triangles that all start at its first corner: five
    // corners make three triangles and nine indices.
    EXPECT_EQ(penta.ivertices, (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    EXPECT_TRUE(penta.inormals.empty());
    EXPECT_TRUE(penta.itexcoords.empty());
    // -1 marks an input that the primitive does not have; its index list and the mesh's array are
    // then empty.
    EXPECT_EQ(scene->meshes[1]->offnormal, -1);
    EXPECT_TRUE(scene->meshes[1]->normals.empty());
}

// The whole road of every production model through the data file: loaded in
// write mode (the COLLADA file parsed, its records and texture files
// collected), packed, and loaded again in read mode from the packed entries
// alone. Both loads give the same records, field by field, and the same
// textures.
#include <gtest/gtest.h>

#include "collada/production_models.h"
#include "collada/record_compare.h"
#include "scenedraw/draw_fixtures.h"
#include "util/data/datafile.h"

namespace {

class ProductionPack : public ::testing::TestWithParam<std::string> {};

std::string pack_label(const ::testing::TestParamInfo<std::string>& info) {
    return production_model_label(info.param);
}

}  // namespace

TEST_P(ProductionPack, ReadModeLoadMatchesTheWriteModeLoad) {
    draw_test_setup();
    const std::string path = production_model_path(GetParam());
    Objects3D written, read;
    pack_and_reopen([&] { ASSERT_TRUE(written.load(path.c_str())); });
    ASSERT_TRUE(read.load(path.c_str()));
    expect_same_records(written, read);
    for (size_t i = 0; i < written.materials.size(); i++) {
        const Texture* a = written.materials[i]->texture;
        const Texture* b = read.materials[i]->texture;
        ASSERT_EQ(a == nullptr, b == nullptr) << written.materials[i]->id;
        if (!a) continue;
        EXPECT_EQ(a->width, b->width);
        EXPECT_EQ(a->height, b->height);
        EXPECT_EQ(a->bits_per_pixel, b->bits_per_pixel);
    }
    data_clear_entries();
    data_mode = DATA_LOOSE;
}

INSTANTIATE_TEST_SUITE_P(Production, ProductionPack, ::testing::ValuesIn(production_model_names()), pack_label);

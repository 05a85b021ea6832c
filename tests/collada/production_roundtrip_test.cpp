// Every production model read from COLLADA and stored in the internal format
// (as a write-mode load stores it), packed into a data file and read back in
// read mode gives the same records, field by field.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "collada/production_models.h"
#include "collada/record_compare.h"
#include "util/data/datafile.h"
#include "util/objects3d/internal_format.h"

namespace {

class ProductionRoundTrip : public ::testing::TestWithParam<std::string> {};

std::string file_label(const ::testing::TestParamInfo<std::string>& info) {
    return production_model_label(info.param);
}

}  // namespace

TEST_P(ProductionRoundTrip, ReadModeGivesTheColladaLoadsRecords) {
    // The path as a scene spells it: the entries are named after it.
    const std::string path = production_model_path(GetParam());
    pack_and_reopen([&] {
        Objects3D written;
        collada_model(path, written);
        write_internal(written, path.c_str());
    });
    Objects3D loaded, read;
    collada_model(path, loaded);
    read_internal(read, path.c_str());
    expect_same_records(loaded, read);
    data_clear_entries();
    data_mode = DATA_LOOSE;
}

INSTANTIATE_TEST_SUITE_P(Production, ProductionRoundTrip, ::testing::ValuesIn(production_model_names()),
                         file_label);

// The folder holds exactly the files above, so none escapes the round trip.
TEST(ProductionModels, TheFolderHoldsExactlyTheTwelveModels) {
    const std::string folder = std::string(PLUVOS_DEMO_DIR) + "/data/pluvos";
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr) << folder;
    std::vector<std::string> found;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dae") == 0) found.push_back(name);
    }
    closedir(dir);
    std::vector<std::string> expected = production_model_names();
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

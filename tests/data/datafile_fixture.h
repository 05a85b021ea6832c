// A fresh working folder per test: the data layer reads and writes
// "data.ztl" and loose files relative to it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/temp_files.h"
#include "util/data/datafile.h"

// Working folder, entries, mode and access hook belong to the whole process, so each test sets
// them at its start and puts them back at its end. Tests using this class cannot run side by side
// in one process.
class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_dir_ = std::filesystem::current_path();
        std::string templ = std::filesystem::temp_directory_path().string() + "/pluvos-data-XXXXXX";
        // mkdtemp changes the name in place and needs a terminated, writable buffer; copying the
        // characters does not bring the terminator along.
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir_ = buf.data();
        std::filesystem::current_path(dir_);
        data_clear_entries();
        data_mode = DATA_LOOSE;
        set_data_access_hook(nullptr);
    }
    void TearDown() override {
        data_clear_entries();
        data_mode = DATA_LOOSE;
        set_data_access_hook(nullptr);
        remove_temp_files();
        // The folder is left before it is removed, or the next SetUp could not determine its
        // current path.
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
    }

    // Writes `bytes` to `path` under the working folder, making folders.
    static void write_file(const std::string& path, const std::string& bytes) {
        std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        FILE* fp = fopen(path.c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), fp);
        fclose(fp);
    }

    // A missing file gives an empty string, just as an empty file does.
    static std::string read_file(const std::string& path) {
        std::string out;
        FILE* fp = fopen(path.c_str(), "rb");
        if (!fp) return out;
        char buf[4096];
        size_t got;
        while ((got = fread(buf, 1, sizeof(buf), fp)) > 0) out.append(buf, got);
        fclose(fp);
        return out;
    }

    // Reads from the stream's current position and leaves closing it to the caller.
    static std::string read_stream(FILE* fp) {
        std::string out;
        char buf[4096];
        size_t got;
        while ((got = fread(buf, 1, sizeof(buf), fp)) > 0) out.append(buf, got);
        return out;
    }

    std::filesystem::path old_dir_;
    std::filesystem::path dir_;
};

// Folders, runs and pictures for the install tests.
#include "install/install_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "util/texture/png_loader.h"

// Gives the install tests scratch folders, program runs and decoded pictures. A test makes a
// TempFolder, passes its path to run_program as the working folder, and hands a PNG written there
// to read_picture. The pixels are copied out, so a Picture stays valid after the folder's
// destructor has deleted the tree.
std::string build_folder() {
    return std::filesystem::path(PLUVOS_DEMO_DIR).parent_path().string();
}

TempFolder::TempFolder(const std::string& name) {
    std::string templ = std::filesystem::temp_directory_path().string() + "/" + name + "-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary folder " << templ;
        // The path stays empty, which tells the destructor that there is nothing to remove.
        return;
    }
    path = std::filesystem::canonical(buffer.data()).string();
}

TempFolder::~TempFolder() {
    std::error_code error;
    // The error_code overload reports a failed removal without throwing out of the destructor.
    if (!path.empty()) std::filesystem::remove_all(path, error);
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* fp = fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), fp);
    fclose(fp);
}

ProcessResult run_program(const std::string& program, const std::string& workdir,
                          const std::vector<std::string>& args, double timeout_s) {
    std::vector<std::string> argv = {program, "--windowed", "--resolution", "160x90", "--aa", "none"};
    argv.insert(argv.end(), args.begin(), args.end());
    return process_run(argv, workdir, timeout_s, {"SDL_AUDIODRIVER=dummy"});
}

Picture read_picture(const std::string& path) {
    Picture out;
    FILE* fp = fopen(path.c_str(), "rb");
    if (!fp) return out;
    Image image;
    bool ok = png_read(fp, &image);
    fclose(fp);
    if (!ok) return out;
    // png_read delivers 32-bit RGBA, rows bottom first; the order does not
    // matter for comparing two pictures.
    out.width = int(image.width);
    out.height = int(image.height);
    // Four bytes a pixel: 160 x 90 gives 57600.
    out.rgba.assign(image.pixels, image.pixels + size_t(image.width) * image.height * 4);
    image_free(&image);
    return out;
}

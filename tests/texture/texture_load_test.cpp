// Texture::load: the loader by the path's ending, the upload format by the
// image's pixel size, and the unsupported-format box.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "support/gl_context.h"
#include "texture/image_fixtures.h"
#include "util/data/datafile.h"
#include "util/texture/texture.h"

namespace {

// Loads pictures converted from small generated sources and checks the texture's fields, the state
// GL reports and the text on stderr. Each test makes the GL context first, because a successful
// load ends in an upload. The global data_mode decides whether files come loose or from a packed
// data file, so each test sets it, and the last one puts DATA_LOOSE back.
GLint alpha_size(const Texture& t) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, t.gl_name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &value);
    return value;
}

}  // namespace

TEST(TextureLoad, TgaPixelSizeChoosesComponents) {
    test_gl_context(64, 64);
    data_mode = DATA_LOOSE;
    RgbaPicture source = fixture_source(8, 4);
    Texture rgb, rgba;
    ASSERT_TRUE(rgb.load(fixture_convert(source, "load24.tga", "-alpha off -compress None").c_str(), false,
                         GL_NEAREST, false, GL_NEAREST));
    ASSERT_TRUE(rgba.load(fixture_convert(source, "load32.tga", "-compress RLE").c_str(), true, GL_NEAREST,
                          true, GL_NEAREST));
    // The internal format is a plain component count: 24 bits / 8 = 3 here, 32 / 8 = 4 below.
    EXPECT_EQ(rgb.internal_format, 3);
    EXPECT_EQ(rgb.pixel_format, GLenum(GL_RGB));
    EXPECT_EQ(rgb.bits_per_pixel, 24);
    EXPECT_EQ(rgb.wrap, GLenum(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(alpha_size(rgb), 0);
    EXPECT_EQ(rgba.internal_format, 4);
    EXPECT_EQ(rgba.pixel_format, GLenum(GL_RGBA));
    EXPECT_EQ(rgba.wrap, GLenum(GL_REPEAT));
    EXPECT_GT(alpha_size(rgba), 0);
    EXPECT_EQ(rgb.pixels, nullptr);
    rgb.release();
    rgba.release();
}

TEST(TextureLoad, EndingChoosesTheLoader) {
    test_gl_context(64, 64);
    data_mode = DATA_LOOSE;
    RgbaPicture source = fixture_source(8, 4);
    // Mixed case and both JPEG spellings show that the ending is matched whatever its case.
    for (const char* name : {"UPPER.PNG", "photo.jpeg", "photo.JPG", "plain.Bmp"}) {
        SCOPED_TRACE(name);
        Texture t;
        EXPECT_TRUE(t.load(fixture_convert(source, name, "-alpha off").c_str(), false, GL_LINEAR, false,
                           GL_LINEAR));
        EXPECT_EQ(t.width, 8u);
        // Four components even though the files are converted with alpha off, unlike the 24-bit
        // TGA above, which stays at 3.
        EXPECT_EQ(t.internal_format, 4);
        t.release();
    }

    Texture gif;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(gif.load("data/pictures/photo.gif", false, GL_LINEAR, false, GL_LINEAR));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Unsupported image format!\n\nSorry, image format .gif is not yet supported.\nTry .tga or .png.\n");
    EXPECT_EQ(gif.gl_name, 0u);
}

TEST(TextureLoad, ImagesComeFromTheDataFileInReadMode) {
    test_gl_context(64, 64);
    RgbaPicture source = fixture_source(6, 5);
    std::string path = fixture_convert(source, "packed.png", "", "PNG32:");
    std::string archive = fixture_dir() + "/images.ztl";

    // Collect the image in write mode and pack it.
    data_clear_entries();
    data_mode = DATA_WRITE;
    FILE* fp = open_file(path.c_str());
    ASSERT_NE(fp, nullptr);
    // Nothing is read from the handle: opening the path in write mode is what enters it for
    // packing.
    fclose(fp);
    write_datafile_to(archive.c_str());

    // Then read it back from the data file alone, with the loose file gone.
    data_clear_entries();
    remove(path.c_str());
    data_mode = DATA_READ;
    read_datafile_from(archive.c_str());
    Texture t;
    EXPECT_TRUE(t.load(path.c_str(), false, GL_NEAREST, false, GL_NEAREST));
    EXPECT_EQ(t.width, 6u);
    EXPECT_EQ(t.height, 5u);
    // The archive's single entry counts as used once the load has taken it.
    EXPECT_EQ(data_used_entry_count(), 1);
    t.release();
    remove_temp_files();
    // Entries and mode are global, so leftovers would change what later tests load.
    data_clear_entries();
    data_mode = DATA_LOOSE;
}

// The letterbox rule and the extension warning text.
#include <gtest/gtest.h>

#include "util/matrix/letterbox.h"
#include "main/extensions.h"

// Two unrelated functions are held to exact results: the letterbox rectangle in whole pixels for a
// window size and aspect, and the warning text for a list of missing extensions.
TEST(Letterbox, SingleFloatAspectTruncatedAndCentred) {
    const float a169 = 16.0f / 9.0f;
    const float a43 = 4.0f / 3.0f;
    const struct {
        int w, h;
        float aspect;
        Letterbox expected;
    } cases[] = {
        {1280, 1024, a169, {0, 152, 1280, 719}},
        {1920, 1080, a169, {0, 0, 1920, 1079}},
        {1920, 1200, a169, {0, 60, 1920, 1079}},
        {1920, 1080, a43, {240, 0, 1440, 1080}},
        {640, 0, a169, {320, 0, 0, 0}},  // height 0 counts as 1 for the ratio test only
    };
    // For 1280x1024 the float 16/9 lies slightly above the true ratio, so the height falls just
    // short of 720 and truncates to 719; the bottom edge is (1024 - 719) / 2 = 152. The 4:3 row is
    // limited by height: 1080 * 4 / 3 = 1440 wide, (1920 - 1440) / 2 = 240 from the left.
    for (const auto& c : cases) {
        Letterbox b = letterbox(c.w, c.h, c.aspect);
        EXPECT_EQ(b.left, c.expected.left) << c.w << "x" << c.h;
        EXPECT_EQ(b.bottom, c.expected.bottom) << c.w << "x" << c.h;
        EXPECT_EQ(b.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(b.height, c.expected.height) << c.w << "x" << c.h;
    }
}

TEST(ExtensionWarning, OneAndSeveralMissingNames) {
    std::string one = missing_extensions_text({"GLEW_ARB_point_sprite"});
    // rfind with position 0 only matches at the start, so this is a prefix check.
    EXPECT_EQ(one.rfind("Extension GLEW_ARB_point_sprite not supported, which means", 0), 0u);
    // No list separator among the names (the fixed text has its own commas).
    EXPECT_EQ(one.substr(0, one.find(" not supported")).find(", "), std::string::npos);
    std::string several =
        missing_extensions_text({"GLEW_ARB_multisample", "GLEW_ARB_point_sprite", "GLEW_ARB_draw_buffers"});
    EXPECT_EQ(several.rfind("Extensions GLEW_ARB_multisample, GLEW_ARB_point_sprite, "
                            "GLEW_ARB_draw_buffers not supported",
                            0),
              0u);
    EXPECT_NE(several.find("press OK. \n\n(Side effects may include bubonic plague"),
              std::string::npos);
    // The expected ending is 31 characters long.
    EXPECT_EQ(several.substr(several.size() - 31), "erroneous use of this product.)");
}

// The setup dialog's option model and its command-line front-end.
#include <gtest/gtest.h>

#include "main/command_line.h"
#include "util/setup/setup_dialog.h"
#include "support/death.h"

namespace {
// The setup dialog is tested as plain data, without a window: setup_dialog_init fills the option
// lists and initial selections, and setup_dialog_command turns a selected entry or check box into
// VideoSettings. A test acts as the user by changing an index or flag in SetupDialog and then
// sending the matching command. The command-line tests parse options into a CommandLine, and two
// of them apply it to an initialised dialog, so that both ways in give the same kind of settings.
FullscreenModes platform_list() {
    FullscreenModes m;
    m.kind = FullscreenModes::LIST;
    // The dialog lists these in the opposite order, so 1920x1080 ends up at index 2 and 800x600 at
    // index 0.
    m.largest_first = {{1920, 1080}, {1280, 1024}, {800, 600}};
    return m;
}
// No sizes are filled in: for this kind the dialog brings its own list.
FullscreenModes any_size() {
    FullscreenModes m;
    m.kind = FullscreenModes::ANY_SIZE;
    return m;
}
}  // namespace

TEST(SetupDialog, PlatformListWithDefaultsSelectsLargestAndDefaults) {
    SetupDialog d;
    VideoSettings s;
    ASSERT_EQ(setup_dialog_init(&d, platform_list(), &s), 0);
    EXPECT_EQ(d.resolutions, (std::vector<std::string>{"800x600", "1280x1024", "1920x1080"}));
    EXPECT_EQ(d.resolution_selected, 2);
    EXPECT_EQ(d.aa_modes[d.aa_selected], "4x");
    EXPECT_EQ(d.aspects[d.aspect_selected], "16:9");
    EXPECT_TRUE(d.fullscreen_checked);
    EXPECT_TRUE(d.vsync_checked);
    // The self-notifications make the settings equal what the dialog shows.
    EXPECT_EQ(s.width, 1920);
    EXPECT_EQ(s.height, 1080);
    EXPECT_EQ(s.aa_samples, 4);
    EXPECT_EQ(s.aspect_num, 16);
    EXPECT_EQ(s.aspect_den, 9);
    // The two buttons differ only in the return value, by which the caller tells them apart.
    EXPECT_EQ(setup_dialog_command(&d, &s, SETUP_ID_RUNIT, 0), 1);
    EXPECT_EQ(setup_dialog_command(&d, &s, SETUP_ID_NAH, 0), 2);
}

TEST(SetupDialog, InitialSelectionsFollowTheSettings) {
    struct Case {
        VideoSettings in;
        int resolution_selected;
        const char* aa;
        const char* aspect;
    };
    VideoSettings matched;
    matched.width = 1280;
    matched.height = 1024;
    matched.aa_samples = 16;
    matched.aspect_num = 4;
    matched.aspect_den = 3;
    VideoSettings unmatched;
    unmatched.width = 1000;
    unmatched.height = 700;
    unmatched.aa_samples = 3;  // no entry: "None"
    unmatched.aspect_num = 8;  // compared as numbers, not as a ratio: "16:9"
    unmatched.aspect_den = 5;
    VideoSettings sixteen_ten;
    sixteen_ten.width = 800;
    sixteen_ten.height = -1;   // -1 picks the largest mode
    sixteen_ten.aspect_num = 16;
    sixteen_ten.aspect_den = 10;
    // The indexes count in the ascending list. 1280x1024 is entry 1; 1000x700 matches nothing and
    // falls back to entry 0; a height of -1 gives entry 2, even though the width 800 belongs to
    // entry 0. The last row leaves the samples at their default, hence "4x".
    const Case cases[] = {{matched, 1, "16x", "4:3"},
                          {unmatched, 0, "None", "16:9"},
                          {sixteen_ten, 2, "4x", "16:10"}};
    for (const Case& c : cases) {
        SetupDialog d;
        // A copy, because init writes the selections it made back into the settings.
        VideoSettings s = c.in;
        setup_dialog_init(&d, platform_list(), &s);
        EXPECT_EQ(d.resolution_selected, c.resolution_selected);
        EXPECT_EQ(d.aa_modes[d.aa_selected], c.aa);
        EXPECT_EQ(d.aspects[d.aspect_selected], c.aspect);
    }
}

TEST(SetupDialog, AnySizeShowsFixedListWith640x480) {
    SetupDialog d;
    VideoSettings s;
    setup_dialog_init(&d, any_size(), &s);
    ASSERT_EQ(d.resolutions.size(), 13u);
    EXPECT_EQ(d.resolutions.front(), "640x480");
    EXPECT_EQ(d.resolutions.back(), "1600x1200");
    // Default settings pick the first entry here, while with a platform list they pick the largest
    // mode.
    EXPECT_EQ(d.resolution_selected, 0);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
}

TEST(SetupDialog, NoModesFillsNothing) {
    SetupDialog d;
    VideoSettings s;
    // A default FullscreenModes offers no modes. Init then returns -1 before it fills any list,
    // and the settings keep their default size of -1 by -1.
    EXPECT_EQ(setup_dialog_init(&d, FullscreenModes(), &s), -1);
    EXPECT_TRUE(d.resolutions.empty());
    EXPECT_TRUE(d.aa_modes.empty());
    EXPECT_FALSE(d.fullscreen_checked);
    EXPECT_EQ(s.width, -1);
    EXPECT_EQ(s.height, -1);
}

TEST(SetupDialog, CommandsParseTheSelectedTexts) {
    SetupDialog d;
    VideoSettings s;
    // The fixed list is used, so the indexes below do not depend on a platform's modes.
    setup_dialog_init(&d, any_size(), &s);
    d.aa_selected = 0;  // "None"
    // The command carries no value of its own: it reads the text at the index selected in the
    // dialog.
    setup_dialog_command(&d, &s, SETUP_ID_AA, SETUP_NOTIFY_SELECTION_ACCEPTED);
    EXPECT_EQ(s.aa_samples, 0);
    d.aa_selected = 4;  // "16x"
    // Other notifications of a drop-down list change nothing.
    setup_dialog_command(&d, &s, SETUP_ID_AA, 1);
    // Still 0 although "16x" is selected: an index alone changes nothing until the accepted
    // notification arrives.
    EXPECT_EQ(s.aa_samples, 0);
    setup_dialog_command(&d, &s, SETUP_ID_AA, SETUP_NOTIFY_SELECTION_ACCEPTED);
    EXPECT_EQ(s.aa_samples, 16);
    // The last of the 13 fixed entries, "1600x1200".
    d.resolution_selected = 12;
    setup_dialog_command(&d, &s, SETUP_ID_RESOLUTION, SETUP_NOTIFY_SELECTION_ACCEPTED);
    EXPECT_EQ(s.width, 1600);
    EXPECT_EQ(s.height, 1200);
    const struct {
        int index;
        int num, den;
    } aspects[] = {{0, 4, 3}, {1, 16, 9}, {2, 16, 10}};
    for (const auto& a : aspects) {
        d.aspect_selected = a.index;
        setup_dialog_command(&d, &s, SETUP_ID_ASPECT, SETUP_NOTIFY_SELECTION_ACCEPTED);
        EXPECT_EQ(s.aspect_num, a.num);
        EXPECT_EQ(s.aspect_den, a.den);
    }
    // Check boxes react to any notification.
    d.fullscreen_checked = false;
    d.vsync_checked = false;
    // The codes 0 and 5 are arbitrary and differ on purpose; both must pass the check box state
    // on.
    setup_dialog_command(&d, &s, SETUP_ID_FULLSCREEN, 0);
    setup_dialog_command(&d, &s, SETUP_ID_VSYNC, 5);
    EXPECT_FALSE(s.fullscreen);
    EXPECT_FALSE(s.vsync);
}

TEST(SetupDialogDeathTest, UnknownAspectTextIsFatal) {
    SetupDialog d;
    VideoSettings s;
    setup_dialog_init(&d, any_size(), &s);
    // The dialog offers three aspects, so the added text gets index 3. The choice is understood by
    // its text and not by its position, which is why an unknown text ends the program.
    d.aspects.push_back("21:9");
    d.aspect_selected = 3;
    EXPECT_FATAL(setup_dialog_command(&d, &s, SETUP_ID_ASPECT, SETUP_NOTIFY_SELECTION_ACCEPTED),
                 "Unrecognized aspect ratio option 21:9!");
}

namespace {
// Puts a program name in front, as argv[0] would be, so that tests list only the options. The
// vector is taken by value, so the caller's list stays as it was; the strings are literals, which
// the parser must not write to.
bool parse(std::vector<const char*> args, CommandLine* cl, std::string* error) {
    args.insert(args.begin(), "pluvos");
    return parse_command_line(static_cast<int>(args.size()), const_cast<char**>(args.data()), cl,
                              error);
}
}  // namespace

TEST(CommandLine, SetupOptionsGoThroughTheDialogModel) {
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(parse({"--windowed", "--resolution", "640x360", "--aa", "none", "--aspect", "4:3"},
                      &cl, &error))
        << error;
    // One of the setup options is enough to go without the dialog; those not given keep the
    // dialog's initial choice.
    EXPECT_TRUE(command_line_skips_dialog(cl));
    SetupDialog d;
    VideoSettings s;
    // Init has to come first: applying the command line changes selections in lists that init
    // fills.
    setup_dialog_init(&d, platform_list(), &s);
    apply_command_line(cl, &d, &s);
    // 640x360 is not a platform mode: it is added to the list and parsed.
    EXPECT_EQ(d.resolutions[d.resolution_selected], "640x360");
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 360);
    EXPECT_EQ(s.aa_samples, 0);
    EXPECT_EQ(s.aspect_num, 4);
    EXPECT_EQ(s.aspect_den, 3);
    EXPECT_FALSE(s.fullscreen);
    EXPECT_TRUE(s.vsync);  // not given: the dialog's initial selection
}

TEST(CommandLine, BatchKeepsInitialSelections) {
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(parse({"--batch"}, &cl, &error));
    SetupDialog d;
    VideoSettings s;
    setup_dialog_init(&d, platform_list(), &s);
    apply_command_line(cl, &d, &s);
    // The same values as the dialog's own defaults for this list, reached without showing it.
    EXPECT_EQ(s.width, 1920);
    EXPECT_EQ(s.aa_samples, 4);
    EXPECT_TRUE(s.fullscreen);
}

TEST(CommandLine, OutputAndDataOptions) {
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(parse({"--loose", "--shot", "30=a.png", "--shot", "2.5=b.png", "--from", "100"},
                      &cl, &error));
    EXPECT_EQ(cl.data, DATA_OPTION_LOOSE);
    ASSERT_EQ(cl.shots.size(), 2u);
    EXPECT_FLOAT_EQ(cl.shots[1].beat, 2.5f);
    EXPECT_EQ(cl.shots[1].file, "b.png");
    EXPECT_TRUE(cl.from_given);
    // No setup option was given, yet the dialog is skipped, because the screenshots alone ask for
    // a run without it.
    EXPECT_FALSE(cl.setup_given);
    EXPECT_TRUE(command_line_skips_dialog(cl));
    EXPECT_FALSE(cl.watch);
    // The same CommandLine is parsed into again. --watch together with --shot is refused, so this
    // only succeeds if the shots of the previous parse are forgotten.
    ASSERT_TRUE(parse({"--watch", "--loose"}, &cl, &error)) << error;
    EXPECT_TRUE(cl.watch);
    ASSERT_TRUE(parse({"--capture", "out.mp4", "--fps", "30", "--to", "8"}, &cl, &error));
    EXPECT_EQ(cl.fps, 30);
    EXPECT_FLOAT_EQ(cl.to_beat, 8.0f);
    ASSERT_TRUE(parse({}, &cl, &error));
    // With no options the dialog is shown, which also proves that the capture of the previous
    // parse has not stayed behind.
    EXPECT_FALSE(command_line_skips_dialog(cl));
    // A segment of a capture, and the question which frames a range covers.
    ASSERT_TRUE(parse({"--capture", "s.mp4", "--frames", "120:240", "--video-only", "--lossless"}, &cl, &error))
        << error;
    EXPECT_TRUE(cl.frames_given);
    EXPECT_EQ(cl.first_frame, 120);
    EXPECT_EQ(cl.end_frame, 240);
    EXPECT_TRUE(cl.video_only && cl.lossless);
    ASSERT_TRUE(parse({"--print-frames", "--fps", "30", "--to", "16"}, &cl, &error)) << error;
    // Printing the frames counts as a capture although no output file is named.
    EXPECT_TRUE(command_line_captures(cl));
    EXPECT_TRUE(command_line_skips_dialog(cl));
    // Back at the default of 1, meaning that the option was not given.
    EXPECT_EQ(cl.supersample, 1);
    ASSERT_TRUE(parse({"--capture", "a.mp4", "--supersample", "3"}, &cl, &error)) << error;
    EXPECT_EQ(cl.supersample, 3);
    ASSERT_TRUE(parse({"--shot", "30=a.png", "--supersample", "2"}, &cl, &error)) << error;
    EXPECT_EQ(cl.supersample, 2);
}

TEST(CommandLine, MalformedOptionsAreRejected) {
    // Apart from unknown names and malformed values, the rows fix which options go together: --to,
    // --frames and --video-only need a capture, --frames excludes --from, and --supersample needs
    // some output. They also fix limits: 5:5 is refused because the end must lie above the start,
    // and a supersample of 0 or 5 is out of range while the test above accepts 2 and 3.
    const std::vector<std::vector<const char*>> bad = {
        {"--bogus"},          {"--resolution"},        {"--resolution", "640"},
        {"--resolution", "0x480"}, {"--resolution", "640x480x2"}, {"--aa", "3x"},
        {"--aspect", "21:9"}, {"--shot", "abc=a.png"}, {"--shot", "30="},
        {"--fps", "0"},       {"--from", "x"},         {"--to", "8"},
        {"--capture", "a.mp4", "--frames", "5:5"}, {"--capture", "a.mp4", "--frames", "-1:5"},
        {"--capture", "a.mp4", "--frames", "7"},   {"--frames", "0:5"}, {"--video-only"},
        {"--capture", "a.mp4", "--frames", "0:5", "--from", "2"},
        {"--capture", "a.wav", "--sound-only", "--video-only"}, {"--print-frames", "--sound-only"},
        {"--capture", "a.mp4", "--supersample", "5"}, {"--capture", "a.mp4", "--supersample", "0"},
        {"--capture", "a.mp4", "--supersample"}, {"--supersample", "2"},
        // Watching reloads loose files in a real-time run only.
        {"--watch"}, {"--watch", "--pack"}, {"--watch", "--loose", "--shot", "3=a.png"},
        {"--watch", "--loose", "--capture", "a.mp4"},
    };
    for (const auto& args : bad) {
        // Fresh objects for each row, so that a message left by an earlier row cannot satisfy the
        // check for a reason.
        CommandLine cl;
        std::string error;
        EXPECT_FALSE(parse(args, &cl, &error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

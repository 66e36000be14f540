/*
 * Checks the command-line parser by feeding it argument lists and comparing the result code, the
 * filled-in options and the error text. Most cases go through one helper that supplies the program
 * name and copies the message out; the join case calls the parser directly because its result
 * points into the argument array. Accepted input is checked field by field, refused input by its
 * message, and the size limits are taken from the layout constants.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "gl/shell_state.h"

namespace {

ParseResult parse(std::vector<const char*> args, AppOptions* options, std::string* error = nullptr) {
    args.insert(args.begin(), "driftwane");
    // Zeroed so that a parse that writes no message gives an empty string.
    char buffer[256] = {};
    const ParseResult result =
        parse_command_line(static_cast<int>(args.size()), args.data(), options, buffer, sizeof buffer);
    if (error) *error = buffer;
    return result;
}

TEST(app_command_line, no_argument_is_the_production_as_meant) {
    AppOptions o;
    ASSERT_EQ(parse({}, &o), ParseResult::ok);
    EXPECT_FALSE(o.window);
    EXPECT_EQ(o.width, 0);
    EXPECT_EQ(o.fps, 60);
    EXPECT_FALSE(o.deterministic());
}

TEST(app_command_line, options_are_read) {
    AppOptions o;
    // The later time comes first on purpose: 12.5 then 1 must read back as 1.0 then 12.5, each
    // path moving with its time.
    ASSERT_EQ(parse({"--window", "--size", "1920x1080", "--fps", "30", "--screenshot", "12.5:/tmp/b.png",
                     "--screenshot", "1:/tmp/a.png", "--overlay"},
                    &o),
              ParseResult::ok);
    EXPECT_TRUE(o.window);
    EXPECT_TRUE(o.show_overlay);
    EXPECT_EQ(o.width, 1920);
    EXPECT_EQ(o.height, 1080);
    EXPECT_EQ(o.fps, 30);
    // ASSERT ends the test on a wrong count, before entries that were not filled in are read.
    ASSERT_EQ(o.screenshot_count, 2);
    EXPECT_DOUBLE_EQ(o.screenshots[0].seconds, 1.0);  // sorted by time
    EXPECT_STREQ(o.screenshots[0].path, "/tmp/a.png");
    EXPECT_STREQ(o.screenshots[1].path, "/tmp/b.png");
    EXPECT_TRUE(o.deterministic());
}

TEST(app_command_line, capture_options_are_read) {
    AppOptions o;
    ASSERT_EQ(parse({"--capture", "x.mp4", "--segment", "3/8", "--quality", "best", "--fps", "30"}, &o),
              ParseResult::ok);
    // The index stays one-based as typed: 3/8 gives 3, not 2.
    EXPECT_EQ(o.segment_index, 3);
    EXPECT_EQ(o.segment_count, 8);
    EXPECT_EQ(o.quality, 2);
    AppOptions lossless;
    ASSERT_EQ(parse({"--capture", "x.mp4", "--lossless"}, &lossless), ParseResult::ok);
    EXPECT_TRUE(lossless.lossless);
    AppOptions j;
    ASSERT_EQ(parse({"--capture", "frames", "--jobs", "6"}, &j), ParseResult::ok);
    EXPECT_EQ(j.jobs, 6);
    // The parts stay in the caller's argument vector.
    AppOptions join;
    // The array must outlive the checks below. The helper's vector is destroyed when it returns,
    // which would leave join_parts dangling.
    const char* argv[] = {"driftwane", "--join", "out.mp4", "b.mp4", "a.mp4"};
    char error[256] = {};
    ASSERT_EQ(parse_command_line(5, argv, &join, error, sizeof error), ParseResult::ok);
    EXPECT_STREQ(join.join, "out.mp4");
    ASSERT_EQ(join.join_part_count, 2);
    EXPECT_STREQ(join.join_parts[0], "b.mp4");
    EXPECT_STREQ(join.join_parts[1], "a.mp4");
}

TEST(app_command_line, bad_input_gives_one_line) {
    // Some cases fail on a value, others on the combination: --jobs and --lossless need --capture,
    // --segment excludes --jobs, and --lossless excludes --quality in either order. Segments run
    // from 1 to the count, so 0/4 and 5/4 both fail. The end time is exclusive: 241.92 itself is
    // refused.
    const std::vector<std::vector<const char*>> cases = {
        {"--bogus"},          {"--size"},           {"--size", "1280"},     {"--size", "100x100"},
        {"--size", "axb"},    {"--fps", "0"},       {"--fps", "60fps"},     {"--screenshot", "1"},
        {"--screenshot", "x:/a.png"}, {"--screenshot", "-1:/a.png"}, {"--screenshot", "1:"}, {"--tune"},
        {"--render-audio"},
        {"--capture", "x", "--jobs", "0"}, {"--capture", "x", "--jobs", "two"}, {"--jobs", "2"},
        {"--capture", "x", "--segment", "0/4"}, {"--capture", "x", "--segment", "5/4"}, {"--capture", "x", "--segment", "4"},
        {"--capture", "x", "--segment", "1/2", "--jobs", "2"}, {"--capture", "x", "--quality", "high"},
        {"--lossless"}, {"--capture", "x", "--lossless", "--quality", "best"},
        {"--capture", "x", "--quality", "draft", "--lossless"},
        // A screenshot takes the production's range, as --from does: 0 up to 241.92 s.
        {"--screenshot", "241.92:/a.png"}, {"--screenshot", "1000:/a.png"}, {"--screenshot", "1e30:/a.png"},
        {"--join", "out.mp4"}, {"--capture", "x", "--join", "out.mp4", "a.mp4"},
    };
    for (const auto& args : cases) {
        AppOptions o;
        std::string error;
        EXPECT_EQ(parse(args, &o, &error), ParseResult::error) << args[0];
        EXPECT_FALSE(error.empty());
        // A trailing newline fails too.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// The smallest size at which every screen's layout holds is the smallest accepted; one pixel less
// on either side is refused with the range, and --help names the same minimum.
TEST(app_command_line, sizes_from_the_layout_minimum) {
    const std::string minimum = std::to_string(layout_min_width) + "x" + std::to_string(layout_min_height);
    AppOptions o;
    ASSERT_EQ(parse({"--size", minimum.c_str()}, &o), ParseResult::ok);
    EXPECT_EQ(o.width, layout_min_width);
    EXPECT_EQ(o.height, layout_min_height);
    // The upper limit is inclusive; 8193 below is the first width refused.
    ASSERT_EQ(parse({"--size", "8192x8192"}, &o), ParseResult::ok);

    const std::string narrow = std::to_string(layout_min_width - 1) + "x" + std::to_string(layout_min_height);
    const std::string low = std::to_string(layout_min_width) + "x" + std::to_string(layout_min_height - 1);
    for (const std::string& size : {narrow, low, std::string("8193x1080")}) {
        std::string error;
        EXPECT_EQ(parse({"--size", size.c_str()}, &o, &error), ParseResult::error) << size;
        // The whole message is compared, so rewording it in the parser means changing this string
        // too.
        EXPECT_EQ(error, "driftwane: --size " + size + " is out of range (" + minimum +
                             ", the smallest at which every screen's layout holds, to 8192x8192)");
    }
    EXPECT_NE(std::string(usage_text()).find("from " + minimum + " (the smallest at which every"), std::string::npos);
}

}  // namespace

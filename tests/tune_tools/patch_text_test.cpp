// The patch and global-parameter texts: every name lands on its byte of the synthesizer's layout,
// text and bytes round-trip, and every malformed line is refused with its file:line and what was
// expected.
#include <gtest/gtest.h>

#include <string>

#include "song/patch_text.h"
#include "song/text_lines.h"

namespace {

// Indexes both PatchData::params and the output of patch_to_bytes, since both keep the two groups
// in one run. The cp_ constants count from the start of their own group, so each needs this added;
// used bare, they would point at voice parameters.
constexpr int32_t channel_base = voice_param_count;  // channel parameters follow the voice parameters

// Uses EXPECT_TRUE because the fatal ASSERT macros only compile in functions returning void. After
// a failed read the caller therefore still gets a string and carries on, so a missing example
// shows up as a read error followed by parse errors.
std::string read_example(const std::string& name) {
    std::string text, error;
    EXPECT_TRUE(read_text_file(std::string(TUNE_EXAMPLES_DIR) + "/patches/" + name, text, error)) << error;
    return text;
}

// Error messages carry the file name passed in here, "t.patch". As in read_example, a failure is
// recorded without stopping the test, and the patch is returned in whatever state the parser left
// it.
PatchData parse_patch_ok(const std::string& text) {
    PatchData patch;
    std::string error;
    EXPECT_TRUE(parse_patch_text(text, "t.patch", patch, error)) << error;
    return patch;
}

TEST(PatchText, NamesLandOnTheirBytesOfTheLayout) {
    struct Case {
        const char* line;
        int32_t byte;
        uint8_t value;
    };
    // Parameters without a constant of their own here are reached as an offset from their group's
    // mode byte, such as vp_osc3_mode + 5 for osc3.volume. Reordering the parameters inside a
    // group breaks these rows even if the group itself stays put.
    const Case cases[] = {
        {"pan = 10", vp_pan, 10},
        {"osc1.mode = saw", vp_osc1_mode, 1},
        {"osc2.mode = fm", vp_osc2_mode, 5},
        {"osc3.volume = 33", vp_osc3_mode + 5, 33},
        {"osc2.ring = on", vp_osc2_mode + 1, 1},
        {"filter1.cutoff = 64", vp_filter1_cutoff, 64},
        {"filter2.mode = ladder_highpass", vp_filter2_mode, 7},
        {"filter.routing = parallel", vp_filter_routing, 2},
        {"distortion.mode = filter_ladder_highpass", vp_distortion_mode, 11},
        {"distortion.bias = 70", vp_distortion_y, 70},
        {"env1.amplify = 99", vp_env1_amplify, 99},
        {"env2.attack = 5", vp_env2_attack, 5},
        {"lfo1.mode = sample_hold", vp_lfo1_mode, 4},
        {"lfo2.polarity = bipolar", vp_lfo2_mode + 5, 2},
        {"lfo2.amplify = 12", vp_lfo2_mode + 6, 12},
        {"key_sync = everything", vp_key_sync_mode, 2},
        {"channel.volume = 77", channel_base + cp_volume, 77},
        {"channel.effect_order = chorus_first", channel_base + cp_effect_order, 1},
        {"channel.distortion.level = 3", channel_base + cp_distortion_x, 3},
        {"channel.chorus.delay_right = 9", channel_base + cp_chorus_delay_right, 9},
        {"channel.compressor.mode = rms", channel_base + cp_compressor_mode, 2},
        {"channel.compressor.output_gain = 70", channel_base + cp_compressor_output_gain, 70},
        {"osc1.mode = 13", vp_osc1_mode, 13},  // a value beyond the named ones is kept as written
    };
    for (const Case& c : cases) {
        // A patch without a polyphony line is refused, so one is added to each case.
        const PatchData patch = parse_patch_ok(std::string(c.line) + "\npolyphony = 3\n");
        const std::vector<uint8_t> bytes = patch_to_bytes(patch);
        EXPECT_EQ(bytes[c.byte], c.value) << c.line;
        // The parameters fill bytes 0 to 87, then come the polyphony at 88 and the number of
        // routes at 89, which is 0 here as no case has a route line.
        EXPECT_EQ(bytes[88], 3);
        EXPECT_EQ(bytes[89], 0);
    }
}

TEST(PatchText, RoutesBecomeSourceAmountDestinationTriples) {
    const PatchData patch = parse_patch_ok(
        "polyphony = 8\n"
        "route velocity -> env1.amplify 82\n"
        "route cc7 -> channel.volume 127\n"
        "route key -> none 0\n"
        "route 40 -> 120 64   # numbers outside the names\n");
    const std::vector<uint8_t> bytes = patch_to_bytes(patch);
    // Two bytes of polyphony and route count follow the 88 parameters, then 3 bytes for each of
    // the 4 routes, 102 in all. This must be fatal, as the loop below indexes up to the last byte.
    ASSERT_EQ(bytes.size(), 90u + 3 * 4);
    EXPECT_EQ(bytes[88], 8);
    EXPECT_EQ(bytes[89], 4);
    // The text puts the amount last, the bytes put it in the middle: "velocity -> env1.amplify 82"
    // becomes 0, 82, 37. The destination none is stored as 88, the first number after the
    // parameters, and plain numbers pass through unchanged (40, 64, 120).
    const uint8_t expected[] = {0, 82, 37, 7, 127, 59, 12, 0, 88, 40, 64, 120};
    for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(bytes[90 + i], expected[i]) << i;
}

// Every byte value at every position, numeric sources and destinations included, survives
// text -> patch -> bytes -> patch -> text.
TEST(PatchText, TextAndBytesRoundTrip) {
    PatchData patch;
    // 37 is odd, so the values do not repeat within 128 steps (5, 42, 79, 116, 25, ...) and two
    // swapped parameters cannot go unnoticed. The modulo keeps them within the 0 to 127 that the
    // text accepts.
    for (int i = 0; i < patch_param_count; ++i) patch.params[i] = static_cast<uint8_t>((i * 37 + 5) % 128);
    patch.polyphony = 16;
    // Destinations 87 and 88 sit on either side of the border between the last parameter and none,
    // source 12 is key, and 99 and 127 have to be written as plain numbers.
    patch.routes = {{0, 82, 37}, {11, 0, 87}, {12, 127, 88}, {99, 64, 127}};
    const std::string text = patch_to_text(patch);
    const PatchData back = parse_patch_ok(text);
    EXPECT_EQ(back, patch);
    PatchData from_bytes;
    const std::vector<uint8_t> bytes = patch_to_bytes(back);
    ASSERT_TRUE(patch_from_bytes(bytes.data(), bytes.size(), from_bytes));
    EXPECT_EQ(patch_to_text(from_bytes), text);

    // The example files are compared as parsed patches, not as text, because a hand-written file
    // may leave out defaults or hold comments that patch_to_text cannot give back.
    for (const char* name : {"0-kick.patch", "1-bass.patch", "2-lead.patch"}) {
        const PatchData example = parse_patch_ok(read_example(name));
        EXPECT_EQ(parse_patch_ok(patch_to_text(example)), example) << name;
    }
}

TEST(PatchText, LeftOutParametersTakeTheirDefaults) {
    // The resting value differs by parameter, so a zero-filled patch would not do: pan and
    // transpose rest at 64, env1.amplify at 127, the modes below at 0.
    const PatchData patch = parse_patch_ok("polyphony = 1\nosc1.mode = saw\n");
    EXPECT_EQ(patch.params[vp_pan], 64);
    EXPECT_EQ(patch.params[vp_osc1_mode + 2], 64);  // transpose 0 semitones
    EXPECT_EQ(patch.params[vp_filter1_mode], 0);
    EXPECT_EQ(patch.params[vp_env1_amplify], 127);
    EXPECT_EQ(patch.params[channel_base + cp_chorus_amount], 64);  // chorus dry
    EXPECT_EQ(patch.params[channel_base + cp_compressor_mode], 0);
}

TEST(PatchText, MalformedLinesAreRefusedWithFileLineAndWhatWasExpected) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Messages are matched in full, so adding a mode or source name means updating the lists
    // quoted here. Blank lines count towards the line number, and a repeated name also reports
    // where it was first set. A missing polyphony belongs to no line, so that message has only the
    // file name.
    const Case cases[] = {
        {"polyphony = 2\nosc1.mdoe = saw\n", "t.patch:2: expected a parameter name, found 'osc1.mdoe'"},
        {"polyphony = 2\nosc1.mode = sawtooth\n",
         "t.patch:2: expected a value for osc1.mode (off, saw, pulse, sine, noise, fm, aux_a, aux_b, or 0 to 127), "
         "found 'sawtooth'"},
        {"polyphony = 2\n\nfilter1.cutoff = 128\n",
         "t.patch:3: expected a value for filter1.cutoff (0 to 127), found '128'"},
        {"polyphony = 2\nfilter1.cutoff 64\n", "t.patch:2: expected '=', found '64'"},
        {"polyphony = 2\nfilter1.cutoff =\n",
         "t.patch:2: expected a value for filter1.cutoff (0 to 127), found the end of the line"},
        {"polyphony = 2\npan = 1 2\n", "t.patch:2: expected the end of the line, found '2'"},
        {"pan = 1\npolyphony = 2\npan = 3\n", "t.patch:3: pan is set twice (first on line 1)"},
        {"polyphony = 2\npolyphony = 3\n", "t.patch:2: polyphony is set twice (first on line 1)"},
        {"polyphony = 0\n", "t.patch:1: expected a polyphony (1 to 64), found '0'"},
        {"osc1.mode = saw\n", "t.patch: expected a line 'polyphony = N' (1 to 64)"},
        {"polyphony = 2\nroute velocity env1.amplify 82\n", "t.patch:2: expected '->', found 'env1.amplify'"},
        {"polyphony = 2\nroute speed -> pan 82\n",
         "t.patch:2: expected a route source (velocity, cc1 to cc7, env1, env2, lfo1, lfo2, key, or 0 to 127), "
         "found 'speed'"},
        {"polyphony = 2\nroute cc1 -> cutoff 82\n",
         "t.patch:2: expected a route destination (a parameter name, none, or 0 to 127), found 'cutoff'"},
        {"polyphony = 2\nroute cc1 -> pan\n", "t.patch:2: expected a route amount (0 to 127), found the end of the line"},
    };
    for (const Case& c : cases) {
        PatchData patch;
        std::string error;
        EXPECT_FALSE(parse_patch_text(c.text, "t.patch", patch, error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
}

TEST(GlobalText, NamesRoundTripAndRejections) {
    std::string text, error;
    ASSERT_TRUE(read_text_file(std::string(TUNE_EXAMPLES_DIR) + "/patches/main.globals", text, error)) << error;
    GlobalData globals;
    ASSERT_TRUE(parse_global_text(text, "main.globals", globals, error)) << error;
    const std::vector<uint8_t> bytes = globals_to_bytes(globals);
    ASSERT_EQ(bytes.size(), 22u);
    EXPECT_EQ(bytes[gp_reverb_volume], 40);
    EXPECT_EQ(bytes[gp_delay_right], 29);
    EXPECT_EQ(bytes[gp_high_cut], 127);
    EXPECT_EQ(bytes[gp_compressor_mode], 2);
    EXPECT_EQ(bytes[gp_compressor_output_gain], 64);

    GlobalData every;
    // Gives every parameter a different nonzero value. The formula stays within 127 up to index 25
    // (126); a 27th parameter would get 131, which needs another formula if the text is to stay in
    // range.
    for (int i = 0; i < global_param_count; ++i) every.params[i] = static_cast<uint8_t>(i * 5 + 1);
    GlobalData back;
    ASSERT_TRUE(parse_global_text(global_to_text(every), "g", back, error)) << error;
    EXPECT_EQ(back, every);

    EXPECT_FALSE(parse_global_text("reverb.time = 3\npolyphony = 2\n", "g.globals", back, error));
    EXPECT_EQ(error, "g.globals:2: expected a parameter name, found 'polyphony'");
}

TEST(PatchBlock, TableFindsEachProgramAndAbsentProgramsShareProgramZero) {
    std::vector<PatchData> programs(3, default_patch());
    programs[0].polyphony = 1;
    programs[2].polyphony = 9;
    programs[2].routes = {{0, 82, 37}};
    // The flags mark which programs exist. Program 1 is absent, so its entry in the vector is not
    // stored.
    const std::vector<uint8_t> block = build_patch_block(programs, {true, false, true});
    // 12 bytes of table, 90 for program 0 without routes, and 93 for program 2 with its single
    // route.
    ASSERT_EQ(block.size(), 12u + 90 + 93);
    EXPECT_EQ(patch_block_program_count(block.data(), block.size()), 3u);
    PatchData p;
    ASSERT_TRUE(patch_from_block(block.data(), block.size(), 2, p));
    EXPECT_EQ(p, programs[2]);
    ASSERT_TRUE(patch_from_block(block.data(), block.size(), 1, p));
    EXPECT_EQ(p, programs[0]);
    // Three programs are numbered 0 to 2, so 3 is the first number out of range.
    EXPECT_FALSE(patch_from_block(block.data(), block.size(), 3, p));
    EXPECT_FALSE(patch_from_block(block.data(), block.size() - 1, 2, p));  // last route cut off
}

}  // namespace

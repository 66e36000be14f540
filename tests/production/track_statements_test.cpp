// Sync tracks in the production text: what binds, what it binds to, and the mistakes a creator sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "production/production_text.h"

namespace {

// Goes at the end of each text, so the lines under test keep their own numbers from 1. It
// schedules scene a, which is why each text defines a scene of that name.
const std::string schedule = "schedule\n  a 1 bars\nend\n";

// Gives the first error as formatted text, or a fixed phrase when the text compiles or fails with
// an empty list. A mistake that is wrongly accepted then shows up as "compiled" in the comparison.
std::string first_error(const std::string& text) {
    Production p;
    std::vector<ProductionError> errors;
    if (compile_production(text, "t.production", p, errors)) return "compiled";
    return errors.empty() ? "no error" : format_error(errors[0]);
}

TEST(ProductionTracks, FieldsComponentsAndUniformsBindByName) {
    const std::string text = "tracks = \"my tracks\"\nrows_per_beat = 4\n"
                             "scene a\n  background = shader \"a.frag\"\n  bars_alpha = track towers:alpha\n"
                             "  clear_color.g = track \"sky green\"\n  text3d_base.z = track cam:z\n"
                             "  uniform speed = track a:speed\nend\n" + schedule;
    Production p;
    std::vector<ProductionError> errors;
    ASSERT_TRUE(compile_production(text, "t.production", p, errors)) << format_error(errors[0]);
    EXPECT_EQ(p.tracks_folder, "my tracks");
    EXPECT_EQ(p.rows_per_beat, 4.0f);
    const std::vector<TrackDrive>& t = p.scenes[0].tracks;
    // The scene has five lines but four drives, because the background line binds no track. The
    // drives follow the order of the lines, and this check must pass before t[0] to t[3] are read.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].track, "towers:alpha");
    // Compares a pointer to member, so the text name must have resolved to this very field.
    EXPECT_EQ(t[0].number, &DirectorState::bars_alpha);
    EXPECT_EQ(t[1].target, TrackDrive::Target::colour);
    // Components count from 0: g of r, g, b is 1, and z of x, y, z is 2.
    EXPECT_EQ(t[1].component, 1);
    // The quotes are dropped and the space inside them is kept.
    EXPECT_EQ(t[1].track, "sky green");
    EXPECT_EQ(t[2].target, TrackDrive::Target::vec3);
    EXPECT_EQ(t[2].component, 2);
    EXPECT_EQ(t[3].target, TrackDrive::Target::uniform);
    // The uniform is handed to the scene's shader, which looks its location up when built.
    ASSERT_EQ(p.shaders.size(), 1u);
    ASSERT_EQ(p.shaders[0].tracked.size(), 1u);
    EXPECT_EQ(p.shaders[0].tracked[0].name, "speed");
}

TEST(ProductionTracks, MistakesNameTheLine) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"scene a\n  bars_alpa = track x\nend\n" + schedule, "t.production:2: no field is named 'bars_alpa'"},
        {"scene a\n  clear_color = track x\nend\n" + schedule,
         "t.production:2: a track drives one component: write clear_color.r = track x"},
        {"scene a\n  clear_color.x = track x\nend\n" + schedule, "t.production:2: clear_color has r, g and b"},
        {"scene a\n  mirror_pass = track x\nend\n" + schedule, "t.production:2: mirror_pass is not a number a track can drive"},
        {"scene a\n  bars_alpha = track \"../up\"\nend\n" + schedule, "t.production:2: '../up' is not a track name"},
        {"scene a\n  uniform time = track x\nend\n" + schedule, "t.production:2: uniform time is set by the production itself"},
        {"scene a\n  uniform speed track x\nend\n" + schedule, "t.production:2: write 'uniform NAME = track TRACK'"},
        {"scene a\n  uniform speed = track x\nend\n" + schedule, "t.production:2: uniform speed: scene a draws no shader of its own"},
        {"rows_per_beat = 0\nscene a\nend\n" + schedule, "t.production:1: rows_per_beat is 1 to 64, not 0"},
        {"tracks = here\nscene a\nend\n" + schedule, "t.production:1: tracks is a quoted folder name"},
    };
    // Only the start of the message is compared, so it may go on after the expected words. A
    // shorter result such as "compiled" stays whole and fails.
    for (const auto& c : cases) EXPECT_EQ(first_error(c.text).substr(0, c.expected.size()), c.expected) << c.text;
}

}  // namespace

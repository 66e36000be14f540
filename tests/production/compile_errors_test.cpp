// What a creator sees for a mistake: FILE:LINE: and a message that names the allowed names or the
// range; and the shipped production compiles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "production/production_text.h"
#include "production/shipped_production.h"

namespace {

// Compiles the text under the name bad.production, which is why expected messages begin with that
// name and a line. The two fixed strings stand in when there is no error to format: a text that
// compiles by mistake gives "compiled", and a failure that reports nothing gives "no error"
// instead of indexing an empty vector. Neither matches an expected start, so the row fails with a
// readable reason.
std::string first_error(const std::string& text) {
    Production p;
    std::vector<ProductionError> errors;
    if (compile_production(text, "bad.production", p, errors)) return "compiled";
    return errors.empty() ? "no error" : format_error(errors[0]);
}

// A valid one-bar schedule of scene a. It is appended last, so it leaves the line numbers of the
// text before it unchanged, and the row's own mistake is the one reported first. Rows about the
// schedule itself spell theirs out.
const std::string ok_schedule = "schedule\n  a 1 bars\nend\n";

TEST(ProductionErrors, NameTheLineAndWhatIsAllowed) {
    struct Case {
        std::string text;
        std::string expected;  // the start of the first error
        std::string mentions;  // and a part of it
    };
    const Case cases[] = {
        {"scene a\n  bars_numbr = 3\nend\n" + ok_schedule, "bad.production:2: unknown name 'bars_numbr'", "bars_number"},
        {"scene a\n  bars_number = 300\nend\n" + ok_schedule, "bad.production:2: bars_number is 0 to 256, not 300", ""},
        {"scene a\n  background = plasma\nend\n" + ok_schedule, "bad.production:2: background 'plasma' is not one of",
         "towers"},
        {"scene a\n  clear_color = #12345\nend\n" + ok_schedule, "bad.production:2: clear_color: a colour is", ""},
        {"scene a\n  clear_color = 0.5 2 0\nend\n" + ok_schedule, "bad.production:2: clear_color is 0 to 1, not 2", ""},
        {"scene a\n  text3d_rotation = 1 2 3 px\nend\n" + ok_schedule, "bad.production:2: text3d_rotation takes 3 numbers (in degrees)", ""},
        {"scene a\n  radial_value1 = nan\nend\n" + ok_schedule, "bad.production:2: radial_value1: 'nan' is not a number", ""},
        {"scene a\n  mirror_pass = yes\nend\n" + ok_schedule, "bad.production:2: mirror_pass is on or off", ""},
        {"scene a\n  trigger flsh\nend\n" + ok_schedule, "bad.production:2: no envelope is named 'flsh'", "sync2"},
        {"scene a\n  on 1:4:0 trigger beat\nend\n" + ok_schedule, "bad.production:2: write 'on BAR:BEAT:TICK", "ticks 0 to 15"},
        {"scene a\n  on every 2:0:0 trigger beat\nend\n" + ok_schedule, "bad.production:2: the interval is 0:0:1 to 1:0:0", ""},
        {"scene a\n  on 1:0:0 scene b\nend\n" + ok_schedule, "bad.production:2: no scene is named 'b'; the scenes are a", ""},
        {"scene a\n  on 1:0:0 explode\nend\n" + ok_schedule, "bad.production:2: unknown action 'explode'", "next_greeting"},
        {"scene a\n  text\nend\n" + ok_schedule, "bad.production:2: the text has no lines", ""},
        {"scene a\n  clock = sometimes\nend\n" + ok_schedule, "bad.production:2: clock is restart or run_on", ""},
        {"scene a\n  drive mirror_pass by beat\nend\n" + ok_schedule, "bad.production:2: drive sets a number or a colour", ""},
        {"scene a\n  console_text_x = centred 83\nend\n" + ok_schedule, "bad.production:2: console_text_x is N px", "columns"},
        {"scene a\n  clock = restart\n" + ok_schedule, "bad.production:1: scene 'a' has no 'end'", ""},
        {"title = \"open\nscene a\nend\n" + ok_schedule, "bad.production:1: a string is not closed", ""},
        {"scene a\nend\nschedule\n  b 1 bars\nend\n", "bad.production:4: no scene is named 'b'; the scenes are a", ""},
        {"scene a\nend\nschedule\n  a -1 bars\nend\n", "bad.production:4: a screen is 0 to 10000 bars long", ""},
        {"scene a\nend\nschedule\n  a 0 bars\nend\n", "bad.production:3: the schedule's screens are 0 bars long", ""},
        {"scene a\nend\n", "bad.production:2: the production has no schedule", ""},
        {"scenery a\n", "bad.production:1: unknown statement 'scenery'; allowed here: title, tune, scene, schedule", ""},
        {"scene a\nend\nscene a\nend\n" + ok_schedule, "bad.production:3: scene 'a' is defined twice", ""},
        {"tune = song.txt\nscene a\nend\n" + ok_schedule, "bad.production:1: the tune is built_in or a quoted file name", ""},
    };
    for (const Case& c : cases) {
        const std::string error = first_error(c.text);
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the message begins with the expected text. The rest of the message stays free to
        // change.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error << "\nfor:\n" << c.text;
        // An empty mentions means the row checks only the start of the message.
        if (!c.mentions.empty()) {
            EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        }
    }
}

// The # sign opens both a comment and a colour. Here #ff0000 directly after the equals sign must
// be read as a value, while "# red" behind it, and the one after the scene's name, are dropped.
TEST(ProductionErrors, CommentsAndColoursDoNotClash) {
    Production p;
    std::vector<ProductionError> errors;
    ASSERT_TRUE(compile_production("# a comment\nscene a # the only one\n  clear_color = #ff0000 # red\nend\n" + ok_schedule,
                                   "x", p, errors))
        << format_error(errors[0]);
    // ff is 255, and 255/255 is exactly 1, so no tolerance is needed.
    EXPECT_EQ(p.scenes[0].values.clear_color.r, 1.0f);
}

TEST(ShippedProduction, CompilesToTheScheduleItPlays) {
    const Production* p = shipped_production();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->title, "Quillmoth - Driftwane");
    EXPECT_TRUE(p->tune.empty());
    ASSERT_EQ(p->scenes.size(), 22u);
    // Scene indices in playing order, with the length of each screen at the same position in bars.
    // Scene 11 is defined but not scheduled, hence 22 scenes and 21 entries. The first screen is 0
    // bars long, which is allowed as long as the whole schedule is not; the lengths add up to 126
    // bars.
    const int order[] = {0, 16, 18, 19, 1, 7, 12, 2, 3, 8, 10, 13, 14, 4, 15, 6, 20, 9, 5, 17, 21};
    const int bars[] = {0, 1, 1, 1, 24, 4, 4, 8, 8, 8, 4, 4, 2, 8, 8, 4, 4, 16, 7, 2, 8};
    // This must stop the test on a mismatch, because the loop below indexes 21 entries without
    // checking again.
    ASSERT_EQ(p->schedule.size(), 21u);
    for (size_t i = 0; i < 21; ++i) {
        EXPECT_EQ(p->schedule[i].scene, order[i]) << i;
        EXPECT_EQ(p->schedule[i].bars, bars[i]) << i;
    }
}

}  // namespace

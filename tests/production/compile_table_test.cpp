// Every statement of the production text, compiled, installed and set up: the director's state
// afterwards is what the statement says.
#include <cmath>
#include <functional>
#include <string>

#include "production/fields.h"
#include "production/production_text.h"
#include "tests/director/director_fixture.h"

namespace {

// Fixture that turns a few lines of production text into an installed two-scene production. A test
// calls compile, then changes the global state if it needs to, then set_up_probe, and reads the
// globals afterwards.
class ProductionTable : public DirectorTest {
protected:
    // A member, not a local of compile, because install_production is given its address and the
    // director's state can point at its shaders. It has to outlive the set-ups and frames a test
    // runs after compile returns.
    Production production;

    // Compiles a production of one scene `probe` (after a scene `before`) whose body is `body`.
    void compile(const std::string& body, const std::string& extra = "") {
        const std::string text = "title = \"probe\"\nscene before\n  clock = restart\nend\nscene probe\n" + body +
                                 "\nend\n" + extra + "schedule\n  before 1 bars\n  probe 2 bars\nend\n";
        std::vector<ProductionError> errors;
        // A failed assertion here leaves only this helper, before anything is installed; the
        // calling test carries on with the production that was there earlier.
        ASSERT_TRUE(compile_production(text, "table.production", production, errors))
            << (errors.empty() ? std::string() : format_error(errors[0])) << "\n" << text;
        install_production(&production);
    }
    // The probe is both scene 1 and schedule position 1, because the scene before takes index 0 in
    // both lists.
    void set_up_probe() { setup_screen(1); }
};

// One statement and the check of its effect. The check is a function so that it runs after the
// statement has been compiled and set up, not while the table is being built.
struct Row {
    const char* statement;
    std::function<bool()> holds;
};

bool near(float a, float b) { return std::fabs(a - b) < 1e-6f; }
bool rgb(const Rgb& c, float r, float g, float b) { return near(c.r, r) && near(c.g, g) && near(c.b, b); }

TEST_F(ProductionTable, EveryFieldReachesTheDirectorState) {
    // References to the globals, so the checks captured in the table see the state of the current
    // row and the layout after its reset.
    const DirectorState& d = director_state;
    const ScreenLayout& m = shell.layout;
    // Expected values follow the text's units. In #ff8000 the green 80 is 128, so 128/255.
    // Positions in px are multiplied by the layout's ui_scale, and centre is half of the 1280 by
    // 720 screen: 640 across, 360 down, less half the height for the logo. Each text line gets a
    // \r before it, spaces after the bar are kept, and @ closes the text, so an empty text is just
    // @.
    const Row rows[] = {
        {"clear_color = #ff8000", [&] { return rgb(d.clear_color, 1.0f, 128.0f / 255.0f, 0.0f); }},
        {"clear_color = 0.1 0.2 0.3", [&] { return rgb(d.clear_color, 0.1f, 0.2f, 0.3f); }},
        {"background = tunnel", [&] { return d.background == Background::tunnel; }},
        {"background = towers", [&] { return d.background == Background::towers; }},
        {"bg_type = 1", [&] { return d.bg_type == 1; }},
        {"radial_blur_pass = on", [&] { return d.radial_blur_pass; }},
        {"radial_value1 = 0.3", [&] { return near(d.radial_value1, 0.3f); }},
        {"radial_value2 = 0.4", [&] { return near(d.radial_value2, 0.4f); }},
        {"radial_color = 0.5", [&] { return near(d.radial_color, 0.5f); }},
        {"raster_bars_pass = on", [&] { return d.raster_bars_pass; }},
        {"bars_number = 12", [&] { return near(d.bars_number, 12.0f); }},
        {"bars_alpha = 0.25", [&] { return near(d.bars_alpha, 0.25f); }},
        {"bars_speed = -2", [&] { return near(d.bars_speed, -2.0f); }},
        {"bars_limit = 0.5", [&] { return near(d.bars_limit, 0.5f); }},
        {"mirror_pass = on", [&] { return d.mirror_pass; }},
        {"use_bloom = off", [&] { return !d.use_bloom; }},
        {"use_glow = false", [&] { return !d.use_glow; }},
        {"glow_step = 0.05", [&] { return near(d.glow_step, 0.05f); }},
        {"glow_value1 = 0.7", [&] { return near(d.glow_value1, 0.7f); }},
        {"glow_value2 = 0.8", [&] { return near(d.glow_value2, 0.8f); }},
        {"display_deform = 0.125", [&] { return near(d.display_deform, 0.125f); }},
        {"emblem_layer = on", [&] { return d.emblem_layer; }},
        {"skull_layer = on", [&] { return d.skull_layer; }},
        {"logo_layer = on", [&] { return d.logo_layer; }},
        {"triangle_layer = on", [&] { return d.triangle_layer; }},
        {"bands_layer = on", [&] { return d.bands_layer; }},
        {"logo_intensity = 0.5", [&] { return near(d.logo_intensity, 0.5f); }},
        {"console_layer = on", [&] { return d.console_layer; }},
        {"cursor_blink = true", [&] { return d.cursor_blink; }},
        {"console_color = #000000", [&] { return rgb(d.console_color, 0, 0, 0); }},
        {"text3d_layer = on", [&] { return d.text3d_layer; }},
        {"text3d_advance = 2 units", [&] { return near(d.text3d_advance, 2.0f); }},
        {"text3d_line_height = 3", [&] { return near(d.text3d_line_height, 3.0f); }},
        {"text3d_color = 0.5 0.25 1", [&] { return rgb(d.text3d_color, 0.5f, 0.25f, 1.0f); }},
        {"text3d_base = 1 2 -3 units", [&] { return near(d.text3d_base.x, 1) && near(d.text3d_base.y, 2) && near(d.text3d_base.z, -3); }},
        {"text3d_offset_y = -4.575 units", [&] { return d.text3d_offset_y == -4.575f; }},
        {"text3d_offset_z = -7", [&] { return near(d.text3d_offset_z, -7.0f); }},
        {"text3d_rotation = -45 10 20 degrees",
         [&] { return near(d.text3d_rotation.x, -45) && near(d.text3d_rotation.y, 10) && near(d.text3d_rotation.z, 20); }},
        {"logo_y = centre + 8 px", [&] { return d.logo_y == (720 - m.logo_height) / 2 + 8 * m.ui_scale; }},
        {"logo_y = 5 px", [&] { return d.logo_y == 5 * m.ui_scale; }},
        {"triangle_x = centre - 3 px", [&] { return d.triangle_x == 640 - 3 * m.ui_scale; }},
        {"triangle_y = centre", [&] { return d.triangle_y == 360; }},
        {"console_text_x = centred 83 columns",
         [&] { return d.console_text_x == 640 - 2 * m.ui_scale - m.console_margin - 83 * m.glyph_half_width; }},
        {"console_text_x = 4 px", [&] { return d.console_text_x == 4 * m.ui_scale; }},
        {"text\n  |first\n  | second ", [&] { return std::string(d.current_text) == "\rfirst\r second @"; }},
        {"text = empty", [&] { return std::string(d.current_text) == "@"; }},
        {"flash.rate = 3", [&] { return near(sync_state.flash.rate, 3.0f); }},
        {"fade.rate = 0.5", [&] { return near(sync_state.fade.rate, 0.5f); }},
        {"sync1.value = 0", [&] { return sync_state.sync1.value == 0.0f; }},
        {"sync2.value = 0.5", [&] { return near(sync_state.sync2.value, 0.5f); }},
        {"beat.rate = 4", [&] { return near(sync_state.beat.rate, 4.0f); }},
        {"sync1.rate = 0.25", [&] { return near(sync_state.sync1.rate, 0.25f); }},
        {"sync2.rate = 0.75", [&] { return near(sync_state.sync2.rate, 0.75f); }},
        {"flash.value = 0.5", [&] { return near(sync_state.flash.value, 0.5f); }},
        {"background = shader \"bg.frag\"",
         [&] { return d.background == Background::user && d.user_background == &production.shaders[0]; }},
        {"pass = shader \"pass.frag\"", [&] { return d.user_pass == &production.shaders[0]; }},
        {"pass = none", [&] { return d.user_pass == nullptr; }},
        {"trigger fade beat", [&] { return sync_state.fade.active && sync_state.beat.active && !sync_state.sync1.active; }},
        {"trigger sync1 sync2 flash", [&] { return sync_state.sync1.active && sync_state.sync2.active && sync_state.flash.active; }},
        {"reset_pulses", [&] { return sync_state.pulses[3].rate == 1.0f && sync_state.pulses[3].start == 0.0f; }},
    };
    // Every field of the director that the text names has a row here.
    int count = 0;
    // Walks the field table of the text so that a field added there without a row in this test
    // fails by name.
    const FieldInfo* fields = field_table(&count);
    for (int i = 0; i < count; ++i) {
        bool found = false;
        // The space after the name makes the match cover the whole name; a row for a longer name
        // with the same beginning does not count.
        for (const Row& row : rows) found |= std::string(row.statement).rfind(std::string(fields[i].name) + " ", 0) == 0;
        EXPECT_TRUE(found) << fields[i].name << " has no row";
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.statement);
        // Each row starts from a fresh state, so a value left by the row before cannot make this
        // one pass. The size gives the 640 and 360 the position rows expect.
        reset_all(1280, 720);
        // Gives the pulse values other than the 1 and 0 that reset_pulses must leave, so that row
        // cannot pass without the statement doing its work.
        sync_state.pulses[3] = Pulse{5.0f, 7.0f};
        compile(std::string("  ") + row.statement);
        set_up_probe();
        // Confirms that the probe was set up, and not the scene before it.
        EXPECT_EQ(director_state.effect_id, 1);
        EXPECT_TRUE(row.holds()) << row.statement;
    }
}

// The probe sets no fields here, so both values are put in by hand after compiling and before the
// set-up. 99 must give way to the default of bars_number, while 77 must survive because logo_y is
// changed only by a scene that places it.
TEST_F(ProductionTable, UnsetFieldsTakeTheResetListAndKeptFieldsStay) {
    compile("  clock = restart");
    director_state.logo_y = 77;
    director_state.bars_number = 99.0f;
    set_up_probe();
    EXPECT_EQ(director_state.logo_y, 77);  // kept across set-ups unless placed
    EXPECT_EQ(director_state.bars_number, DirectorState{}.bars_number);
    EXPECT_EQ(sync_state.flash.rate, 1.5f);
}

TEST_F(ProductionTable, NumberFieldsAreSlotsByName) {
    compile("  bars_number = 12");
    Scene& probe = production.scenes[1];
    // The slot is a pointer into the scene's own values, found by the field's name.
    float* slot = number_slot(probe.values, "bars_number");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, 12.0f);
    *slot = 20.0f;  // what a binding writes reaches the next set-up
    // The 20 was written after the production was installed, yet the set-up uses it. Scene values
    // are therefore read at set-up, and a copy taken at install time would break this.
    set_up_probe();
    EXPECT_EQ(director_state.bars_number, 20.0f);
    // Null is the answer both for a field that exists but is not a number, such as this switch,
    // and for an unknown name, so callers must test the pointer.
    EXPECT_EQ(number_slot(probe.values, "mirror_pass"), nullptr);
    EXPECT_EQ(number_slot(probe.values, "no_such_field"), nullptr);
}

// With the animation time at 3, run_on leaves the screen's start at 1, so 2 seconds have already
// passed on its clock. Restart then moves the start to 3, and the clock reads 0.
TEST_F(ProductionTable, ClockRuleRestartsOrRunsOn) {
    compile("  clock = run_on");
    frame_clock.anim_time = 3.0f;
    director_state.screen_start = 1.0f;
    set_up_probe();
    EXPECT_EQ(director_state.screen_start, 1.0f);
    compile("  clock = restart");
    set_up_probe();
    EXPECT_EQ(director_state.screen_start, 3.0f);
}

TEST_F(ProductionTable, ShaderFilesAreNamedOnceBesideTheText) {
    Production p;
    std::vector<ProductionError> errors;
    ASSERT_TRUE(compile_production("scene a\n  background = shader \"fx/bg.frag\"\n  pass = shader \"fx/bg.frag\"\nend\n"
                                   "scene b\n  pass = shader \"/abs/p.frag\"\nend\nschedule\n  a 1 bars\n  b 1 bars\nend\n",
                                   "work/my.production", p, errors));
    ASSERT_EQ(p.shaders.size(), 2u);
    // A relative name is taken from the directory of the production text, here work/. The absolute
    // name below is left as it is.
    EXPECT_EQ(p.shaders[0].file, "work/fx/bg.frag");
    EXPECT_EQ(p.shaders[0].line, 2);
    EXPECT_EQ(p.shaders[1].file, "/abs/p.frag");
    EXPECT_EQ(p.scenes[0].background_shader, 0);
    EXPECT_EQ(p.scenes[0].pass_shader, 0);
    EXPECT_EQ(p.scenes[1].pass_shader, 1);
    // -1 marks a scene that names no shader, because 0 is a valid index.
    EXPECT_EQ(p.scenes[1].background_shader, -1);
}

TEST_F(ProductionTable, TitleTuneAndScheduleFillTheProduction) {
    compile("  clock = restart", "tune = \"music/song.txt\"\n");
    EXPECT_EQ(production.title, "probe");
    EXPECT_EQ(production.tune, "music/song.txt");
    // Stops the test if the length is wrong, before the lookups at position 1.
    ASSERT_EQ(schedule_length(), 2);
    EXPECT_EQ(schedule_scene(1), 1);
    EXPECT_EQ(schedule_bars(1), 2);
    // A bar lasts 1.92 seconds, and 1 bar of the scene before plus 2 of the probe make 3 bars, or
    // 5.76 seconds. The last screen ends where the production does.
    EXPECT_NEAR(screen_end_time(1), 3 * 1.92, 1e-5);
    EXPECT_NEAR(production_length_seconds(), 3 * 1.92, 1e-9);
    EXPECT_EQ(production.scenes[1].line, 5);
    EXPECT_EQ(production.schedule[1].line, 11);
}

TEST_F(ProductionTable, RestartMusicPlaysFromTheStart) {
    compile("  restart_music");
    // Read after compiling, so only a play started by the set-up is counted.
    const int plays = fake_music.plays;
    set_up_probe();
    EXPECT_EQ(fake_music.plays, plays + 1);
}

// Runs the music rows of bars first..last through update_sync with the probe scene current.
void run_rows(int first_bar, int last_bar, const std::function<void(int, int)>& after_row) {
    for (int bar = first_bar; bar <= last_bar; ++bar)
        for (int row = 0; row < rows_per_bar; ++row) {
            // A row lasts 0.03 seconds and 64 of them fill a bar of 1.92. The half row puts the
            // time in the middle, so rounding to float cannot move it into a neighbouring row: bar
            // 3, row 37 gives 5.76 + 1.125 = 6.885.
            sync_state.demo_time = static_cast<float>(bar * 1.92 + (row + 0.5) * 0.03);
            update_sync();
            // Called after the update, so the callback sees what the events of this very row did.
            after_row(bar, row);
        }
}

TEST_F(ProductionTable, EventsFireOnTheirRows) {
    struct Case {
        const char* event;
        int first_bar, last_bar;
        std::vector<std::pair<int, int>> rows;  // bar, row where sync1 is triggered
    };
    // A beat is 16 rows, so 3:2:5 is bar 3, row 2 * 16 + 5 = 37. Every two beats from beat 1 gives
    // rows 16 and 48. The interval of 11 counts afresh from the start of the bar, giving 0 to 55,
    // as 66 would lie outside it. In the last case 0:3:8 is row 56, and bar 3 is left out.
    const Case cases[] = {
        {"on 3:2:5 trigger sync1", 2, 4, {{3, 37}}},
        {"on every 0:2:0 at 0:1:0 trigger sync1", 2, 2, {{2, 16}, {2, 48}}},
        {"on every 0:0:11 bars 3..3 trigger sync1", 2, 4, {{3, 0}, {3, 11}, {3, 22}, {3, 33}, {3, 44}, {3, 55}}},
        {"on every 1:0:0 at 0:3:8 except 3 trigger sync1", 2, 4, {{2, 56}, {4, 56}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        reset_all(1280, 720);
        compile(std::string("  ") + c.event);
        set_up_probe();
        std::vector<std::pair<int, int>> seen;
        // The flag is cleared after every row, so a row is listed only if its own event set the
        // flag, not because an earlier trigger is still active.
        run_rows(c.first_bar, c.last_bar, [&](int bar, int row) {
            if (sync_state.sync1.active) seen.push_back({bar, row});
            sync_state.sync1.active = false;
        });
        // The whole lists are compared, so an extra firing fails the test as much as a missing
        // one.
        EXPECT_EQ(seen, c.rows);
    }
}

TEST_F(ProductionTable, PulseGreetingAndSceneActions) {
    // The text starts out empty so that the first greeting shown must come from an event. The
    // greetings list holds two texts, enough to see both the step forward and the wrap.
    compile("  greeting_index = 0\n  text = empty\n  greetings\n    text\n      |one\n    text\n      |two\n  end\n"
            "  on every 0:2:0 at 0:1:0 next_greeting\n  on 2:0:4 pulse 0.75\n  on 2:3:0 scene before");
    set_up_probe();
    EXPECT_STREQ(director_state.current_text, "@");
    std::vector<std::string> texts;
    run_rows(1, 1, [&](int, int row) {
        // Beats 1 and 3 of the bar, the two rows on which next_greeting fires.
        if (row == 16 || row == 48) texts.push_back(director_state.current_text);
    });
    EXPECT_EQ(texts, (std::vector<std::string>{"\rtwo@", "\rone@"}));  // from index 0 the next is 1, then wraps
    // Taken after bar 1 and before bar 2, as the pulse must move the slot on by exactly one from
    // here.
    const int slot = sync_state.pulse_slot;
    run_rows(2, 2, [&](int, int row) {
        if (row == 4) {
            // The slots form a ring: a pulse takes the next one, wrapping at pulse_count, and
            // stores its rate there.
            EXPECT_EQ(sync_state.pulse_slot, (slot + 1) % pulse_count);
            EXPECT_EQ(sync_state.pulses[sync_state.pulse_slot].rate, 0.75f);
        }
        if (row == 48) {
            EXPECT_EQ(director_state.effect_id, 0);  // switched to `before` at row 48
        }
    });
}

// Resuming must leave the state that playing from the start would have left: the right screen, its
// clock, and the text kept from earlier screens, but without starting the music again.
TEST_F(ProductionTable, AChangedProductionResumesAtTheSameProductionTime) {
    std::vector<ProductionError> errors;
    ASSERT_TRUE(compile_production("scene x\n  restart_music\n  text\n    |x\nend\nscene y\n  clock = restart\nend\n"
                                   "scene z\n  clock = run_on\nend\nschedule\n  x 1 bars\n  y 4 bars\n  z 2 bars\nend\n",
                                   "b.production", production, errors));
    install_production(&production);
    frame_clock.anim_time = 20.0f;
    const int plays = fake_music.plays;
    struct Case {
        float seconds;
        int position;
        float clock_start;  // production time at which the screen's clock started
    };
    // The screens end at 1.92, 9.6 and 13.44 seconds. At 5.5 y is on and its clock has run 5.5 -
    // 1.92 = 3.58 seconds. At 10 z is on, but it runs on y's clock, so the start is still 1.92. A
    // time past the end, such as 500, stays on the last screen.
    const Case cases[] = {{1.0f, 0, 0.0f}, {5.5f, 1, 1.92f}, {10.0f, 2, 1.92f}, {500.0f, 2, 1.92f}};
    for (const Case& c : cases) {
        director_resume_at(c.seconds, false);
        EXPECT_EQ(director_state.screen_index, c.position) << c.seconds;
        EXPECT_EQ(director_state.effect_id, c.position) << c.seconds;
        // The start is stored in animation time, which stands at 20 here, so the difference gives
        // the seconds the screen's clock has run.
        EXPECT_NEAR(frame_clock.anim_time - director_state.screen_start, c.seconds - c.clock_start, 1e-4) << c.seconds;
    }
    EXPECT_EQ(fake_music.plays, plays);  // the music plays on: x's restart_music is not run again
    EXPECT_STREQ(director_state.current_text, "\rx@");  // kept from x through y and z
}

TEST_F(ProductionTable, DrivesSetTheirFieldEveryFrame) {
    compile("  drive text3d_color = 0.875 0.625 0.375 by sync1 times 12\n  drive logo_intensity by 1-sync2\n"
            "  drive bars_alpha by fade");
    set_up_probe();
    // The envelope values are put in after the set-up and before update_layer_values, the call
    // that applies the drives.
    sync_state.sync1.value = 0.05f;
    sync_state.sync2.value = 0.25f;
    sync_state.fade.value = 0.5f;
    update_layer_values();
    // The factor is 12 * 0.05 = 0.6, held to at most 1, and it scales all three parts of the
    // colour: red becomes 0.875 * 0.6 = 0.525.
    const float f = std::min(12.0f * 0.05f, 1.0f);
    EXPECT_TRUE(rgb(director_state.text3d_color, 0.875f * f, 0.625f * f, 0.375f * f));
    // 1-sync2 turns the envelope round, so 0.25 gives 0.75. This and the 0.5 below are exact in
    // binary, so they can be compared without a tolerance.
    EXPECT_EQ(director_state.logo_intensity, 0.75f);
    EXPECT_EQ(director_state.bars_alpha, 0.5f);
}

}  // namespace

/*
 * Runs init_demo on a test window and checks what it builds, when it calls its hooks and how it
 * fails. The hooks append to hook_log and note what exists at that moment, because the order of
 * clock, schedule, music and GL objects can't be seen once init_demo has returned. Failures are
 * caused by hiding an entry point through RecordingBackend or by replacing one shader's text. Both
 * must show one box, stop the music and leave the registry empty.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>

#include "gl/atlas.h"
#include "gl/gl_resources.h"
#include "gl/programs.h"
#include "gl/shell_state.h"
#include "gl/startup.h"
#include "gl/targets.h"
#include "gl_test_support.h"
#include "platform/frame_timer.h"

namespace {

// Each hook adds its name and a comma, so one string comparison covers both the order and the
// number of calls.
std::string hook_log;
// Noted inside the hook, since after a successful init_demo the timer exists whether it was made
// early or late.
bool timer_existed_at_schedule = false;
bool glsl_side_built_at_music = false;

void set_up_schedule() {
    hook_log += "schedule,";
    timer_existed_at_schedule = frame_timer != nullptr;
}
void start_music() {
    hook_log += "music,";
    glsl_side_built_at_music = resources.targets || resources.programs;
}
void stop_music() { hook_log += "stop,"; }
const StartupHooks hooks{set_up_schedule, start_music, stop_music};

class StartupTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        hook_log.clear();
        // The timer is a global. One left over from before would make timer_existed_at_schedule
        // true without init_demo having made its own.
        delete frame_timer;
        frame_timer = nullptr;
    }
    void TearDown() override {
        delete frame_timer;
        // The next SetUp deletes this pointer again, which is harmless only when it is null.
        frame_timer = nullptr;
        GlTest::TearDown();
    }
};

// The whole box text with its heading, because the missing entry point cases compare it exactly.
const char* const hook_failure_box =
    "A bloody error occurred during GLSL init!\n\n"
    "Failed to hook OpenGL 2.0 functions.\nIs OpenGL 2.0 available on this machine?\n";

TEST_F(StartupTest, BuildsEveryTargetAndProgramAtTheWindowSize) {
    // Targets are sized from these shell fields, so setting them after SetUp gives full-size
    // targets without a larger window.
    shell.window_width = 1280;
    shell.window_height = 720;
    // Fixes the lookup to the built-in texts, because the uniform checks below depend on what
    // those shaders declare and read.
    resources.source_lookup = builtin_shader_source;
    ASSERT_TRUE(init_demo(hooks)) << RecordingBackend::last_text;
    EXPECT_EQ(RecordingBackend::boxes_shown, 0);
    EXPECT_EQ(hook_log, "schedule,music,");
    EXPECT_TRUE(timer_existed_at_schedule) << "the clock starts before the schedule";
    EXPECT_FALSE(glsl_side_built_at_music) << "the GLSL side comes after the music starts";
    ASSERT_NE(frame_timer, nullptr);
    // The atlas bitmap can be absent, and init_demo has to succeed even then, so the texture is
    // checked only when the bitmap is found.
    if (find_bitmap_resource(atlas_resource_id)) {
        EXPECT_NE(atlas_texture, 0u);
    }

    // Fixed state.
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    GLint cull = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &cull);
    EXPECT_EQ(cull, GL_BACK);

    // Listed in creation order. The half target is 1280 / 2 by 720 / 2; the glow targets are a
    // third, 1280 / 3 = 426 with the fraction dropped, by 720 / 3 = 240.
    const struct {
        RenderTarget* target;
        int w, h;
    } sizes[] = {{scene_target, 1280, 720}, {soft_target, 1280, 720},  {half_target, 640, 360},
                 {glow_target_a, 426, 240}, {glow_target_b, 426, 240}, {work_target, 1280, 720},
                 {glow_mix_target, 1280, 720}};
    RenderTarget* listed = resources.targets;  // newest first: the reverse of creation
    // Goes backwards through the table while listed follows next, so sizes and creation order are
    // checked together.
    for (int i = 6; i >= 0; --i) {
        ASSERT_NE(sizes[i].target, nullptr) << i;
        EXPECT_EQ(sizes[i].target->width, sizes[i].w) << i;
        EXPECT_EQ(sizes[i].target->height, sizes[i].h) << i;
        EXPECT_NE(sizes[i].target->depth_buffer, -1) << i;
        EXPECT_EQ(sizes[i].target->status, static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT)) << i;
        EXPECT_EQ(listed, sizes[i].target) << i;
        // Stays null once the list has run out, so a list that is too short fails the comparison
        // instead of crashing.
        listed = listed ? listed->next : nullptr;
    }

    int programs = 0;
    for (ShaderProgram* p = resources.programs; p; p = p->next) ++programs;
    EXPECT_EQ(programs, program_count);
    // New programs go in at the head, so the display program must be the last one created.
    EXPECT_EQ(resources.programs, display_program);
    for (const ProgramEntry& entry : program_table) {
        ASSERT_NE(*entry.program, nullptr) << entry.name;
        EXPECT_TRUE((*entry.program)->linked) << entry.name;
    }

    EXPECT_EQ(display_uniforms.texture_2d, -1) << "not declared by the display shader";
    EXPECT_NE(display_uniforms.texture, -1);
    EXPECT_NE(copy_uniforms.texture, -1);
    // Each name lands in its own field.
    const struct {
        const char* program_name;
        ShaderProgram* program;
        int stored;
        const char* uniform;
        // False for a uniform the shader declares but doesn't read; the GLSL compiler drops it and
        // its location is -1.
        bool used = true;
    } stored[] = {
        {"glow", glow_program, glow_uniforms.texture_prv, "texture_prv"},
        {"glow", glow_program, glow_uniforms.value2, "value2"},
        {"radial_blur", radial_blur_program, radial_blur_uniforms.color, "color"},
        {"raster_bars", raster_bars_program, raster_bars_uniforms.limit, "limit"},
        {"raster_bars", raster_bars_program, raster_bars_uniforms.number, "number"},
        {"bg_sponge", bg_sponge_program, bg_sponge_uniforms.type, "type"},
        {"bg_sponge", bg_sponge_program, bg_sponge_uniforms.sync, "sync", false},  // declared, not read
        {"bg_towers", bg_towers_program, bg_towers_uniforms.value1, "value1"},
        {"bg_tube", bg_tube_program, bg_tube_uniforms.resolution, "resolution"},
        {"display", display_program, display_uniforms.scanline, "scanline"},
        {"display", display_program, display_uniforms.deform, "deform"},
        {"blur_h", blur_h_program, blur_h_uniforms.value, "value"},
    };
    for (const auto& s : stored) {
        // A fresh lookup by name shows up a location that was stored in another uniform's field.
        EXPECT_EQ(s.stored, s.program->uniform_location(s.uniform)) << s.program_name << " " << s.uniform;
        // Two values of -1 would agree above, so this also asks for a real location wherever the
        // uniform is used.
        EXPECT_EQ(s.stored != -1, s.used) << s.program_name << " " << s.uniform;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(StartupTest, MissingEntryPointShowsTheGlslErrorBoxAndStopsTheMusic) {
    // Covers core 2.0 functions and one from the framebuffer extension; hiding either kind must
    // give the same box.
    for (const char* missing : {"glCreateShader", "glBindFramebufferEXT", "glGetProgramInfoLog"}) {
        hook_log.clear();
        // init_demo starts the clock before it reaches the GLSL part, so even a failed round
        // leaves a timer to delete.
        delete frame_timer;
        RecordingBackend::missing_entry_point = missing;
        RecordingBackend::boxes_shown = 0;
        testing::internal::CaptureStderr();
        const bool started = init_demo(hooks);
        const std::string error_output = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(started) << missing;
        EXPECT_EQ(RecordingBackend::boxes_shown, 1) << missing;
        EXPECT_STREQ(RecordingBackend::last_caption, "GLSL ERROR!");
        EXPECT_STREQ(RecordingBackend::last_text, hook_failure_box) << missing;
        EXPECT_NE(error_output.find(hook_failure_box), std::string::npos) << "without dialogs the box goes to stderr";
        // The music was already playing when the GLSL part failed, so a stop has to follow the
        // start.
        EXPECT_EQ(hook_log, "schedule,music,stop,") << missing;
        EXPECT_EQ(resources.programs, nullptr);
        EXPECT_EQ(resources.targets, nullptr);
        EXPECT_EQ(scene_target, nullptr);
    }
}

TEST_F(StartupTest, AShaderThatDoesNotBuildShowsItsInfoLog) {
    // One case for each way a build can fail: fragment compile, vertex compile and link. The last
    // text compiles but has no main, so it fails only at linking. in_log is a piece expected from
    // the driver's own message.
    const struct {
        int id;
        const char* text;
        const char* heading;
        const char* in_log;
    } cases[] = {
        {341, "#version 110\nvoid main() { gl_FragColor = vec4(undeclared_thing); }\n",
         "The fragment shader of glow_program did not compile:\n", "undeclared_thing"},
        {316, "#version 110\nvoid main() { gl_Position = gl_Vertex }\n",
         "The vertex shader of copy_program did not compile:\n", "error"},
        {320, "#version 110\nvoid helper() { gl_FragColor = vec4(1.0); }\n", "display_program did not link:\n",
         "main"},
    };
    for (const auto& c : cases) {
        hook_log.clear();
        delete frame_timer;
        broken_shader_id = c.id;
        broken_shader_text = c.text;
        RecordingBackend::boxes_shown = 0;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(init_demo(hooks)) << c.id;
        // Ends the capture and drops its text; this test reads the box from RecordingBackend
        // instead.
        testing::internal::GetCapturedStderr();

        const std::string text = RecordingBackend::last_text;
        EXPECT_EQ(RecordingBackend::boxes_shown, 1);
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the text begins with this heading.
        EXPECT_EQ(text.rfind(std::string("A bloody error occurred during GLSL init!\n\n") + c.heading, 0), 0u)
            << text;
        EXPECT_NE(text.find(c.in_log), std::string::npos) << "the driver's info log: " << text;
        EXPECT_LE(text.size(), 511u);
        EXPECT_EQ(hook_log, "schedule,music,stop,");
        EXPECT_EQ(resources.programs, nullptr) << "every program built so far is released";
        EXPECT_EQ(resources.targets, nullptr);
        // The global pointer has to be null as well as the list, or it would still point at a
        // released program.
        EXPECT_EQ(copy_program, nullptr);
    }
}

}  // namespace

// The production's start-up, run once by create_gl_window with the rendering context current:
// fixed GL state, the atlas, the clock, the schedule and first screen, the music, and the GLSL side
// (entry points, the seven targets, the nineteen programs and their uniform locations).
#pragma once

// Build switch: false skips the whole GLSL side (start-up ends after the music starts and the frame
// composition skips every shader pass).
constexpr bool use_shaders = true;

// What start-up runs from the layers gl may not depend on; the app fills them in.
struct StartupHooks {
    void (*set_up_schedule)();  // compute the schedule, set up the first screen
    void (*start_music)();      // open the tune player, start the audio output
    void (*stop_music)();       // close the audio output again (start-up failed)
};

// Step 1 of start-up: clear depth 1, depth writes on, back faces culled, the vertex and
// texture-coordinate client arrays enabled for the whole run. The depth test stays off.
void set_fixed_gl_state();

// True on success. On failure the "GLSL ERROR!" box has been shown, the music stopped and every
// program and target released; the caller tears the window down.
bool init_demo(const StartupHooks& hooks);

// The text shown in the box for a raised error: "A bloody error occurred during GLSL init!\n\n"
// followed by the error's text, cut to the 512-byte buffer.
constexpr int glsl_error_message_size = 512;
void format_glsl_error_message(char (&buffer)[glsl_error_message_size], const char* text);

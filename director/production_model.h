// What the director plays: the scenes (what one set-up writes, the music events while the scene is
// current, the values driven every frame), the schedule of screens, the texts and the title. The
// production library fills it from a production text; the director only reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "director/director_state.h"

// The five one-shot envelopes of the music synchronisation, in the order of their bit in a mask.
enum class Envelope : uint8_t { flash, fade, sync1, sync2, beat };
constexpr int envelope_count = 5;

// How a set-up treats the screen clock: start it anew, or run on with the clock of the screen before.
enum class ClockRule : uint8_t { restart, run_on };

// A window-dependent pixel value worked out at set-up: left/top + offset, or the layer centred in
// the window + offset (offset in pixels at layout scale), or for the console's x the text centred as
// if `offset` columns wide.
enum class Anchor : uint8_t { unset, start, centre, centred_columns };
struct Placement {
    Anchor anchor = Anchor::unset;
    int offset = 0;
};

// An envelope's set-up: its rate and value when written (the reset list sets the rest).
struct EnvelopeSetup {
    bool set_rate = false, set_value = false;
    float rate = 0.0f, value = 0.0f;
};

// Rows of the music grid: 64 rows of a bar (4 beats of 16 ticks).
constexpr int rows_per_bar = 64;
constexpr int rows_per_beat = 16;

// On every row of bars first_bar..last_bar (not in except_bars) whose row in its bar r satisfies
// r % interval == offset, the actions run in this order: triggers, pulse, next greeting, scene.
struct SyncEvent {
    int first_bar = 0, last_bar = 1 << 30;
    int interval = rows_per_bar;  // rows, 1..64
    int offset = 0;               // row in the bar, below interval
    std::vector<int> except_bars;
    uint8_t trigger_mask = 0;     // bit per Envelope
    float pulse_rate = -1.0f;     // below 0: no pulse
    bool next_greeting = false;
    int scene = -1;               // set up this scene; -1: none
    int line = 0;
};

// Every frame: field = base x min(scale x e, 1), e the envelope's value or 1 minus it.
struct FrameDrive {
    enum class Target : uint8_t { number, colour } target = Target::number;
    float DirectorState::*number = nullptr;
    Rgb DirectorState::*colour = nullptr;
    Envelope source = Envelope::sync1;
    bool inverted = false;
    float scale = 1.0f;
    Rgb base = {1, 1, 1};
    int line = 0;
};

struct Scene {
    std::string name;
    int line = 0;  // where the scene is defined
    ClockRule clock = ClockRule::restart;
    // The fields of the reset list as this scene sets them (the others at their defaults).
    DirectorState values;
    // Kept across set-ups unless the scene places them.
    Placement logo_y, triangle_x, triangle_y;
    Placement console_text_x = {Anchor::start, 0};
    int text = -1;          // index into Production::texts; -1 keeps the text on screen
    bool empty_text = false;  // shows only the end marker
    std::vector<int> greetings;  // texts cycled by next_greeting
    bool reset_greeting = false;
    bool reset_pulses = false;
    bool restart_music = false;
    EnvelopeSetup envelopes[envelope_count];
    uint8_t trigger_mask = 0;
    std::vector<SyncEvent> events;
    std::vector<FrameDrive> drives;
    int background_shader = -1;  // index into Production::shaders, or -1
    int pass_shader = -1;
};

// A fragment shader file of the creator's, built with the shared vertex shader; the program and
// its uniform locations once built (null until then, or when it does not build).
class ShaderProgram;
struct UserShader {
    std::string path;  // as written in the text
    std::string file;  // resolved beside the production text
    int line = 0;      // where it is first named
    ShaderProgram* program = nullptr;
    int time = -1, screen_time = -1, resolution = -1, scene = -1;
    int envelopes[envelope_count] = {-1, -1, -1, -1, -1};
    int music_bar = -1, music_beat = -1, music_tick = -1, music_bars = -1;
};

struct ScheduleEntry {
    int scene = 0;
    int bars = 0;
    int line = 0;
};

struct Production {
    std::string file;   // the text it was compiled from, for messages
    std::string title;  // the window title
    std::string tune;   // a song text or tune image beside the production; empty: the built-in tune
    int tune_line = 0;
    std::vector<std::string> texts;  // each ends with the end marker
    std::vector<Scene> scenes;
    std::vector<ScheduleEntry> schedule;
    std::vector<UserShader> shaders;
    bool creator = false;  // a creator's production: the overlay names its scene and source line
};

// The production the director plays. It must outlive its use: the director keeps pointers into its
// texts. Installing recomputes the schedule's end times (the only allocation, at load).
void install_production(const Production* production);
const Production* installed_production();

// The scene of the current effect, or null (none installed, or an effect out of range).
const Scene* current_scene();
// Triggers the envelopes whose bit is set (bit per Envelope).
void trigger_envelopes(uint8_t mask);

/*
 * Gives window start-up its callbacks for the schedule and the music, and holds the choice of what
 * is played and how. The use_ functions only write to one shared record, which start_music reads
 * when start-up calls it, so they must run before create_gl_window. Both shutdown paths close the
 * audio output before the tune player that feeds it.
 */
#include "app/production_hooks.h"

#include <cstdio>

#include "app/gl_window.h"
#include "audio/audio_output.h"
#include "director/director.h"
#include "director/production_model.h"
#include "music/builtin_tune.h"
#include "music/tune_player.h"
#include "production/shipped_production.h"

namespace {

// The defaults play the built-in tune aloud, filled from the output's own thread.
struct MusicSource {
    const uint8_t* image = builtin_tune;
    uint32_t length = builtin_tune_size;
    AudioThreading threading = AudioThreading::own_thread;
    FillCallback fill = tune_player_fill;
    bool silent = false;
};
MusicSource music_source;

// A run that installed no production (a test driving the run modes) plays the shipped one.
void set_up_schedule() {
    if (installed_production() == nullptr) install_production(shipped_production());
    director_set_up_schedule();
}

// Silence in place of the music: the output's position, the production's clock, moves on the same.
void fill_silence(void*, float* buffer, uint32_t count) {
    // Two floats per frame for stereo, so a count of 512 clears 1024 values.
    for (uint32_t i = 0; i < 2 * count; ++i) buffer[i] = 0.0f;
}

void start_music() {
    tune_player_set_time_unit(tune_player, 1000);
    // The player is opened before the output starts, since the output may ask for samples as soon
    // as its thread runs.
    tune_player_open(tune_player, music_source.image, music_source.length, 44100);
    // Silence wins over a callback set by use_tune_fill.
    audio_output_start(audio_output, music_source.silent ? fill_silence : music_source.fill, &tune_player, gl_window(),
                       music_source.threading);
}

void stop_music() { audio_output_close(audio_output); }

const StartupHooks hooks = {set_up_schedule, start_music, stop_music};

}  // namespace

const StartupHooks& production_startup_hooks() { return hooks; }

// Only the pointer is stored here, so the bytes must still be valid when start_music runs.
void use_tune_image(const uint8_t* image, uint32_t length) {
    music_source.image = image;
    music_source.length = length;
}

void played_tune_image(const uint8_t** image, uint32_t* length) {
    *image = music_source.image;
    *length = music_source.length;
}

void use_tune_fill(FillCallback fill) { music_source.fill = fill; }

// With this setting the run itself must keep the output filled, as deterministic_step does once
// per frame.
void use_caller_thread_audio() { music_source.threading = AudioThreading::caller; }
void use_caller_thread_live_audio() { music_source.threading = AudioThreading::caller_live; }

void use_silent_audio(bool silent) { music_source.silent = silent; }

// One line at exit when the sound had gaps the listener heard.
static void report_audio() {
    char report[160];
    if (format_audio_report(audio_output_health(audio_output), report, sizeof report))
        std::fprintf(stderr, "driftwane: %s\n", report);
}

void shut_down_production() {
    // Closing the output first ends the calls into the player before it is closed. The window goes
    // last because the output was started with its handle.
    audio_output_close(audio_output);
    report_audio();
    tune_player_close(tune_player);
    kill_gl_window();
}

// Leaves the window alone, as create_gl_window cleans up after its own failure.
void shut_down_after_failed_start() {
    audio_output_close(audio_output);
    tune_player_close(tune_player);
}

// What start-up plays and how the audio output runs, and the shutdown of the production.
#pragma once

#include <cstdint>

#include "audio/audio_output.h"
#include "gl/startup.h"

// The hooks init_demo calls: schedule and first screen, tune player and audio output.
const StartupHooks& production_startup_hooks();
// Plays this tune image instead of the built-in one.
void use_tune_image(const uint8_t* image, uint32_t length);
// The tune image that is played: the built-in one or the one given to use_tune_image.
void played_tune_image(const uint8_t** image, uint32_t* length);
// The output's fill callback, with the tune player as its user (the tune player's own by default).
void use_tune_fill(FillCallback fill);
// The output's fill cycle runs on the caller's thread (the deterministic mode) instead of its own.
void use_caller_thread_audio();
// The fill cycle runs on the caller's thread on the live sound device (the browser's page).
void use_caller_thread_live_audio();
// Silence instead of the tune (the pictures do not depend on what is heard, only on when): for runs
// that need no sound, so that the synthesizer's time is saved.
void use_silent_audio(bool silent);
// Shutdown in order: the audio output, the tune player, the window.
void shut_down_production();
// The same for a start-up that failed: the output may have been started before the failure.
void shut_down_after_failed_start();

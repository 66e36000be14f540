// --render-audio: renders a tune offline, as fast as the machine allows, through the same player,
// synthesizer and float-to-16-bit conversion as the live output, into a 44,100 Hz 16-bit stereo WAV.
#pragma once

#include <cstdint>

// The production's length: 126 bars of 84,672 samples (241.92 s).
inline constexpr uint32_t render_audio_samples = 126u * 84672u;

// Opens the built-in tune (or the image file at `tune_path_or_null`), play_from(0), renders 241.92 s
// and writes `wav_path`. Shows a progress bar on standard error when it is a terminal. Returns the
// exit code: 0 on success; 1 with one line on standard error when the tune cannot be read or is
// not a valid image, or the file cannot be written (no output file is left behind).
int run_render_audio(const char* wav_path, const char* tune_path_or_null);

// The same for an image in memory and any number of samples (tests, tools, benchmarks, a capture's
// audio); with with_progress false it shows nothing but errors.
int render_tune_to_wav(const char* wav_path, const uint8_t* image, uint32_t length, uint32_t samples,
                       bool with_progress = true);

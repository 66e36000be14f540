// The deterministic mode's sound device: a 16-bit stereo ring whose play cursor follows the
// performance counter of the backend beneath it (the virtual clock), so each frame plays exactly
// 176,400 / fps bytes (rounded down to whole samples), and which can record what it plays to a
// 44,100 Hz 16-bit stereo WAV file.
//
// It has no output latency: what the audio output writes behind the cursor is what it plays next,
// in the order written; the silence the ring is cleared with at start is not played. The audio
// output, started with AudioThreading::caller, therefore begins at position 0 and its position
// matches the recorded file byte for byte: position p is byte p of the file's data.
//
// Use (after enable_virtual_clock, which it sits on top of):
//     platform::enable_virtual_clock(fps);
//     platform::enable_virtual_sound_device("audio.wav");     // or nullptr: play without recording
//     audio_output_start(audio_output, tune_player_fill, &tune_player, window, AudioThreading::caller);
//     each frame: draw_frame(); ...; platform::advance_virtual_clock(); audio_output_fill_cycle(audio_output);
//     at the end: audio_output_close(audio_output);  (finishes the file)
// The fill cycle must run at least once per ring (65,536 bytes: fps 3 and above).
#pragma once

#include <cstdint>

namespace platform {

// Installs a copy of the current backend with the sound device replaced. `wav_path` may be null.
// False when the file cannot be created (the device is installed anyway, without recording).
bool enable_virtual_sound_device(const char* wav_path);
bool virtual_sound_enabled();
// Completes the WAV file (sizes patched, file closed); closing the sound device does the same.
// False if writing failed at any point.
bool finish_virtual_sound_recording();
// Bytes played (and recorded) since the device started playing.
uint64_t virtual_sound_bytes_played();

}  // namespace platform

// The deterministic mode: a virtual clock that steps exactly 1/fps seconds per frame, a virtual
// sound device whose play cursor follows it, and the audio output's fill cycle run once per frame
// on this thread. Everything else is the live program's code. Frame n shows production time n/fps.
#pragma once

#include <cstdint>

#include "app/command_line.h"

// Installs the virtual devices and starts the production in a window (never full screen). With
// wav_path set, everything the virtual device plays is recorded there; without it the music is not
// rendered at all (the frames are the same: they follow the play position, not the sound).
// False on failure.
bool deterministic_begin(const AppOptions& options, const char* wav_path);
// Handles pending window messages. False once the user asked to stop (window closed, Escape).
bool deterministic_pump();
// The frame of the current time; with draw false only the clocks and the director's logic run.
void deterministic_frame(bool draw);
void deterministic_present();
// One frame later: the clock advances and the output fills the ring up to the new play cursor.
void deterministic_step();
int64_t deterministic_frame_index();
// Shuts the production down; finishes the recording.
void deterministic_end();

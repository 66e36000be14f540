// The frame: control-rate work once at its start, then one frame of audio into main_mix.
#pragma once

struct SynthState;

// Voice parameters, envelope/LFO steps and voice ends; channel parameters; the speech frame.
void synth_control_update(SynthState& state);

// All channels with voices through their strips, then the master section and the main meter.
void synth_render_frame(SynthState& state);

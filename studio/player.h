// The studio's playback engine: plays one version of a song and switches to another without a gap,
// at the next bar line or at once, keeping the musical position (bar and the part of it played), by
// seeking a second tune player to the same bar of the new version and crossfading over 256 samples.
// It also loops a range of bars (the whole song loops at its end, without its tail), seeks to a bar,
// pauses, mutes channels at once (their faders glide down within the next synthesizer frame), clicks
// the beats with a count-in bar, and keeps meters with a held peak and an over count per channel and
// for the mix.
//
// Threads: studio_fill runs on the audio output's thread inside its fill lock; everything else runs
// on the main thread, and what touches the engine's state holds that lock (audio_output_lock). The
// fill never allocates: versions are built on the main thread and outlive their use.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "music/tune_player.h"
#include "studio/midi_input.h"
#include "studio/peak_meter.h"
#include "song/tune_data.h"

inline constexpr uint32_t studio_rate = 44100;
inline constexpr uint32_t studio_crossfade = 256;

// One built version of a song, as the player plays it.
struct StudioVersion {
    std::vector<uint8_t> image;
    TuneData tune;
    std::vector<uint64_t> bar_samples;  // the sample each bar starts at, one past the song's end
    uint64_t end_sample = 0;            // the song's length plus a tail for the last notes
    uint32_t number = 0;                // 1, 2, ... in build order
    std::vector<uint8_t> bar_beats;     // beats of each bar for the click (4 where it is missing)
};

// Fills bar_beats from the tune's time signatures.
void studio_count_beats(StudioVersion& version);

// Fills bar_samples and end_sample from the tune (`tail` samples after the song's length).
void studio_time_version(StudioVersion& version, uint64_t tail);

struct StudioSegment {
    uint64_t output_sample;  // first sample written from here on
    uint64_t song_sample;    // its position in the song
    const StudioVersion* version;
    bool silent;             // paused or ended: the song stands still
};

inline constexpr uint32_t studio_segment_ring = 64;

struct StudioPlayer {
    std::unique_ptr<TunePlayer> slots[3];
    const StudioVersion* slot_version[3] = {};
    int current = 0;
    int fading = -1;          // the slot fading out, -1 when none
    uint32_t fade_left = 0;

    uint64_t song_sample = 0;    // position of the next sample rendered
    uint64_t output_sample = 0;  // samples rendered so far
    bool paused = false;
    bool finished = false;       // the song (or range) has ended and nothing loops

    // The range played: bars [first_bar, last_bar], looped or not.
    uint32_t first_bar = 0, last_bar = 0xFFFFFFFFu;
    bool loop = false;

    // A switch waiting for its bar line (or for the next fill with `now`).
    const StudioVersion* pending = nullptr;
    bool pending_now = false;

    StudioSegment segments[studio_segment_ring] = {};  // the last switches and silences, a ring
    uint32_t segment_count = 0;
    uint64_t switches = 0;            // switches made (main thread reads it under the lock)
    bool silent = false;              // the last fill ended in silence
    uint64_t last_switch_output = 0;  // output sample where the latest switch began
    uint64_t last_switch_song = 0;    // and its song position

    uint16_t muted = 0;              // channels whose faders are down (set under the lock)
    int64_t seek_bar = -1;           // a bar to jump to at the next fill, -1 none

    bool click = false;              // the metronome sounds the beats
    uint32_t count_in_left = 0;      // samples of the count-in bar still to play before the song
    uint32_t count_in_length = 0;
    uint8_t count_in_beats = 4;
    uint32_t click_at = 0xFFFFFFFFu; // position in the click sound being played
    bool click_accent = false;       // the bar's first beat sounds higher

    // A MIDI keyboard playing one channel over the song: its events go to the playing synthesizer at
    // the start of each fill, with their channel made `keys_channel`.
    MidiInput* keys = nullptr;
    uint32_t keys_channel = 0;
    uint64_t keys_events = 0;        // events played so far
    double keys_wait_ms = 0.0;       // their summed wait from the port to the fill that played them
    double keys_wait_max_ms = 0.0;
    uint8_t key_bytes[3 * 64 + 1] = {};

    PeakMeter channel_meters[16];    // each channel's level after its fader
    PeakMeter mix_meter;             // the output's; its overs are values at the output limit
    std::vector<float> scratch;      // the fading player's output (sized at creation)
    std::vector<float> click_sounds[2];  // the beat's and the accent's, made at creation
};

inline constexpr uint32_t studio_click_length = 1323;  // 30 ms

// Allocates the three players; `version` plays from bar `first_bar`.
void studio_create(StudioPlayer& studio, const StudioVersion& version, uint32_t first_bar, uint32_t last_bar, bool loop);
// Plays one bar of clicks (the first bar's beats) before the song.
void studio_count_in(StudioPlayer& studio, const StudioVersion& version);
// Switches to `version` at the next bar line, or at once with `now`, keeping the bar position.
void studio_switch(StudioPlayer& studio, const StudioVersion& version, bool now);
// The FillCallback: `user` is the StudioPlayer.
void studio_fill(void* user, float* buffer, uint32_t count);
void studio_fill(StudioPlayer& studio, float* buffer, uint32_t count);

// The song position of output sample `heard`, from the switch history, and the version heard then.
uint64_t studio_song_sample_at(const StudioPlayer& studio, uint64_t heard, const StudioVersion** version = nullptr);
// The first bar whose start lies at or after `sample`, and the bar containing it with its part played.
uint32_t studio_next_bar(const StudioVersion& version, uint64_t sample);
double studio_bar_position(const StudioVersion& version, uint64_t sample);
// True while a version is referenced by the engine (main thread, under the lock).
bool studio_uses(const StudioPlayer& studio, const StudioVersion* version);

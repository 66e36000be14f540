// The tune player: sequences a tune image against the audio sample clock. It decodes the image's
// planar, delta-coded event lists one event time at a time, hands each time's events to the
// synthesizer as one batch of MIDI-like bytes and renders the synthesizer in between. It has no
// clock of its own: time advances only by the samples it is asked to render.
//
// Threads: set_time_unit and open run on the main thread before the audio output starts; render
// runs on the output thread inside the output's fill lock; stop and play_from are called from the
// main thread while the output runs and must be bracketed by audio_output_lock/unlock, e.g.
//     audio_output_lock(audio_output);
//     tune_player_stop(tune_player);
//     tune_player_play_from(tune_player, 0);
//     audio_output_unlock(audio_output);
// close runs after the audio output has been closed.
#pragma once

#include <cstdint>

struct SynthState;

inline constexpr uint32_t tune_player_synth_bytes = 3u << 20;  // fixed storage of the SynthState
inline constexpr uint32_t tune_batch_bytes = 4096;             // one event batch, 0xFD included
inline constexpr uint32_t tune_channel_count = 16;
inline constexpr uint32_t tune_text_count = 256;
inline constexpr uint32_t tune_max_global_bytes = 16384;
inline constexpr uint32_t tune_max_patch_bytes = 1048576;
inline constexpr uint32_t tune_max_speech_bytes = 8191;        // 8,192 and above select the blank text
inline constexpr uint32_t tune_no_tick = 0xFFFFFFFFu;
// Ticks per beat of an image: 1 to 429,496 (the tick divisor, ticks per beat x 10,000, fits 32 bits).
// Every reader and writer of images holds to this one rule.
inline constexpr uint32_t tune_max_ticks_per_beat = 0xFFFFFFFFu / 10000;
inline constexpr bool tune_ticks_per_beat_valid(uint32_t ticks) { return ticks >= 1 && ticks <= tune_max_ticks_per_beat; }

// The ten event lists of a channel, in the order they are stored in the image.
enum TuneList : uint32_t {
    tune_list_notes = 0,         // planes: delta low, middle, high, key, velocity
    tune_list_programs = 1,      // planes: delta low, middle, high, program
    tune_list_pitch_bends = 2,   // planes: delta low, middle, high, first byte, second byte
    tune_list_controller_1 = 3,  // controllers 1 to 7 follow: planes delta low, middle, high, value
    tune_list_count = 10,
};

enum TunePlayState : uint32_t {
    tune_stopped = 0,
    tune_running_out = 1,  // the last event has been dispatched; the synthesizer keeps sounding
    tune_sequencing = 2,   // events are pending
};

struct TuneEventList {
    const uint8_t* start;  // first byte of the first plane
    uint32_t count;        // events; each plane is `count` bytes
};

struct TuneChannel {
    uint32_t note_count;   // 0: the channel has no other lists and is skipped
    TuneEventList lists[tune_list_count];
};

struct TuneListCursor {
    const uint8_t* read;   // list start + index; the planes are at +count, +2 count, ...
    uint32_t index;        // next event
    uint32_t next_tick;    // tick of the next event
    uint8_t value[2];      // running values (key and velocity; program; bend bytes; controller)
};

// Zero-initialise it (static storage or `new TunePlayer()`); it is large (about 3 MiB). The
// SynthState lives at the start of the object, so the player itself is the synthesizer instance.
struct TunePlayer {
    alignas(64) uint8_t synth_storage[tune_player_synth_bytes];

    uint32_t time_unit;          // positions given to play_from are in 1 / time_unit seconds
    uint32_t opened;
    uint32_t sample_rate;        // 0: never opened
    const uint8_t* patch_block;
    const uint8_t* global_block; // the image's block, or padded_globals when the block is short
    uint8_t padded_globals[32];
    uint32_t ticks_per_beat;
    uint32_t tick_divisor;       // ticks_per_beat * 10,000
    uint32_t length_ticks;       // from the header; not used for playback
    const uint8_t* tempo_map;
    uint32_t tempo_event_count;
    TuneChannel channels[tune_channel_count];
    const uint8_t* speech_block; // null when the built-in blank text is used
    const char* texts[tune_text_count];

    uint32_t play_state;         // TunePlayState
    uint32_t current_tick;       // tick of the batch dispatched last
    uint32_t next_tick;          // smallest pending event time; tune_no_tick when none
    uint32_t tempo_index;
    uint32_t tempo_next_tick;
    uint32_t tempo_scale;        // (sample rate / 100) * usec_per_beat
    uint32_t time_signature[3];  // numerator, denominator, third byte; not used for playback
    TuneListCursor cursors[tune_channel_count][tune_list_count];
    uint32_t samples_to_next;    // tune_no_tick when nothing is pending
    uint32_t tick_fraction;      // remainder of the tick-to-sample conversion, carried at 2^32
    uint8_t batch[tune_batch_bytes];
};

inline SynthState* tune_player_synth(TunePlayer& player) {
    return reinterpret_cast<SynthState*>(player.synth_storage);
}

// Stores the position unit (1000: milliseconds) and marks the player closed.
void tune_player_set_time_unit(TunePlayer& player, uint32_t unit);

// Closes an open tune, checks and parses the image (`length` bytes; it must stay in memory and
// unchanged while open), rewinds and marks the player opened, stopped. False, leaving the player
// closed, when the image is malformed: a count, offset or size running past `length` or its block,
// ticks_per_beat 0 or above 429,496 (the divisor must fit 32 bits), event times beyond 32 bits, a
// running value leaving 0..127, a selected program (program 0 included: every channel starts on
// it) without a patch that lies inside the patch block with its routes, a global block above
// 16,384 or a patch block above 1,048,576 bytes (sizes tested as signed values), or a used speech
// block (size 1..8,191) whose text table or texts do not lie inside it.
bool tune_player_open(TunePlayer& player, const uint8_t* image, uint32_t length, uint32_t sample_rate);

// If opened: stops and marks the player closed.
void tune_player_close(TunePlayer& player);

// Seeks to `position` (in time units) by replaying every earlier event without rendering, then
// sequences from there. The target sample is computed in 64 bits, so any position lands where
// asked. Does nothing unless opened.
void tune_player_play_from(TunePlayer& player, uint32_t position);

// If opened: play state stopped (render gives zeros; the synthesizer keeps its state).
void tune_player_stop(TunePlayer& player);

// Fills `count` stereo samples (2 * count interleaved floats).
void tune_player_render(TunePlayer& player, float* buffer, uint32_t count);

// The FillCallback adapter: `user` is the TunePlayer.
void tune_player_fill(void* user, float* buffer, uint32_t count);

// The production's player.
extern TunePlayer tune_player;

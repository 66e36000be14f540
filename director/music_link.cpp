// The music link of the production: the process-wide audio output and tune player.
#include "audio/audio_output.h"
#include "director/music_clock.h"
#include "music/tune_player.h"

namespace {
void lock() { audio_output_lock(audio_output); }
void unlock() { audio_output_unlock(audio_output); }
void stop() { tune_player_stop(tune_player); }
void play_from(uint32_t position) { tune_player_play_from(tune_player, position); }
int32_t position_bytes() { return audio_output_position_bytes(audio_output); }
// A failed start still gives a usable position (the counter in bytes); an output that was never
// started gives none.
bool output_running() { return audio_output.started || audio_output.start_failed; }
// Without a device (a failed start) nothing is written ahead: the position is the counter itself.
int32_t written_bytes() { return audio_output.started ? audio_output.total : position_bytes(); }
bool output_on_caller_thread() {
    return audio_output.started && audio_output.threading != AudioThreading::own_thread;
}
}  // namespace

MusicLink default_music_link() {
    return MusicLink{lock, unlock, stop, play_from, position_bytes, output_running,
                     output_on_caller_thread, written_bytes};
}

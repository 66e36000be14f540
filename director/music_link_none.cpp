// The music link of a build without the audio output: no sound, the frame clock runs the show.
#include "director/music_sync.h"

namespace {
void nothing() {}
void play_nothing(uint32_t) {}
int32_t no_position() { return -65536; }
bool no() { return false; }
}  // namespace

MusicLink default_music_link() {
    return MusicLink{nothing, nothing, nothing, play_nothing, no_position, no, no};
}

// --tune SONG|IMAGE --watch: the production rebuilds its tune on every save and the music switches
// to the new version at the next bar line, keeping its place, while the screens play on. A build
// error is printed as "file:line: message" and the playing version stays.
#pragma once

#include <cstdint>

// Starts watching the files of `path` (already loaded as `image`); false when nothing can be watched.
bool start_tune_watch(const char* path, const uint8_t* image, uint32_t length);
void stop_tune_watch();

// The audio output's fill callback while watching: the tune player's, with the switch to a new
// version at its bar line. `user` is the TunePlayer.
void tune_watch_fill(void* user, float* buffer, uint32_t count);

// driftwane-tune play: a song or image through the sound device, with a live status line (bar:beat,
// channel meters, peak and clips), keys (space pause, l loop, digits mute channels, q quit) and,
// with --watch, a rebuild on every save that is heard from the next bar.
#pragma once

#include <cstdint>
#include <string>

struct PlayOptions {
    std::string path;
    uint32_t first_bar = 0, last_bar = 0xFFFFFFFFu;
    bool loop = false;
    uint16_t solo = 0, mute = 0;
    bool watch = false;
    bool now = false;  // switch at once instead of at the next bar
};

// Returns the exit code: 0 after q, the song's end or a signal; 1 when the song cannot be built or no
// sound device opens.
int run_play(const PlayOptions& options);

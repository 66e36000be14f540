// driftwane-tune play: a song or image through the sound device, with a live status line (bar:beat,
// channel meters with a held peak, the mix's held peak and its clips), keys (studio/studio_keys.h:
// pause, loop, mute and solo any channel at once, bars forward and back, go to a bar, loop 4 or 8
// bars, metronome) and, with --watch, a rebuild on every save that is heard from the next bar.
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
    bool click = false;  // metronome on, after a count-in bar
    int keys_channel = -1;      // a MIDI keyboard plays this channel (0 to 15), -1 none
    std::string keys_from;      // the port to connect the keyboard's input to
};

// Returns the exit code: 0 after q, the song's end or a signal; 1 when the song cannot be built or no
// sound device opens.
int run_play(const PlayOptions& options);

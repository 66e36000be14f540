// A director with no GL and no sound device: a scripted music link and an explicit frame clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "director/director.h"
#include "director/director_state.h"
#include "director/frame.h"
#include "director/frame_clock.h"
#include "director/music_sync.h"
#include "director/screen_texts.h"
#include "gl/shell_state.h"
#include "tests/director/shipped_texts.h"

struct FakeMusic {
    bool running = true;
    bool caller_thread = false;
    bool locked = false;
    int stops = 0;
    int plays = 0;
    bool all_calls_locked = true;
    uint32_t last_play_position = 1;
    // Audio position in seconds; position_bytes reports it in bytes. Negative reads left over
    // are returned first (the initial silent ring).
    double seconds = 0.0;
    int negative_reads = 0;
    int reads = 0;
};

inline FakeMusic fake_music;

inline MusicLink fake_music_link() {
    MusicLink link;
    link.lock = [] { fake_music.locked = true; };
    link.unlock = [] { fake_music.locked = false; };
    link.stop = [] {
        fake_music.stops += 1;
        fake_music.all_calls_locked &= fake_music.locked;
    };
    link.play_from = [](uint32_t position) {
        fake_music.plays += 1;
        fake_music.last_play_position = position;
        fake_music.all_calls_locked &= fake_music.locked;
    };
    link.position_bytes = []() -> int32_t {
        fake_music.reads += 1;
        if (fake_music.negative_reads > 0) {
            fake_music.negative_reads -= 1;
            return -4000;
        }
        return static_cast<int32_t>(fake_music.seconds * 176400.0);
    };
    link.output_running = [] { return fake_music.running; };
    link.output_on_caller_thread = [] { return fake_music.caller_thread; };
    return link;
}

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override { reset_all(1280, 720); }

    static void reset_all(int width, int height) {
        fake_music = FakeMusic{};
        set_music_link(fake_music_link());
        shell = ShellState{};
        shell.window_width = width;
        shell.window_height = height;
        shell.layout = compute_screen_layout(width, height);
        reset_frame_clock();
        reset_sync_state();
        reset_director_state();
        install_shipped_production();
        director_set_up_schedule();
    }

    // One frame at frame-timer reading t with the audio position at t - audio_lag seconds.
    void frame(float t) {
        fake_music.seconds = t - audio_lag;
        compose_frame(t, false);
    }

    // Frames every dt seconds from the current clock until the frame clock reaches t_end.
    void run_until(float t_end, float dt = 1.0f / 60.0f) {
        float t = frame_clock.clock_now;
        while (t < t_end) {
            t += dt;
            frame(t);
        }
    }

    double audio_lag = 0.0;
};

// Run under ThreadSanitizer: the output thread fills through the tune player and the synthesizer
// while the main thread queries the position and restarts the player under the fill lock.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/audio_output.h"
#include "music/builtin_tune.h"
#include "music/tune_player.h"
#include "tests/audio/sound_double.h"

namespace {

using namespace std::chrono_literals;

TEST(AudioOutputRace, PositionQueriesAndRestartsAgainstTheFillThread) {
    SoundDouble sound;
    sound.real_time = true;
    sound.log_locks = false;
    sound.install();
    tune_player_set_time_unit(tune_player, 1000);
    ASSERT_TRUE(tune_player_open(tune_player, builtin_tune, builtin_tune_size, 44100));
    auto* output = new AudioOutput();
    ASSERT_TRUE(audio_output_start(*output, tune_player_fill, &tune_player, nullptr));

    int32_t previous = audio_start_position;
    int restarts = 0;
    const auto start = std::chrono::steady_clock::now();
    auto next_restart = start;
    while (std::chrono::steady_clock::now() - start < 800ms) {
        const int32_t position = audio_output_position_bytes(*output);
        EXPECT_GE(position, previous);  // the position keeps counting across restarts
        previous = position;
        if (std::chrono::steady_clock::now() >= next_restart) {
            audio_output_lock(*output);
            tune_player_stop(tune_player);
            tune_player_play_from(tune_player, restarts % 2 ? 0 : 1500);
            audio_output_unlock(*output);
            ++restarts;
            next_restart += 37ms;
        }
        std::this_thread::sleep_for(1ms);
    }
    audio_output_close(*output);
    tune_player_close(tune_player);
    SoundDouble::uninstall();
    EXPECT_GT(output->cycles, 10u);
    EXPECT_GT(previous, audio_start_position + 44100);
    EXPECT_GT(restarts, 10);
    delete output;
}

}  // namespace

#include "platform/sdl2/sdl2_sound.h"

#include "audio/audio_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::SoundResult;

const platform::SoundFormat stereo16{2, 44100, 16};

TEST(Sdl2Sound, OpenFailsWhenNoDeviceCanBeOpened) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    EXPECT_EQ(platform::sdl2_open_sound_device(stereo16, 65536, nullptr), nullptr);
    EXPECT_EQ(platform::sdl2_open_sound_device(platform::SoundFormat{2, 44100, 8}, 65536, nullptr), nullptr);
    unsetenv("SDL_AUDIODRIVER");
}

// SDL's disk driver writes what the callback hands it, paced like a card: the file must hold the
// ring's content from offset 0 on, in order, and the cursor must move smoothly between callbacks.
TEST(Sdl2Sound, CallbackPlaysTheRingAtTheCursorAndTheCursorMovesSmoothly) {
    const std::string path = std::string(::testing::TempDir()) + "sdl_disk.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    platform::SoundDevice* device = platform::sdl2_open_sound_device(stereo16, 65536, nullptr);
    ASSERT_NE(device, nullptr);

    platform::SoundRegion region;
    ASSERT_EQ(platform::sdl2_sound_lock(device, 0, 65536, &region), SoundResult::ok);
    ASSERT_EQ(region.first_bytes, 65536u);
    ASSERT_EQ(region.second, nullptr);
    int16_t* values = static_cast<int16_t*>(region.first);
    for (int i = 0; i < 32768; ++i) values[i] = static_cast<int16_t>(i);
    ASSERT_EQ(platform::sdl2_sound_unlock(device, region), SoundResult::ok);

    // A wrapping lock gives two regions.
    ASSERT_EQ(platform::sdl2_sound_lock(device, 65000, 1000, &region), SoundResult::ok);
    EXPECT_EQ(region.first_bytes, 536u);
    EXPECT_EQ(region.second_bytes, 464u);
    EXPECT_EQ(platform::sdl2_sound_unlock(device, region), SoundResult::ok);
    EXPECT_EQ(platform::sdl2_sound_lock(device, 65536, 4, &region), SoundResult::failed);

    uint32_t cursor = 1;
    ASSERT_EQ(platform::sdl2_sound_get_play_cursor(device, &cursor), SoundResult::ok);
    EXPECT_EQ(cursor, 0u);
    ASSERT_EQ(platform::sdl2_sound_play_looping(device), SoundResult::ok);
    std::vector<uint32_t> seen;
    const auto until = std::chrono::steady_clock::now() + 250ms;
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_EQ(platform::sdl2_sound_get_play_cursor(device, &cursor), SoundResult::ok);
        seen.push_back(cursor);
        std::this_thread::sleep_for(500us);
    }
    platform::sdl2_close_sound_device(device);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    uint32_t distinct = 1, callbacks_worth = 0;
    for (size_t i = 1; i < seen.size(); ++i) {
        const uint32_t step = (seen[i] - seen[i - 1]) % 65536;
        EXPECT_LT(step, 16384u) << "cursor went backwards or jumped at " << i;
        EXPECT_EQ(seen[i] % 4, 0u);
        if (step) ++distinct;
        callbacks_worth += step;
    }
    // Moving between callbacks: far more distinct positions than 2,048-byte callbacks.
    EXPECT_GT(distinct, 3 * callbacks_worth / 2048);
    EXPECT_GT(callbacks_worth, 10000u);

    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<int16_t> played(bytes.size() / 2);
    for (size_t i = 0; i < played.size(); ++i)
        played[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    // SDL plays silence while the device is paused: the ring starts after it, at the value 1.
    size_t start = 0;
    while (start < played.size() && played[start] == 0) ++start;
    ASSERT_GE(start, 1u);
    ASSERT_EQ(start % 2, 1u) << "the ring starts on a whole stereo sample";
    ASSERT_GE(played.size() - start, 8192u);
    for (size_t i = 0; i < 8192; ++i) ASSERT_EQ(played[start + i], static_cast<int16_t>(i + 1)) << i;
}

}  // namespace

namespace {

void wait_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A device that comes back late for every buffer (SDL's disk driver told to wait 120 ms per
// 46 ms buffer) ran dry each time: counted once the ring's first, silent lap is over, with the
// silence it played; and without refills the blocks read from the ring are stale.
TEST(Sdl2Sound, LateCallbacksAreUnderrunsAndUnrefilledBytesAreStale) {
    const std::string path = std::string(::testing::TempDir()) + "sdl_disk_late.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "120", 1);
    platform::SoundDevice* device = platform::sdl2_open_sound_device(stereo16, 16384, nullptr);
    ASSERT_NE(device, nullptr);
    platform::SoundRegion region;
    ASSERT_EQ(platform::sdl2_sound_lock(device, 0, 16384, &region), SoundResult::ok);
    ASSERT_EQ(platform::sdl2_sound_unlock(device, region), SoundResult::ok);
    ASSERT_EQ(platform::sdl2_sound_play_looping(device), SoundResult::ok);
    wait_ms(800);
    platform::SoundHealth health;
    platform::sdl2_sound_get_health(device, &health);
    platform::sdl2_close_sound_device(device);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");

    EXPECT_GE(health.underruns, 2u);
    // Each gap is about 120 - 46.4 ms of silence.
    EXPECT_GT(health.silent_samples, health.underruns * 2500ull);
    EXPECT_LT(health.silent_samples, health.underruns * 4000ull);
    EXPECT_GE(health.stale_samples, 2048u);
}

// The whole output on a device paced like a card and refilled by the fill thread: no underrun,
// nothing stale, nothing to report; and the report's wording when there is.
TEST(Sdl2Sound, OutputKeptFedHasNoGaps) {
    const std::string path = std::string(::testing::TempDir()) + "sdl_disk_fed.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    platform::set_platform_backend(nullptr);
    static AudioOutput output;
    ASSERT_TRUE(audio_output_start(output, nullptr, nullptr, nullptr));
    wait_ms(900);
    const int32_t position = audio_output_position_bytes(output);
    const platform::SoundHealth running = audio_output_health(output);
    audio_output_close(output);
    const platform::SoundHealth closed = audio_output_health(output);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    EXPECT_GT(position, 0);  // past the silent first lap
    EXPECT_EQ(running.underruns, 0u);
    EXPECT_EQ(running.stale_samples, 0u);
    EXPECT_EQ(closed.underruns, running.underruns);
    char report[160];
    EXPECT_FALSE(format_audio_report(closed, report, sizeof report));
    platform::SoundHealth gaps;
    gaps.underruns = 2;
    gaps.silent_samples = 4410;
    gaps.stale_samples = 7;
    ASSERT_TRUE(format_audio_report(gaps, report, sizeof report));
    EXPECT_STREQ(report, "audio: 2 underruns (100.0 ms of silence heard), 7 samples played twice");
}

}  // namespace

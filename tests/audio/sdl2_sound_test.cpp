#include "platform/sdl2/sdl2_sound.h"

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

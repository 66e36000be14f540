/*
 * Runs the audio output on the virtual clock and sound device, so playback advances by stepped
 * frames instead of real time. Each frame steps the clock, then runs one fill cycle on the calling
 * thread. The source is a numbered ramp, so a lost, repeated or reordered sample shows up in the
 * recording.
 */
#include "platform/virtual_sound.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/audio_output.h"
#include "audio/wav_file.h"
#include "platform/platform.h"
#include "platform/virtual_clock.h"

namespace {

// The count goes to the left channel and its negative to the right, so swapped channels show too.
// Wrapping at 30000 keeps values below 16-bit full scale, and next carries on across calls.
struct Ramp {
    uint32_t next = 0;
    static void fill(void* user, float* buffer, uint32_t count) {
        Ramp& r = *static_cast<Ramp*>(user);
        for (uint32_t i = 0; i < count; ++i, ++r.next) {
            const float v = static_cast<float>(r.next % 30000) / 32768.0f;
            buffer[2 * i] = v;
            buffer[2 * i + 1] = -v;
        }
    }
};

struct VirtualSoundFixture : ::testing::Test {
    std::unique_ptr<AudioOutput> output = std::make_unique<AudioOutput>();
    Ramp ramp;
    // Also runs after a failed ASSERT. The output is closed first, while the virtual device is
    // still installed and ramp, which it holds by pointer, still exists.
    void TearDown() override {
        audio_output_close(*output);
        platform::set_platform_backend(nullptr);
    }
};

TEST_F(VirtualSoundFixture, PositionFollowsTheFrameClockAndTheRecordingMatchesItByteForByte) {
    for (int fps : {60, 24}) {
        const std::string path = std::string(::testing::TempDir()) + "virtual_" + std::to_string(fps) + ".wav";
        platform::set_platform_backend(nullptr);
        platform::enable_virtual_clock(fps);
        ASSERT_TRUE(platform::enable_virtual_sound_device(path.c_str()));
        ramp = Ramp{};
        ASSERT_TRUE(audio_output_start(*output, Ramp::fill, &ramp, nullptr, AudioThreading::caller)) << fps;

        // The director's restart wait (position >= 0) ends at once: there is no silent ring.
        EXPECT_GE(audio_output_position_bytes(*output), 0);
        const int frames = 3 * fps;
        for (int k = 1; k <= frames; ++k) {
            platform::advance_virtual_clock();
            // 176,400 / fps bytes per frame, rounded down to whole samples.
            const int32_t expected = static_cast<int32_t>(int64_t{k} * 176400 / fps / 4 * 4);
            // At 24 fps frame 1 gives 7350 bytes, cut to 7348, and frame 2 gives 14700: rounding
            // the running total keeps errors from adding up.
            ASSERT_EQ(audio_output_position_bytes(*output), expected) << fps << " frame " << k;
            audio_output_fill_cycle(*output);
            // Filling must not move the position.
            ASSERT_EQ(audio_output_position_bytes(*output), expected) << fps << " frame " << k;
        }
        const uint64_t played = platform::virtual_sound_bytes_played();
        // Both rates end at 529200 bytes, which hold 529184 in whole 32-byte blocks.
        EXPECT_EQ(played, static_cast<uint64_t>(audio_output_position_bytes(*output)) / 32 * 32);
        audio_output_close(*output);

        WavData wav;
        ASSERT_TRUE(read_wav_file(path.c_str(), wav));
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.sample_rate, 44100);
        ASSERT_EQ(wav.values.size() * 2, played);
        // Sample k of the file is sample k of the fill stream, from the very first one.
        for (size_t k = 0; k < wav.values.size() / 2; ++k) {
            ASSERT_EQ(wav.values[2 * k], static_cast<int16_t>(k % 30000)) << k;
            ASSERT_EQ(wav.values[2 * k + 1], -static_cast<int16_t>(k % 30000)) << k;
        }
    }
}

TEST_F(VirtualSoundFixture, PlaysWithoutRecordingAndRefusesAnUnwritableFile) {
    platform::set_platform_backend(nullptr);
    platform::enable_virtual_clock(50);
    EXPECT_FALSE(platform::enable_virtual_sound_device("/nonexistent-dir/a.wav"));
    ASSERT_TRUE(platform::enable_virtual_sound_device(nullptr));
    ASSERT_TRUE(audio_output_start(*output, Ramp::fill, &ramp, nullptr, AudioThreading::caller));
    for (int k = 0; k < 10; ++k) {
        platform::advance_virtual_clock();
        audio_output_fill_cycle(*output);
    }
    EXPECT_EQ(audio_output_position_bytes(*output), 10 * 3528);
    // 35280 bytes hold 1102 whole blocks, or 35264 bytes; at 4 bytes per stereo sample that is
    // 8816.
    EXPECT_EQ(ramp.next, 10u * 3528 / 32 * 32 / 4);
}

}  // namespace

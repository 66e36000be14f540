/*
 * Checks the offline render of a tune to a WAV file: failures must return 1 and leave no file, and
 * good renders are read back and measured. The last test plays the same tune through the live
 * output path on a virtual clock and sound device, then compares both recordings value by value.
 * That path works on the shared tune_player, so the order of open, start, play, fill and close
 * matters.
 */
#include "app/render_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "audio/audio_output.h"
#include "audio/wav_file.h"
#include "music/builtin_tune.h"
#include "music/tune_player.h"
#include "platform/platform.h"
#include "platform/virtual_clock.h"
#include "platform/virtual_sound.h"

namespace {

// No separator is added between the two parts, so TempDir has to end in one.
std::string temp_path(const char* name) { return std::string(::testing::TempDir()) + name; }

bool exists(const std::string& path) { return std::ifstream(path).good(); }

TEST(RenderAudio, BadTuneGivesExitCode1AndNoFile) {
    const std::string out = temp_path("bad_tune.wav");
    // Removes what an earlier run may have left, or the check for a missing file would fail for
    // the wrong reason.
    std::remove(out.c_str());
    const std::string bad = temp_path("bad.tune");
    {
        // The inner scope closes the stream, so the bytes are flushed before the render reads
        // them.
        std::ofstream f(bad, std::ios::binary);
        f << "this is not a tune image, although it is long enough to have a header";
    }
    EXPECT_EQ(run_render_audio(out.c_str(), bad.c_str()), 1);
    EXPECT_FALSE(exists(out));
    EXPECT_EQ(run_render_audio(out.c_str(), temp_path("no_such.tune").c_str()), 1);
    EXPECT_FALSE(exists(out));
    EXPECT_EQ(run_render_audio("/nonexistent-dir/out.wav", nullptr), 1);
}

TEST(RenderAudio, BuiltInTuneRendersBothChannelsWithinTheLimit) {
    const std::string out = temp_path("builtin_short.wav");
    ASSERT_EQ(render_tune_to_wav(out.c_str(), builtin_tune, builtin_tune_size, 3 * 44100), 0);
    WavData wav;
    ASSERT_TRUE(read_wav_file(out.c_str(), wav));
    ASSERT_EQ(wav.values.size(), 2u * 3 * 44100);
    double energy[2] = {0, 0};
    int peak = 0;
    for (size_t i = 0; i < wav.values.size(); ++i) {
        // Values are interleaved: even indexes are left, odd ones right. Each side has 3 * 44100
        // of them, the divisor of the means below.
        energy[i % 2] += static_cast<double>(wav.values[i]) * wav.values[i];
        peak = std::max(peak, std::abs(static_cast<int>(wav.values[i])));
    }
    const double rms_left = std::sqrt(energy[0] / (3 * 44100)), rms_right = std::sqrt(energy[1] / (3 * 44100));
    EXPECT_GT(rms_left, 300.0);
    EXPECT_GT(rms_right, 300.0);
    EXPECT_LE(peak, 32600);
}

// The deterministic mode records, through the output's own conversion, exactly what the offline
// render writes: the tune started before the first fill is byte for byte the rendered file.
TEST(RenderAudio, VirtualSoundRecordingEqualsTheOfflineRender) {
    const std::string rendered_path = temp_path("offline.wav"), recorded_path = temp_path("recorded.wav");
    ASSERT_EQ(render_tune_to_wav(rendered_path.c_str(), builtin_tune, builtin_tune_size, 2 * 44100), 0);

    platform::enable_virtual_clock(60);
    ASSERT_TRUE(platform::enable_virtual_sound_device(recorded_path.c_str()));
    tune_player_set_time_unit(tune_player, 1000);
    ASSERT_TRUE(tune_player_open(tune_player, builtin_tune, builtin_tune_size, 44100));
    auto output = std::make_unique<AudioOutput>();
    ASSERT_TRUE(audio_output_start(*output, tune_player_fill, &tune_player, nullptr, AudioThreading::caller));
    // The restart happens under the output's lock because the fill callback works on the same
    // player.
    audio_output_lock(*output);
    tune_player_stop(tune_player);
    tune_player_play_from(tune_player, 0);
    audio_output_unlock(*output);
    EXPECT_GE(audio_output_position_bytes(*output), 0);  // the restart wait ends at once
    // Two seconds at 60 steps each plus two spare ones: 122 * 735 = 89,670 samples per side cover
    // the 88,200 rendered ones.
    for (int frame = 0; frame < 2 * 60 + 2; ++frame) {
        platform::advance_virtual_clock();
        audio_output_fill_cycle(*output);
    }
    audio_output_close(*output);
    tune_player_close(tune_player);
    platform::set_platform_backend(nullptr);

    WavData rendered, recorded;
    ASSERT_TRUE(read_wav_file(rendered_path.c_str(), rendered));
    ASSERT_TRUE(read_wav_file(recorded_path.c_str(), recorded));
    ASSERT_GE(recorded.values.size(), rendered.values.size());
    for (size_t i = 0; i < rendered.values.size(); ++i) ASSERT_EQ(recorded.values[i], rendered.values[i]) << i;
}

}  // namespace

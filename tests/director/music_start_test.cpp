// The real program, live, on SDL's offscreen video and disk audio drivers: the boot screen's
// set-up on the first frame starts the tune through the real audio output and tune player, so the
// recorded stream is silent for the initial ring and then carries the music.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// RMS of one channel pair over [begin, end) seconds of 44,100 Hz 16-bit stereo.
double rms(const std::vector<int16_t>& samples, double begin, double end) {
    const size_t a = static_cast<size_t>(begin * 44100) * 2;
    const size_t b = std::min(samples.size(), static_cast<size_t>(end * 44100) * 2);
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return b > a ? std::sqrt(sum / static_cast<double>(b - a)) / 32768.0 : 0.0;
}

TEST(DirectorLive, BootScreenStartsTheMusic) {
    const std::string raw = std::string(testing::TempDir()) + "director_live_audio.raw";
    std::remove(raw.c_str());
    std::vector<std::string> env_strings = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=disk",
                                            "SDL_DISKAUDIOFILE=" + raw, "DRIFTWANE_NO_DIALOGS=1"};
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        if (s.rfind("SDL_", 0) != 0 && s.rfind("DRIFTWANE_", 0) != 0) env_strings.push_back(s);
    }
    std::vector<char*> env;
    for (std::string& s : env_strings) env.push_back(s.data());
    env.push_back(nullptr);
    char program[] = DRIFTWANE_PROGRAM;
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program, nullptr, nullptr, argv, env.data()), 0);
    // Start-up (GL, shader warm-up) takes longer on a loaded machine: record until the stream
    // holds a few seconds past the point where the music should have started, or give up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<int16_t> samples;
    auto read_recording = [&] {
        samples.assign(44100 * 2 * 40, 0);
        FILE* file = std::fopen(raw.c_str(), "rb");
        samples.resize(file ? std::fread(samples.data(), sizeof(int16_t), samples.size(), file) : 0);
        if (file) std::fclose(file);
    };
    auto music_onset = [&] {
        for (double t = 0; t + 0.01 < samples.size() / 88200.0; t += 0.01)
            if (rms(samples, t, t + 0.01) > 0.005) return t;
        return -1.0;
    };
    double onset = -1;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        read_recording();
        onset = music_onset();
    } while ((onset < 0 || samples.size() < (onset + 1.5) * 88200 || samples.size() <= 44100u * 2 * 2) &&
             std::chrono::steady_clock::now() < deadline);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::remove(raw.c_str());
    ASSERT_GT(samples.size(), 44100u * 2 * 2) << "less than 2 s recorded";

    // The music begins in the first 10 ms window above a faint level.
    ASSERT_GE(onset, 0.0) << "the recording is silent";
    std::printf("music begins %.2f s into the recording\n", onset);
    // The initial ring (371.5 ms) is silence; the music follows once the first frame is drawn,
    // which on a quiet machine is within the first second.
    EXPECT_GE(onset, 0.3);
    EXPECT_LT(onset, 10.0);
    EXPECT_GT(rms(samples, onset + 0.2, onset + 1.2), 0.01);
}

}  // namespace

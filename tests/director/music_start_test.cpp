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
    std::this_thread::sleep_for(std::chrono::seconds(4));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);

    FILE* file = std::fopen(raw.c_str(), "rb");
    ASSERT_NE(file, nullptr) << "no audio recorded";
    std::vector<int16_t> samples(44100 * 2 * 8);
    samples.resize(std::fread(samples.data(), sizeof(int16_t), samples.size(), file));
    std::fclose(file);
    std::remove(raw.c_str());
    ASSERT_GT(samples.size(), 44100u * 2 * 2) << "less than 2 s recorded";

    // Find where the music begins: the first 10 ms window above a faint level.
    double onset = -1;
    for (double t = 0; t + 0.01 < samples.size() / 88200.0; t += 0.01)
        if (rms(samples, t, t + 0.01) > 0.005) {
            onset = t;
            break;
        }
    ASSERT_GE(onset, 0.0) << "the recording is silent";
    std::printf("music begins %.2f s into the recording\n", onset);
    // The initial ring (371.5 ms) is silence; the music follows within the first second.
    EXPECT_GE(onset, 0.3);
    EXPECT_LT(onset, 1.5);
    EXPECT_GT(rms(samples, onset + 0.2, onset + 1.2), 0.01);
}

}  // namespace

// driftwane-tune play --watch while the song is edited: the song plays one note per bar, each bar a
// semitone higher, so the pitch of a bar says which bar of which version was heard. An edit that
// transposes the song by a fourth is heard from the bar after the save and the bars go on counting
// from where they were; an edit that breaks the song is reported and the last good version plays on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// This process's own scratch folder: two test runs at once (two build trees, or ctest beside a
// developer's run) must not share the recordings and songs they write.
fs::path scratch_root() {
    return fs::path(::testing::TempDir()) / ("driftwane_studio_" + std::to_string(getpid()));
}

// Removed when the process's tests are done.
struct ScratchCleanup : ::testing::Environment {
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(scratch_root(), ec);
    }
};
[[maybe_unused]] ::testing::Environment* const scratch_cleanup =
    ::testing::AddGlobalTestEnvironment(new ScratchCleanup);


constexpr int bar_samples = 42336;  // 250 beats per minute: 0.96 s
constexpr int first_key = 57;       // A3 on bar 0, one semitone up per bar
constexpr int bars = 32;

std::string song(int transpose) {
    std::string text =
        "# one note per bar, a semitone up each bar\n"
        "ticks_per_beat 24\ntempo 250\nrows_per_beat 4\npatches patches\n";
    for (int b = 0; b < bars; ++b) {
        text += "pattern bar" + std::to_string(b) + " channel 1\n0 ";
        static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        const int key = first_key + b + transpose;
        text += std::string(names[key % 12]) + std::to_string(key / 12 - 1) + ":110/6\n";
        text += "bar " + std::to_string(b) + ": bar" + std::to_string(b) + "\n";
    }
    return text + "end " + std::to_string(bars) + "\n";
}

const char* const tone_patch =
    "osc1.mode = sine\nosc1.volume = 0dB\ntranspose = +12st\nkey_sync = everything\n"
    "env1.attack = 3ms\nenv1.decay = 20s\nenv1.sustain = 0dB\nenv1.release = 60ms\n"
    "channel.volume = 127\npolyphony = 2\n";

// Writes through a new file and a rename, as editors save.
void save(const fs::path& path, const std::string& text) {
    const fs::path temporary = path.string() + ".partial";
    std::ofstream(temporary) << text;
    fs::rename(temporary, path);
}

std::vector<int16_t> read_capture(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> values(bytes.size() / 2);
    std::memcpy(values.data(), bytes.data(), values.size() * 2);
    return values;
}

size_t bars_captured(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size < 65536) return 0;
    return (size - 65536) / 4 / bar_samples;
}

// Power of one frequency over the left side of [from, from + n) (Goertzel).
double power(const std::vector<int16_t>& v, size_t from, size_t n, double hz) {
    const double w = 2.0 * M_PI * hz / 44100.0, c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n && 2 * (from + i) < v.size(); ++i) {
        const double s = v[2 * (from + i)] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The key sounding in the first part of the bar starting at `from`, or -1 in silence.
int key_at(const std::vector<int16_t>& v, size_t from) {
    int best = -1;
    double best_power = 1e9;  // below this a bar is silent
    for (int key = 40; key < 110; ++key) {
        const double p = power(v, from + 1000, 12000, 440.0 * std::exp2((key - 69) / 12.0));
        if (p > best_power) best = key, best_power = p;
    }
    return best;
}

struct Playback {
    std::vector<int> keys;           // per bar of the capture, from its first sound
    std::string err;
    size_t save_bar = 0, broken_bar = 0;  // bars captured when the edits were saved
};

// Starts `tool args...` with its sound going to `capture` through SDL's disk driver, standard
// error into `err_path` and standard input from `input`; the process id, or 0.
pid_t spawn_on_disk_driver(const std::string& tool_path, const std::vector<std::string>& tool_args, const fs::path& capture,
                           const fs::path& err_path, bool polling, const std::string& input = "/dev/null") {
    std::vector<std::string> env_strings = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture.string(),
                                            std::string("DRIFTWANE_WATCH_POLL=") + (polling ? "1" : "0"),
                                            "SDL_VIDEODRIVER=offscreen", "DRIFTWANE_NO_DIALOGS=1"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "SDL_", 4) && std::strncmp(*e, "DRIFTWANE_", 10)) env_strings.push_back(*e);
    std::vector<char*> env;
    for (std::string& s : env_strings) env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<std::string> args = {tool_path};
    args.insert(args.end(), tool_args.begin(), tool_args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDWR, 0);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, tool_path.c_str(), &actions, nullptr, argv.data(), env.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : 0;
}

// Runs `tool args... SONG --watch` on the disk sound driver (and the offscreen video driver).
Playback play_while_editing(const std::string& name, bool polling, const std::string& tool_path,
                            const std::vector<std::string>& before_song) {
    const fs::path dir = scratch_root() / ("driftwane_studio_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir / "patches");
    std::ofstream(dir / "patches" / "0-tone.patch") << tone_patch;
    save(dir / "song.song", song(0));
    const fs::path capture = dir / "capture.raw", err_path = dir / "stderr.txt";

    std::vector<std::string> args = before_song;
    args.push_back((dir / "song.song").string());
    args.push_back("--watch");
    Playback run;
    const pid_t pid = spawn_on_disk_driver(tool_path, args, capture, err_path, polling);
    if (pid <= 0) return run;

    auto wait_for_bars = [&](size_t n) {
        for (int i = 0; i < 400 && bars_captured(capture) < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return bars_captured(capture);
    };
    // Saves in the middle of a bar, so "the next bar" is one bar line away.
    wait_for_bars(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    run.save_bar = bars_captured(capture);
    save(dir / "song.song", song(5));
    wait_for_bars(run.save_bar + 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    run.broken_bar = bars_captured(capture);
    save(dir / "song.song", song(5) + "pattern broken channel 1\n0 H4\n");
    wait_for_bars(run.broken_bar + 4);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);

    std::ifstream in(err_path);
    std::stringstream text;
    text << in.rdbuf();
    run.err = text.str();
    const std::vector<int16_t> v = read_capture(capture);
    size_t first = 0;
    while (first < v.size() && v[first] == 0) ++first;
    first /= 2;
    for (size_t at = first; 2 * (at + bar_samples) <= v.size(); at += bar_samples) run.keys.push_back(key_at(v, at));
    return run;
}

// What the tool says: when the new version is heard (or that it will be), and that a broken save
// leaves the playing version.
struct Messages {
    std::string switched;  // printf-style with the bar, or a fixed text
    bool with_bar;
    std::string kept;
};

void check(const Playback& run, const Messages& said) {
    ASSERT_GE(run.keys.size(), 10u) << "the disk sound driver recorded too little\n" << run.err;
    // Bars of version 1, then version 2 from one bar line after the save on; the bar count goes on.
    size_t switched = 0;
    while (switched < run.keys.size() && run.keys[switched] == first_key + static_cast<int>(switched)) ++switched;
    ASSERT_LT(switched, run.keys.size()) << run.err;
    // The capture's bars lag what the device has played by at most the ring (under half a bar).
    EXPECT_GE(switched, run.save_bar) << "the change was heard before it was saved";
    EXPECT_LE(switched, run.save_bar + 2) << "the change came later than the next bar";
    for (size_t b = switched; b < run.keys.size(); ++b)
        EXPECT_EQ(run.keys[b], first_key + static_cast<int>(b) + 5) << "bar " << b << "\n" << run.err;
    // The broken edit was reported with its line, and version 2 played on past it.
    EXPECT_GT(run.keys.size(), run.broken_bar + 2);
    EXPECT_NE(run.err.find("song.song:" + std::to_string(5 + 3 * bars + 3) + ": expected a note"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(said.kept), std::string::npos) << run.err;
    const std::string switched_text = said.with_bar ? said.switched + std::to_string(switched) + ".00" : said.switched;
    EXPECT_NE(run.err.find(switched_text), std::string::npos) << run.err;
}

const Messages play_messages{"version 2 heard from bar ", true, "keeping version 2 playing"};

TEST(PlayWatch, AnEditIsHeardFromTheNextBarAndABrokenOneKeepsThePlayingVersion) {
    const Playback run = play_while_editing("inotify", false, DRIFTWANE_TUNE, {"play"});
    if (run.keys.empty() && run.err.find("no sound device") != std::string::npos) GTEST_SKIP() << run.err;
    check(run, play_messages);
}

TEST(PlayWatch, PollingWhereInotifyIsNotUsed) {
    const Playback run = play_while_editing("polling", true, DRIFTWANE_TUNE, {"play"});
    if (run.keys.empty() && run.err.find("no sound device") != std::string::npos) GTEST_SKIP() << run.err;
    EXPECT_NE(run.err.find("(polling)"), std::string::npos) << run.err;
    check(run, play_messages);
}

// The production with --tune SONG --watch does the same while its screens play.
TEST(PlayWatch, TheProductionReloadsItsTune) {
    const Playback run = play_while_editing("production", false, DRIFTWANE, {"--window", "--size", "400x225", "--tune"});
    if (run.keys.empty()) GTEST_SKIP() << "the production did not play (no GL context?)\n" << run.err;
    check(run, {"song.song rebuilt; it plays from the next bar", false, "the music plays on as it was"});
}

// `play --loop` of a whole song, as the sound device took it: the first bar follows the last on
// the beat, round after round (a gap or a tail would put every later bar off its place).
TEST(PlayWatch, TheWholeSongLoopsWithoutAGap) {
    const fs::path dir = scratch_root() / "driftwane_studio_loop";
    fs::remove_all(dir);
    fs::create_directories(dir / "patches");
    std::ofstream(dir / "patches" / "0-tone.patch") << tone_patch;
    std::string text = song(0);
    text.erase(text.find("pattern bar3 "));  // bars 0 to 2 only
    save(dir / "loop.song", text + "end 3\n");
    const fs::path capture = dir / "capture.raw", err_path = dir / "stderr.txt";
    const pid_t pid = spawn_on_disk_driver(DRIFTWANE_TUNE, {"play", (dir / "loop.song").string(), "--loop"}, capture, err_path, false);
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 400 && bars_captured(capture) < 11; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(err_path);
    std::stringstream said;
    said << in.rdbuf();
    const std::vector<int16_t> v = read_capture(capture);
    if (v.empty() && said.str().find("no sound device") != std::string::npos) GTEST_SKIP() << said.str();
    size_t first = 0;
    while (first < v.size() && v[first] == 0) ++first;
    first /= 2;
    std::vector<int> keys;
    for (size_t at = first; 2 * (at + bar_samples) <= v.size() && keys.size() < 10; at += bar_samples) keys.push_back(key_at(v, at));
    ASSERT_GE(keys.size(), 9u) << said.str();
    for (size_t b = 0; b < keys.size(); ++b) EXPECT_EQ(keys[b], first_key + static_cast<int>(b % 3)) << "bar " << b << "\n" << said.str();
}

// The key heard first in a capture, and from where on.
int first_key_heard(const std::vector<int16_t>& v, size_t& first) {
    first = 0;
    while (first < v.size() && v[first] == 0) ++first;
    first /= 2;
    return key_at(v, first);
}

// audition: a library patch by name on a written A4 sounds at 440 Hz and the command ends by itself;
// with --watch a patch file plays again on every save, as saved.
TEST(PlayWatch, AuditionAPatchByNameAndAgainOnEverySave) {
    const fs::path dir = scratch_root() / "driftwane_studio_audition";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path capture = dir / "capture.raw", err_path = dir / "stderr.txt";
    pid_t pid = spawn_on_disk_driver(DRIFTWANE_TUNE, {"audition", "lead", "A4"}, capture, err_path, false);
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<int16_t> v = read_capture(capture);
    if (v.empty()) GTEST_SKIP() << "no sound device";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    size_t first = 0;
    EXPECT_EQ(first_key_heard(v, first), 69);

    save(dir / "tone.patch", tone_patch);
    fs::remove(capture);
    pid = spawn_on_disk_driver(DRIFTWANE_TUNE, {"audition", (dir / "tone.patch").string(), "A4", "--watch"}, capture, err_path, false);
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 400 && bars_captured(capture) < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::string octave_up = tone_patch;
    octave_up.replace(octave_up.find("+12st"), 5, "+24st");
    save(dir / "tone.patch", octave_up);
    const size_t saved_at = bars_captured(capture);
    for (int i = 0; i < 400 && bars_captured(capture) < saved_at + 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    v = read_capture(capture);
    EXPECT_EQ(first_key_heard(v, first), 69);
    // After the save: the same note an octave up, from the start of the phrase.
    size_t again = static_cast<size_t>(saved_at) * bar_samples + 65536 / 4;
    while (2 * again < v.size() && v[2 * again] == 0) ++again;
    while (2 * again < v.size() && std::abs(v[2 * again]) < 100) ++again;
    EXPECT_EQ(key_at(v, again), 81);
}

// SIGTERM, and SIGKILL for a process still there after two seconds (a JACK client whose server went).
void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 80; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// The channel keys on a terminal (a pseudo-terminal here): "1" mutes channel 1 at once, in play and
// in the production's --tune --watch alike; the bars after the key press are silent.
// What a run on a pseudo-terminal captured, keys typed once three bars have played.
struct KeyRun {
    std::vector<int16_t> capture;
    std::string said;
    size_t pressed = 0;  // bars captured when the keys were typed
};

KeyRun play_with_keys(const std::string& name, const std::string& tool, std::vector<std::string> args, const std::string& keys) {
    KeyRun run;
    const fs::path dir = scratch_root() / ("driftwane_studio_keys_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir / "patches");
    std::ofstream(dir / "patches" / "0-tone.patch") << tone_patch;
    save(dir / "song.song", song(0));
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return run;
    const fs::path capture = dir / "capture.raw", err_path = dir / "stderr.txt";
    args.push_back((dir / "song.song").string());
    args.push_back("--watch");
    const pid_t pid = spawn_on_disk_driver(tool, args, capture, err_path, false, ptsname(terminal));
    for (int i = 0; pid && i < 400 && bars_captured(capture) < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.pressed = bars_captured(capture);
    if (write(terminal, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) run.pressed = 0;
    for (int i = 0; pid && i < 400 && bars_captured(capture) < run.pressed + 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    stop(pid);
    close(terminal);
    std::ifstream in(err_path);
    std::stringstream said;
    said << in.rdbuf();
    run.said = said.str();
    run.capture = read_capture(capture);
    return run;
}

// The channel keys on a terminal (a pseudo-terminal here): "1" mutes channel 1 at once, in play and
// in the production's --tune --watch alike; the bars after the key press are silent.
void check_mute_key(const std::string& name, const std::string& tool, const std::vector<std::string>& args) {
    const KeyRun run = play_with_keys("mute_" + name, tool, args, "1");
    const std::vector<int16_t>& v = run.capture;
    if (run.pressed == 0) GTEST_SKIP() << "nothing played\n" << run.said;
    EXPECT_NE(run.said.find("channel 1 muted"), std::string::npos) << run.said;
    size_t first = 0;
    while (first < v.size() && v[first] == 0) ++first;
    first /= 2;
    std::vector<int> keys;
    for (size_t at = first; 2 * (at + bar_samples) <= v.size(); at += bar_samples) keys.push_back(key_at(v, at));
    ASSERT_GE(keys.size(), run.pressed + 4) << run.said;
    EXPECT_EQ(keys[1], first_key + 1) << run.said;
    // The sound device runs ahead of the capture by its buffer: from two bars after the press, silence.
    for (size_t b = run.pressed + 2; b < keys.size(); ++b) EXPECT_EQ(keys[b], -1) << "bar " << b << "\n" << run.said;
}

TEST(PlayWatch, TheMuteKeyActsAtOnce) { check_mute_key("play", DRIFTWANE_TUNE, {"play"}); }

TEST(PlayWatch, TheProductionsMusicTakesTheMuteKey) {
    check_mute_key("production", DRIFTWANE, {"--window", "--size", "400x225", "--tune"});
}

// g, a bar and Enter: the song goes on from that bar (each bar's note says which bar sounds).
TEST(PlayWatch, GoToABar) {
    const KeyRun run = play_with_keys("go_to", DRIFTWANE_TUNE, {"play"}, "g20\r");
    if (run.pressed == 0) GTEST_SKIP() << "nothing played\n" << run.said;
    EXPECT_NE(run.said.find("to bar 20"), std::string::npos) << run.said;
    // The notes heard after the keys, a tenth of a second at a time: bar 20's, then bar 21's.
    std::vector<int> heard;
    const size_t from = (run.pressed + 1) * bar_samples;
    for (size_t at = from; 2 * (at + 14000) < run.capture.size(); at += 4410) {
        const int key = key_at(run.capture, at);
        if (key >= 0 && (heard.empty() || heard.back() != key)) heard.push_back(key);
    }
    const auto bar20 = std::find(heard.begin(), heard.end(), first_key + 20);
    ASSERT_NE(bar20, heard.end()) << run.said;
    EXPECT_NE(std::find(bar20, heard.end(), first_key + 21), heard.end()) << run.said;
    for (int key : heard) EXPECT_TRUE(key <= first_key + static_cast<int>(run.pressed) + 3 || key >= first_key + 20) << key;
}

// Runs a program in the background with its output into `log`; its process id, or 0.
pid_t spawn_quietly(const std::vector<std::string>& args, const fs::path& log) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : 0;
}

bool jack_lists(const std::string& port) {
    FILE* list = popen("jack_lsp 2>/dev/null", "r");
    if (!list) return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof line, list)) found = found || std::string(line) == port + "\n";
    pclose(list);
    return found;
}

// A MIDI keyboard over the song: a JACK MIDI client (jack_midiseq on jackd's dummy driver, a server of
// this test's own) plays A5 twice a second into play --keys 2, and the sound device gets 880 Hz on top
// of the song; at the end play says how long from key to sound.
TEST(PlayWatch, AMidiKeyboardPlaysAChannelOverTheSong) {
    for (const char* tool : {"jackd", "jack_midiseq", "jack_lsp"})
        if (std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) != 0) GTEST_SKIP() << tool << " is missing";
    const fs::path dir = scratch_root() / "driftwane_studio_keys";
    fs::remove_all(dir);
    fs::create_directories(dir / "patches");
    std::ofstream(dir / "patches" / "0-tone.patch") << tone_patch;
    save(dir / "keys.song", "ticks_per_beat 24\ntempo 250\npatches patches\npattern p channel 1\n0 A3/6\nbar 0-7: p\nend 8\n");
    const std::string server = "driftwane_keys_" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    const pid_t jackd = spawn_quietly({"jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256"}, dir / "jackd.log");
    for (int i = 0; i < 200 && !jack_lists("system:playback_1"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const pid_t seq = spawn_quietly({"jack_midiseq", "seq", "24000", "0", "81", "12000"}, dir / "seq.log");
    for (int i = 0; i < 200 && !jack_lists("seq:out"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const bool ready = jack_lists("seq:out");
    const fs::path capture = dir / "capture.raw", err_path = dir / "stderr.txt";
    const pid_t play = ready ? spawn_on_disk_driver(DRIFTWANE_TUNE, {"play", (dir / "keys.song").string(), "--keys", "2",
                                                                      "--keys-from", "seq:out"},
                                                    capture, err_path, false)
                             : 0;
    for (int i = 0; play && i < 400 && bars_captured(capture) < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    stop(play);
    stop(seq);
    stop(jackd);
    unsetenv("JACK_DEFAULT_SERVER");
    if (!ready) GTEST_SKIP() << "the JACK server on the dummy driver did not come up";
    std::ifstream in(err_path);
    std::stringstream said;
    said << in.rdbuf();
    const std::vector<int16_t> v = read_capture(capture);
    ASSERT_GT(v.size(), 2u * 4 * bar_samples) << said.str();
    EXPECT_NE(said.str().find("keyboard: JACK MIDI port driftwane-tune:keys (from seq:out) plays channel 2"), std::string::npos)
        << said.str();
    EXPECT_NE(said.str().find(" ms on average ("), std::string::npos) << said.str();
    // The song's A3 under the keyboard's A5: half a second of capture holds at least one A5 whole.
    bool heard = false;
    for (size_t at = 2 * 44100; 2 * (at + 22050) < v.size() && !heard; at += 4410)
        heard = power(v, at, 4000, 880.0) > 50 * power(v, at, 4000, 700.0) && power(v, at, 4000, 880.0) > 1e12;
    EXPECT_TRUE(heard) << said.str();
}

}  // namespace

namespace {

// A tune longer than the production's 126 bars is said to be cut where the production starts over, a
// shorter one to leave the rest silent.
TEST(ProductionTune, ATuneOfAnotherLengthIsSaidToBeCutOrToEndEarly) {
    const fs::path dir = scratch_root() / "driftwane_studio_long";
    fs::remove_all(dir);
    fs::create_directories(dir / "patches");
    std::ofstream(dir / "patches" / "0-tone.patch") << tone_patch;
    // 130 bars of 1.92 s: 249.60 s, 7.68 s beyond the 241.92 s the screens last; 16 bars (30.72 s) leave
    // 211.20 s of silence.
    struct Case {
        const char* name;
        int bars;
        const char* said;
    };
    for (const Case& c : {Case{"long", 130, " lasts 249.60 s; the production's 126 bars end at 241.92 s and start again "
                                             "from the first, so its last 7.68 s are not heard"},
                          Case{"short", 16, " lasts 30.72 s; the production's 126 bars go on to 241.92 s, so the last "
                                             "211.20 s are silent (the tune does not repeat)"}}) {
        const std::string song_path = (dir / (std::string(c.name) + ".song")).string();
        std::ofstream(song_path) << "patches patches\npattern p channel 1\n0 A4/2\nbar 0: p\nend " << c.bars << "\n";
        const std::string err_path = (dir / "stderr.txt").string(), wav = (dir / "out.wav").string();
        std::vector<std::string> args = {DRIFTWANE, "--render-audio", wav, "--tune", song_path};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream in(err_path);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(WEXITSTATUS(status), 0) << text.str();
        EXPECT_NE(text.str().find(song_path + c.said), std::string::npos) << text.str();
    }
}

}  // namespace

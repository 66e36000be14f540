// Shared pieces of the plugin's tests: paths, scratch folders, loading a bank through the file
// property, and playing a few notes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/lv2/lv2_host.h"
#include "music/builtin_tune.h"
#include "song/bank.h"
#include "song/text_lines.h"
#include "tools/tune/tune_commands.h"

inline const std::string source_dir = DRIFTWANE_SOURCE_DIR;
inline const std::string demo_song = source_dir + "/assets/tune/examples/demo.song";
inline const std::string sine_bank = source_dir + "/tests/lv2/fixtures/sine";

// The built-in bank: the shipped soundtrack's, compiled as the build compiles it.
inline Bank soundtrack_bank() {
    Bank bank;
    std::string error;
    EXPECT_TRUE(bank_from_song_file(source_dir + "/assets/tune/driftwane.song", bank, error)) << error;
    return bank;
}
inline int soundtrack_program(const std::string& name) {
    const Bank bank = soundtrack_bank();
    for (size_t p = 0; p < bank.names.size(); ++p)
        if (bank.names[p] == name) return static_cast<int>(p);
    ADD_FAILURE() << "the soundtrack has no patch " << name;
    return 0;
}

// This process's scratch folder: ctest runs the tests (the rates' instances among them) in processes
// side by side, and a shared folder would be emptied under another test's feet. It is removed when
// the process's tests are done.
inline std::filesystem::path scratch_root() {
    return std::filesystem::path(::testing::TempDir()) / ("driftwane_lv2_" + std::to_string(getpid()));
}
struct ScratchCleanup : ::testing::Environment {
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(scratch_root(), ec);
    }
};
inline ::testing::Environment* const scratch_cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

inline std::string scratch(const std::string& name) {
    const auto dir = scratch_root() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// The shipped soundtrack as driftwane-tune's MIDI export writes it (through a tune file in `dir`).
// False with the reason when a step fails.
inline bool export_shipped_soundtrack(const std::string& dir, std::vector<uint8_t>& midi, std::string& error) {
    const std::vector<uint8_t> image(builtin_tune, builtin_tune + builtin_tune_size);
    std::string out, err;
    if (!write_file_atomically(dir + "/tune.bin", image.data(), image.size(), error)) return false;
    if (run_tune_command({"export-midi", dir + "/tune.bin", "-o", dir + "/tune.mid"}, out, err) != 0) {
        error = err;
        return false;
    }
    return read_binary_file(dir + "/tune.mid", midi, error);
}

// Loads a bank through the file property and the worker, as a host's file chooser does, then starts
// afresh on it (a host's deactivate and activate) so that what follows begins at the synthesizer's start.
inline void load_bank(HostInstance& host, const std::string& path) {
    host.run(16, {HostEvent{0, {}, path, false}});
    host.run_worker();
    host.deliver_responses();
    host.run(16);
    EXPECT_EQ(host.reported_bank(), path);
    EXPECT_EQ(host.log_errors(), 0u) << host.log_text();
    host.deactivate();
    host.activate();
}

// `seconds` of interleaved output in blocks of `block`, with the MIDI messages at their samples.
struct Played {
    uint64_t sample;
    std::vector<uint8_t> midi;
};
inline std::vector<float> play(HostInstance& host, const std::vector<Played>& notes, double seconds, double rate,
                               uint32_t block = 256) {
    const uint64_t samples = static_cast<uint64_t>(seconds * rate);
    std::vector<float> out(2 * samples);
    size_t next = 0;
    for (uint64_t done = 0; done < samples; done += block) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(block, samples - done));
        std::vector<HostEvent> events;
        for (; next < notes.size() && notes[next].sample < done + n; ++next)
            events.push_back({static_cast<uint32_t>(notes[next].sample - done), notes[next].midi, {}, false});
        host.run(n, events);
        for (uint32_t i = 0; i < n; ++i) {
            out[2 * (done + i)] = host.left()[i];
            out[2 * (done + i) + 1] = host.right()[i];
        }
        host.run_worker();
        host.deliver_responses();
    }
    return out;
}

inline double peak(const std::vector<float>& v) {
    double p = 0;
    for (const float x : v) p = std::max(p, static_cast<double>(std::fabs(x)));
    return p;
}

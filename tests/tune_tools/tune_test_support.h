// Shared helpers of the tune tools tests: the example files and a small temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "song/song_text.h"
#include "song/text_lines.h"
#include "song/tune_image.h"

inline std::string examples_dir() { return TUNE_EXAMPLES_DIR; }
inline std::string example(const std::string& name) { return examples_dir() + "/" + name; }

// A fresh directory under the test temporary folder (so a run from anywhere leaves the source tree
// clean), removed first if it exists. Each test uses its own name.
inline std::string scratch_dir(const std::string& name) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / "driftwane_tune_tools" / ("scratch_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline void write_text(const std::string& path, const std::string& text) {
    std::string error;
    ASSERT_TRUE(write_file_atomically(path, text.data(), text.size(), error)) << error;
}

inline TuneData compile_example_song() {
    std::string text, error;
    TuneData tune;
    EXPECT_TRUE(read_text_file(example("demo.song"), text, error)) << error;
    EXPECT_TRUE(compile_song_text(text, example("demo.song"), tune, error)) << error;
    return tune;
}

inline std::vector<TuneEvent> events_between(const std::vector<TuneEvent>& list, uint32_t from, uint32_t to) {
    std::vector<TuneEvent> out;
    for (const TuneEvent& e : list)
        if (e.tick >= from && e.tick <= to) out.push_back(e);
    return out;
}

// Where a capture's files go and how they are left: a folder of frame_NNNNNN.png and audio.wav, or
// one .mp4 made from working files beside it. Only what this run created is ever removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

bool ends_with_mp4(const char* path);

struct CapturePaths {
    bool mp4 = false;
    std::filesystem::path out;
    std::filesystem::path full_audio;  // everything the virtual device played, from the start
    std::filesystem::path audio;       // the captured range
    std::filesystem::path video;       // MP4 only: the video stream before the audio is muxed in
    std::filesystem::path muxed;       // MP4 only: the finished file before it takes the output's name
    bool created_folder = false;       // the folder capture's folder did not exist before
    bool out_existed = false;          // the output named a file (or other non-folder) before
    bool out_is_special = false;       // ... that is not a regular file: written in place, never replaced
};

// The paths of a capture into `out`; `tag` makes the working files of parallel runs distinct.
CapturePaths capture_paths(const char* out, const std::string& tag = "");

// Can the output be written? Creates the folder of a folder capture. One line on failure.
bool prepare_output(CapturePaths& paths);

// Removes a working file (never the output itself).
void remove_quietly(const std::filesystem::path& path);

// The finished MP4 takes the output's name: renamed over it when the output is a regular file or
// new; copied into it in place when it is something else (a device, a link's target), which
// is then neither replaced nor removed. One line on failure.
bool put_output_in_place(const CapturePaths& paths);

// Copies bytes [begin, end) of the recorded audio into a WAV file of their own.
bool extract_audio(const std::filesystem::path& recorded, const std::filesystem::path& out, uint64_t begin,
                   uint64_t end);

// The name of frame `index` (counted from the capture's first frame) in a folder capture.
std::string frame_file_name(int64_t index);

// Where a capture's files go and how they are left: a folder of frame_NNNNNN.png and audio.wav, or
// one .mp4 made from working files beside it. Only what this run created is ever removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/safe_file.h"

bool ends_with_mp4(const char* path);

struct CapturePaths {
    bool mp4 = false;
    std::filesystem::path out;
    std::filesystem::path full_audio;  // everything the virtual device played, from the start
    std::filesystem::path audio;       // the captured range
    std::filesystem::path video;       // MP4 only: the video stream before the audio is muxed in
    bool created_folder = false;       // the folder capture's folder did not exist before
    OutputFile final_file;             // MP4 only: the output, opened by the safe-output rule
    std::string finished;              // MP4 only: where ffmpeg writes the finished file
    bool committed = false;
};

// The paths of a capture into `out`; `tag` makes the working files of parallel runs distinct.
CapturePaths capture_paths(const char* out, const std::string& tag = "");

// Can the output be written? Creates the folder of a folder capture. One line on failure.
bool prepare_output(CapturePaths& paths);

// The encoder an MP4 capture needs (none for a folder). False with one line when it is missing.
bool find_capture_encoder(const CapturePaths& paths, std::string* ffmpeg);

// Removes a working file (never the output itself).
void remove_quietly(const std::filesystem::path& path);

// The finished MP4 (written by ffmpeg at paths.finished) takes the output's place: renamed over a
// regular file or a new path, written in place into anything else (a device), through links.
// One line on failure.
bool commit_output(CapturePaths& paths);
// Removes the working files, and the output's temporary or a new output when not committed.
void remove_working_files(CapturePaths& paths);

// Copies bytes [begin, end) of the recorded audio into a WAV file of their own.
bool extract_audio(const std::filesystem::path& recorded, const std::filesystem::path& out, uint64_t begin,
                   uint64_t end);

// The name of frame `index` (counted from the capture's first frame) in a folder capture.
std::string frame_file_name(int64_t index);

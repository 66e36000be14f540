// Encoding to MP4 through ffmpeg, run as a separate program with an argument vector (never through
// a shell, so no path can change what runs). Raw RGB frames go down a pipe into an H.264 video
// file; then the video and a WAV file are muxed into the final file with the audio as AAC.
#pragma once

#include <cstdint>
#include <string>

// False in builds that cannot run ffmpeg as a child program (the Windows build): .mp4 is refused.
bool video_export_supported();
// The ffmpeg program to use: $DRIFTWANE_FFMPEG, or "ffmpeg" found on PATH. Empty when none is found.
std::string find_ffmpeg();

struct VideoEncoder {
    int pid = -1;
    int pipe_fd = -1;
    int width = 0, height = 0;
    bool failed = false;
};

// Starts ffmpeg writing H.264 (yuv420p) at fps into video_path. False when it cannot be started.
bool video_encoder_start(VideoEncoder& encoder, const std::string& ffmpeg, const std::string& video_path,
                         int width, int height, int fps);
// Sends one frame of width x height x 3 bytes, top row first. False once ffmpeg has gone.
bool video_encoder_write(VideoEncoder& encoder, const uint8_t* rgb);
// Closes the pipe and waits for ffmpeg. True when it ended with success.
bool video_encoder_finish(VideoEncoder& encoder);

// Muxes video_path (copied) and wav_path (encoded as AAC) into out_path. True on success.
bool mux_video_and_audio(const std::string& ffmpeg, const std::string& video_path, const std::string& wav_path,
                         const std::string& out_path);

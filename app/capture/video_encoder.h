// Encoding to MP4 through ffmpeg, run as a separate program with an argument vector (never through
// a shell, so no path can change what runs). Raw RGB frames go down a pipe into an H.264 video
// file; then the video and a WAV file are muxed into the final file with the audio as AAC. Parts
// of one capture are joined with ffmpeg's concat demuxer, without encoding the video again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/process.h"

// The ffmpeg program to use: $DRIFTWANE_FFMPEG, or ffmpeg found on PATH. Empty when none is found.
std::string find_ffmpeg();

enum class CaptureQuality { draft, good, best };

struct EncoderSettings {
    CaptureQuality quality = CaptureQuality::good;
    bool lossless = false;  // H.264 in RGB without loss: every decoded pixel is the rendered one
    int threads = 0;        // encoder threads; 0 lets the encoder choose
    std::string comment;    // written into the file's metadata (segments say which part they are)
};

// The encoder arguments of a setting (after the input, before the output).
std::vector<std::string> encoder_arguments(const EncoderSettings& settings);

struct VideoEncoder {
    platform::ChildProcess process;
    size_t frame_bytes = 0;
    bool failed = false;
};

// Starts ffmpeg writing H.264 at fps into video_path. False when it cannot be started.
bool video_encoder_start(VideoEncoder& encoder, const std::string& ffmpeg, const std::string& video_path,
                         int width, int height, int fps, const EncoderSettings& settings);
// Sends one frame of width x height x 3 bytes, top row first. False once ffmpeg has gone.
bool video_encoder_write(VideoEncoder& encoder, const uint8_t* rgb);
// Closes the pipe and waits for ffmpeg. True when it ended with success.
bool video_encoder_finish(VideoEncoder& encoder);

// Muxes video_path (copied) and wav_path (encoded as AAC) into out_path. True on success.
bool mux_video_and_audio(const std::string& ffmpeg, const std::string& video_path, const std::string& wav_path,
                         const std::string& out_path);

struct VideoPart {
    std::string path;
    int64_t frames = 0;  // its length: each part starts where the one before ends, to the frame
};

// Copies a video file's streams into out_path as they are (ffmpeg also writes devices in place).
bool copy_video(const std::string& ffmpeg, const std::string& video_path, const std::string& out_path);

// Joins the videos of `parts` in order (copied through the concat demuxer described in list_path,
// which this writes) with the audio stream of audio_source (copied) into out_path.
bool join_video_parts(const std::string& ffmpeg, const std::vector<VideoPart>& parts, int fps,
                      const std::string& list_path, const std::string& audio_source, const std::string& out_path);

// The comment of a file's metadata, read back through ffmpeg. Empty when it has none.
std::string read_video_comment(const std::string& ffmpeg, const std::string& path);

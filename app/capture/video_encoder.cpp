#include "app/capture/video_encoder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

bool run_to_end(const std::vector<std::string>& args) {
    platform::ChildProcess child;
    std::string error;
    if (!platform::start_child(args, platform::ChildOptions{}, &child, &error)) {
        std::fprintf(stderr, "driftwane: cannot start %s: %s\n", args[0].c_str(), error.c_str());
        return false;
    }
    return platform::wait_child(child) == 0;
}

std::vector<std::string> ffmpeg_head(const std::string& ffmpeg) {
    return {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

std::string find_ffmpeg() {
    if (const char* chosen = std::getenv("DRIFTWANE_FFMPEG"); chosen && *chosen)
        return platform::is_program_file(chosen) ? std::string(chosen) : std::string();
    return platform::find_program_on_path("ffmpeg");
}

std::vector<std::string> encoder_arguments(const EncoderSettings& settings) {
    std::vector<std::string> args;
    if (settings.lossless) {
        // RGB kept as it is: no colour conversion, no chroma subsampling, nothing quantised.
        args = {"-c:v", "libx264rgb", "-preset", "veryfast", "-qp", "0", "-pix_fmt", "rgb24"};
    } else {
        // The preset decides the encoder's share of the work; the trellis quantiser of the slower
        // presets costs a third of all capture time for little gain at these rates.
        struct Choice { const char* preset; const char* crf; };
        static constexpr Choice choices[] = {{"ultrafast", "26"}, {"veryfast", "18"}, {"slow", "16"}};
        const Choice& c = choices[static_cast<int>(settings.quality)];
        // 4:2:0 needs even sides: an odd size gets one black row or column.
        args = {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-preset", c.preset, "-crf", c.crf,
                "-pix_fmt", "yuv420p"};
    }
    if (settings.threads > 0) append(args, {"-threads", std::to_string(settings.threads)});
    if (!settings.comment.empty()) append(args, {"-metadata", "comment=" + settings.comment});
    return args;
}

bool video_encoder_start(VideoEncoder& encoder, const std::string& ffmpeg, const std::string& video_path,
                         int width, int height, int fps, const EncoderSettings& settings) {
    std::vector<std::string> args = ffmpeg_head(ffmpeg);
    append(args, {"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", std::to_string(width) + "x" + std::to_string(height),
                  "-framerate", std::to_string(fps), "-i", "pipe:0", "-an"});
    append(args, encoder_arguments(settings));
    append(args, {"-movflags", "+faststart", "-f", "mp4", video_path});
    platform::ChildOptions options;
    options.pipe_input = true;
    std::string error;
    encoder = VideoEncoder{};
    if (!platform::start_child(args, options, &encoder.process, &error)) {
        std::fprintf(stderr, "driftwane: cannot start %s: %s\n", ffmpeg.c_str(), error.c_str());
        return false;
    }
    encoder.frame_bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    return true;
}

bool video_encoder_write(VideoEncoder& encoder, const uint8_t* rgb) {
    if (encoder.failed) return false;
    if (!platform::write_child_input(encoder.process, rgb, encoder.frame_bytes)) encoder.failed = true;
    return !encoder.failed;
}

bool video_encoder_finish(VideoEncoder& encoder) {
    if (encoder.process.handle == -1) return false;
    const bool ok = platform::wait_child(encoder.process) == 0 && !encoder.failed;
    return ok;
}

bool mux_video_and_audio(const std::string& ffmpeg, const std::string& video_path, const std::string& wav_path,
                         const std::string& out_path) {
    std::vector<std::string> args = ffmpeg_head(ffmpeg);
    append(args, {"-i", video_path, "-i", wav_path, "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac",
                  "-b:a", "256k", "-ar", "44100", "-movflags", "+faststart", "-f", "mp4", out_path});
    return run_to_end(args);
}

bool copy_video(const std::string& ffmpeg, const std::string& video_path, const std::string& out_path) {
    std::vector<std::string> args = ffmpeg_head(ffmpeg);
    append(args, {"-i", video_path, "-map", "0", "-c", "copy", "-movflags", "+faststart", "-f", "mp4", out_path});
    return run_to_end(args);
}

bool join_video_parts(const std::string& ffmpeg, const std::vector<VideoPart>& parts, int fps,
                      const std::string& list_path, const std::string& audio_source, const std::string& out_path) {
    {
        std::ofstream list(list_path, std::ios::binary | std::ios::trunc);
        list << "ffconcat version 1.0\n";
        for (const VideoPart& part : parts) {
            // Quoted: a single quote inside is closed, escaped and reopened.
            // Names in the list are taken from the list's folder: every part goes in by its full path.
            const std::string full = std::filesystem::absolute(part.path).string();
            std::string quoted;
            for (char c : full) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            list << "file '" << quoted << "'\n";
            // Each part from its own time 0 for exactly its frames: a part that also holds the audio
            // (which starts before 0 by the AAC encoder's delay, and may run longer) would otherwise
            // shift its own frames and move every later part.
            char timing[96];
            std::snprintf(timing, sizeof timing, "inpoint 0\nduration %.6f\n",
                          static_cast<double>(part.frames) / static_cast<double>(fps));
            list << timing;
        }
        if (!list.flush()) return false;
    }
    std::vector<std::string> args = ffmpeg_head(ffmpeg);
    // -copyts: the parts' own times, which already run on from one part to the next (the concat
    // demuxer reports a start time of its own that would shift every frame).
    append(args, {"-copyts", "-f", "concat", "-safe", "0", "-i", list_path, "-i", audio_source, "-map", "0:v:0", "-map", "1:a:0",
                  "-c", "copy", "-map_metadata", "-1", "-movflags", "+faststart", "-f", "mp4", out_path});
    return run_to_end(args);
}

std::string read_video_comment(const std::string& ffmpeg, const std::string& path) {
    std::vector<std::string> args = ffmpeg_head(ffmpeg);
    append(args, {"-i", path, "-f", "ffmetadata", "-"});
    platform::ChildOptions options;
    options.pipe_output = true;
    platform::ChildProcess child;
    std::string error;
    if (!platform::start_child(args, options, &child, &error)) return {};
    std::string text;
    char buffer[4096];
    for (long n; (n = platform::read_child_output(child, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    if (platform::wait_child(child) != 0) return {};
    const std::string key = "\ncomment=";
    const size_t at = ("\n" + text).find(key);
    if (at == std::string::npos) return {};
    const size_t start = at + key.size() - 1;
    const size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

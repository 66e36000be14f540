/*
 * Renders a stretch of the production frame by frame and writes it as a folder of PNG files with
 * audio.wav, or as one MP4. run_capture checks the options, settles the paths and then repeats one
 * cycle: pump, frame, read, present, step. Frames ahead of the range go through the cycle too, but
 * are neither read nor stored. The audio is recorded from the start of the run, and frame numbers
 * are turned into byte offsets to cut out the range once the recording is finished. Failures
 * inside the loop are gathered in one flag, so the teardown after it still runs.
 */
#include "app/capture.h"

#include <GL/gl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/deterministic_run.h"
#include "app/png_file.h"
#include "app/video_encoder.h"
#include "audio/wav_file.h"
#include "gl/shell_state.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t bytes_per_second = 176400;  // 44,100 Hz, 16-bit stereo

// Chooses between the two kinds of capture. OR with 0x20 folds ASCII capitals to lower case, so
// "a.MP4" matches as well; the dot and the digit have no case and are compared directly.
bool ends_with_mp4(const char* path) {
    const size_t n = std::strlen(path);
    if (n < 4) return false;
    const char* tail = path + n - 4;
    return tail[0] == '.' && (tail[1] | 0x20) == 'm' && (tail[2] | 0x20) == 'p' && tail[3] == '4';
}

// Where the parts of one capture go. A folder capture writes frame_000000.png ... and audio.wav;
// an MP4 capture works in hidden files beside the output and removes them at the end.
struct CapturePaths {
    bool mp4 = false;
    fs::path out;
    fs::path full_audio;  // everything the virtual device played, from the start
    fs::path audio;       // the captured range
    fs::path video;       // MP4 only: the video stream before the audio is muxed in
};

// The working names are derived from the full output name, so captures to different files in one
// folder do not collide: clips/a.mp4 gives clips/.a.mp4.part-video.mp4. For a folder capture the
// video path stays empty, which remove_quietly skips.
CapturePaths capture_paths(const char* out) {
    CapturePaths p;
    p.out = out;
    p.mp4 = ends_with_mp4(out);
    if (p.mp4) {
        // A bare file name has an empty parent path, which could not be tested as a folder, so "."
        // stands in for it.
        const fs::path dir = p.out.has_parent_path() ? p.out.parent_path() : fs::path(".");
        std::string stem = ".";  // built by appending: GCC 12 warns falsely on "literal" + string
        stem += p.out.filename().string();
        stem += ".part";
        p.full_audio = dir / (stem + "-played.wav");
        p.audio = dir / (stem + "-audio.wav");
        p.video = dir / (stem + "-video.mp4");
    } else {
        p.full_audio = p.out / ".audio-played.part.wav";
        p.audio = p.out / "audio.wav";
    }
    return p;
}

// Clean-up runs on failure paths too, where some files were never created; the error_code overload
// keeps a failed removal from throwing.
void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    if (!path.empty()) fs::remove(path, ignored);
}

// Can the output be written? Creates the folder of a folder capture.
bool prepare_output(const CapturePaths& p) {
    std::error_code error;
    if (p.mp4) {
        const fs::path dir = p.out.has_parent_path() ? p.out.parent_path() : fs::path(".");
        if (!fs::is_directory(dir, error) || access(dir.string().c_str(), W_OK) != 0) {
            std::fprintf(stderr, "driftwane: cannot write %s: its folder does not exist or is not writable\n",
                         p.out.string().c_str());
            return false;
        }
        if (fs::is_directory(p.out, error)) {
            std::fprintf(stderr, "driftwane: cannot write %s: it is a folder\n", p.out.string().c_str());
            return false;
        }
        return true;
    }
    if (fs::exists(p.out, error) && !fs::is_directory(p.out, error)) {
        std::fprintf(stderr, "driftwane: cannot capture into %s: it is a file, not a folder (or name it .mp4)\n",
                     p.out.string().c_str());
        return false;
    }
    // The error is not examined here: the test below decides by the result, so a folder that
    // already exists passes like a new one.
    fs::create_directories(p.out, error);
    if (!fs::is_directory(p.out) || access(p.out.string().c_str(), W_OK) != 0) {
        std::fprintf(stderr, "driftwane: cannot create or write the folder %s\n", p.out.string().c_str());
        return false;
    }
    return true;
}

// Copies bytes [begin, end) of the recorded audio into a WAV file of their own.
bool extract_audio(const fs::path& recorded, const fs::path& out, uint64_t begin, uint64_t end) {
    std::FILE* in = std::fopen(recorded.string().c_str(), "rb");
    if (!in) return false;
    WavWriter writer;
    bool ok = wav_writer_open(writer, out.string().c_str()) && std::fseek(in, static_cast<long>(44 + begin), SEEK_SET) == 0;
    // 32768 samples are 65536 bytes. fread counts in bytes here while the writer is given 16-bit
    // values, hence the factor of 2 in one direction and the division in the other.
    std::vector<int16_t> chunk(32768);
    uint64_t left = end - begin;
    while (ok && left > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, chunk.size() * 2));
        const size_t got = std::fread(chunk.data(), 1, want, in);
        if (got != want) ok = false;  // the recording is shorter than the range
        if (got > 0 && !wav_writer_write(writer, chunk.data(), got / 2)) ok = false;
        left -= got;
    }
    std::fclose(in);
    if (!wav_writer_close(writer)) ok = false;
    return ok;
}

// Threads the software rasterizer renders with: its own setting, else one per core.
long rasterizer_threads() {
    if (const char* set = std::getenv("LP_NUM_THREADS"); set && *set) return std::strtol(set, nullptr, 10);
    return static_cast<long>(std::thread::hardware_concurrency());
}

// A status line on stderr, redrawn in place with a carriage return and shown only when stderr is a
// terminal. The clock starts at construction, so time spent running up to the range counts as well
// and lowers the displayed rate.
class Progress {
public:
    explicit Progress(int64_t total) : total_(total), shown_(isatty(2) != 0), start_(clock::now()) {}
    double seconds() const { return std::chrono::duration<double>(clock::now() - start_).count(); }
    void update(int64_t done) {
        // Redraws on every 15th frame, and on the last one so that the line ends at 100%.
        if (!shown_ || (done % 15 != 0 && done != total_)) return;
        const double seconds = std::chrono::duration<double>(clock::now() - start_).count();
        const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
        // Extrapolates from the average rate so far: 150 of 600 frames in 10 s is 15 fps, so the
        // remaining 450 take 30 s, shown as 0:30.
        const double left = rate > 0.0 ? static_cast<double>(total_ - done) / rate : 0.0;
        std::fprintf(stderr, "\rcapture %5.1f%%  frame %lld/%lld  %5.1f fps  %d:%02d left ",
                     total_ > 0 ? 100.0 * static_cast<double>(done) / static_cast<double>(total_) : 100.0,
                     static_cast<long long>(done), static_cast<long long>(total_), rate,
                     static_cast<int>(left) / 60, static_cast<int>(left) % 60);
        std::fflush(stderr);
    }
    void finish() {
        if (shown_) std::fputc('\n', stderr);
    }

private:
    using clock = std::chrono::steady_clock;
    int64_t total_;
    bool shown_;
    clock::time_point start_;
};

}  // namespace

// Both ends are rounded the same way, so a range ending at some time and another starting there
// meet without a gap or a shared frame. From 0.5 to 1.0 at 25 fps, 12.5 rounds to 13 and the range
// is [13, 25), 12 frames.
CaptureRange capture_range(double from, double to, int fps) {
    CaptureRange range;
    range.first_frame = std::llround(from * fps);
    range.end_frame = std::llround(to * fps);
    return range;
}

// Multiplies before dividing so that rounding errors do not add up over the frames. The result is
// cut to a whole stereo sample, or the channels would swap: frame 1 at 24 fps gives 7350 bytes,
// cut to 7348.
uint64_t audio_bytes_before_frame(int64_t frame, int fps) {
    const uint64_t bytes = static_cast<uint64_t>(frame) * bytes_per_second / static_cast<uint64_t>(fps);
    return bytes - bytes % 4;
}

bool check_capture_options(const AppOptions& options, char* error, int error_size) {
    // A negative time means the option was not given. run_capture applies the same defaults and
    // must stay in step with these.
    const double from = options.from >= 0.0 ? options.from : 0.0;
    const double to = options.to >= 0.0 ? options.to : production_seconds;
    if (from >= production_seconds) {
        std::snprintf(error, static_cast<size_t>(error_size),
                      "driftwane: --from %.3f is beyond the end of the production (%.2f s)", from, production_seconds);
        return false;
    }
    if (to <= from) {
        std::snprintf(error, static_cast<size_t>(error_size), "driftwane: --to %.3f must come after --from %.3f", to,
                      from);
        return false;
    }
    const CaptureRange range = capture_range(from, to, options.fps);
    // Rounding can empty a range that is valid in seconds: 0.010 to 0.015 at 30 fps rounds to
    // frame 0 at both ends.
    if (range.end_frame <= range.first_frame) {
        std::snprintf(error, static_cast<size_t>(error_size), "driftwane: the range %.3f to %.3f holds no frame at %d fps",
                      from, to, options.fps);
        return false;
    }
    return true;
}

int run_capture(const AppOptions& options) {
    char error[256];
    if (!check_capture_options(options, error, sizeof error)) {
        std::fprintf(stderr, "%s\n", error);
        return 2;
    }
    const CapturePaths paths = capture_paths(options.capture);
    std::string ffmpeg;
    if (paths.mp4) {
        if (!video_export_supported()) {
            std::fprintf(stderr,
                         "driftwane: this build cannot write .mp4; capture to a folder of PNG frames and "
                         "audio.wav instead (--capture FOLDER)\n");
            return 1;
        }
        ffmpeg = find_ffmpeg();
        if (ffmpeg.empty()) {
            std::fprintf(stderr,
                         "driftwane: ffmpeg is needed for .mp4 and was not found; install it, or capture to a "
                         "folder of PNG frames instead (--capture FOLDER)\n");
            return 1;
        }
    }
    // Everything that can be refused cheaply is refused before the production starts.
    if (!prepare_output(paths)) return 1;

    const double from = options.from >= 0.0 ? options.from : 0.0;
    const double to = options.to >= 0.0 ? options.to : production_seconds;
    const CaptureRange range = capture_range(from, to, options.fps);

    auto clean_up = [&](bool failed) {
        remove_quietly(paths.full_audio);
        remove_quietly(paths.video);
        if (paths.mp4) {
            remove_quietly(paths.audio);
            if (failed) remove_quietly(paths.out);
        }
    };

    if (!deterministic_begin(options, paths.full_audio.string().c_str())) {
        std::fprintf(stderr, "driftwane: the production could not start for the capture\n");
        clean_up(true);
        return 1;
    }
    const int w = shell.window_width, h = shell.window_height;
    // Three bytes per pixel, reused for each frame; widening before the multiplication keeps the
    // size out of int arithmetic. 1280x720 needs 2,764,800 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);

    VideoEncoder encoder;
    bool ok = true;
    // No early return here: the production is already running, and the loop is skipped while the
    // teardown below still happens.
    if (paths.mp4 && !video_encoder_start(encoder, ffmpeg, paths.video.string(), w, h, options.fps)) ok = false;

    Progress progress(range.end_frame - range.first_frame);
    char frame_name[32];
    bool interrupted = false;
    while (ok && deterministic_frame_index() < range.end_frame) {
        if (!deterministic_pump()) {
            interrupted = true;
            break;
        }
        const int64_t frame = deterministic_frame_index();
        // The loop condition already keeps the frame below end_frame, so only the lower bound is
        // tested.
        const bool captured = frame >= range.first_frame;
        deterministic_frame(captured);
        if (captured) {
            // Read before presenting, because a buffer swap may leave the contents of the back
            // buffer undefined.
            deterministic_read_frame(pixels.data(), w, h);
            if (paths.mp4) {
                if (!video_encoder_write(encoder, pixels.data())) {
                    std::fprintf(stderr, "\ndriftwane: ffmpeg stopped taking frames\n");
                    ok = false;
                }
            } else {
                // Files are numbered from the start of the range: with first_frame 120, frame 120
                // becomes frame_000000.png.
                std::snprintf(frame_name, sizeof frame_name, "frame_%06lld.png",
                              static_cast<long long>(frame - range.first_frame));
                if (!write_png_rgb((paths.out / frame_name).string().c_str(), pixels.data(), w, h)) ok = false;
            }
            deterministic_present();
            progress.update(frame + 1 - range.first_frame);
        }
        deterministic_step();
    }
    // One more fill so the recording reaches past the last captured frame's audio.
    if (ok && !interrupted) deterministic_step();
    progress.finish();
    const double seconds = progress.seconds();
    // An interruption before the range begins would make this negative, so it is held at 0.
    const int64_t frames_done = std::max<int64_t>(0, deterministic_frame_index() - range.first_frame);
    char renderer[128] = "GL";
    // glGetString needs a current GL context, so the name is copied out before deterministic_end.
    if (const auto* name = glGetString(GL_RENDERER)) std::snprintf(renderer, sizeof renderer, "%s", name);
    deterministic_end();  // finishes the recording
    std::fprintf(stderr, "driftwane: %lld frames at %dx%d in %.1f s: %.1f frames per second (%s, %ld threads)\n",
                 static_cast<long long>(std::min(frames_done, range.end_frame - range.first_frame)), w, h, seconds,
                 seconds > 0.0 ? static_cast<double>(frames_done) / seconds : 0.0, renderer,
                 rasterizer_threads());

    // Runs after interruptions and errors too, and has to come before the mux, which reads the
    // finished video file.
    if (paths.mp4 && !video_encoder_finish(encoder)) ok = false;
    if (ok && !interrupted) {
        // Both offsets count from the start of the run, like the recording: frames 60 to 120 at 60
        // fps are bytes 176400 to 352800, one second.
        ok = extract_audio(paths.full_audio, paths.audio, audio_bytes_before_frame(range.first_frame, options.fps),
                           audio_bytes_before_frame(range.end_frame, options.fps));
        if (!ok) std::fprintf(stderr, "driftwane: writing the captured audio failed\n");
    }
    if (ok && !interrupted && paths.mp4) {
        ok = mux_video_and_audio(ffmpeg, paths.video.string(), paths.audio.string(), paths.out.string());
        if (!ok) std::fprintf(stderr, "driftwane: ffmpeg could not write %s\n", paths.out.string().c_str());
    }
    if (interrupted) std::fprintf(stderr, "driftwane: capture interrupted\n");
    clean_up(!ok || interrupted);
    return ok && !interrupted ? 0 : 1;
}

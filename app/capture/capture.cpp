#include "app/capture/capture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/capture/capture_jobs.h"
#include "app/capture/capture_output.h"
#include "app/capture/capture_progress.h"
#include "app/deterministic_run.h"
#include "app/capture/frame_readback.h"
#include "app/capture/frame_writer.h"
#include "app/png_file.h"
#include "app/sync_link.h"
#include "app/capture/video_encoder.h"
#include "gl/shell_state.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t bytes_per_second = 176400;  // 44,100 Hz, 16-bit stereo
// Frame buffers between the renderer and the writers beyond one for each writer: the renderer can
// run three frames ahead of the slowest writer before it waits.
constexpr int spare_buffers = 3;

// What a capture process is asked to do: the whole range, or one segment of it.
struct CaptureJob {
    CaptureRange range;     // the whole capture
    CaptureRange frames;    // the frames this process draws
    bool records_audio = true;  // the whole range's audio (one process of a capture does it)
    bool segment = false;
    bool child = false;     // started by a parallel capture: progress goes to it, no summary line
};

struct WriteTarget {
    const CapturePaths* paths = nullptr;
    int64_t first_frame = 0;  // frame files are numbered from the capture's first frame
    VideoEncoder* encoder = nullptr;
};

bool write_png_frame(void* user, int64_t index, const uint8_t* rgb) {
    const WriteTarget& t = *static_cast<WriteTarget*>(user);
    const std::string path = (t.paths->out / frame_file_name(index - t.first_frame)).string();
    return write_png_rgb(path.c_str(), rgb, shell.window_width, shell.window_height);
}

bool write_video_frame(void* user, int64_t, const uint8_t* rgb) {
    const WriteTarget& t = *static_cast<WriteTarget*>(user);
    if (video_encoder_write(*t.encoder, rgb)) return true;
    std::fprintf(stderr, "\ndriftwane: ffmpeg stopped taking frames\n");
    return false;
}

// Threads the software rasterizer renders with: its own setting, else one per processor.
long rasterizer_threads() {
    if (const char* set = std::getenv("LP_NUM_THREADS"); set && *set) return std::strtol(set, nullptr, 10);
    return platform::processor_count();
}

// PNG writers ($DRIFTWANE_PNG_THREADS, or one for every three rasterizer threads): a 720p frame
// takes one core about 50 ms to deflate, longer than the renderer needs for most frames.
int png_writer_threads(long rasterizer) {
    const char* set = std::getenv("DRIFTWANE_PNG_THREADS");
    if (set && *set) return std::max(1, static_cast<int>(std::strtol(set, nullptr, 10)));
    return static_cast<int>(std::clamp<long>(rasterizer / 3, 2, 8));
}

EncoderSettings encoder_settings(const AppOptions& options, const CaptureJob& job) {
    EncoderSettings settings;
    settings.quality = static_cast<CaptureQuality>(options.quality);
    settings.lossless = options.lossless;
    if (const char* threads = std::getenv("DRIFTWANE_ENCODER_THREADS"); threads && *threads)
        settings.threads = static_cast<int>(std::strtol(threads, nullptr, 10));
    if (job.segment) {
        SegmentNote note;
        note.index = options.segment_index;
        note.count = options.segment_count;
        note.frames = job.frames;
        note.range = job.range;
        note.fps = options.fps;
        note.width = shell.window_width;
        note.height = shell.window_height;
        note.lossless = options.lossless;
        settings.comment = format_segment_note(note);
    }
    return settings;
}

// A child of a parallel capture tells its parent how far it is, one line per frame drawn, and at
// the end how many frames from its segment's start are written.
void report_to_parent(int64_t frames_done) {
    std::printf("%lld\n", static_cast<long long>(frames_done));
    std::fflush(stdout);
}

void report_written(int64_t frames) {
    std::printf("written %lld\n", static_cast<long long>(frames));
    std::fflush(stdout);
}

int run_capture_process(const AppOptions& options, const CaptureJob& job) {
    CapturePaths paths = capture_paths(options.capture, job.segment ? "-segment" + std::to_string(options.segment_index) : "");
    std::string ffmpeg;
    if (!find_capture_encoder(paths, &ffmpeg)) return 1;
    if (!prepare_output(paths)) return 1;

    if (!deterministic_begin(options, job.records_audio ? paths.full_audio.string().c_str() : nullptr)) {
        std::fprintf(stderr, "driftwane: the production could not start for the capture\n");
        remove_working_files(paths);
        return 1;
    }
    sync_link_begin(options, true);
    const int w = shell.window_width, h = shell.window_height;
    const size_t frame_bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
    frame_readback_begin(w, h);

    VideoEncoder encoder;
    bool ok = true;
    if (paths.mp4 && !video_encoder_start(encoder, ffmpeg, paths.video.string(), w, h, options.fps,
                                          encoder_settings(options, job)))
        ok = false;
    WriteTarget target{&paths, job.range.first_frame, &encoder};
    const int writers = paths.mp4 ? 1 : png_writer_threads(rasterizer_threads());
    FrameWriter writer(frame_bytes, writers + spare_buffers, writers,
                       paths.mp4 ? write_video_frame : write_png_frame, &target);

    const int64_t frame_count = job.frames.end_frame - job.frames.first_frame;
    CaptureProgress progress(frame_count);
    int64_t collected = 0;
    auto collect_one = [&]() {
        uint8_t* pixels = writer.acquire();
        if (!pixels) {
            ok = false;
            return;
        }
        frame_readback_collect(pixels);
        writer.submit(job.frames.first_frame + collected);
        ++collected;
        if (job.child)
            report_to_parent(collected);
        else
            progress.update(collected);
    };

    // Frames before the segment run the logic only; after it, the audio of the rest of the range
    // is still played when this process records it.
    const int64_t last = job.records_audio ? job.range.end_frame : job.frames.end_frame;
    bool interrupted = false;
    while (ok && deterministic_frame_index() < last) {
        if (!deterministic_pump()) {
            interrupted = true;
            break;
        }
        const int64_t frame = deterministic_frame_index();
        const bool drawn = frame >= job.frames.first_frame && frame < job.frames.end_frame;
        deterministic_frame(drawn);
        if (drawn) {
            frame_readback_start();
            if (frame_readback_pending() >= frame_readback_depth()) collect_one();
            deterministic_present();
        }
        deterministic_step();
    }
    while (ok && frame_readback_pending() > 0) collect_one();
    // One more fill so the recording reaches past the last kept frame's audio (the output fills in
    // whole blocks of 8 samples, so the recording ends up to 7 samples short of the cursor).
    if (ok) deterministic_step();
    if (!writer.finish()) ok = false;
    if (job.child && ok) report_written(collected);
    if (!job.child) progress.finish();
    const double seconds = progress.seconds();
    char renderer[128] = "GL";
    if (const auto* name = glGetString(GL_RENDERER)) std::snprintf(renderer, sizeof renderer, "%s", name);
    frame_readback_end();
    deterministic_end();  // finishes the recording
    if (!job.child)
        std::fprintf(stderr, "driftwane: %lld frames at %dx%d in %.1f s: %.1f frames per second (%s, %ld threads)\n",
                     static_cast<long long>(collected), w, h, seconds,
                     seconds > 0.0 ? static_cast<double>(collected) / seconds : 0.0, renderer, rasterizer_threads());

    if (paths.mp4 && !video_encoder_finish(encoder)) ok = false;
    // The audio of the frames there are: all of them, or those kept by an interrupted folder capture
    // (of a parallel capture, its parent writes it: it knows which frames all processes kept).
    const bool audio_wanted = job.records_audio && (!interrupted || (!paths.mp4 && !job.child));
    const int64_t audio_end = interrupted ? job.frames.first_frame + collected : job.range.end_frame;
    bool audio_ok = false;
    if (ok && audio_wanted) {
        audio_ok = extract_audio(paths.full_audio, paths.audio, audio_bytes_before_frame(job.range.first_frame, options.fps),
                                 audio_bytes_before_frame(audio_end, options.fps));
        if (!audio_ok) {
            remove_quietly(paths.audio);
            std::fprintf(stderr, "driftwane: writing the captured audio failed\n");
            if (!interrupted) ok = false;
        }
    }
    if (ok && !interrupted && paths.mp4) {
        if (job.records_audio)
            ok = mux_video_and_audio(ffmpeg, paths.video.string(), paths.audio.string(), paths.finished);
        else
            ok = copy_video(ffmpeg, paths.video.string(), paths.finished);
        if (!ok) std::fprintf(stderr, "driftwane: ffmpeg could not write %s\n", paths.out.string().c_str());
        if (ok) ok = commit_output(paths);
    }
    if (interrupted && !job.child) {
        if (paths.mp4)
            std::fprintf(stderr, "driftwane: capture interrupted; %s was not written\n", paths.out.string().c_str());
        else if (audio_ok)
            std::fprintf(stderr, "driftwane: capture interrupted; the %lld frames written are kept, with audio.wav for them\n",
                         static_cast<long long>(collected));
        else
            std::fprintf(stderr, "driftwane: capture interrupted; the %lld frames written are kept, audio.wav is missing%s\n",
                         static_cast<long long>(collected),
                         job.records_audio ? "" : " (segment 1 of the capture writes it)");
    }
    remove_working_files(paths);
    return ok && !interrupted ? 0 : 1;
}

}  // namespace

bool check_capture_options(const AppOptions& options, char* error, int error_size) {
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
    if (range.end_frame <= range.first_frame) {
        std::snprintf(error, static_cast<size_t>(error_size), "driftwane: the range %.3f to %.3f holds no frame at %d fps",
                      from, to, options.fps);
        return false;
    }
    if (options.segment_count > range.end_frame - range.first_frame) {
        std::snprintf(error, static_cast<size_t>(error_size),
                      "driftwane: --segment %d/%d: the range holds only %lld frames", options.segment_index,
                      options.segment_count, static_cast<long long>(range.end_frame - range.first_frame));
        return false;
    }
    return true;
}

int capture_job_count(const AppOptions& options, int processors) {
    if (options.segment_count > 0) return 1;
    const CaptureRange range = capture_range_of(options);
    // A process costs its start-up and the logic of the frames before its segment: worth it for a
    // few seconds of frames at least.
    const int64_t worth = (range.end_frame - range.first_frame) / (2 * static_cast<int64_t>(options.fps));
    const int wanted = options.jobs > 0 ? options.jobs : default_capture_jobs(processors);
    return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(wanted, worth)));
}

int run_capture(const AppOptions& options) {
    char error[256];
    if (!check_capture_options(options, error, sizeof error)) {
        std::fprintf(stderr, "%s\n", error);
        return 2;
    }
    const int jobs = capture_job_count(options, platform::processor_count());
    if (jobs > 1) return run_parallel_capture(options, jobs);

    CaptureJob job;
    job.range = capture_range_of(options);
    job.frames = job.range;
    if (options.segment_count > 0) {
        job.segment = true;
        job.frames = segment_range(job.range, options.segment_index, options.segment_count);
        job.records_audio = options.segment_index == 1;
    }
    job.child = capture_child_process();
    return run_capture_process(options, job);
}

bool capture_child_process() {
    const char* child = std::getenv(capture_child_variable);
    return child && *child;
}

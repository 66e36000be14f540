/*
 * Runs one capture as several child processes of this same program and puts their work together.
 * run_parallel_capture cuts the range into numbered segments, keeps up to `jobs` children running,
 * and polls them until none is left. Each child has a reader thread in follow, which turns its
 * output lines into counts that the polling loop reads through a shared Running object. An MP4 is
 * then joined from part files and committed, while a folder is written directly by the children
 * and trimmed to its unbroken frames after an interrupt. Signal handlers are replaced just for the
 * run, and working files are removed last.
 */
#include "app/capture/capture_jobs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/capture/capture_plan.h"
#include "app/capture/capture_interrupted.h"
#include "app/capture/capture_output.h"
#include "app/capture/capture_progress.h"
#include "app/capture/video_encoder.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

// The handler does nothing but set this flag; the polling loop sees it within about 100 ms and
// does the real stopping outside the handler.
volatile std::sig_atomic_t stop_requested = 0;
void request_stop(int) { stop_requested = 1; }

// One segment process and what it has told us.
struct Running {
    // Counted from 1, as in --segment K/N, so the outcome of a segment is stored at index segment
    // - 1.
    int segment = 0;
    platform::ChildProcess process;
    // Runs follow on this very object, so the object must stay at its address and outlive the
    // thread; it is joined before the object is erased.
    std::thread reader;
    // Atomic because the polling loop reads it while the reader thread is still writing it.
    std::atomic<int64_t> frames_done{0};
    int64_t written = 0;  // read once finished
    // Set as the reader's last step, so a join after seeing it true hardly waits.
    std::atomic<bool> finished{false};
    int exit_code = -1;
};

// Reads the child's lines (frames drawn so far; "written N" at the end) until it ends, then waits
// for it.
void follow(Running* run) {
    char buffer[256];
    // Lives outside the read loop because a read may end in the middle of a line; the rest arrives
    // with the next one.
    std::string line;
    for (long n; (n = platform::read_child_output(run->process, buffer, sizeof buffer)) > 0;) {
        for (long i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                // Characters past the 64th are dropped, so output without line breaks cannot make
                // the string grow.
                if (line.size() < 64) line += buffer[i];
                continue;
            }
            long long value = 0;
            // The worded form is tried first: "written 120" sets written to 120, a bare "57" sets
            // frames_done to 57, and a line that fits neither is ignored.
            if (std::sscanf(line.c_str(), "written %lld", &value) == 1)
                run->written = value;
            else if (std::sscanf(line.c_str(), "%lld", &value) == 1)
                run->frames_done = value;
            line.clear();
        }
    }
    // The exit code is stored before finished is raised, since the polling loop acts on the code
    // once it sees the flag.
    run->exit_code = platform::wait_child(run->process);
    run->finished = true;
}

// Seventeen significant digits bring a double back unchanged, so a child rounds --from and --to to
// the same frames as the parent.
std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The command line of segment k of n: the same capture, narrowed to one segment.
std::vector<std::string> segment_arguments(const std::string& program, const AppOptions& options,
                                           const std::string& out, int k, int n) {
    static const char* const qualities[] = {"draft", "good", "best"};
    std::vector<std::string> args = {program, "--capture", out, "--segment", std::to_string(k) + "/" + std::to_string(n),
                                     "--fps", std::to_string(options.fps)};
    // Options left at their defaults are not passed on: a negative time or a zero width means not
    // given, and the child then applies the same default itself.
    if (!options.lossless) args.insert(args.end(), {"--quality", qualities[options.quality]});
    if (options.from >= 0.0) args.insert(args.end(), {"--from", number(options.from)});
    if (options.to >= 0.0) args.insert(args.end(), {"--to", number(options.to)});
    if (options.width > 0) args.insert(args.end(), {"--size", std::to_string(options.width) + "x" + std::to_string(options.height)});
    if (options.lossless) args.emplace_back("--lossless");
    if (options.show_overlay) args.emplace_back("--overlay");
    if (options.tune) args.insert(args.end(), {"--tune", options.tune});
    return args;
}

// Used both when a child is started and when the parts are joined, so the two agree: segment 3 is
// part_00003.mp4.
std::string part_name(int k) {
    char name[32];
    std::snprintf(name, sizeof name, "part_%05d.mp4", k);
    return name;
}

}  // namespace

// Half the processors, held between 1 and 16: 8 give 4 jobs, 1 gives 1, and 64 give 16.
int default_capture_jobs(int processors) {
    // Two rasterizer threads a process: one process renders on few threads more efficiently than on
    // many (its frames' set-up and read-back run on one), while each process also holds its own
    // context, frame buffers and encoder, which keeps their number moderate.
    return std::max(1, std::min(16, processors / 2));
}

int run_parallel_capture(const AppOptions& options, int jobs) {
    const CaptureRange range = capture_range_of(options);
    const int64_t total = range.end_frame - range.first_frame;
    // More segments than processes, so that the heavy screens do not all fall to one of them.
    const int64_t shortest = std::max<int64_t>(1, options.fps);  // frames a segment has at least
    // With 4 jobs at 60 fps, 600 frames allow 10 one-second segments, below the 12 of 3 * jobs, so
    // 10 are made. For 120 frames just 2 would fit, but the count never drops below jobs, so 4
    // segments of 30 frames result.
    const int segments = static_cast<int>(std::max<int64_t>(jobs, std::min<int64_t>(3 * jobs, total / shortest)));

    CapturePaths paths = capture_paths(options.capture);
    std::string ffmpeg;
    if (!find_capture_encoder(paths, &ffmpeg)) return 1;
    const std::string program = platform::own_program_path();
    if (program.empty()) {
        std::fprintf(stderr, "driftwane: cannot find this program's own file to start the capture processes; use --jobs 1\n");
        return 1;
    }
    // From here on the output may have been opened or its folder created, so a later return has to
    // go through remove_working_files.
    if (!prepare_output(paths)) return 1;

    // An MP4 is made of parts in a working folder beside it.
    fs::path parts_dir;
    std::error_code error;
    if (paths.mp4) {
        // A bare file name has an empty parent path, which stands for the current folder.
        const fs::path dir = paths.out.has_parent_path() ? paths.out.parent_path() : fs::path(".");
        std::string name = ".";
        name += paths.out.filename().string();
        name += ".parts-";
        // The clock reading keeps the folder names of separate runs to the same output apart.
        name += std::to_string(static_cast<long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
        parts_dir = dir / name;
        if (!fs::create_directory(parts_dir, error)) {
            std::fprintf(stderr, "driftwane: cannot create %s: %s\n", parts_dir.string().c_str(), error.message().c_str());
            remove_working_files(paths);
            return 1;
        }
    }

    const int processors = platform::processor_count();
    // Threads for each process: 16 processors and 4 jobs give 4, and more jobs than processors
    // still give 1.
    const int share = std::max(1, processors / jobs);
    platform::ChildOptions child_options;
    child_options.pipe_output = true;
    child_options.environment = {std::string(capture_child_variable) + "=1", "LP_NUM_THREADS=" + std::to_string(share),
                                 "DRIFTWANE_ENCODER_THREADS=" + std::to_string(share)};

    // Cleared before the handlers go in, so that a signal arriving right after them is not lost.
    stop_requested = 0;
    auto previous_int = std::signal(SIGINT, request_stop);
    auto previous_term = std::signal(SIGTERM, request_stop);

    CaptureProgress progress(total);
    std::vector<std::unique_ptr<Running>> running;
    // Entries start as incomplete with nothing written, which is the right outcome for a segment
    // that is never started.
    std::vector<SegmentOutcome> outcomes(static_cast<size_t>(segments));
    int64_t finished_frames = 0;
    int next = 1;
    bool failed = false, interrupted = false;
    while (true) {
        // Children are told to stop once; the loop then goes on until each has ended and its
        // reader is joined.
        if (stop_requested && !interrupted) {
            interrupted = true;
            for (auto& run : running) platform::stop_child(run->process);
        }
        while (!failed && !interrupted && next <= segments && static_cast<int>(running.size()) < jobs) {
            auto run = std::make_unique<Running>();
            run->segment = next;
            // Folder children all write into the one output folder, while MP4 children each get a
            // part file of their own.
            const std::string out = paths.mp4 ? (parts_dir / part_name(next)).string() : paths.out.string();
            std::string reason;
            if (!platform::start_child(segment_arguments(program, options, out, next, segments), child_options,
                                       &run->process, &reason)) {
                std::fprintf(stderr, "driftwane: cannot start a capture process: %s\n", reason.c_str());
                failed = true;
                break;
            }
            // The thread keeps the raw pointer; moving the unique_ptr into the vector afterwards
            // does not move the object itself.
            run->reader = std::thread(follow, run.get());
            running.push_back(std::move(run));
            ++next;
        }
        int64_t done = finished_frames;
        for (auto it = running.begin(); it != running.end();) {
            Running& run = **it;
            if (run.finished) {
                run.reader.join();
                // After an interrupt a nonzero exit is expected and is not reported as a failure.
                // Otherwise the first failure is printed and the other children are stopped, since
                // the capture can no longer be completed.
                if (run.exit_code != 0 && !interrupted) {
                    if (!failed) std::fprintf(stderr, "driftwane: the capture of segment %d of %d failed\n", run.segment, segments);
                    failed = true;
                    for (auto& other : running) platform::stop_child(other->process);
                }
                const CaptureRange part = segment_range(range, run.segment, segments);
                // A successful segment counts with its full length, whatever its last report said;
                // a stopped one counts with the frames it reported.
                finished_frames += run.exit_code == 0 ? part.end_frame - part.first_frame : run.frames_done.load();
                outcomes[static_cast<size_t>(run.segment - 1)] =
                    SegmentOutcome{run.exit_code == 0, run.written, run.frames_done.load()};
                it = running.erase(it);
                continue;
            }
            done += run.frames_done;
            ++it;
        }
        progress.update(done);
        // Leaving only when nothing is running means that every reader has been joined; destroying
        // a joinable std::thread would end the program.
        if (running.empty() && (failed || interrupted || next > segments)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    progress.finish();

    bool ok = !failed && !interrupted;
    if (ok && paths.mp4) {
        std::vector<VideoPart> parts;
        for (int k = 1; k <= segments; ++k) {
            const CaptureRange part = segment_range(range, k, segments);
            // The frame count comes from the same segment_range call that the range is cut with,
            // so the parts add up to the total.
            parts.push_back(VideoPart{(parts_dir / part_name(k)).string(), part.end_frame - part.first_frame});
        }
        ok = join_video_parts(ffmpeg, parts, options.fps, (parts_dir / "parts.txt").string(), parts.front().path,
                              paths.finished);
        if (!ok) std::fprintf(stderr, "driftwane: ffmpeg could not join the parts into %s\n", paths.out.string().c_str());
        // The output is replaced only after a successful join; until then the earlier file at that
        // path stays.
        if (ok) ok = commit_output(paths);
    }
    // Stopped with a folder: its frames and audio.wav are made to fit (a second interrupt meanwhile
    // would leave them unfit: it waits for this).
    if (interrupted && !paths.mp4) keep_unbroken_run(paths, range, options.fps, outcomes);
    // Restored only now, so a further interrupt during the trimming above just sets the flag
    // again.
    std::signal(SIGINT, previous_int);
    std::signal(SIGTERM, previous_term);
    remove_working_files(paths);
    // The error_code form does not throw, and a folder that cannot be removed does not change the
    // exit code.
    if (!parts_dir.empty()) fs::remove_all(parts_dir, error);
    const double seconds = progress.seconds();
    if (ok)
        std::fprintf(stderr,
                     "driftwane: %lld frames in %.1f s: %.1f frames per second (%d processes at once, %d segments, "
                     "%d rasterizer threads each)\n",
                     static_cast<long long>(total), seconds, seconds > 0.0 ? static_cast<double>(total) / seconds : 0.0,
                     jobs, segments, share);
    if (interrupted && paths.mp4)
        std::fprintf(stderr, "driftwane: capture interrupted; %s was not written\n", paths.out.string().c_str());
    return ok ? 0 : 1;
}

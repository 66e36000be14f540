/*
 * Decides where a capture's files lie, checks that they can be written, and finishes or clears
 * them. A caller gets a CapturePaths from capture_paths, passes it to prepare_output, writes its
 * files, calls commit_output for an MP4, and ends with remove_working_files. That struct carries
 * the state between the steps: whether the folder was created here, and whether the output was
 * committed. The rest cuts a range out of recorded audio and names frames.
 */
#include "app/capture/capture_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "app/capture/video_encoder.h"
#include "audio/wav_file.h"

namespace fs = std::filesystem;

bool ends_with_mp4(const char* path) {
    const size_t n = std::strlen(path);
    if (n < 4) return false;
    const char* tail = path + n - 4;
    // Setting bit 0x20 turns an ASCII capital into its small letter, so .MP4 and .Mp4 count too.
    return tail[0] == '.' && (tail[1] | 0x20) == 'm' && (tail[2] | 0x20) == 'p' && tail[3] == '4';
}

// For "clips/a.mp4" with the tag "-2" the video becomes "clips/.a.mp4-2.part-video.mp4".
CapturePaths capture_paths(const char* out, const std::string& tag) {
    CapturePaths p;
    p.out = out;
    p.mp4 = ends_with_mp4(out);
    if (p.mp4) {
        // Beside the output; a bare name stays bare (no "./"), as the encoder may be a program of
        // another system that reads paths its own way (a Unix ffmpeg started by Wine).
        const fs::path dir = p.out.parent_path();
        std::string stem = ".";  // built by appending: GCC 12 warns falsely on "literal" + string
        stem += p.out.filename().string();
        stem += tag;
        stem += ".part";
        p.full_audio = dir / (stem + "-played.wav");
        p.audio = dir / (stem + "-audio.wav");
        p.video = dir / (stem + "-video.mp4");
        // Registered for removal on a signal; remove_working_files takes them off that list again.
        for (const fs::path* working : {&p.full_audio, &p.audio, &p.video}) remove_on_signal(working->string());
    } else {
        // In a folder only the full recording is a working file; audio.wav is part of the result
        // and video stays empty.
        p.full_audio = p.out / (".audio-played" + tag + ".part.wav");
        p.audio = p.out / "audio.wav";
    }
    return p;
}

bool find_capture_encoder(const CapturePaths& paths, std::string* ffmpeg) {
    if (!paths.mp4) return true;
    *ffmpeg = find_ffmpeg();
    if (!ffmpeg->empty()) return true;
    std::fprintf(stderr,
                 "driftwane: ffmpeg is needed for .mp4 and was not found on PATH; install it, or capture to a folder "
                 "of PNG frames instead (--capture FOLDER)\n");
    return false;
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    // An empty path is skipped, so callers may pass paths that their kind of capture does not use;
    // a file that does not exist is no error.
    if (!path.empty()) fs::remove(path, ignored);
}

namespace {

bool writable_folder(const fs::path& dir) {
    // A probe file says it for every system (permissions, read-only mounts).
    const fs::path probe = dir / ".driftwane-write-probe";
    std::FILE* file = std::fopen(probe.string().c_str(), "wb");
    if (!file) return false;
    std::fclose(file);
    remove_quietly(probe);
    return true;
}

}  // namespace

bool prepare_output(CapturePaths& p) {
    std::error_code error;
    // The link itself is looked at, so a dangling link counts as existing and is refused as a
    // folder below, while a link to a folder is accepted.
    const fs::file_status status = fs::symlink_status(p.out, error);
    const bool exists = fs::exists(status);
    if (p.mp4) {
        const fs::path dir = p.out.has_parent_path() ? p.out.parent_path() : fs::path(".");
        if (!fs::is_directory(dir, error) || !writable_folder(dir)) {
            std::fprintf(stderr, "driftwane: cannot write %s: its folder does not exist or is not writable\n",
                         p.out.string().c_str());
            return false;
        }
        if (fs::is_directory(p.out, error)) {
            std::fprintf(stderr, "driftwane: cannot write %s: it is a folder\n", p.out.string().c_str());
            return false;
        }
        std::string reason;
        if (!output_file_open(p.final_file, p.out.string().c_str(), reason)) {
            std::fprintf(stderr, "driftwane: %s\n", reason.c_str());
            return false;
        }
        // Where the output has a temporary, the encoder writes there and the commit puts it in
        // place; without one it writes to the target itself.
        p.finished = p.final_file.temporary.empty() ? p.final_file.target : p.final_file.temporary;
        return true;
    }
    if (exists && !fs::is_directory(p.out, error)) {
        std::fprintf(stderr, "driftwane: cannot capture into %s: it is a file, not a folder (or name it .mp4)\n",
                     p.out.string().c_str());
        return false;
    }
    // Noted before the folder is created, because afterwards it exists in either case.
    p.created_folder = !exists;
    fs::create_directories(p.out, error);
    if (!fs::is_directory(p.out) || !writable_folder(p.out)) {
        std::fprintf(stderr, "driftwane: cannot create or write the folder %s%s%s\n", p.out.string().c_str(),
                     error ? ": " : "", error ? error.message().c_str() : "");
        if (p.created_folder) fs::remove(p.out, error);
        return false;
    }
    return true;
}

bool commit_output(CapturePaths& p) {
    std::string reason;
    if (!output_file_commit(p.final_file, reason)) {
        std::fprintf(stderr, "driftwane: %s\n", reason.c_str());
        return false;
    }
    // Without this mark remove_working_files would discard the finished output.
    p.committed = true;
    return true;
}

void remove_working_files(CapturePaths& p) {
    remove_quietly(p.full_audio);
    remove_quietly(p.video);
    if (p.mp4) {
        // Only an MP4's range audio is removed, as it has been muxed into the video; a folder
        // keeps its audio.wav.
        remove_quietly(p.audio);
        for (const fs::path* working : {&p.full_audio, &p.audio, &p.video}) keep_on_signal(working->string());
        if (!p.committed) output_file_discard(p.final_file);
    } else if (p.created_folder) {
        std::error_code ec;
        fs::remove(p.out, ec);  // only while empty: a folder this run made and wrote nothing into
    }
}

bool extract_audio(const fs::path& recorded, const fs::path& out, uint64_t begin, uint64_t end) {
    std::FILE* in = std::fopen(recorded.string().c_str(), "rb");
    if (!in) return false;
    WavWriter writer;
    // Offsets count from the first sample, so the 44 bytes of the WAV header are added.
    bool ok = wav_writer_open(writer, out.string().c_str()) && std::fseek(in, static_cast<long>(44 + begin), SEEK_SET) == 0;
    std::vector<int16_t> chunk(32768);
    uint64_t left = end - begin;
    while (ok && left > 0) {
        // At most 65,536 bytes a turn: the chunk holds 32,768 samples of 2 bytes.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, chunk.size() * 2));
        const size_t got = std::fread(chunk.data(), 1, want, in);
        if (got != want) ok = false;  // the recording is shorter than the range
        if (got > 0 && !wav_writer_write(writer, chunk.data(), got / 2)) ok = false;
        left -= got;
    }
    std::fclose(in);
    // The writer is closed after a failure too, and a failed close fails the whole copy.
    if (!wav_writer_close(writer)) ok = false;
    return ok;
}

// Six digits at least: 42 gives frame_000042.png, and a longer number is written in full.
std::string frame_file_name(int64_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(index));
    return name;
}

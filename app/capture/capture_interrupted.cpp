/*
 * Settles what remains of a folder capture whose segment processes were stopped part way. Only the
 * frames from the start of the range up to the first gap are kept. keep_unbroken_run counts them,
 * deletes the frame files beyond them and renders an audio.wav cut to the same length, so that
 * picture and sound still match.
 */
#include "app/capture/capture_interrupted.h"

#include <algorithm>
#include <cstdio>

#include "app/production_hooks.h"
#include "app/render_audio.h"

// Walks the segments in order and stops at the first one that is short. With three segments of 100
// frames, the first complete, the second with 40 written and the third with 70, the result is 140;
// the third does not count.
int64_t unbroken_frames(const CaptureRange& range, const std::vector<SegmentOutcome>& segments) {
    const int n = static_cast<int>(segments.size());
    int64_t frames = 0;
    for (int k = 1; k <= n; ++k) {
        const CaptureRange part = segment_range(range, k, n);
        const SegmentOutcome& s = segments[static_cast<size_t>(k - 1)];
        const int64_t length = part.end_frame - part.first_frame;
        // A process stopped after writing all its frames (segment 1 runs on for the audio) counts whole.
        if (!s.complete && s.written < length) return frames + std::max<int64_t>(s.written, 0);
        frames += length;
    }
    return frames;
}

namespace {

// Removes the frame files this capture wrote at or after frame `from` (counted in the capture).
int64_t remove_frames_after(const CapturePaths& paths, const CaptureRange& range,
                            const std::vector<SegmentOutcome>& segments, int64_t from) {
    const int n = static_cast<int>(segments.size());
    int64_t removed = 0;
    for (int k = 1; k <= n; ++k) {
        const CaptureRange part = segment_range(range, k, n);
        const SegmentOutcome& s = segments[static_cast<size_t>(k - 1)];
        // For a stopped segment the larger count is used, since frames reported as drawn may have
        // reached the disk without being counted as written. Names without a file are harmless:
        // remove returns false and they are not counted.
        const int64_t made = s.complete ? part.end_frame - part.first_frame : std::max(s.written, s.reported);
        // File numbers count from the start of the capture, so the segment's start is shifted by
        // range.first_frame. With 140 kept, a segment starting at 100 loses files from 140 on, and
        // one starting at 200 loses all of its files.
        for (int64_t f = std::max(part.first_frame - range.first_frame, from);
             f < part.first_frame - range.first_frame + made; ++f) {
            std::error_code error;
            if (std::filesystem::remove(paths.out / frame_file_name(f), error)) ++removed;
        }
    }
    return removed;
}

// audio.wav for frames [range.first_frame, end_frame): rendered from the start of the tune, as the
// virtual sound device of every capture process plays it, and cut to the frames.
bool write_audio_until(const CapturePaths& paths, const CaptureRange& range, int64_t end_frame, int fps) {
    const uint8_t* image = nullptr;
    uint32_t length = 0;
    played_tune_image(&image, &length);
    const uint64_t end = audio_bytes_before_frame(end_frame, fps);
    // Takes its length in samples of 4 bytes. The cut is made only if rendering succeeded.
    bool ok = render_tune_to_wav(paths.full_audio.string().c_str(), image, length, static_cast<uint32_t>(end / 4), false) == 0 &&
              extract_audio(paths.full_audio, paths.audio, audio_bytes_before_frame(range.first_frame, fps), end);
    remove_quietly(paths.full_audio);
    // A failed attempt leaves no partial audio.wav beside the frames.
    if (!ok) remove_quietly(paths.audio);
    return ok;
}

}  // namespace

// Returns true when nothing was kept, and false only when the audio for the kept frames could not
// be written; the frames stay in either case.
bool keep_unbroken_run(CapturePaths& paths, const CaptureRange& range, int fps,
                       const std::vector<SegmentOutcome>& segments) {
    const int64_t kept = unbroken_frames(range, segments);
    const int64_t removed = remove_frames_after(paths, range, segments, kept);
    remove_working_files(paths);
    char later[96] = "";
    if (removed > 0)
        std::snprintf(later, sizeof later, "; %lld frames of later segments, after the gap, were removed",
                      static_cast<long long>(removed));
    if (kept == 0) {
        remove_quietly(paths.audio);
        std::fprintf(stderr, "driftwane: capture interrupted before its first frame was written; nothing is kept%s\n",
                     later);
        return true;
    }
    // The end is a frame number of the production, not a count: with first_frame 120 and 140 kept
    // it is 260, which at 60 fps is 4.333 s.
    const bool audio = write_audio_until(paths, range, range.first_frame + kept, fps);
    std::fprintf(stderr,
                 "driftwane: capture interrupted; %s to %s are kept (%lld frames, %.3f to %.3f s)%s%s\n",
                 frame_file_name(0).c_str(), frame_file_name(kept - 1).c_str(), static_cast<long long>(kept),
                 static_cast<double>(range.first_frame) / fps, static_cast<double>(range.first_frame + kept) / fps,
                 audio ? " with audio.wav for exactly them" : "; writing audio.wav for them failed", later);
    return audio;
}

// --join OUT PART...: the segments of one capture, rendered anywhere, into one video. The parts say
// in their metadata which segment of which capture they are; segment 1 carries the audio.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/capture/capture.h"
#include "app/capture/capture_output.h"
#include "app/capture/video_encoder.h"

// Checks every part before it touches the output: each file's note is read, the notes are sorted
// by segment number and compared with the first, and only a full, matching set is joined and
// committed. A wrong output name returns 2, other failures return 1.
int run_join(const AppOptions& options) {
    if (!ends_with_mp4(options.join)) {
        std::fprintf(stderr, "driftwane: --join writes an .mp4 (got %s)\n", options.join);
        return 2;
    }
    const std::string ffmpeg = find_ffmpeg();
    if (ffmpeg.empty()) {
        std::fprintf(stderr, "driftwane: ffmpeg is needed for --join and was not found on PATH\n");
        return 1;
    }
    struct Part {
        std::string path;
        SegmentNote note;
    };
    std::vector<Part> parts;
    for (int i = 0; i < options.join_part_count; ++i) {
        Part part{options.join_parts[i], {}};
        if (!parse_segment_note(read_video_comment(ffmpeg, part.path), &part.note)) {
            std::fprintf(stderr, "driftwane: %s is not a segment of a capture (made with --capture X.mp4 --segment K/N)\n",
                         part.path.c_str());
            return 1;
        }
        parts.push_back(part);
    }
    // Sorting lets the parts be given in any order. The reference `first` taken below stays valid
    // because the vector is not changed again.
    std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.note.index < b.note.index; });
    const SegmentNote& first = parts.front().note;
    for (size_t i = 0; i < parts.size(); ++i) {
        const SegmentNote& n = parts[i].note;
        // The frames in the note must be those that the cutting rule gives: segment 2 of 3 of
        // frames 0 to 100 has to hold 33 to 66.
        const CaptureRange expected = segment_range(n.range, n.index, n.count);
        if (n.count != first.count || n.fps != first.fps || n.width != first.width || n.height != first.height ||
            n.lossless != first.lossless || n.range.first_frame != first.range.first_frame ||
            n.range.end_frame != first.range.end_frame || n.frames.first_frame != expected.first_frame ||
            n.frames.end_frame != expected.end_frame) {
            std::fprintf(stderr, "driftwane: %s is a segment of another capture than %s\n", parts[i].path.c_str(),
                         parts.front().path.c_str());
            return 1;
        }
        // In sorted order, position i must hold segment i + 1. With segments 1 and 3, position 1
        // holds 3, so segment 2 is reported missing.
        if (n.index != static_cast<int>(i) + 1) {
            std::fprintf(stderr, "driftwane: segment %d of %d is %s\n", static_cast<int>(i) + 1, first.count,
                         n.index > static_cast<int>(i) + 1 ? "missing" : "given twice");
            return 1;
        }
    }
    // Gaps are caught above, so only segments at the end can still be absent: 1 and 2 of 3 leave
    // segment 3.
    if (static_cast<int>(parts.size()) != first.count) {
        std::fprintf(stderr, "driftwane: segment %d of %d is missing\n", static_cast<int>(parts.size()) + 1, first.count);
        return 1;
    }
    CapturePaths paths = capture_paths(options.join);
    if (!prepare_output(paths)) return 1;
    std::vector<VideoPart> files;
    for (const Part& part : parts)
        files.push_back(VideoPart{part.path, part.note.frames.end_frame - part.note.frames.first_frame});
    const std::string list = paths.video.string() + ".txt";
    bool ok = join_video_parts(ffmpeg, files, first.fps, list, files.front().path, paths.finished);
    // The list file is not among the paths that remove_working_files knows, so it is removed here
    // whether or not the join succeeded.
    remove_quietly(list);
    if (!ok) {
        std::fprintf(stderr, "driftwane: ffmpeg could not join the parts into %s\n", options.join);
        remove_working_files(paths);
        return 1;
    }
    // The commit has to come before the clean-up, which discards an output that is not marked
    // committed.
    const bool committed = commit_output(paths);
    remove_working_files(paths);
    return committed ? 0 : 1;
}

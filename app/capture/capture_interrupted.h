// What an interrupted parallel folder capture leaves: the frames that run on from its first frame
// without a gap, and audio.wav for exactly those frames, so that the folder is the capture of a
// shorter range. Frames of later segments, which no audio could follow without a hole, are removed.
#pragma once

#include <cstdint>
#include <vector>

#include "app/capture/capture_plan.h"
#include "app/capture/capture_output.h"

// How far one segment process got.
struct SegmentOutcome {
    bool complete = false;  // it ended with success: every frame of the segment is written
    int64_t written = 0;    // frames written from the segment's start, in order, when it stopped
    int64_t reported = 0;   // frames it said it had drawn (some may be written, some not)
};

// The frames from the range's first that are all written: whole segments in order (complete, or
// stopped with every frame written), then the written frames of the first segment that is not.
int64_t unbroken_frames(const CaptureRange& range, const std::vector<SegmentOutcome>& segments);

// Leaves the folder of paths with the unbroken run of frames and audio.wav for it (rendered here,
// as the segment processes played it), removes the frames this capture wrote after a gap and the
// working files, and says on standard error which frames are kept. False when audio.wav could not
// be written.
bool keep_unbroken_run(CapturePaths& paths, const CaptureRange& range, int fps,
                       const std::vector<SegmentOutcome>& segments);

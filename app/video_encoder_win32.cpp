// The Windows build has no MP4 export: capture there writes PNG frames and audio.wav into a folder.
// find_ffmpeg finds nothing, so an .mp4 request is refused with the usual message before any frame
// is rendered.
#include "app/video_encoder.h"

#include <cstdio>

bool video_export_supported() { return false; }

std::string find_ffmpeg() { return {}; }

bool video_encoder_start(VideoEncoder& encoder, const std::string&, const std::string&, int, int, int) {
    encoder.failed = true;
    std::fprintf(stderr, "driftwane: MP4 export is not available in this build\n");
    return false;
}

bool video_encoder_write(VideoEncoder&, const uint8_t*) { return false; }

bool video_encoder_finish(VideoEncoder&) { return false; }

bool mux_video_and_audio(const std::string&, const std::string&, const std::string&, const std::string&) {
    return false;
}

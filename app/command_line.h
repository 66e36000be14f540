// The command line. No argument gives the production as it is meant to be seen: full screen at
// 1280 x 720, live clocks. Every option is an addition for viewers, recorders and tests.
#pragma once

#include <cstdint>

struct ScreenshotRequest {
    double seconds = 0.0;  // production time
    const char* path = nullptr;
};

struct AppOptions {
    bool window = false;        // --window: never ask for full screen
    int width = 0, height = 0;  // --size WxH; 0 keeps 1280 x 720
    int fps = 60;               // --fps N: frame rate of the deterministic mode
    static constexpr int max_screenshots = 64;
    ScreenshotRequest screenshots[max_screenshots];
    int screenshot_count = 0;
    bool show_overlay = false;          // --overlay: start with the debug overlay on
    const char* capture = nullptr;       // --capture OUT (.mp4, or a folder of PNG frames + audio.wav)
    double from = -1.0;                  // --from S: production seconds; negative when not given
    double to = -1.0;                    // --to S: production seconds; negative when not given
    int jobs = 0;                        // --jobs N: capture processes at once; 0 chooses from the cores
    int segment_index = 0;               // --segment K/N: only segment K (1..N) of N; 0 when not given
    int segment_count = 0;
    int quality = 1;                     // --quality draft|good|best: 0, 1, 2
    bool lossless = false;               // --lossless: H.264 without loss, in RGB
    const char* join = nullptr;          // --join OUT PART...: the output
    const char* const* join_parts = nullptr;  // the parts, in any order
    int join_part_count = 0;
    const char* render_audio = nullptr;  // --render-audio FILE.wav
    const char* production = nullptr;    // --production FILE: a production text instead of the shipped one
    const char* tune = nullptr;          // --tune SONG|IMAGE
    bool watch = false;                  // --watch: rebuild the --tune on every save, heard from the next bar
    bool help = false;
    bool version = false;

    bool deterministic() const { return screenshot_count > 0 || capture != nullptr; }
};

enum class ParseResult { ok, error };

// Parses argv into options. On error writes one line to `error` (at most error_size bytes).
ParseResult parse_command_line(int argc, const char* const* argv, AppOptions* options, char* error,
                               int error_size);

// The text printed by --help.
const char* usage_text();

/*
 * Turns the argument vector into AppOptions in two stages: a loop reads each option with its value
 * and checks the value's form and range, then a series of tests refuses options that do not go
 * together. Those tests wait for the end of the loop because options may come in any order. The
 * first problem stops the work with a message in the error buffer, leaving whatever was already
 * stored in the options. Texts such as the capture output are kept as pointers into argv, which
 * must therefore outlive the options.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/production_length.h"
#include "gl/shell_state.h"

namespace {

constexpr int max_dimension = 8192;

// The whole text has to be the number: "60" gives 60, while "60x", an empty text and null are
// refused with *out untouched. strtol also takes a minus sign, so callers check the range they
// need.
bool parse_int(const char* text, int* out) {
    if (!text || !*text) return false;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise look like a bad number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Where long has 64 bits, 3000000000 parses without an error, and only the range test keeps
    // the cast to int from changing it.
    if (errno != 0 || *end != '\0' || value < -2147483647L || value > 2147483647L) return false;
    *out = static_cast<int>(value);
    return true;
}

// Takes a length because the number in --screenshot ends at a colon, not at the end of the string.
// The copy gives strtod a terminator, and 31 characters is the most that fits beside it.
bool parse_seconds(const char* text, size_t length, double* out) {
    if (length == 0 || length > 31) return false;
    char buffer[32];
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(buffer, &end);
    // strtod also reads "inf" and "nan", which isfinite turns away. Refusing negative times
    // matters later too, where a value of at least 0 is the sign that --to was given.
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < 0.0) return false;
    *out = value;
    return true;
}

// Splits at the first x: for "1280x720" the four characters before it are copied to get a
// terminator, while "720" already ends with the string. The width may be written even when the
// height then fails, so the caller passes locals.
bool parse_size(const char* text, int* width, int* height) {
    if (!text) return false;
    const char* x = std::strchr(text, 'x');
    if (!x) return false;
    char first[16];
    const size_t n = static_cast<size_t>(x - text);
    if (n == 0 || n >= sizeof first) return false;
    std::memcpy(first, text, n);
    first[n] = '\0';
    return parse_int(first, width) && parse_int(x + 1, height);
}

}  // namespace

// The limits and defaults in this text are typed out, not built from the constants that enforce
// them, so a change to a range below has to be repeated here.
const char* usage_text() {
    return "usage: driftwane [options]\n"
           "  (no option)              full screen at 1280 x 720, as the production is meant to be seen\n"
           "  --window                 run in a window instead of full screen\n"
           "  --size WxH               render at another size, from 362x220 (the smallest at which every\n"
           "                           screen's layout holds) to 8192x8192\n"
           "  --overlay                start with the debug overlay shown (F1 toggles it)\n"
           "  --screenshot S:FILE.png  deterministic mode: write the frame at production time S seconds\n"
           "                           to FILE.png (repeatable, at most 64 per run), then exit\n"
           "  --capture OUT            record the production: OUT.mp4 (H.264 + AAC, through ffmpeg) or a\n"
           "                           folder of numbered PNG frames plus audio.wav; never waits on the clock\n"
           "  --from S, --to S         the part to capture, in production seconds (default: one whole run,\n"
           "                           0 to 241.92); --from alone starts a live run at S\n"
           "  --fps N                  frame rate of the deterministic mode (default 60)\n"
           "  --jobs N                 capture in N processes at once (default: chosen from the cores)\n"
           "  --segment K/N            capture only segment K of N of the range (frame-exact), to be\n"
           "                           joined with --join; segment 1 carries the audio\n"
           "  --quality Q              video quality: draft, good (default) or best\n"
           "  --lossless               video without loss (H.264 in RGB), for editing (not with --quality)\n"
           "  --join OUT PART...       join the .mp4 segments of one capture into OUT, with the audio\n"
           "  --render-audio FILE.wav  render the whole soundtrack to a WAV file, as fast as possible\n"
           "  --tune SONG|IMAGE        play this song text or tune image instead of the built-in tune\n"
           "  --watch                  with --tune: rebuild it on every save, heard from the next bar\n"
           "  --help                   show this text\n"
           "  --version                show the version\n"
           "Keys: Escape ends, F1 toggles the debug overlay.\n";
}

// Only fields named by an argument are written, so the caller's defaults must be in place
// beforehand, with the screenshot count at its starting value. A repeated option overwrites its
// earlier value, except --screenshot, which adds to the list.
ParseResult parse_command_line(int argc, const char* const* argv, AppOptions* options, char* error,
                               int error_size) {
    // Each format must hold exactly one %s. Messages with nothing to quote end in %s and pass an
    // empty text.
    auto fail = [&](const char* format, const char* what) {
        std::snprintf(error, static_cast<size_t>(error_size), format, what);
        return ParseResult::error;
    };
    // The stored quality cannot tell a default from the same value typed by the user, and the
    // conflict with --lossless depends on that difference.
    bool quality_given = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Steps i onto the value, so the loop's own increment then moves past it. Null means the
        // line ended. Whatever follows is taken, even another option: "--size --window" fails with
        // "--window" as the bad size.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (std::strcmp(arg, "--window") == 0) {
            options->window = true;
        } else if (std::strcmp(arg, "--overlay") == 0) {
            options->show_overlay = true;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            options->help = true;
        } else if (std::strcmp(arg, "--version") == 0) {
            options->version = true;
        } else if (std::strcmp(arg, "--size") == 0) {
            const char* text = value();
            int w = 0, h = 0;
            if (!parse_size(text, &w, &h)) return fail("driftwane: --size expects WxH, e.g. 1920x1080 (got '%s')", text ? text : "");
            if (w < layout_min_width || h < layout_min_height || w > max_dimension || h > max_dimension) {
                std::snprintf(error, static_cast<size_t>(error_size),
                              "driftwane: --size %s is out of range (%dx%d, the smallest at which every screen's "
                              "layout holds, to %dx%d)",
                              text, layout_min_width, layout_min_height, max_dimension, max_dimension);
                return ParseResult::error;
            }
            options->width = w;
            options->height = h;
        } else if (std::strcmp(arg, "--fps") == 0) {
            const char* text = value();
            int fps = 0;
            if (!parse_int(text, &fps) || fps < 3 || fps > 1000)
                return fail("driftwane: --fps expects a whole number from 3 to 1000 (got '%s')", text ? text : "");
            options->fps = fps;
        } else if (std::strcmp(arg, "--screenshot") == 0) {
            const char* text = value();
            // Only the first colon separates, so the file name may hold more of them:
            // "12.5:C:/a.png" gives 12.5 and "C:/a.png".
            const char* colon = text ? std::strchr(text, ':') : nullptr;
            double seconds = 0.0;
            if (!colon || colon[1] == '\0' || !parse_seconds(text, static_cast<size_t>(colon - text), &seconds))
                return fail("driftwane: --screenshot expects SECONDS:FILE.png (got '%s')", text ? text : "");
            // The end time itself is refused as well.
            if (seconds >= production_seconds) {
                // The precision stops the printing at the colon, since the text runs on into the
                // file name.
                std::snprintf(error, static_cast<size_t>(error_size),
                              "driftwane: --screenshot %.*s is beyond the end of the production (%.2f s)",
                              static_cast<int>(std::min<size_t>(colon - text, 40)), text, production_seconds);
                return ParseResult::error;
            }
            // Tested before the store, so the index stays inside the array. The 64 in the message
            // is text and has to follow max_screenshots by hand.
            if (options->screenshot_count == AppOptions::max_screenshots)
                return fail("driftwane: at most %s screenshots per run", "64");
            options->screenshots[options->screenshot_count++] = ScreenshotRequest{seconds, colon + 1};
        } else if (std::strcmp(arg, "--capture") == 0) {
            const char* text = value();
            if (!text || !*text) return fail("driftwane: --capture expects an output (FILE.mp4 or a folder)%s", "");
            options->capture = text;
        } else if (std::strcmp(arg, "--from") == 0 || std::strcmp(arg, "--to") == 0) {
            // One branch serves both options; the third character, f or t, picks the field at the
            // end.
            const char* text = value();
            double seconds = 0.0;
            if (!text || !parse_seconds(text, std::strlen(text), &seconds))
                return fail("driftwane: --from and --to expect production seconds, e.g. 12.5 (got '%s')", text ? text : "");
            (arg[2] == 'f' ? options->from : options->to) = seconds;
        } else if (std::strcmp(arg, "--jobs") == 0) {
            const char* text = value();
            int jobs = 0;
            if (!parse_int(text, &jobs) || jobs < 1 || jobs > 256)
                return fail("driftwane: --jobs expects a whole number from 1 to 256 (got '%s')", text ? text : "");
            options->jobs = jobs;
        } else if (std::strcmp(arg, "--segment") == 0) {
            const char* text = value();
            const char* slash = text ? std::strchr(text, '/') : nullptr;
            int k = 0, n = 0;
            // Zero-filled, so a copied K is terminated, and a K that is absent or too long stays
            // empty and is refused by parse_int. For "3/8" one character is copied, giving k = 3
            // and n = 8.
            char first[16] = {};
            const size_t length = slash ? static_cast<size_t>(slash - text) : 0;
            if (slash && length > 0 && length < sizeof first) std::memcpy(first, text, length);
            if (!slash || !parse_int(first, &k) || !parse_int(slash + 1, &n) || n < 1 || n > 100000 || k < 1 || k > n)
                return fail("driftwane: --segment expects K/N with 1 <= K <= N, e.g. 3/8 (got '%s')", text ? text : "");
            options->segment_index = k;
            options->segment_count = n;
        } else if (std::strcmp(arg, "--quality") == 0) {
            const char* text = value();
            // The position is what gets stored, so the order counts: draft 0, good 1, best 2, as
            // in CaptureQuality.
            static const char* const names[] = {"draft", "good", "best"};
            int found = -1;
            for (int q = 0; q < 3; ++q)
                if (text && std::strcmp(text, names[q]) == 0) found = q;
            if (found < 0) return fail("driftwane: --quality expects draft, good or best (got '%s')", text ? text : "");
            options->quality = found;
            quality_given = true;
        } else if (std::strcmp(arg, "--lossless") == 0) {
            options->lossless = true;
        } else if (std::strcmp(arg, "--join") == 0) {
            const char* text = value();
            // The call to value has moved i onto OUT, so at least one more argument must follow as
            // a part.
            if (!text || !*text || i + 1 >= argc)
                return fail("driftwane: --join expects OUT.mp4 and the parts to join%s", "");
            options->join = text;
            // Everything after OUT is a part, so the loop ends here and other options must come
            // before --join. With "--join out.mp4 a.mp4 b.mp4" argc is 5 and i is 2: the parts
            // start at argv + 3 and 5 - 2 - 1 = 2 are counted.
            options->join_parts = argv + i + 1;
            options->join_part_count = argc - i - 1;
            break;
        } else if (std::strcmp(arg, "--render-audio") == 0) {
            const char* text = value();
            if (!text || !*text) return fail("driftwane: --render-audio expects a file name%s", "");
            options->render_audio = text;
        } else if (std::strcmp(arg, "--tune") == 0) {
            const char* text = value();
            if (!text || !*text) return fail("driftwane: --tune expects a song text or a tune image file%s", "");
            options->tune = text;
        } else if (std::strcmp(arg, "--watch") == 0) {
            options->watch = true;
        } else {
            return fail("driftwane: unknown option '%s' (try --help)", arg);
        }
    }
    // These tests also run when --help or --version was given, so a bad combination is reported
    // even then.
    if (options->watch && !options->tune) return fail("driftwane: --watch needs --tune SONG|IMAGE%s", "");
    if (options->capture && options->screenshot_count > 0)
        return fail("driftwane: --capture and --screenshot cannot be combined%s", "");
    // Zero stands for not given in both counts, which works because the loop refuses 0 for --jobs
    // and for N.
    if (!options->capture && (options->jobs > 0 || options->segment_count > 0 || options->lossless))
        return fail("driftwane: --jobs, --segment and --lossless only apply to --capture%s", "");
    if (options->lossless && quality_given)
        return fail("driftwane: --lossless and --quality not both (lossless video has no quality to choose)%s", "");
    // An explicit --jobs 1 is allowed, as it agrees with capturing in this process.
    if (options->jobs > 1 && options->segment_count > 0)
        return fail("driftwane: --segment captures one segment in this process; leave out --jobs%s", "");
    if (options->join && (options->capture || options->screenshot_count > 0 || options->render_audio))
        return fail("driftwane: --join takes only an output and its parts%s", "");
    if (options->to >= 0.0 && !options->capture)
        return fail("driftwane: --to only applies to --capture%s", "");
    // Screenshots are taken in time order, whatever order they were given in.
    std::stable_sort(options->screenshots, options->screenshots + options->screenshot_count,
                     [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.seconds < b.seconds; });
    return ParseResult::ok;
}

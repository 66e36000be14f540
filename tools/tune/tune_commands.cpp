#include "tools/tune/tune_commands.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "platform/safe_file.h"
#include "tools/tune/midi_file.h"
#include "tools/tune/patch_text.h"
#include "tools/tune/song_text.h"
#include "tools/tune/text_lines.h"
#include "tools/tune/tune_dump.h"
#include "tools/tune/tune_render.h"
#include "tools/tune/tune_timing.h"
#include "tools/tune/tune_image.h"

namespace {

const char* const usage =
    "usage: driftwane-tune build SONG -o TUNE.bin\n"
    "       driftwane-tune dump TUNE.bin [--events]\n"
    "       driftwane-tune render TUNE.bin -o OUT.wav [--start S] [--seconds S | --tail S]\n"
    "       driftwane-tune export-midi TUNE.bin -o SONG.mid [--format 0|1]\n"
    "       driftwane-tune import-midi SONG.mid --patches DIR -o TUNE.bin\n"
    "       driftwane-tune extract TUNE.bin -o DIR   (the patches and globals as text)\n"
    "SONG is a song text (docs/tune-tools.md); TUNE.bin a tune image.\n";

// Positional arguments and "-o FILE"-style options of one command.
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool events = false;  // dump --events
};

bool split_arguments(const std::vector<std::string>& args, const std::vector<std::string>& known, Arguments& out,
                     std::string& err) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--events" && args[0] == "dump") {
            out.events = true;
        } else if (a.size() > 1 && a[0] == '-') {
            bool found = false;
            for (const std::string& k : known) found |= k == a;
            if (!found) {
                err = "driftwane-tune " + args[0] + ": unknown option '" + a + "'\n" + usage;
                return false;
            }
            if (i + 1 >= args.size()) {
                err = "driftwane-tune " + args[0] + ": " + a + " needs a value\n" + usage;
                return false;
            }
            out.options[a] = args[++i];
        } else {
            out.positional.push_back(a);
        }
    }
    return true;
}

bool need(const Arguments& a, size_t positional, const std::vector<std::string>& options, const std::string& command,
          std::string& err) {
    bool ok = a.positional.size() == positional;
    for (const std::string& o : options) ok &= a.options.count(o) > 0;
    if (!ok) err = "driftwane-tune " + command + ": wrong arguments\n" + usage;
    return ok;
}

int fail(std::string& err, const std::string& message) {
    err = "driftwane-tune: " + message + "\n";
    return 1;
}

// False when the command's -o names one of its inputs (an output never overwrites what it reads).
bool output_is_new(const Arguments& a, std::string& error) {
    const std::string& target = a.options.at("-o");
    for (const std::string& input : a.positional)
        if (!output_differs_from_input(target.c_str(), input.c_str(), error)) return false;
    return true;
}

int build(const Arguments& a, std::string& out, std::string& err) {
    std::vector<uint8_t> image;
    std::string error;
    const std::string& target = a.options.at("-o");
    if (!output_is_new(a, error)) return fail(err, error);
    if (!build_song_file(a.positional[0], image, error)) return fail(err, error);
    if (!write_file_atomically(target, image.data(), image.size(), error)) return fail(err, error);
    out = target + ": " + std::to_string(image.size()) + " bytes\n";
    return 0;
}

// Reads an image and has both the tools' reader and the tune player accept it.
bool read_tune_file(const std::string& path, std::vector<uint8_t>& image, TuneData& tune, std::string& error) {
    if (!read_binary_file(path, image, error)) return false;
    if (!decode_tune_image(image.data(), image.size(), tune, error) || !tune_player_accepts(image, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

int dump(const Arguments& a, std::string& out, std::string& err) {
    std::vector<uint8_t> image;
    TuneData tune;
    std::string error;
    if (!read_tune_file(a.positional[0], image, tune, error)) return fail(err, error);
    out = a.positional[0] + "\n" + dump_tune(tune, image.size());
    if (a.events) out += "\n" + dump_tune_events(tune);
    return 0;
}

// The value of option `name` in seconds, 0 to 3,600, if given; false with a message naming the value.
bool parse_seconds(const Arguments& a, const std::string& name, double& seconds, std::string& err) {
    const auto found = a.options.find(name);
    if (found == a.options.end()) return true;
    const std::string& text = found->second;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value >= 0.0 && value <= 3600.0)) {
        err = "driftwane-tune render: " + name + " takes 0 to 3600 seconds, not '" + text + "'\n" + usage;
        return false;
    }
    seconds = value;
    return true;
}

int render(const Arguments& a, std::string& out, std::string& err) {
    double seconds = 0.0, tail = 2.0, start = 0.0;
    const bool fixed = a.options.count("--seconds") > 0;
    if (!parse_seconds(a, "--seconds", seconds, err) || !parse_seconds(a, "--tail", tail, err) ||
        !parse_seconds(a, "--start", start, err))
        return 2;
    if (fixed && a.options.count("--tail")) {
        err = std::string("driftwane-tune render: --seconds and --tail not both\n") + usage;
        return 2;
    }
    const uint32_t start_ms = static_cast<uint32_t>(std::llround(start * 1000.0));
    std::vector<uint8_t> image;
    TuneData tune;
    std::string error;
    if (!output_is_new(a, error)) return fail(err, error);
    if (!read_tune_file(a.positional[0], image, tune, error)) return fail(err, error);
    const std::vector<TuneTimePoint> points = tune_event_samples(tune, 44100);
    // By default up to the last event, then the tail; the player puts the target of a seek at
    // start_ms x 44.1 samples.
    const uint64_t last = points.empty() ? 0 : points.back().sample;
    const uint64_t start_sample = static_cast<uint64_t>(start_ms) * 441 / 10;
    const uint64_t samples = fixed ? static_cast<uint64_t>(std::llround(seconds * 44100))
                                   : (last > start_sample ? last - start_sample : 0) +
                                         static_cast<uint64_t>(std::llround(tail * 44100));
    RenderSummary summary;
    const std::string& target = a.options.at("-o");
    if (!render_tune_to_wav(image, start_ms, samples, target, summary, error)) return fail(err, error);
    if (start_sample > last) {
        char warning[160];
        std::snprintf(warning, sizeof warning,
                      "driftwane-tune: warning: --start %s is past the end of the tune (%.3f s)\n",
                      a.options.at("--start").c_str(), last / 44100.0);
        err += warning;
    }
    char line[256];
    const double seconds_rendered = summary.samples / 44100.0;
    std::snprintf(line, sizeof line,
                  "%s: %.3f s, peak %d (%.1f dBFS), %llu values at the limit, RMS %.1f dBFS; rendered in %.2f s "
                  "(%.1f x real time)\n",
                  target.c_str(), seconds_rendered, summary.peak,
                  summary.peak ? 20.0 * std::log10(summary.peak / 32768.0) : -200.0,
                  static_cast<unsigned long long>(summary.limited_values), summary.rms_dbfs, summary.render_seconds,
                  summary.render_seconds > 0 ? seconds_rendered / summary.render_seconds : 0.0);
    out = line;
    return 0;
}

int export_midi(const Arguments& a, std::string& out, std::string& err) {
    int format = 1;
    if (a.options.count("--format")) {
        const std::string& f = a.options.at("--format");
        if (f != "0" && f != "1") {
            err = std::string("driftwane-tune export-midi: --format is 0 or 1\n") + usage;
            return 2;
        }
        format = f == "0" ? 0 : 1;
    }
    std::vector<uint8_t> image, midi;
    TuneData tune;
    std::string error;
    if (!output_is_new(a, error) || !read_tune_file(a.positional[0], image, tune, error)) return fail(err, error);
    const std::string& target = a.options.at("-o");
    if (!tune_to_midi(tune, format, midi, error)) return fail(err, a.positional[0] + ": " + error);
    if (!write_file_atomically(target, midi.data(), midi.size(), error)) return fail(err, error);
    out = target + ": format " + std::to_string(format) + ", " + std::to_string(midi.size()) + " bytes\n";
    return 0;
}

int import_midi(const Arguments& a, std::string& out, std::string& err) {
    const std::string& source = a.positional[0];
    std::vector<uint8_t> midi, image;
    std::string error;
    PatchSet patches;
    TuneData tune;
    std::vector<std::string> warnings;
    if (!output_is_new(a, error) || !read_binary_file(source, midi, error) || !load_patch_directory(a.options.at("--patches"), patches, error))
        return fail(err, error);
    if (!midi_to_tune(midi, tune, warnings, error)) return fail(err, source + ": " + error);
    for (uint32_t c = 0; c < tune_channel_count; ++c)
        for (const TuneEvent& e : tune.channels[c].lists[tune_list_programs])
            if (e.a >= patches.present.size() || !patches.present[e.a])
                return fail(err, source + ": channel " + std::to_string(c + 1) + " selects program " +
                                     std::to_string(e.a) + " at tick " + std::to_string(e.tick) + ", which has no patch in " +
                                     a.options.at("--patches"));
    put_patch_set(patches, tune);
    if (!encode_tune_image(tune, image, error)) return fail(err, source + ": " + error);
    const std::string& target = a.options.at("-o");
    if (!write_file_atomically(target, image.data(), image.size(), error)) return fail(err, error);
    for (const std::string& w : warnings) err += "driftwane-tune: warning: " + source + ": " + w + "\n";
    out = target + ": " + std::to_string(image.size()) + " bytes\n";
    return 0;
}

// Writes the image's patches as "<program>-program<program>.patch" and its globals as "main.globals"
// into a new directory (filled under a temporary name and renamed at the end). A table entry that
// shares an earlier entry's patch is written only when the tune selects that program.
int extract(const Arguments& a, std::string& out, std::string& err) {
    namespace fs = std::filesystem;
    std::vector<uint8_t> image;
    TuneData tune;
    std::string error;
    if (!read_tune_file(a.positional[0], image, tune, error)) return fail(err, error);
    const std::string target = a.options.at("-o");
    std::error_code ec;
    if (fs::exists(target, ec)) return fail(err, target + ": exists already; extract writes a new directory");
    const std::string temporary = target + ".partial";
    fs::remove_all(temporary, ec);
    if (!fs::create_directory(temporary, ec)) return fail(err, target + ": cannot create: " + ec.message());
    std::set<uint32_t> selected = {0};
    for (const TuneChannelEvents& channel : tune.channels)
        for (const TuneEvent& e : channel.lists[tune_list_programs]) selected.insert(e.a);
    std::set<uint32_t> offsets;
    size_t written = 0;
    bool ok = true;
    const uint32_t programs = patch_block_program_count(tune.patches.data(), tune.patches.size());
    for (uint32_t p = 0; p < programs && ok; ++p) {
        const uint8_t* e = tune.patches.data() + 4 * p;
        const uint32_t offset = e[0] | e[1] << 8 | e[2] << 16 | static_cast<uint32_t>(e[3]) << 24;
        PatchData patch;
        if (!patch_from_block(tune.patches.data(), tune.patches.size(), p, patch)) continue;
        if (!offsets.insert(offset).second && !selected.count(p)) continue;
        const std::string text = "# program " + std::to_string(p) + " of " + a.positional[0] + "\n" + patch_to_text(patch);
        const std::string name = std::to_string(p) + "-program" + std::to_string(p) + ".patch";
        ok = write_file_atomically(temporary + "/" + name, text.data(), text.size(), error);
        ++written;
    }
    GlobalData globals;
    for (int i = 0; i < global_param_count; ++i)
        globals.params[i] = static_cast<size_t>(i) < tune.globals.size() ? tune.globals[i] : 0;
    const std::string text = "# the global parameters of " + a.positional[0] + "\n" + global_to_text(globals);
    ok = ok && write_file_atomically(temporary + "/main.globals", text.data(), text.size(), error);
    if (ok) fs::rename(temporary, target, ec);
    if (!ok || ec) {
        fs::remove_all(temporary, ec);
        return fail(err, error.empty() ? target + ": cannot write" : error);
    }
    out = target + ": " + std::to_string(written) + " patches and main.globals\n";
    return 0;
}

}  // namespace

int run_tune_command(const std::vector<std::string>& args, std::string& out, std::string& err) {
    out.clear();
    err.clear();
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        (args.empty() ? err : out) = usage;
        return args.empty() ? 2 : 0;
    }
    const std::string& command = args[0];
    Arguments a;
    if (command == "build") {
        if (!split_arguments(args, {"-o"}, a, err) || !need(a, 1, {"-o"}, command, err)) return 2;
        return build(a, out, err);
    }
    if (command == "dump") {
        if (!split_arguments(args, {}, a, err) || !need(a, 1, {}, command, err)) return 2;
        return dump(a, out, err);
    }
    if (command == "render") {
        if (!split_arguments(args, {"-o", "--seconds", "--tail", "--start"}, a, err) || !need(a, 1, {"-o"}, command, err)) return 2;
        return render(a, out, err);
    }
    if (command == "export-midi") {
        if (!split_arguments(args, {"-o", "--format"}, a, err) || !need(a, 1, {"-o"}, command, err)) return 2;
        return export_midi(a, out, err);
    }
    if (command == "extract") {
        if (!split_arguments(args, {"-o"}, a, err) || !need(a, 1, {"-o"}, command, err)) return 2;
        return extract(a, out, err);
    }
    if (command == "import-midi") {
        if (!split_arguments(args, {"-o", "--patches"}, a, err) || !need(a, 1, {"-o", "--patches"}, command, err))
            return 2;
        return import_midi(a, out, err);
    }
    err = "driftwane-tune: unknown command '" + command + "'\n" + usage;
    return 2;
}

/*
 * Runs the driftwane-tune commands in-process: a table pairs each command name with its usage,
 * accepted options, required options, positional count and handler. The entry point finds the row,
 * splits the arguments against it and calls the handler, which returns the exit code and leaves
 * its text in `out` and `err`. Handlers check their options first, then read and convert the
 * input, and write the output near the end, so bad arguments or unreadable input are reported
 * before an output exists. Images read by dump, render, export-midi and extract pass through one
 * shared reader that needs both the decoder and the player to accept them.
 */
#include "tools/tune/tune_commands.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "platform/safe_file.h"
#include "tools/tune/bank.h"
#include "tools/tune/midi_file.h"
#include "tools/tune/mix_report.h"
#include "tools/tune/patch_text.h"
#include "tools/tune/song_text.h"
#include "tools/tune/studio_channels.h"
#include "tools/tune/studio_player.h"
#include "tools/tune/text_lines.h"
#include "tools/tune/tune_dump.h"
#include "tools/tune/tune_image.h"
#include "tools/tune/tune_play.h"
#include "tools/tune/tune_render.h"
#include "tools/tune/tune_source.h"
#include "audio/wav_file.h"
#include "tools/tune/tune_timing.h"

namespace {

struct Command;
// A command line split by one row of the command table. Options and flags keep their leading
// dashes as keys, so lookups must spell them as the table does, for example "--bars" or "-o".
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    std::set<std::string> flags;
    bool has(const std::string& o) const { return options.count(o) > 0; }
};

using Handler = int (*)(const Arguments&, std::string& out, std::string& err);

// One row of the command table. Every name in `required` must also stand in `options`, because
// split_arguments refuses a dashed word it finds in neither `options` nor `flags`.
struct Command {
    const char* name;
    const char* usage;                 // after "driftwane-tune "
    std::vector<std::string> options;  // take a value
    std::vector<std::string> flags;
    std::vector<std::string> required;
    size_t positional;
    Handler handler;
};

// Declared ahead of its definition because the usage text and the handlers look up rows in the
// table, while the table itself needs the handlers declared before it.
const std::vector<Command>& commands();

// Only the first row gets the "usage: " prefix; the later ones get seven spaces of the same width,
// so the command names line up.
std::string usage_text() {
    std::string text;
    for (const Command& c : commands()) text += std::string(text.empty() ? "usage: " : "       ") + "driftwane-tune " + c.usage + "\n";
    return text + "SONG is a song text (docs/tune-tools.md); TUNE.bin a tune image; CH a list of channels 1 to 16\n"
                  "(1,3,16); A-B bars from 0. Every command takes --help.\n";
}

std::string command_usage(const Command& c) { return "usage: driftwane-tune " + std::string(c.usage) + "\n"; }

// Sorts the words after the command name into flags, options with their values, and positionals,
// then checks the counts. On failure `err` holds one message and the command's usage line, and the
// caller returns 2 without running the handler.
bool split_arguments(const Command& c, const std::vector<std::string>& args, Arguments& out, std::string& err) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" is too short to count as an option and becomes a positional. Any longer word
        // with a leading dash must be known to the command.
        if (a.size() > 1 && a[0] == '-') {
            if (std::find(c.flags.begin(), c.flags.end(), a) != c.flags.end()) {
                out.flags.insert(a);
                continue;
            }
            if (std::find(c.options.begin(), c.options.end(), a) == c.options.end()) {
                err = "driftwane-tune " + args[0] + ": unknown option '" + a + "'\n" + command_usage(c);
                return false;
            }
            if (i + 1 >= args.size()) {
                err = "driftwane-tune " + args[0] + ": " + a + " needs a value\n" + command_usage(c);
                return false;
            }
            // The next word is taken as the value whatever it looks like, so "-o --stems" sets -o
            // to "--stems". A repeated option keeps its last value.
            out.options[a] = args[++i];
        } else {
            out.positional.push_back(a);
        }
    }
    // The positional count must match exactly, so a surplus argument fails just like a missing
    // one.
    bool ok = out.positional.size() == c.positional;
    for (const std::string& o : c.required) ok &= out.has(o);
    if (!ok) err = "driftwane-tune " + args[0] + ": wrong arguments\n" + command_usage(c);
    return ok;
}

// Reports bad input with exit code 1. It appends to `err`, so warnings already collected there
// stay in front of the error.
int fail(std::string& err, const std::string& message) {
    err += "driftwane-tune: " + message + "\n";
    return 1;
}

// Reports a usage error with exit code 2. Unlike fail, it replaces what `err` held and adds the
// command's usage line.
int usage_error(std::string& err, const Command& c, const std::string& message) {
    err = "driftwane-tune " + std::string(c.name) + ": " + message + "\n" + command_usage(c);
    return 2;
}

// False when the command's -o names one of its inputs (an output never overwrites what it reads).
bool output_is_new(const Arguments& a, std::string& error) {
    // `at` throws when the option is absent, so this may be called only for commands whose table
    // row lists -o as required.
    const std::string& target = a.options.at("-o");
    for (const std::string& input : a.positional)
        if (!output_differs_from_input(target.c_str(), input.c_str(), error)) return false;
    return true;
}

// Handlers use this to reach their own row for usage_error. An unknown name yields the first row
// instead of an error, so the name passed must match the table's spelling.
const Command& command(const char* name) {
    for (const Command& c : commands())
        if (std::string(c.name) == name) return c;
    return commands().front();
}

void warn(std::string& err, const std::vector<std::string>& warnings, const std::string& prefix = "") {
    for (const std::string& w : warnings) err += "driftwane-tune: warning: " + prefix + w + "\n";
}

// Compiles a song text into an image in memory and writes it in one step at the end. Warnings go
// to `err` before the write, so they are reported even when the write fails.
int build(const Arguments& a, std::string& out, std::string& err) {
    std::vector<uint8_t> image;
    std::string error;
    SongBuild result;
    const std::string& target = a.options.at("-o");
    if (!output_is_new(a, error)) return fail(err, error);
    if (!build_song_file(a.positional[0], image, error, &result)) return fail(err, error);
    warn(err, result.warnings);
    if (!write_file_atomically(target, image.data(), image.size(), error)) return fail(err, error);
    out = target + ": " + std::to_string(image.size()) + " bytes\n";
    return 0;
}

// Reads an image and has both the tools' reader and the tune player accept it.
bool read_tune_file(const std::string& path, std::vector<uint8_t>& image, TuneData& tune, std::string& error) {
    if (!read_binary_file(path, image, error)) return false;
    // The decoder runs first and fills `tune`; the player's check then sees the same bytes. Either
    // refusal leaves its reason in `error`, which gets the path put in front below.
    if (!decode_tune_image(image.data(), image.size(), tune, error) || !tune_player_accepts(image, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Prints the summary, and with --events the event list after it. The image size is passed
// separately because the decoded tune does not serve as its source.
int dump(const Arguments& a, std::string& out, std::string& err) {
    std::vector<uint8_t> image;
    TuneData tune;
    std::string error;
    if (!read_tune_file(a.positional[0], image, tune, error)) return fail(err, error);
    out = a.positional[0] + "\n" + dump_tune(tune, image.size());
    if (a.flags.count("--events")) out += "\n" + dump_tune_events(tune);
    return 0;
}

// The value of option `name` in seconds, 0 to 3,600, if given; false with a message naming the value.
bool parse_seconds(const Arguments& a, const std::string& name, double& seconds, std::string& message) {
    const auto found = a.options.find(name);
    // An absent option leaves `seconds` untouched, which is how the caller's default survives,
    // such as the tail of 2 seconds in render.
    if (found == a.options.end()) return true;
    const std::string& text = found->second;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "2s" is refused by the end check.
    // Empty text needs its own test because the end pointer then already sits on the terminator.
    // The range is written as a negated condition so that NaN, which fails every comparison, is
    // refused too.
    if (text.empty() || *end != '\0' || !(value >= 0.0 && value <= 3600.0)) {
        message = name + " takes 0 to 3600 seconds, not '" + text + "'";
        return false;
    }
    seconds = value;
    return true;
}

// Turns --solo and --mute into one mask of silenced channels, where bit 0 is channel 1. An absent
// option counts as an empty mask.
bool parse_selection(const Arguments& a, uint16_t& muted, std::string& error) {
    uint16_t solo = 0, mute = 0;
    if (a.has("--solo") && !parse_channel_list(a.options.at("--solo"), solo, error)) return false;
    if (a.has("--mute") && !parse_channel_list(a.options.at("--mute"), mute, error)) return false;
    muted = muted_channels(solo, mute);
    return true;
}

// The name a stem file gets: its channel and the first program the channel selects.
std::string stem_name(const TuneData& tune, uint32_t c) {
    // Channels count from 0 in the code and from 1 in file names: channel 0 whose first program is
    // named "bass" gives "01-bass.wav". A channel without program events is taken to use program
    // 0, and without a known name the file is just "01.wav".
    char number[8];
    std::snprintf(number, sizeof number, "%02u", c + 1);
    const auto& programs = tune.channels[c].lists[tune_list_programs];
    const uint32_t program = programs.empty() ? 0 : programs.front().a;
    const std::string name = program < tune.program_names.size() ? tune.program_names[program] : "";
    return std::string(number) + (name.empty() ? "" : "-" + name) + ".wav";
}

// Renders a span of the tune as the mix and again once per sounding channel, then writes the WAV,
// the optional stems and a level report. The single-channel renders are made even without --stems,
// because the report lists each channel's levels.
int render(const Arguments& a, std::string& out, std::string& err) {
    const Command& c = command("render");
    double seconds = 0.0, tail = 2.0, start = 0.0;
    const bool fixed = a.has("--seconds");
    std::string error;
    if (!parse_seconds(a, "--seconds", seconds, error) || !parse_seconds(a, "--tail", tail, error) ||
        !parse_seconds(a, "--start", start, error))
        return usage_error(err, c, error);
    // Both options decide where the output stops: --seconds fixes the total length, while --tail
    // adds to the length of the song or bar range.
    if (fixed && a.has("--tail")) return usage_error(err, c, "--seconds and --tail not both");
    uint16_t muted = 0;
    uint32_t first_bar = 0, last_bar = 0;
    if (!parse_selection(a, muted, error)) return usage_error(err, c, error);
    // The two failures share one return: a bad range leaves its text in `error`, while a good
    // range combined with --start leaves it empty and so selects the other message.
    if (a.has("--bars") && (!parse_bar_range(a.options.at("--bars"), first_bar, last_bar, error) || a.has("--start")))
        return usage_error(err, c, error.empty() ? "--bars and --start not both" : error);
    std::vector<uint8_t> image;
    TuneData tune;
    if (!output_is_new(a, error) || !read_tune_file(a.positional[0], image, tune, error)) return fail(err, error);

    StudioVersion timing;
    // The timing works on a copy of the tune. It supplies the sample position of each bar and of
    // the song's end, and has to be run before either is read.
    timing.tune = tune;
    studio_time_version(timing, 0);
    // The start is rounded to whole milliseconds and then converted in integers: 1.5 s becomes
    // 1500 * 441 / 10 = 66150 samples. The division drops fractions, so 1 ms gives 44 samples.
    uint64_t start_sample = static_cast<uint64_t>(std::llround(start * 1000.0)) * 441 / 10;
    uint64_t end_sample = timing.end_sample;  // the song's length
    if (a.has("--bars")) {
        // The list of bar starts holds one entry more than there are bars, the last being the end
        // of the final bar. With 5 entries the song has bars 0 to 3, and a first bar of 4 is
        // refused.
        if (first_bar + 1 >= timing.bar_samples.size())
            return fail(err, a.positional[0] + ": the song has bars 0 to " +
                                 std::to_string(timing.bar_samples.size() > 1 ? timing.bar_samples.size() - 2 : 0) +
                                 ", not bar " + std::to_string(first_bar));
        start_sample = timing.bar_samples[first_bar];
        // The range includes its last bar, so it ends where the following bar starts: --bars 2-3
        // stops at entry 4. A last bar beyond the song is not an error and stops at the song's
        // end.
        end_sample = last_bar + 1 < timing.bar_samples.size() ? timing.bar_samples[last_bar + 1] : timing.end_sample;
    }
    // With --seconds the length is counted from the start alone, and the song or bar end plays no
    // part. Otherwise the tail is added to the span, and the comparison keeps the unsigned
    // subtraction from wrapping when the start lies past the end, which leaves only the tail.
    const uint64_t samples = fixed ? static_cast<uint64_t>(std::llround(seconds * 44100))
                                   : (end_sample > start_sample ? end_sample - start_sample : 0) +
                                         static_cast<uint64_t>(std::llround(tail * 44100));
    // A start past the end is only a warning; the render goes on and holds the tail, or the length
    // --seconds asks for.
    if (a.has("--start") && start_sample > end_sample) {
        char warning[160];
        std::snprintf(warning, sizeof warning, "driftwane-tune: warning: --start %s is past the end of the tune (%.3f s)\n",
                      a.options.at("--start").c_str(), end_sample / 44100.0);
        err += warning;
    }

    // The mix, then each sounding channel alone (for the report and the stems), a few at a time.
    const uint16_t sounding = static_cast<uint16_t>(sounding_channels(tune) & ~muted);
    // One render with its own input, output and result. Each thread writes only to its own job, so
    // the threads need no lock.
    struct Job {
        int channel;  // -1: the mix
        std::vector<uint8_t> image;
        std::vector<int16_t> pcm;
        std::string error;
        bool ok = false;
    };
    // Job 0 is the mix and the channel jobs follow in ascending order; the stem and report loops
    // below rely on this and start at 1.
    std::vector<Job> jobs(1);
    jobs[0].channel = -1;
    // Without muted channels the mix renders the file's own bytes. With some muted, the tune is
    // encoded again with those channels silenced.
    if (!muted) jobs[0].image = image;
    else if (!encode_tune_image(with_muted_channels(tune, muted), jobs[0].image, error)) return fail(err, error);
    for (int ch = 0; ch < 16; ++ch) {
        if (!(sounding & (1u << ch))) continue;
        Job job;
        job.channel = ch;
        // The mask mutes every channel except this one: for channel index 2 it is the complement
        // of 4, which is 0xFFFB.
        if (!encode_tune_image(with_muted_channels(tune, static_cast<uint16_t>(~(1u << ch))), job.image, error))
            return fail(err, error);
        jobs.push_back(std::move(job));
    }
    const auto started = std::chrono::steady_clock::now();
    // hardware_concurrency may return 0 when the number is unknown, so at least one worker is
    // used; the upper limit is four.
    const size_t workers = std::max<size_t>(1, std::min<size_t>(4, std::thread::hardware_concurrency()));
    // Jobs run in batches that are joined before the next starts: six jobs with four workers run
    // as four and then two. The vector must not grow while threads run, since they hold references
    // to its elements, and `j` is captured by value because the loop goes on changing it.
    for (size_t first = 0; first < jobs.size(); first += workers) {
        std::vector<std::thread> threads;
        for (size_t j = first; j < std::min(jobs.size(), first + workers); ++j)
            threads.emplace_back([&, j] { jobs[j].ok = render_image(jobs[j].image, start_sample, samples, jobs[j].pcm, jobs[j].error); });
        for (std::thread& t : threads) t.join();
    }
    const double render_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Results are looked at only after all threads have been joined, and before any file is
    // written, so a failed channel render also stops the mix from being written.
    for (const Job& job : jobs)
        if (!job.ok) return fail(err, a.positional[0] + ": " + job.error);

    const std::string& target = a.options.at("-o");
    if (!write_wav_atomically(target, jobs[0].pcm, error)) return fail(err, error);
    if (a.has("--stems")) {
        namespace fs = std::filesystem;
        const std::string dir = a.options.at("--stems");
        std::error_code ec;
        // The error code is not examined here; a directory that could not be made shows up as the
        // failed write of mix.wav just below.
        fs::create_directories(dir, ec);
        if (!write_wav_atomically(dir + "/mix.wav", jobs[0].pcm, error)) return fail(err, error);
        for (size_t j = 1; j < jobs.size(); ++j)
            if (!write_wav_atomically(dir + "/" + stem_name(tune, static_cast<uint32_t>(jobs[j].channel)), jobs[j].pcm, error))
                return fail(err, error);
    }
    const Levels mix = measure_levels(jobs[0].pcm.data(), jobs[0].pcm.size());
    char line[256];
    const double seconds_rendered = samples / 44100.0;
    // The speed counts the audio of all jobs together: 10 s rendered by 5 jobs in 2 s is 10 * 5 /
    // 2 = 25 times real time. The guard avoids dividing by a zero duration.
    std::snprintf(line, sizeof line,
                  "%s: %.3f s, peak %d (%.1f dBFS), %llu values at the limit, RMS %.1f dBFS; rendered %zu time%s in "
                  "%.2f s (%.1f x real time)\n",
                  target.c_str(), seconds_rendered, mix.peak, peak_dbfs(mix.peak),
                  static_cast<unsigned long long>(mix.limited_values), mix.rms_dbfs, jobs.size(), jobs.size() == 1 ? "" : "s",
                  render_seconds, render_seconds > 0 ? seconds_rendered * jobs.size() / render_seconds : 0.0);
    out = line;
    std::vector<ChannelLevels> channels;
    for (size_t j = 1; j < jobs.size(); ++j)
        channels.push_back({static_cast<uint32_t>(jobs[j].channel + 1), measure_levels(jobs[j].pcm.data(), jobs[j].pcm.size())});
    out += mix_report(channels, mix, measure_loudness(jobs[0].pcm, 44100));
    if (a.has("--stems"))
        out += a.options.at("--stems") + ": mix.wav and " + std::to_string(jobs.size() - 1) + " stems of " +
               std::to_string(samples) + " samples each\n";
    return 0;
}

// Only translates the arguments into PlayOptions and returns the result of run_play as the exit
// code. Solo and mute are passed on as two masks, not merged as in render.
int play(const Arguments& a, std::string&, std::string& err) {
    const Command& c = command("play");
    PlayOptions options;
    options.path = a.positional[0];
    std::string error;
    uint16_t solo = 0, mute = 0;
    if ((a.has("--solo") && !parse_channel_list(a.options.at("--solo"), solo, error)) ||
        (a.has("--mute") && !parse_channel_list(a.options.at("--mute"), mute, error)))
        return usage_error(err, c, error);
    options.solo = solo;
    options.mute = mute;
    if (a.has("--bars") && !parse_bar_range(a.options.at("--bars"), options.first_bar, options.last_bar, error))
        return usage_error(err, c, error);
    // The range parser also reads the single bar, so a dash in the text has to be refused
    // separately. The parsed end is thrown away and the last bar in the options keeps its default,
    // which leaves the end of playback unset by this option.
    if (a.has("--from")) {
        uint32_t last = 0;
        if (a.has("--bars") || !parse_bar_range(a.options.at("--from"), options.first_bar, last, error) ||
            a.options.at("--from").find('-') != std::string::npos)
            return usage_error(err, c, "--from takes one bar (from 0), and not with --bars");
    }
    options.loop = a.flags.count("--loop") > 0;
    options.watch = a.flags.count("--watch") > 0;
    options.now = a.flags.count("--now") > 0;
    return run_play(options);
}

// Track names from the channels' programs, program-name meta events at each program change.
int export_midi(const Arguments& a, std::string& out, std::string& err) {
    int format = 1;
    if (a.has("--format")) {
        const std::string& f = a.options.at("--format");
        if (f != "0" && f != "1") return usage_error(err, command("export-midi"), "--format is 0 or 1");
        format = f == "0" ? 0 : 1;
    }
    std::vector<uint8_t> image, midi;
    TuneData tune;
    std::string error;
    if (!output_is_new(a, error) || !read_tune_file(a.positional[0], image, tune, error)) return fail(err, error);
    const std::string& target = a.options.at("-o");
    if (!tune_to_midi(tune, format, midi, error)) return fail(err, a.positional[0] + ": " + error);
    std::vector<std::string> texts;
    // Speech texts are not carried into the MIDI data, so a tune that has some gets a warning
    // while the export still succeeds.
    if (!tune.speech.empty() && read_speech_block(tune.speech, texts) && !texts.empty())
        warn(err, {a.positional[0] + ": its " + std::to_string(texts.size()) +
                   " speech texts have no place in a MIDI file; import-midi takes them from the patch folder's speech.txt"});
    if (!write_file_atomically(target, midi.data(), midi.size(), error)) return fail(err, error);
    out = target + ": format " + std::to_string(format) + ", " + std::to_string(midi.size()) + " bytes\n";
    return 0;
}

// Converts a MIDI file to an image, taking the sounds from --patches. Note data and sounds are
// loaded separately, checked against each other, and only then joined in one tune and encoded.
int import_midi(const Arguments& a, std::string& out, std::string& err) {
    const Command& c = command("import-midi");
    const std::string& source = a.positional[0];
    MidiImportOptions options;
    if (a.has("--speech-channel")) {
        const std::string& s = a.options.at("--speech-channel");
        // Channels are 1 to 16 on the command line and 0 to 15 in the options, so "10" is stored
        // as 9; -1 stands for no speech channel.
        if (s == "none") options.speech_channel = -1;
        else if (is_integer(s) && std::stoll(s) >= 1 && std::stoll(s) <= 16) options.speech_channel = static_cast<int>(std::stoll(s)) - 1;
        else return usage_error(err, c, "--speech-channel takes a channel 1 to 16 or none");
    }
    std::vector<uint8_t> midi, image;
    std::string error;
    PatchSet patches;
    if (a.has("--program-map") && !read_program_map(a.options.at("--program-map"), options.program_map, error))
        return fail(err, error);
    TuneData tune;
    std::vector<std::string> warnings;
    // The sounds come from a patch directory, or through the bank compiler from a song or an image.
    const std::string& sounds = a.options.at("--patches");
    std::error_code ec;
    // The kind of source is decided once, and the choice must stay the same in loading, in the
    // program check and in the merge, since only one of `patches` and `bank` is filled.
    const bool directory = std::filesystem::is_directory(sounds, ec);
    Bank bank;
    if (!output_is_new(a, error) || !read_binary_file(source, midi, error) ||
        (directory ? !load_patch_directory(sounds, patches, error) : !compile_bank(sounds, bank, error)))
        return fail(err, error);
    if (!midi_to_tune(midi, tune, warnings, error, options)) return fail(err, source + ": " + error);
    // Every program a channel selects must have a sound in the source, so a missing one is
    // reported with its channel and tick before anything is encoded. The size test comes first
    // because a program number may lie beyond the patch list.
    for (uint32_t ch = 0; ch < tune_channel_count; ++ch)
        for (const TuneEvent& e : tune.channels[ch].lists[tune_list_programs])
            if (directory ? e.a >= patches.present.size() || !patches.present[e.a] : !bank_has_program(bank, e.a))
                return fail(err, source + ": channel " + std::to_string(ch + 1) + " selects program " +
                                     std::to_string(e.a) + " at tick " + std::to_string(e.tick) +
                                     ", which has no patch in " + sounds + " (--program-map FILE maps programs)");
    if (directory) {
        put_patch_set(patches, tune);
    } else {
        put_bank(bank, tune);
        tune.program_names = bank.names;
    }
    if (!encode_tune_image(tune, image, error)) return fail(err, source + ": " + error);
    const std::string& target = a.options.at("-o");
    if (!write_file_atomically(target, image.data(), image.size(), error)) return fail(err, error);
    // Import warnings are added only once the file has been written, so a failed import reports
    // just its error.
    warn(err, warnings, source + ": ");
    warn(err, patches.warnings);
    out = target + ": " + std::to_string(image.size()) + " bytes\n";
    return 0;
}

// Writes the image's patches as "<program>-<name>.patch" (the name the image keeps, or
// "program<N>") and its globals as "main.globals" into a new directory (filled under a temporary
// name and renamed at the end). A table entry that shares an earlier entry's patch is written only
// when the tune selects that program.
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
    // Creating the directory also returns false when one is already there, which is why a leftover
    // from an interrupted run is removed just before.
    if (!fs::create_directory(temporary, ec)) return fail(err, target + ": cannot create: " + ec.message());
    // Program 0 counts as selected from the start, matching stem_name, which assumes it for a
    // channel without program events.
    std::set<uint32_t> selected = {0};
    for (const TuneChannelEvents& channel : tune.channels)
        for (const TuneEvent& e : channel.lists[tune_list_programs]) selected.insert(e.a);
    std::set<uint32_t> offsets;
    std::set<std::string> names;
    size_t written = 0;
    bool ok = true;
    const uint32_t programs = patch_block_program_count(tune.patches.data(), tune.patches.size());
    for (uint32_t p = 0; p < programs && ok; ++p) {
        const uint8_t* e = tune.patches.data() + 4 * p;
        // The block opens with a table of 4-byte offsets, one per program, lowest byte first. The
        // top byte is widened to unsigned before the shift so that it cannot run into the sign bit
        // of an int.
        const uint32_t offset = e[0] | e[1] << 8 | e[2] << 16 | static_cast<uint32_t>(e[3]) << 24;
        PatchData patch;
        if (!patch_from_block(tune.patches.data(), tune.patches.size(), p, patch)) continue;
        // The insert has to come first, since it records the offset as well as testing it. If
        // programs 0 and 5 share an offset, 0 is written and 5 only if some channel selects it.
        if (!offsets.insert(offset).second && !selected.count(p)) continue;
        std::string name = p < tune.program_names.size() ? tune.program_names[p] : "";
        // The name becomes part of a file name, so only letters, digits and underscores are kept
        // as they are. The cast matters because isalnum is undefined for negative char values.
        const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
        });
        // A name that is unusable or already taken is replaced by the number: a second "bass" at
        // program 7 becomes "7-program7.patch".
        if (!plain || !names.insert(name).second) name = "program" + std::to_string(p);
        const std::string text = "# program " + std::to_string(p) + " of " + a.positional[0] + "\n" + patch_to_text(patch);
        ok = write_file_atomically(temporary + "/" + std::to_string(p) + "-" + name + ".patch", text.data(), text.size(), error);
        ++written;
    }
    GlobalData globals;
    // An image may hold fewer global bytes than there are parameters; the missing ones are written
    // as 0, and bytes beyond the count are left out.
    for (int i = 0; i < global_param_count; ++i)
        globals.params[i] = static_cast<size_t>(i) < tune.globals.size() ? tune.globals[i] : 0;
    const std::string text = "# the global parameters of " + a.positional[0] + "\n" + global_to_text(globals);
    ok = ok && write_file_atomically(temporary + "/main.globals", text.data(), text.size(), error);
    std::vector<std::string> texts;
    if (ok && !tune.speech.empty() && read_speech_block(tune.speech, texts) && !texts.empty()) {
        std::string speech;
        // A text of one space is the blank and is skipped, but the others keep their index: with a
        // blank at 1, the file lists speech 0 and speech 2.
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] != " ") speech += "speech " + std::to_string(i) + " " + quote(texts[i]) + "\n";
        ok = write_file_atomically(temporary + "/speech.txt", speech.data(), speech.size(), error);
    }
    // The rename is the last step, so the target name appears only when every file was written.
    // After a failure the temporary directory is removed, and an empty `error` means that the
    // rename itself failed.
    if (ok) fs::rename(temporary, target, ec);
    if (!ok || ec) {
        fs::remove_all(temporary, ec);
        return fail(err, error.empty() ? target + ": cannot write" : error);
    }
    out = target + ": " + std::to_string(written) + " patches and main.globals" + (texts.empty() ? "" : " and speech.txt") + "\n";
    return 0;
}

// The level report of any WAV: per bar of the tune given (or of the whole file) its peak and RMS,
// then the loudness, loudness range and true peak of the file.
int report(const Arguments& a, std::string& out, std::string& err) {
    WavData wav;
    if (!read_wav_file(a.positional[0].c_str(), wav) || wav.channels != 2 || wav.sample_rate != 44100)
        return fail(err, a.positional[0] + ": expected a 16-bit stereo WAV file at 44,100 Hz");
    // Stays empty without --tune, which leaves out the bar table and gives only the figures for
    // the whole file.
    std::vector<uint64_t> bars;
    if (a.has("--tune")) {
        TuneSource source;
        std::string error;
        if (!load_tune_source(a.options.at("--tune"), source, error)) return fail(err, error);
        StudioVersion timing;
        timing.tune = source.tune;
        studio_time_version(timing, 0);
        bars = timing.bar_samples;
    }
    // The values interleave left and right, so there are two per sample; the offsets and counts
    // passed to measure_levels below are doubled for the same reason.
    const uint64_t samples = wav.values.size() / 2;
    char line[160];
    out = a.positional[0] + ": " + std::to_string(samples) + " samples\n";
    if (!bars.empty()) out += "  bar    start s   peak dBFS   RMS dBFS\n";
    // Bars are laid over the WAV from its first sample, so the table fits a file rendered from the
    // start of the tune. It stops at the end of the WAV. The last entry marks the song's end, so a
    // longer file gets a final row for what sounds after it.
    for (size_t b = 0; b < bars.size() && bars[b] < samples; ++b) {
        const uint64_t end = b + 1 < bars.size() ? std::min(bars[b + 1], samples) : samples;
        const Levels l = measure_levels(wav.values.data() + 2 * bars[b], 2 * (end - bars[b]));
        std::snprintf(line, sizeof line, "  %-5zu  %-8.2f  %9.1f  %9.1f\n", b, bars[b] / 44100.0, peak_dbfs(l.peak), l.rms_dbfs);
        out += line;
    }
    out += mix_report({}, measure_levels(wav.values.data(), wav.values.size()), measure_loudness(wav.values, 44100));
    return 0;
}

// The table is a local static, built on first use, so its order of construction against other
// globals does not matter. Its row order is the order of the usage text, and the first row is also
// what `command` falls back on.
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"build", "build SONG -o TUNE.bin", {"-o"}, {}, {"-o"}, 1, build},
        {"play", "play SONG|TUNE.bin [--bars A-B | --from BAR] [--loop] [--solo CH] [--mute CH] [--watch [--now]]",
         {"--bars", "--from", "--solo", "--mute"}, {"--loop", "--watch", "--now"}, {}, 1, play},
        {"dump", "dump TUNE.bin [--events]", {}, {"--events"}, {}, 1, dump},
        {"render",
         "render TUNE.bin -o OUT.wav [--start S | --bars A-B] [--seconds S | --tail S] [--solo CH] [--mute CH] "
         "[--stems DIR]",
         {"-o", "--seconds", "--tail", "--start", "--bars", "--solo", "--mute", "--stems"}, {}, {"-o"}, 1, render},
        {"export-midi", "export-midi TUNE.bin -o SONG.mid [--format 0|1]", {"-o", "--format"}, {}, {"-o"}, 1, export_midi},
        {"import-midi",
         "import-midi SONG.mid --patches DIR|SONG|TUNE.bin -o TUNE.bin [--speech-channel N|none] [--program-map FILE]",
         {"-o", "--patches", "--speech-channel", "--program-map"}, {}, {"-o", "--patches"}, 1, import_midi},
        {"extract", "extract TUNE.bin -o DIR   (the patches, globals and speech texts as text)", {"-o"}, {}, {"-o"}, 1, extract},
        {"report", "report OUT.wav [--tune SONG|TUNE.bin]   (levels per bar and loudness of any WAV)", {"--tune"}, {}, {}, 1,
         report},
    };
    return table;
}

}  // namespace

// Both strings are cleared first, so a caller may reuse them between calls; nothing from an
// earlier command remains.
int run_tune_command(const std::vector<std::string>& args, std::string& out, std::string& err) {
    out.clear();
    err.clear();
    // Help that was asked for goes to `out` with code 0; a call without arguments gets the same
    // text on `err` with code 2.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        (args.empty() ? err : out) = usage_text();
        return args.empty() ? 2 : 0;
    }
    for (const Command& c : commands()) {
        if (args[0] != c.name) continue;
        // Help is looked for before the arguments are split, so "render --help" works without the
        // required -o and input file.
        if (std::find(args.begin() + 1, args.end(), "--help") != args.end() ||
            std::find(args.begin() + 1, args.end(), "-h") != args.end()) {
            out = command_usage(c);
            return 0;
        }
        Arguments a;
        if (!split_arguments(c, args, a, err)) return 2;
        return c.handler(a, out, err);
    }
    err = "driftwane-tune: unknown command '" + args[0] + "'\n" + usage_text();
    return 2;
}

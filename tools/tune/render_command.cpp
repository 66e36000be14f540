/*
 * Renders a tune image to WAV files: the mix and, on request, one stem per channel that has notes
 * and is not muted. Options are checked first, then the range is worked out in samples, the
 * outputs are opened, and the jobs are shared out among threads through an atomic counter. The
 * threads are joined before results are read; then the files are closed and a level report is
 * written. A failure while opening, rendering or closing discards the outputs.
 */
#include "tools/tune/command_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "audio/wav_file.h"
#include "platform/process.h"
#include "song/tune_image.h"
#include "studio/channel_selection.h"
#include "studio/loudness_worker.h"
#include "studio/mix_report.h"
#include "studio/offline_render.h"
#include "studio/player.h"
#include "synth/synth.h"

namespace {

using namespace tune_cli;

// The name a stem file gets: its channel and the first program the channel selects.
std::string stem_name(const TuneData& tune, uint32_t c) {
    // Channel index 2 whose first program is named bass gives 03-bass.wav; without a name it gives
    // 03.wav. A channel with no program event counts as playing program 0.
    char number[8];
    std::snprintf(number, sizeof number, "%02u", c + 1);
    const auto& programs = tune.channels[c].lists[tune_list_programs];
    const uint32_t program = programs.empty() ? 0 : programs.front().a;
    const std::string name = program < tune.program_names.size() ? tune.program_names[program] : "";
    return std::string(number) + (name.empty() ? "" : "-" + name) + ".wav";
}

// Bit c stands for channel c + 1, so 0x0005 becomes "1,3" and an empty mask an empty string.
std::string channel_list(uint16_t mask) {
    std::string out;
    for (int c = 0; c < 16; ++c)
        if (mask & (1u << c)) out += (out.empty() ? "" : ",") + std::to_string(c + 1);
    return out;
}

// One render of an image into its WAV files (the -o file and the stems folder's mix.wav take the
// same render).
struct Job {
    int channel = -1;  // -1: the mix
    uint16_t heard = 0xFFFF;  // the channels whose faders are up
    std::vector<uint8_t> image;
    std::vector<std::unique_ptr<WavWriter>> writers;
    // Kept per job, so that threads working on different jobs do not write to the same string.
    std::string error;
    bool ok = false;
};

// Opens every output before anything is rendered, so that a refused one leaves all as they were.
bool open_outputs(std::vector<Job>& jobs, const std::vector<std::vector<std::string>>& paths, uint64_t values,
                  std::string& error) {
    for (size_t j = 0; j < jobs.size(); ++j)
        for (const std::string& path : paths[j]) {
            // A writer joins its job once it is open. On a failure the ones opened before stay in
            // the jobs, and the caller has to discard them.
            auto writer = std::make_unique<WavWriter>();
            if (!wav_writer_open(*writer, path.c_str(), 2, 44100, values)) {
                error = writer->error;
                return false;
            }
            jobs[j].writers.push_back(std::move(writer));
        }
    return true;
}

void discard_outputs(std::vector<Job>& jobs) {
    for (Job& job : jobs)
        for (auto& writer : job.writers) wav_writer_discard(*writer);
}

}  // namespace

namespace tune_cli {

int render_command(const Arguments& a, std::string& out, std::string& err) {
    const Command& c = command("render");
    double seconds = 0.0, tail = 2.0, start = 0.0;
    const bool fixed = a.has("--seconds");
    std::string error;
    if (!parse_seconds(a, "--seconds", seconds, error) || !parse_seconds(a, "--tail", tail, error) ||
        !parse_seconds(a, "--start", start, error))
        return usage_error(err, c, error);
    if (fixed && a.has("--tail")) return usage_error(err, c, "--seconds and --tail not both");
    uint16_t muted = 0;
    uint32_t first_bar = 0, last_bar = 0;
    if (!parse_selection(a, muted, error)) return usage_error(err, c, error);
    // An empty error here means that the range itself was read and the clash with --start is what
    // failed.
    if (a.has("--bars") && (!parse_bar_range(a.options.at("--bars"), first_bar, last_bar, error) || a.has("--start")))
        return usage_error(err, c, error.empty() ? "--bars and --start not both" : error);
    std::vector<uint8_t> image;
    TuneData tune;
    if (!output_is_new(a, error) || !read_tune_file(a.positional[0], image, tune, error)) return fail(err, error);

    StudioVersion timing;
    timing.tune = tune;
    studio_time_version(timing, 0);
    // The start is rounded to whole milliseconds, then counted in integers at 44.1 samples each:
    // 1.5 s is 1500 * 441 / 10 = 66150, and 1 ms is 44, as the division drops the fraction.
    uint64_t start_sample = static_cast<uint64_t>(std::llround(start * 1000.0)) * 441 / 10;
    uint64_t end_sample = timing.end_sample;  // the song's length
    if (a.has("--bars")) {
        // bar_samples holds the bar starts and one closing boundary: five entries mean bars 0 to
        // 3. The entry at last_bar + 1 is therefore the end of the last bar, which makes the range
        // inclusive.
        const size_t bars = timing.bar_samples.size() > 1 ? timing.bar_samples.size() - 1 : 1;
        for (const uint32_t bar : {first_bar, last_bar})
            if (bar >= bars)
                return fail(err, a.positional[0] + ": the song has bars 0 to " + std::to_string(bars - 1) +
                                     ", not bar " + std::to_string(bar));
        start_sample = timing.bar_samples[first_bar];
        end_sample = timing.bar_samples[last_bar + 1];
    }
    const uint16_t sounding = sounding_channels(tune);
    if (a.has("--solo")) {
        uint16_t solo = 0;
        parse_channel_list(a.options.at("--solo"), solo, error);
        // What remains are the channels asked for that have no notes: solo 1,3 (0x0005) with notes
        // on channel 1 alone leaves 0x0004, reported as channel 3.
        if (solo & ~sounding)
            return fail(err, a.positional[0] + ": --solo " + channel_list(solo & ~sounding) +
                                 ": no notes on that channel (channels with notes: " +
                                 (sounding ? channel_list(sounding) : "none") + ")");
    }
    // The difference is unsigned, so a start past the end must count as 0 and leaves just the
    // tail. An end at 441000, a start at 44100 and a tail of 2 s make 396900 + 88200 = 485100
    // samples.
    const uint64_t samples = fixed ? static_cast<uint64_t>(std::llround(seconds * 44100))
                                   : (end_sample > start_sample ? end_sample - start_sample : 0) +
                                         static_cast<uint64_t>(std::llround(tail * 44100));
    // A warning and no failure: rendering goes on.
    if (a.has("--start") && start_sample > end_sample) {
        char warning[160];
        std::snprintf(warning, sizeof warning, "driftwane-tune: warning: --start %s is past the end of the tune (%.3f s)\n",
                      a.options.at("--start").c_str(), end_sample / 44100.0);
        err += warning;
    }

    // One render of the mix, its channels metered as it goes; with --stems one render of each
    // sounding channel alone beside it, on as many threads as the machine gives.
    const uint16_t playing = static_cast<uint16_t>(sounding & ~muted);
    const std::string& target = a.options.at("-o");
    // jobs and paths run in parallel: paths[j] lists the files of jobs[j], and job 0 is the mix.
    std::vector<Job> jobs(1);
    std::vector<std::vector<std::string>> paths{{target}};
    jobs[0].image = image;
    jobs[0].heard = static_cast<uint16_t>(~muted);  // muted channels play on with their faders down
    namespace fs = std::filesystem;
    std::string stems_dir;
    bool made_stems_dir = false;
    if (a.has("--stems")) {
        stems_dir = a.options.at("--stems");
        paths[0].push_back(stems_dir + "/mix.wav");
        for (int ch = 0; ch < 16; ++ch) {
            if (!(playing & (1u << ch))) continue;
            // The whole mix with only this channel's fader up: every voice, phase and noise generator
            // runs as in the mix, so the stems add up to it.
            Job job;
            job.channel = ch;
            job.image = image;
            job.heard = static_cast<uint16_t>(1u << ch);
            jobs.push_back(std::move(job));
            paths.push_back({stems_dir + "/" + stem_name(tune, static_cast<uint32_t>(ch))});
        }
        // Checked before the folder is made or a file opened, since the names inside the folder
        // are derived and one could match the input.
        for (const auto& list : paths)
            for (const std::string& path : list)
                if (!output_differs_from_input(path.c_str(), a.positional[0].c_str(), error)) return fail(err, error);
        std::error_code ec;
        if (!fs::is_directory(stems_dir, ec)) {
            // True only when a folder was created, so one that was there before is left alone on
            // failure.
            made_stems_dir = fs::create_directories(stems_dir, ec);
            if (ec) return fail(err, "cannot write " + stems_dir + ": " + ec.message());
        }
    }
    const auto remove_new_dir = [&] {
        std::error_code ec;
        if (made_stems_dir) fs::remove(stems_dir, ec);  // only when empty, as we made it
    };
    if (!open_outputs(jobs, paths, 2 * samples, error)) {
        discard_outputs(jobs);
        remove_new_dir();
        return fail(err, error);
    }

    // The meters are fed by the mix job alone, which a single thread takes, so they need no lock.
    SynthChannelLevels channels;
    LevelMeter mix_meter;
    LoudnessWorker loudness(44100, 2 * render_chunk_samples, platform::processor_count() > 1);
    const auto started = std::chrono::steady_clock::now();
    const auto run = [&](Job& job) {
        const bool mix = job.channel < 0;
        job.ok = render_image_to(
            job.image, start_sample, samples,
            [&](const int16_t* values, size_t count) {
                for (auto& writer : job.writers)
                    if (!wav_writer_write(*writer, values, count)) return false;
                if (mix) {
                    level_meter_add(mix_meter, values, count);
                    loudness.add(values, count);
                }
                return true;
            },
            mix ? &channels : nullptr, job.error, job.heard);
    };
    const size_t workers = std::min<size_t>(jobs.size(), static_cast<size_t>(platform::processor_count()));
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    // The calling thread is a worker too, so counting starts at 1: five jobs on four processors
    // start three threads.
    for (size_t w = 1; w < workers; ++w)
        threads.emplace_back([&] {
            // next++ is atomic and hands out an index once, so no job is run twice.
            for (size_t j; (j = next++) < jobs.size();) run(jobs[j]);
        });
    for (size_t j; (j = next++) < jobs.size();) run(jobs[j]);
    for (std::thread& t : threads) t.join();
    const double render_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const Loudness mix_loudness = loudness.finish();

    // A failed render or write leaves none of the outputs; the -o file is committed last.
    for (Job& job : jobs) {
        // The first failed job in list order gives the message, whichever thread failed first.
        if (job.ok || !error.empty()) continue;
        error = a.positional[0] + ": " + job.error;
        for (auto& writer : job.writers)
            if (writer->out.error && !wav_writer_close(*writer)) {
                error = writer->error;  // the write's own reason: "cannot write PATH: ..."
                break;
            }
    }
    // Both loops run backwards, so jobs[0].writers[0], the -o file, has its turn last; the first
    // error stops them.
    for (size_t j = jobs.size(); j-- > 0 && error.empty();)
        for (size_t w = jobs[j].writers.size(); w-- > 0 && error.empty();)
            if (!wav_writer_close(*jobs[j].writers[w])) error = jobs[j].writers[w]->error;
    if (!error.empty()) {
        discard_outputs(jobs);
        remove_new_dir();
        return fail(err, error);
    }

    const Levels mix = level_meter_levels(mix_meter);
    char line[256];
    const double seconds_rendered = samples / 44100.0;
    // The speed counts the audio of every job: 60 s in 4 jobs done in 6 s is 40 times real time.
    std::snprintf(line, sizeof line,
                  "%s: %.3f s, peak %d (%.1f dBFS), %llu values at the limit, RMS %.1f dBFS; rendered %zu time%s in "
                  "%.2f s (%.1f x real time)\n",
                  target.c_str(), seconds_rendered, mix.peak, peak_dbfs(mix.peak),
                  static_cast<unsigned long long>(mix.limited_values), mix.rms_dbfs, jobs.size(), jobs.size() == 1 ? "" : "s",
                  render_seconds, render_seconds > 0 ? seconds_rendered * jobs.size() / render_seconds : 0.0);
    out = line;
    std::vector<ChannelLevels> channel_report;
    // The report numbers channels from 1, while channel_levels takes the index from 0.
    for (int ch = 0; ch < 16; ++ch)
        if (playing & (1u << ch)) channel_report.push_back({static_cast<uint32_t>(ch + 1), channel_levels(channels, ch)});
    out += mix_report(channel_report, mix, mix_loudness);
    if (a.has("--stems"))
        out += stems_dir + ": mix.wav and " + std::to_string(jobs.size() - 1) + " stems of " + std::to_string(samples) +
               " samples each\n";
    return 0;
}

}  // namespace tune_cli

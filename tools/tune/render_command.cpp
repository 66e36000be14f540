#include "tools/tune/command_support.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/process.h"
#include "song/tune_image.h"
#include "studio/channel_selection.h"
#include "studio/mix_report.h"
#include "studio/offline_render.h"
#include "studio/player.h"

namespace {

using namespace tune_cli;

// The name a stem file gets: its channel and the first program the channel selects.
std::string stem_name(const TuneData& tune, uint32_t c) {
    char number[8];
    std::snprintf(number, sizeof number, "%02u", c + 1);
    const auto& programs = tune.channels[c].lists[tune_list_programs];
    const uint32_t program = programs.empty() ? 0 : programs.front().a;
    const std::string name = program < tune.program_names.size() ? tune.program_names[program] : "";
    return std::string(number) + (name.empty() ? "" : "-" + name) + ".wav";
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
    if (a.has("--bars") && (!parse_bar_range(a.options.at("--bars"), first_bar, last_bar, error) || a.has("--start")))
        return usage_error(err, c, error.empty() ? "--bars and --start not both" : error);
    std::vector<uint8_t> image;
    TuneData tune;
    if (!output_is_new(a, error) || !read_tune_file(a.positional[0], image, tune, error)) return fail(err, error);

    StudioVersion timing;
    timing.tune = tune;
    studio_time_version(timing, 0);
    uint64_t start_sample = static_cast<uint64_t>(std::llround(start * 1000.0)) * 441 / 10;
    uint64_t end_sample = timing.end_sample;  // the song's length
    if (a.has("--bars")) {
        if (first_bar + 1 >= timing.bar_samples.size())
            return fail(err, a.positional[0] + ": the song has bars 0 to " +
                                 std::to_string(timing.bar_samples.size() > 1 ? timing.bar_samples.size() - 2 : 0) +
                                 ", not bar " + std::to_string(first_bar));
        start_sample = timing.bar_samples[first_bar];
        end_sample = last_bar + 1 < timing.bar_samples.size() ? timing.bar_samples[last_bar + 1] : timing.end_sample;
    }
    const uint64_t samples = fixed ? static_cast<uint64_t>(std::llround(seconds * 44100))
                                   : (end_sample > start_sample ? end_sample - start_sample : 0) +
                                         static_cast<uint64_t>(std::llround(tail * 44100));
    if (a.has("--start") && start_sample > end_sample) {
        char warning[160];
        std::snprintf(warning, sizeof warning, "driftwane-tune: warning: --start %s is past the end of the tune (%.3f s)\n",
                      a.options.at("--start").c_str(), end_sample / 44100.0);
        err += warning;
    }

    // The mix, then each sounding channel alone (for the report and the stems), a few at a time.
    const uint16_t sounding = static_cast<uint16_t>(sounding_channels(tune) & ~muted);
    struct Job {
        int channel;  // -1: the mix
        std::vector<uint8_t> image;
        std::vector<int16_t> pcm;
        std::string error;
        bool ok = false;
    };
    std::vector<Job> jobs(1);
    jobs[0].channel = -1;
    if (!muted) jobs[0].image = image;
    else if (!encode_tune_image(with_muted_channels(tune, muted), jobs[0].image, error)) return fail(err, error);
    for (int ch = 0; ch < 16; ++ch) {
        if (!(sounding & (1u << ch))) continue;
        Job job;
        job.channel = ch;
        if (!encode_tune_image(with_muted_channels(tune, static_cast<uint16_t>(~(1u << ch))), job.image, error))
            return fail(err, error);
        jobs.push_back(std::move(job));
    }
    const auto started = std::chrono::steady_clock::now();
    const size_t workers = std::max<size_t>(1, std::min<size_t>(4, platform::processor_count()));
    for (size_t first = 0; first < jobs.size(); first += workers) {
        std::vector<std::thread> threads;
        for (size_t j = first; j < std::min(jobs.size(), first + workers); ++j)
            threads.emplace_back([&, j] { jobs[j].ok = render_image(jobs[j].image, start_sample, samples, jobs[j].pcm, jobs[j].error); });
        for (std::thread& t : threads) t.join();
    }
    const double render_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const Job& job : jobs)
        if (!job.ok) return fail(err, a.positional[0] + ": " + job.error);

    const std::string& target = a.options.at("-o");
    if (!write_wav_atomically(target, jobs[0].pcm, error)) return fail(err, error);
    if (a.has("--stems")) {
        namespace fs = std::filesystem;
        const std::string dir = a.options.at("--stems");
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (!write_wav_atomically(dir + "/mix.wav", jobs[0].pcm, error)) return fail(err, error);
        for (size_t j = 1; j < jobs.size(); ++j)
            if (!write_wav_atomically(dir + "/" + stem_name(tune, static_cast<uint32_t>(jobs[j].channel)), jobs[j].pcm, error))
                return fail(err, error);
    }
    const Levels mix = measure_levels(jobs[0].pcm.data(), jobs[0].pcm.size());
    char line[256];
    const double seconds_rendered = samples / 44100.0;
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

}  // namespace tune_cli

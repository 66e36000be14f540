#include "tools/tune/command_support.h"

#include <algorithm>
#include <cstdio>

#include "audio/wav_file.h"
#include "song/tune_source.h"
#include "studio/mix_report.h"
#include "studio/offline_render.h"
#include "studio/player.h"

namespace tune_cli {

// The level report of any WAV: per bar of the tune given (or of the whole file) its peak and RMS,
// then the loudness, loudness range and true peak of the file.
int report_command(const Arguments& a, std::string& out, std::string& err) {
    WavData wav;
    if (!read_wav_file(a.positional[0].c_str(), wav) || wav.channels != 2 || wav.sample_rate != 44100)
        return fail(err, a.positional[0] + ": expected a 16-bit stereo WAV file at 44,100 Hz");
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
    const uint64_t samples = wav.values.size() / 2;
    char line[160];
    out = a.positional[0] + ": " + std::to_string(samples) + " samples\n";
    if (!bars.empty()) out += "  bar    start s   peak dBFS   RMS dBFS\n";
    for (size_t b = 0; b < bars.size() && bars[b] < samples; ++b) {
        const uint64_t end = b + 1 < bars.size() ? std::min(bars[b + 1], samples) : samples;
        const Levels l = measure_levels(wav.values.data() + 2 * bars[b], 2 * (end - bars[b]));
        std::snprintf(line, sizeof line, "  %-5zu  %-8.2f  %9.1f  %9.1f\n", b, bars[b] / 44100.0, peak_dbfs(l.peak), l.rms_dbfs);
        out += line;
    }
    out += mix_report({}, measure_levels(wav.values.data(), wav.values.size()), measure_loudness(wav.values, 44100));
    return 0;
}

}  // namespace tune_cli

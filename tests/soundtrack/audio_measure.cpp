/*
 * Measures interleaved 16-bit stereo, where stereo sample i sits at values[2 * i] (left) and
 * values[2 * i + 1] (right). Span and range levels share one path: accumulate runs the samples
 * through a BandSplit and adds their power to a Sums, whose level() gives decibels. The filters
 * carry state, so samples must reach them in order. Click detection works from running sums
 * instead, and loudness comes from the printed summary of an ffmpeg process.
 */
#include "tests/soundtrack/audio_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double pi = 3.14159265358979323846;

// One RBJ biquad section (low- or high-pass, Q = 1/sqrt 2); two in series give 24 dB per octave.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Dividing by a0 here spares step() that term. The low-pass has gain 1 at 0 Hz and the
    // high-pass 0, as its b0 + b1 + b2 cancels. hz must lie below half the rate.
    static Biquad make(double hz, double rate, bool high) {
        const double w = 2 * pi * hz / rate, alpha = std::sin(w) / std::sqrt(2.0), c = std::cos(w);
        const double a0 = 1 + alpha;
        Biquad q;
        q.b1 = (high ? -(1 + c) : 1 - c) / a0;
        q.b0 = q.b2 = (high ? (1 + c) / 2 : (1 - c) / 2) / a0;
        q.a1 = -2 * c / a0;
        q.a2 = (1 - alpha) / a0;
        return q;
    }
    double step(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

struct BandSplit {
    Biquad low[2], mid_hp[2], mid_lp[2], high[2];
    explicit BandSplit(double rate) {
        for (int i = 0; i < 2; ++i) {
            low[i] = Biquad::make(band_low_hz, rate, false);
            mid_hp[i] = Biquad::make(band_low_hz, rate, true);
            mid_lp[i] = Biquad::make(band_high_hz, rate, false);
            high[i] = Biquad::make(band_high_hz, rate, true);
        }
    }
};

// Takes power, not amplitude, hence 10 rather than 20. The -200 only replaces the logarithm of
// zero; a positive power below 1e-20 gives a lower figure.
double to_db(double power) { return power > 0 ? 10 * std::log10(power) : -200; }

// Sums over a run of samples; the filters run on from the previous run so that spans join up.
struct Sums {
    // square adds up both sides, so level() halves it; the bands add up one mid signal. A steady
    // 0.5 on both sides gives square / (2 * n) = 0.25, about -6 dB.
    double square = 0, peak = 0, low = 0, mid = 0, high = 0;
    size_t count = 0;
    SpanLevel level() const {
        SpanLevel l;
        if (!count) return l;
        const double n = static_cast<double>(count);
        l.rms_db = to_db(square / (2 * n));
        l.peak_db = to_db(peak * peak);
        l.low_db = to_db(low / n), l.mid_db = to_db(mid / n), l.high_db = to_db(high / n);
        return l;
    }
};

void accumulate(const WavData& wav, BandSplit& bands, size_t first, size_t count, Sums& s) {
    const size_t total = wav.values.size() / 2;
    for (size_t i = first; i < std::min(total, first + count); ++i) {
        const double left = wav.values[2 * i] / 32768.0, right = wav.values[2 * i + 1] / 32768.0;
        s.square += left * left + right * right;
        s.peak = std::max({s.peak, std::fabs(left), std::fabs(right)});
        // Content in opposite phase on the two sides cancels here: it counts in square and peak
        // but in no band.
        const double m = (left + right) / 2;
        const double lo = bands.low[1].step(bands.low[0].step(m));
        const double mi = bands.mid_lp[1].step(bands.mid_lp[0].step(bands.mid_hp[1].step(bands.mid_hp[0].step(m))));
        const double hi = bands.high[1].step(bands.high[0].step(m));
        s.low += lo * lo, s.mid += mi * mi, s.high += hi * hi;
        ++s.count;
    }
}

// strtod skips the blanks after the label and stops at the unit, so "I:  -14.2 LUFS" gives -14.2.
// found reports the label only, not whether a number follows it.
double number_after(const std::string& text, size_t from, const char* label, bool& found) {
    const size_t at = text.find(label, from);
    found = at != std::string::npos;
    return found ? std::strtod(text.c_str() + at + std::string(label).size(), nullptr) : 0;
}

}  // namespace

std::vector<SpanLevel> measure_spans(const WavData& wav, size_t span) {
    std::vector<SpanLevel> out;
    BandSplit bands(wav.sample_rate);
    const size_t total = wav.values.size() / 2;
    for (size_t first = 0; first < total; first += span) {
        Sums s;
        accumulate(wav, bands, first, span, s);
        out.push_back(s.level());
    }
    return out;
}

// The filters start from rest here, so band levels can differ from those measure_spans gives for
// the same samples; RMS and peak do not.
SpanLevel measure_range(const WavData& wav, size_t first, size_t count) {
    BandSplit bands(wav.sample_rate);
    Sums s;
    accumulate(wav, bands, first, count, s);
    return s.level();
}

std::vector<Click> find_clicks(const WavData& wav, double ratio, double floor, double quiet_dbfs) {
    std::vector<Click> clicks;
    const size_t total = wav.values.size() / 2, half = static_cast<size_t>(wav.sample_rate) / 20;  // 50 ms either side
    const double quiet = std::pow(10, quiet_dbfs / 20);
    // Running sums of the squares of the side and of its second difference.
    std::vector<double> squares(total + 1), step_squares(total + 1), steps(total);
    for (int side = 0; side < 2; ++side) {
        auto x = [&](size_t i) { return wav.values[2 * i + side] / 32768.0; };
        for (size_t i = 0; i < total; ++i) {
            steps[i] = i >= 2 ? x(i) - 2 * x(i - 1) + x(i - 2) : 0;
            // Entry i + 1 covers samples 0 to i, so the sum over a window [from, to) is one
            // subtraction.
            squares[i + 1] = squares[i] + x(i) * x(i);
            step_squares[i + 1] = step_squares[i] + steps[i] * steps[i];
        }
        for (size_t i = 2; i < total; ++i) {
            const double step = std::fabs(steps[i]);
            if (step <= floor) continue;
            const size_t from = i > half ? i - half : 0, to = std::min(total, i + half);
            const double n = static_cast<double>(to - from);
            const double rms = std::sqrt(std::max(0.0, squares[to] - squares[from]) / n);
            const double step_rms = std::sqrt(std::max(0.0, step_squares[to] - step_squares[from]) / n);
            // The window contains the step itself, which bounds the ratio: a lone step among 4410
            // values has an RMS of step / 66, so a higher ratio could never be met. A plain jump
            // gives two opposite second differences and can be listed at two neighbouring samples.
            if (rms < quiet && step > ratio * step_rms) clicks.push_back({i, side, step, step_rms, rms});
        }
    }
    // The left side's clicks were all gathered before the right side's.
    std::sort(clicks.begin(), clicks.end(), [](const Click& a, const Click& b) { return a.sample < b.sample; });
    return clicks;
}

size_t count_limited_values(const WavData& wav) {
    return static_cast<size_t>(std::count_if(wav.values.begin(), wav.values.end(),
                                             [](int16_t v) { return v >= output_limit || v <= -output_limit; }));
}

Loudness measure_loudness(const std::string& wav_path) {
    Loudness result;
    const std::string command = "ffmpeg -hide_banner -nostats -i '" + wav_path + "' -af ebur128=peak=true -f null - 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        result.error = "cannot run ffmpeg";
        return result;
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    const int status = pclose(pipe);
    // ebur128 also logs running I: values while it works, so the labels are searched for from the
    // summary on.
    const size_t summary = text.find("Summary:");
    if (status != 0 || summary == std::string::npos) {
        result.error = "ffmpeg gave no ebur128 summary (exit status " + std::to_string(status) + ")";
        return result;
    }
    bool have_i = false, have_peak = false;
    result.integrated_lufs = number_after(text, summary, "I:", have_i);
    // Without "True peak:" the inner find returns npos, the search from there fails too and
    // have_peak becomes false.
    result.true_peak_dbtp = number_after(text, text.find("True peak:", summary), "Peak:", have_peak);
    result.ok = have_i && have_peak;
    if (!result.ok) result.error = "ebur128 summary without I: or Peak:";
    return result;
}

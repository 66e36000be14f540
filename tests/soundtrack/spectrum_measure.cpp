/*
 * Turns stereo samples into averaged power spectra and key-independent note profiles, and reduces
 * those to single figures. Both paths run through the same framing step, which windows
 * half-overlapping frames and transforms them. The spectral path keeps left and right apart and
 * adds their powers, while the chroma path mixes them first. Samples are read as interleaved pairs
 * whatever the channel field says. Powers aren't scaled by frame size or window, so only spectra
 * of equal frame size compare in level.
 */
#include "tests/soundtrack/spectrum_measure.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

constexpr double pi = 3.14159265358979323846;

// In-place radix-2 transform; size a power of two.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Bit-reversal order: j counts with its top bit first, so for n = 8, i = 1 gives j = 4 and i =
    // 3 gives j = 6. Swapping only when i < j keeps the second visit to a pair from undoing the
    // first.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w(std::cos(-2 * pi / static_cast<double>(len)), std::sin(-2 * pi / static_cast<double>(len)));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk(1, 0);
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                // Both inputs are read before either is overwritten, which is what lets the
                // transform work in place.
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v, a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Four-term Blackman-Harris: side lobes 92 dB down, so that partials 60 dB apart stay apart.
std::vector<double> window(size_t n) {
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = 2 * pi * static_cast<double>(i) / static_cast<double>(n);
        w[i] = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    }
    return w;
}

// Calls take(power per bin) for each half-overlapping frame of `size` samples of the signal that
// pick(sample index) gives, over [first, first + count).
template <typename Pick, typename Take>
void each_frame(size_t first, size_t count, size_t size, Pick pick, Take take) {
    const std::vector<double> w = window(size);
    std::vector<std::complex<double>> buf(size);
    std::vector<double> power(size / 2 + 1);
    // Only whole frames count: 2048 samples at size 512 give 7 frames, and fewer samples than
    // `size` give none. The size must be at least 2, or the start never advances.
    for (size_t start = first; start + size <= first + count; start += size / 2) {
        for (size_t i = 0; i < size; ++i) buf[i] = pick(start + i) * w[i];
        fft(buf);
        for (size_t k = 0; k <= size / 2; ++k) power[k] = std::norm(buf[k]);
        // The same buffer is refilled for the next frame, so take must add it up or copy it, not
        // keep a reference.
        take(power);
    }
}

}  // namespace

Spectrum average_spectrum(const WavData& wav, size_t first, size_t count, size_t size) {
    Spectrum s;
    s.bin_hz = wav.sample_rate / static_cast<double>(size);
    s.power.assign(size / 2 + 1, 0.0);
    // The inner min keeps the unsigned subtraction from wrapping when first lies past the end;
    // count then becomes 0.
    count = std::min(count, wav.values.size() / 2 - std::min(first, wav.values.size() / 2));
    size_t frames = 0;
    for (int c = 0; c < 2; ++c)
        each_frame(first, count, size, [&](size_t i) { return wav.values[2 * i + c] / 32768.0; },
                   [&](const std::vector<double>& p) {
                       for (size_t k = 0; k < p.size(); ++k) s.power[k] += p[k];
                       // Frames are counted on the left channel only, so the division below yields
                       // the mean over time of left plus right power, not half of it.
                       frames += c == 0;
                   });
    // Without a whole frame the result is all zeros instead of NaN.
    for (double& p : s.power) p /= frames ? static_cast<double>(frames) : 1.0;
    return s;
}

std::vector<Spectrum> spectra_per_span(const WavData& wav, size_t span, size_t size) {
    std::vector<Spectrum> out;
    // Each span is measured on its own, and an incomplete one at the end is dropped. A span of 0
    // would loop forever.
    for (size_t first = 0; first + span <= wav.values.size() / 2; first += span) out.push_back(average_spectrum(wav, first, span, size));
    return out;
}

Spectrum mean_spectrum(const std::vector<Spectrum>& spans, size_t first, size_t last) {
    Spectrum m;
    // A reversed or out-of-range request, or an empty list, gives a spectrum without bins.
    if (first > last || last >= spans.size()) return m;
    m.bin_hz = spans[first].bin_hz;
    m.power.assign(spans[first].power.size(), 0.0);
    for (size_t i = first; i <= last; ++i)
        for (size_t k = 0; k < m.power.size(); ++k) m.power[k] += spans[i].power[k] / static_cast<double>(last - first + 1);
    return m;
}

double band_share(const Spectrum& s, double lo_hz, double hi_hz) {
    double band = 0, total = 0;
    // Bin 0, the constant offset, is left out of both sums. The band excludes its upper edge, so
    // adjoining bands share no bin.
    for (size_t k = 1; k < s.power.size(); ++k) {
        const double hz = static_cast<double>(k) * s.bin_hz;
        total += s.power[k];
        if (hz >= lo_hz && hz < hi_hz) band += s.power[k];
    }
    return total > 0 ? band / total : 0;
}

BandFit third_octave_fit(const Spectrum& s, double lo_hz, double hi_hz) {
    std::vector<double> xs, ys;
    BandFit fit;
    // Steps in log2 of frequency, so lo_hz must be above 0. The 1e-9 absorbs rounding in the added
    // thirds: 100 to 400 Hz gives seven centres, 400 included.
    for (double octave = std::log2(lo_hz); octave <= std::log2(hi_hz) + 1e-9; octave += 1.0 / 3) {
        const double centre = std::exp2(octave), lo = centre / std::exp2(1.0 / 6), hi = centre * std::exp2(1.0 / 6);
        double sum = 0;
        size_t bins = 0;
        for (size_t k = 1; k < s.power.size(); ++k) {
            const double hz = static_cast<double>(k) * s.bin_hz;
            if (hz >= lo && hz < hi) sum += s.power[k], ++bins;
        }
        // The mean per bin, not the sum, so a flat spectrum has slope 0 although higher bands hold
        // more bins. Bands without bins or power are skipped, with centres and deviations kept
        // index for index.
        if (bins && sum > 0) xs.push_back(octave), ys.push_back(10 * std::log10(sum / static_cast<double>(bins))), fit.centres_hz.push_back(centre);
    }
    const double n = static_cast<double>(xs.size());
    double mx = 0, my = 0;
    for (size_t i = 0; i < xs.size(); ++i) mx += xs[i] / n, my += ys[i] / n;
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < xs.size(); ++i) sxy += (xs[i] - mx) * (ys[i] - my), sxx += (xs[i] - mx) * (xs[i] - mx);
    // With fewer than two usable bands no line is defined, and the slope is 0.
    fit.slope_db_per_octave = sxx > 0 ? sxy / sxx : 0;
    for (size_t i = 0; i < xs.size(); ++i) fit.deviations_db.push_back(ys[i] - (my + fit.slope_db_per_octave * (xs[i] - mx)));
    return fit;
}

double BandFit::worst_db() const {
    double worst = 0;
    // Keeps the sign: deviations of 2 and -5 give -5.
    for (double d : deviations_db)
        if (std::fabs(d) > std::fabs(worst)) worst = d;
    return worst;
}

double BandFit::worst_hz() const {
    for (size_t i = 0; i < deviations_db.size(); ++i)
        if (deviations_db[i] == worst_db()) return centres_hz[i];
    return 0;
}

double spectral_tilt(const Spectrum& s, double lo_hz, double hi_hz) { return third_octave_fit(s, lo_hz, hi_hz).slope_db_per_octave; }

std::vector<Chroma> chroma_per_span(const WavData& wav, size_t span) {
    // At 44,100 Hz this makes bins of about 2.7 Hz, finer than the semitone step of nearly 5 Hz at
    // 80 Hz. Spans shorter than one frame give an all-zero chroma.
    constexpr size_t size = 16384;
    const double bin_hz = wav.sample_rate / static_cast<double>(size);
    std::vector<int> pitch_class(size / 2 + 1, -1);
    for (size_t k = 1; k <= size / 2; ++k) {
        const double hz = static_cast<double>(k) * bin_hz;
        if (hz < 80 || hz > 2000) continue;
        const long semitone = std::lround(12 * std::log2(hz / 440.0));
        // Class 0 is A. The remainder of a negative number is negative, hence the added 12: 82.4
        // Hz is semitone -29, remainder -5, class 7.
        pitch_class[k] = static_cast<int>(((semitone % 12) + 12) % 12);
    }
    const size_t total = wav.values.size() / 2;
    std::vector<Chroma> out;
    for (size_t first = 0; first + span <= total; first += span) {
        Chroma c{};
        each_frame(first, span, size, [&](size_t i) { return (wav.values[2 * i] + wav.values[2 * i + 1]) / 65536.0; },
                   [&](const std::vector<double>& p) {
                       for (size_t k = 0; k < p.size(); ++k)
                           if (pitch_class[k] >= 0) c[pitch_class[k]] += p[k];
                   });
        double mean = 0, norm = 0;
        for (double v : c) mean += v / 12;
        // With the mean removed and the length set to 1, the product of two chromas is their
        // correlation, from -1 to 1, independent of loudness. Silence stays zero and matches
        // nothing above a positive threshold.
        for (double& v : c) v -= mean, norm += v * v;
        for (double& v : c) v = norm > 0 ? v / std::sqrt(norm) : 0;
        out.push_back(c);
    }
    return out;
}

double chroma_similarity(const Chroma& a, const Chroma& b) {
    double sum = 0;
    for (size_t i = 0; i < 12; ++i) sum += a[i] * b[i];
    return sum;
}

size_t repeated_chroma_count(const std::vector<Chroma>& chromas, double threshold) {
    size_t count = 0;
    for (size_t i = 0; i < chromas.size(); ++i)
        for (size_t j = 0; j < chromas.size(); ++j)
            if (i != j && chroma_similarity(chromas[i], chromas[j]) >= threshold) {
                ++count;
                // One partner is enough, so a matching pair counts as 2 and three alike as 3.
                break;
            }
    return count;
}

size_t repeated_stretch_count(const std::vector<Chroma>& chromas, size_t length, double threshold) {
    size_t count = 0;
    for (size_t i = 0; i + length <= chromas.size(); ++i)
        for (size_t j = 0; j + length <= chromas.size(); ++j) {
            // Skips stretches that share a span, the stretch itself included: with length 4 and i
            // = 0, j counts from 4.
            if (j < i + length && i < j + length) continue;
            double mean = 0;
            // The mean decides, so one weak span can be made up for by the others.
            for (size_t k = 0; k < length; ++k) mean += chroma_similarity(chromas[i + k], chromas[j + k]) / static_cast<double>(length);
            if (mean >= threshold) {
                ++count;
                break;
            }
        }
    return count;
}

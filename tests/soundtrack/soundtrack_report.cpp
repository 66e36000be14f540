// driftwane-soundtrack-report: the level and loudness of every bar of a rendered soundtrack, then
// its sections (loudness, loudest moment, energy in the low-mid and above 12 kHz), the long-term
// spectral tilt and how far its third-octave bands lie from their line, the finale against every
// other 8 bars, the clicks in quiet passages, true peak, the level of the tail and how often the
// harmony repeats; and a plot (PNG): RMS as bars,
// peak as a line, the low, mid and high band levels as dots, the screens' changes as vertical marks.
//   driftwane-soundtrack-report OUT.wav [--plot LEVELS.png]
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/soundtrack/audio_measure.h"
#include "tests/soundtrack/loudness_measure.h"
#include "tests/soundtrack/soundtrack_sections.h"
#include "tests/soundtrack/spectrum_measure.h"

namespace {

// First bar of every screen after the first (the screen schedule).
constexpr int screen_starts[] = {1, 2, 3, 27, 31, 35, 43, 51, 59, 63, 67, 69, 77, 85, 89, 93, 109, 116, 118};

// An RGB canvas held in memory, top row first and three bytes per pixel without row padding, which
// is the layout write_png hands to libpng. Every shape ends in put, so the clipping there covers
// all of them.
struct Image {
    int width, height;
    std::vector<uint8_t> rgb;
    Image(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3, 0) {}
    void put(int x, int y, uint32_t color) {
        // Pixels outside the canvas are dropped, so shapes may run over an edge without writing
        // out of bounds.
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        // In an image 10 pixels wide, pixel (2, 1) starts at byte (1 * 10 + 2) * 3 = 36. The cast
        // comes first so that the product is computed in size_t and not in int.
        uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        p[0] = color >> 16, p[1] = (color >> 8) & 255, p[2] = color & 255;
    }
    // Both corners are included and may come in either order: from x 3 to x 4 is two pixels wide.
    void rect(int x0, int y0, int x1, int y1, uint32_t color) {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) put(x, y, color);
    }
    void line(int x0, int y0, int x1, int y1, uint32_t color) {
        // The extra 1 keeps the divisor below from being zero when both ends are the same point.
        // There are at least as many steps as pixels along the longer axis, so the line has no
        // gaps.
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
        for (int i = 0; i <= steps; ++i) put(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, color);
    }
    // Digits and a minus sign in a 3 x 5 font, scaled.
    void text(int x, int y, const std::string& s, uint32_t color, int scale = 2) {
        // Each glyph is five rows of three cells, top row first: the 1 reads 010, 110, 010, 010,
        // 111. Index 10 is the minus sign.
        static const char* const glyphs[11] = {"111101101101111", "010110010010111", "111001111100111",
                                               "111001111001111", "101101111001001", "111100111001111",
                                               "111100111101111", "111001001001001", "111101111101111",
                                               "111101111001111", "000000111000000"};
        for (char c : s) {
            const int g = c == '-' ? 10 : (c >= '0' && c <= '9' ? c - '0' : -1);
            if (g >= 0)
                for (int r = 0; r < 5; ++r)
                    for (int k = 0; k < 3; ++k)
                        if (glyphs[g][r * 3 + k] == '1') rect(x + k * scale, y + r * scale, x + k * scale + scale - 1, y + r * scale + scale - 1, color);
            // Three columns and a blank one, so "-40" at scale 2 advances 24 pixels. A character
            // without a glyph still takes its place and leaves a gap.
            x += 4 * scale;
        }
    }
};

// Returns false if the file cannot be opened, libpng reports an error or the close fails. The file
// and the libpng structures are released on each of these paths.
bool write_png(const Image& image, const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error handler given, libpng reports a failure in any later call by jumping back to
    // this setjmp, which then returns nonzero. The locals used in this cleanup are not changed
    // after setjmp, so their values still hold after the jump.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&image.rgb[static_cast<size_t>(y) * image.width * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only on closing, so a full disk can first show up here.
    return std::fclose(file) == 0;
}

// The drawing order matters, since later shapes cover earlier ones: grid, screen marks, then for
// each bar its RMS column, the peak line and the band dots. The width grows with the number of
// bars: 100 bars give 40 + 800 + 10 = 850 pixels.
void plot(const std::vector<SpanLevel>& bars, const char* path) {
    const int bar_width = 8, left = 40, top = 10, plot_height = 360, bottom = 24;
    const double floor_db = -60;
    const int width = left + static_cast<int>(bars.size()) * bar_width + 10, height = top + plot_height + bottom;
    Image image(width, height);
    image.rect(0, 0, width - 1, height - 1, 0x101018);
    auto y_of = [&](double db) {
        // Maps 0 dB to the top and -60 dB to the bottom, and levels beyond either end are held at
        // that edge. For -40 dB, t is 1/3, so y is 10 + 240 = 250.
        const double t = std::clamp((db - floor_db) / -floor_db, 0.0, 1.0);
        return top + static_cast<int>(std::lround((1 - t) * plot_height));
    };
    for (int db = 0; db >= -60; db -= 10) {
        image.line(left, y_of(db), width - 10, y_of(db), db == -40 ? 0x604040 : 0x303040);
        // A label is 10 pixels high at scale 2, so moving it up by 5 centres it on its grid line.
        image.text(2, y_of(db) - 5, std::to_string(db), 0xa0a0b0);
    }
    // A mark stands on the left edge of its bar. The RMS columns start one pixel further right, so
    // they do not hide it.
    for (int s : screen_starts) image.line(left + s * bar_width, top, left + s * bar_width, top + plot_height, 0x383860);
    for (size_t i = 0; i < bars.size(); ++i) {
        const int x = left + static_cast<int>(i) * bar_width;
        image.rect(x + 1, y_of(bars[i].rms_db), x + bar_width - 2, top + plot_height, 0x3070c0);
        // Joins the middle of the previous bar to the middle of this one, hence nothing to draw
        // for bar 0.
        if (i > 0) image.line(x - bar_width / 2, y_of(bars[i - 1].peak_db), x + bar_width / 2, y_of(bars[i].peak_db), 0xe0e0e0);
        image.rect(x + 1, y_of(bars[i].low_db) - 1, x + 2, y_of(bars[i].low_db), 0xe05030);
        image.rect(x + 3, y_of(bars[i].mid_db) - 1, x + 4, y_of(bars[i].mid_db), 0x50d050);
        image.rect(x + 5, y_of(bars[i].high_db) - 1, x + 6, y_of(bars[i].high_db), 0xf0d040);
        if (i % 10 == 0) image.text(x, top + plot_height + 6, std::to_string(i), 0xa0a0b0);
    }
    if (!write_png(image, path)) std::fprintf(stderr, "driftwane-soundtrack-report: cannot write %s\n", path);
}

}  // namespace

int main(int argc, char** argv) {
    const char* plot_path = nullptr;
    // Four arguments without --plot fall through to the second test and end in the usage message,
    // as does any other wrong count.
    if (argc == 4 && std::strcmp(argv[2], "--plot") == 0) plot_path = argv[3];
    else if (argc != 2) {
        std::fprintf(stderr, "usage: driftwane-soundtrack-report OUT.wav [--plot LEVELS.png]\n");
        return 2;
    }
    WavData wav;
    if (!read_wav_file(argv[1], wav) || wav.channels != 2) {
        std::fprintf(stderr, "driftwane-soundtrack-report: %s is not a 16-bit stereo WAV file\n", argv[1]);
        return 1;
    }
    const std::vector<SpanLevel> bars = measure_spans(wav, bar_samples);
    // Computed once and shared by the figures per bar, per section and per 8-bar window, and by
    // the integrated loudness at the end.
    const LoudnessTrack track = loudness_track(wav);
    const std::vector<Chroma> chromas = chroma_per_span(wav, bar_samples);
    std::printf("bar   rms dBFS  peak dBFS   <150 Hz  150-4k Hz  >4k Hz   LUFS  max M  chroma like  8 bars from here\n");
    for (size_t i = 0; i < bars.size(); ++i) {
        const size_t at = i * bar_samples;
        std::printf("%3zu   %7.1f   %7.1f    %7.1f   %7.1f   %7.1f  %6.1f %6.1f", i, bars[i].rms_db, bars[i].peak_db,
                    bars[i].low_db, bars[i].mid_db, bars[i].high_db, gated_loudness(track, at, bar_samples),
                    max_momentary(track, at, bar_samples));
        size_t like = i;
        // Lies below any correlation, so the first other bar always replaces it. A bar with
        // nothing to compare against prints its own number and -2.00.
        double best = -2;
        for (size_t j = 0; i < chromas.size() && j < chromas.size(); ++j)
            if (j != i && chroma_similarity(chromas[i], chromas[j]) > best) best = chroma_similarity(chromas[i], chromas[j]), like = j;
        std::printf("  %3zu %5.2f", like, best);
        // The last seven bars have no full 8-bar window ahead of them, so their column stays
        // empty.
        if (i + 8 <= bars.size()) std::printf("  %6.1f", gated_loudness(track, at, 8 * bar_samples));
        std::printf("\n");
    }
    const std::vector<Spectrum> bar_spectra = spectra_per_span(wav, bar_samples);
    std::printf("\nsection              bars      LUFS  max M  >12 kHz %%  100-400 Hz %%  <400 Hz %%\n");
    for (const Section& s : sections) {
        // Sections include their last bar, hence the + 1: bars 27 to 34 are eight bars.
        const size_t first = s.first * bar_samples, count = (s.last - s.first + 1) * bar_samples;
        const Spectrum spectrum = mean_spectrum(bar_spectra, s.first, s.last);
        std::printf("%-18s %3zu-%-3zu  %6.1f %6.1f   %6.2f     %6.1f       %6.1f\n", s.name, s.first, s.last,
                    gated_loudness(track, first, count), max_momentary(track, first, count), 100 * band_share(spectrum, 12000, 1e9),
                    100 * band_share(spectrum, low_mid_lo_hz, low_mid_hi_hz), 100 * band_share(spectrum, 0, low_mid_hi_hz));
    }
    const Spectrum body = mean_spectrum(bar_spectra, body_first, body_last);
    std::printf("\nbars %zu-%zu: tilt %.2f dB/octave from 1 to 16 kHz, %.2f %% of the energy above 12 kHz, %.2f %% above 4 kHz\n",
                body_first, body_last, spectral_tilt(body, 1000, 16000), 100 * band_share(body, 12000, 1e9),
                100 * band_share(body, 4000, 1e9));
    const BandFit fit = third_octave_fit(body, 500, 16000);
    std::printf("third-octave bands from 500 Hz to 16 kHz against their line (%.2f dB/octave), dB:\n ", fit.slope_db_per_octave);
    for (size_t i = 0; i < fit.centres_hz.size(); ++i) std::printf(" %.0f:%+.1f", fit.centres_hz[i], fit.deviations_db[i]);
    std::printf("\n  farthest: %+.2f dB at %.0f Hz\n", fit.worst_db(), fit.worst_hz());
    const std::vector<double> windows = window_loudness(track, bar_samples, 8, bars.size());
    // A render that ends before the finale does gets -200 as a placeholder instead of a
    // measurement.
    const double finale = bars.size() > finale_last ? gated_loudness(track, finale_first * bar_samples, 8 * bar_samples) : -200;
    size_t loudest = 0, rival = 0;
    for (size_t first = 0; first < windows.size(); ++first) {
        if (windows[first] > windows[loudest]) loudest = first;
        // A window covers bars first to first + 7. With a finale on bars 100 to 107, windows
        // starting on bar 92 or earlier, or on bar 108 or later, share none of its bars.
        const bool apart = first + 7 < finale_first || first > finale_last;
        if (apart && windows[first] > windows[rival]) rival = first;
    }
    if (!windows.empty())
        std::printf("finale, bars %zu-%zu: %.2f LUFS, %+.2f LU over the loudest 8 bars sharing none of its bars (%zu-%zu, %.2f); "
                    "the loudest 8 bars start on bar %zu (%.2f)\n", finale_first, finale_last, finale, finale - windows[rival], rival,
                    rival + 7, windows[rival], loudest, windows[loudest]);
    const std::vector<Click> clicks = find_clicks(wav);
    std::printf("clicks in quiet passages (a second difference over 12 x its 100 ms RMS and 0.003, where the 100 ms RMS is "
                "below -30 dBFS): %zu\n", clicks.size());
    // The count above covers all clicks, while the details stop after twelve to keep the report
    // readable.
    for (size_t i = 0; i < std::min<size_t>(clicks.size(), 12); ++i)
        std::printf("  bar %.4f %s: step %.4f, %.1f x its RMS, local RMS %.1f dBFS\n", static_cast<double>(clicks[i].sample) / bar_samples,
                    clicks[i].side ? "right" : "left", clicks[i].second_difference,
                    clicks[i].second_difference / clicks[i].local_step_rms, 20 * std::log10(clicks[i].local_rms));
    // The values alternate left and right, so a stereo frame is two of them and the last frame
    // sits at 2 * total - 2 and 2 * total - 1.
    const size_t total = wav.values.size() / 2;
    const SpanLevel tail = measure_range(wav, total - std::min(total, tail_samples), tail_samples);
    std::printf("last 50 ms: rms %.1f dBFS, peak %.1f dBFS; last values %d %d\n", tail.rms_db, tail.peak_db,
                total ? wav.values[2 * total - 2] : 0, total ? wav.values[2 * total - 1] : 0);
    std::printf("bars with a near-identical chroma bar elsewhere: %zu of %zu (correlation >= 0.98); %zu (>= 0.95), %zu (>= 0.99)\n",
                repeated_chroma_count(chromas, 0.98), chromas.size(), repeated_chroma_count(chromas, 0.95),
                repeated_chroma_count(chromas, 0.99));
    // Bars outside every section share the index one past the table, so two such bars count as
    // being in the same section in the comparison below.
    auto section_of = [](size_t bar) {
        for (size_t i = 0; i < std::size(sections); ++i)
            if (bar >= sections[i].first && bar <= sections[i].last) return i;
        return std::size(sections);
    };
    size_t across = 0;
    for (size_t i = 0; i < chromas.size(); ++i)
        for (size_t j = 0; j < chromas.size(); ++j)
            if (section_of(i) != section_of(j) && chroma_similarity(chromas[i], chromas[j]) >= 0.98) {
                ++across;
                // One match is enough: a bar counts once however many bars in other sections
                // resemble it.
                break;
            }
    std::printf("bars with a near-identical chroma bar (>= 0.98) in another section: %zu of %zu\n", across, chromas.size());
    // A stretch can start on any bar but the last three, so 120 bars give 117. The test keeps the
    // unsigned subtraction from wrapping on fewer than four bars.
    const size_t stretches = chromas.size() >= 4 ? chromas.size() - 3 : 0;
    std::printf("4-bar stretches matched bar for bar by another 4-bar stretch: %zu of %zu (mean correlation >= 0.95); %zu (>= 0.93), %zu (>= 0.97)\n",
                repeated_stretch_count(chromas, 4, 0.95), stretches, repeated_stretch_count(chromas, 4, 0.93),
                repeated_stretch_count(chromas, 4, 0.97));
    const size_t limited = count_limited_values(wav);
    std::printf("values at +-%d: %zu of %zu (%.5f %%)\n", output_limit, limited, wav.values.size(),
                100.0 * static_cast<double>(limited) / static_cast<double>(wav.values.size()));
    std::printf("integrated loudness %.1f LUFS (gated, ours), true peak %.2f dBTP (4x oversampled)\n",
                gated_loudness(track, 0, total), true_peak_dbtp(wav));
    // Measures the file again by its path as a cross-check on the figures above. If that fails,
    // its error text is printed and the report goes on.
    const Loudness l = measure_loudness(argv[1]);
    if (l.ok) std::printf("ffmpeg ebur128: integrated loudness %.1f LUFS, true peak %.1f dBTP\n", l.integrated_lufs, l.true_peak_dbtp);
    else std::printf("loudness: %s\n", l.error.c_str());
    // Drawn last, so the printed report is already complete if the PNG cannot be written. The exit
    // status does not depend on the plot or on the measured values.
    if (plot_path) plot(bars, plot_path);
    return 0;
}

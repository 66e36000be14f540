// Spectra of a rendered soundtrack: the long-term average power spectrum of a stretch, its tilt in
// dB per octave, the share of its energy in a band, and the chroma (pitch-class profile) of each bar
// with how many bars have a near-identical bar elsewhere.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "audio/wav_file.h"

struct Spectrum {
    double bin_hz = 0;
    std::vector<double> power;  // mean power per bin over the stretch, both sides added
};

// Welch average of Blackman-Harris-windowed frames of `size` samples (a power of two) with half overlap over
// stereo samples [first, first + count).
Spectrum average_spectrum(const WavData& wav, size_t first, size_t count, size_t size = 8192);

// The spectra of consecutive spans of `span` stereo samples (frames do not cross span bounds), and
// the mean of spans first to last (both included), for long-term spectra of any run of spans from
// one pass over the file.
std::vector<Spectrum> spectra_per_span(const WavData& wav, size_t span, size_t size = 4096);
Spectrum mean_spectrum(const std::vector<Spectrum>& spans, size_t first, size_t last);

// Share (0 to 1) of the spectrum's energy between lo_hz and hi_hz.
double band_share(const Spectrum& s, double lo_hz, double hi_hz);

// Slope (dB per octave) of the least-squares line through the power density of third-octave bands
// whose centres lie from lo_hz to hi_hz, against the octave number of their centres.
double spectral_tilt(const Spectrum& s, double lo_hz, double hi_hz);

// The same third-octave bands and their least-squares line, with how far each band lies from it:
// a boxy low-mid, a presence dip or a missing air band shows as a band well off the line.
struct BandFit {
    double slope_db_per_octave = 0;
    std::vector<double> centres_hz, deviations_db;  // band by band, from lo_hz up
    double worst_db() const;                        // the deviation farthest from 0, with its sign
    double worst_hz() const;                        // the centre of that band
};
BandFit third_octave_fit(const Spectrum& s, double lo_hz, double hi_hz);

using Chroma = std::array<double, 12>;  // A, A#, B, ... G#; unit length after its mean is taken off

// One chroma per span of `span` stereo samples, from 16,384-point spectra of the mid signal between
// 80 Hz and 5 kHz.
std::vector<Chroma> chroma_per_span(const WavData& wav, size_t span);

// Correlation of two chromas, -1 to 1.
double chroma_similarity(const Chroma& a, const Chroma& b);

// How many spans have another span (anywhere) whose chroma is at least `threshold` similar.
size_t repeated_chroma_count(const std::vector<Chroma>& chromas, double threshold);

// How many stretches of `length` consecutive spans have another stretch, not overlapping them,
// whose chromas match them span for span with a mean similarity of at least `threshold`: how often
// a progression comes back.
size_t repeated_stretch_count(const std::vector<Chroma>& chromas, size_t length, double threshold);

// Single notes of the shipped patches, played through the tune player: folded partials at the keys
// the song plays, and the lead's vibrato.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "audio/audio_output.h"
#include "music/builtin_tune.h"
#include "music/tune_player.h"
#include "tests/soundtrack/spectrum_measure.h"
#include "song/song_text.h"
#include "song/tune_data.h"
#include "song/tune_image.h"

namespace {

const TuneData& shipped() {
    static const TuneData tune = [] {
        TuneData t;
        std::string error;
        EXPECT_TRUE(decode_tune_image(builtin_tune, builtin_tune_size, t, error)) << error;
        return t;
    }();
    return tune;
}

int highest_key(uint32_t channel) {
    int key = -1;
    for (const TuneEvent& e : shipped().channels[channel].lists[tune_list_notes])
        if (e.b > 0) key = std::max(key, static_cast<int>(e.a));
    return key;
}

// The highest value the song gives a controller (1 to 7) on that channel: controller 1 opens the
// filters, controller 2 bends the riser.
int highest_controller(uint32_t channel, uint32_t controller) {
    int value = 0;
    for (const TuneEvent& e : shipped().channels[channel].lists[tune_list_controller_1 + controller - 1])
        value = std::max(value, static_cast<int>(e.a));
    return value;
}

// The shipped patches beside globals without reverb, delay and limiter: those are linear, but their
// lines are counted in samples, so their tails differ between the two rates and would pass for
// folded partials. Noise oscillators are silenced: they have no partials to fold, and their draws
// differ between the rates.
std::string dry_patch_directory() {
    static const std::string dir = [] {
        // One folder per test: ctest runs the tests as parallel processes.
        const std::string d = testing::TempDir() + "soundtrack_patches_" + testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        for (const auto& entry : std::filesystem::directory_iterator(DRIFTWANE_SOURCE_DIR "/assets/tune/patches")) {
            if (entry.path().extension() != ".patch") continue;
            std::ifstream in(entry.path());
            std::vector<std::string> lines, noise;  // noise: "oscN" of the noise oscillators
            for (std::string line; std::getline(in, line);) {
                lines.push_back(line);
                if (line.size() == 17 && line.compare(4, 13, ".mode = noise") == 0) noise.push_back(line.substr(0, 4));
            }
            std::ofstream out(d + "/" + entry.path().filename().string());
            for (const std::string& line : lines)
                if (std::none_of(noise.begin(), noise.end(), [&](const std::string& osc) { return line.rfind(osc + ".volume", 0) == 0; }))
                    out << line << "\n";
            for (const std::string& osc : noise) out << osc << ".volume = 0\n";
        }
        std::ofstream(d + "/main.globals") << "reverb.volume = 0\ndelay.amount = 64\ncompressor.mode = off\n";
        return d;
    }();
    return dir;
}

// Flats, since "#" starts a comment in a song text.
std::string flat_note_name(int key) {
    static const char* const names[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    return names[key % 12] + std::to_string(key / 12 - 1);
}

// One held note of `program` on channel 1 through the shipped patch, 1.5 s long.
std::vector<uint8_t> single_note_image(const std::string& program, int key, int controller_1, int controller_2 = 0) {
    const std::string dir = dry_patch_directory();
    const std::string text = "ticks_per_beat 144\ntempo 125\nrows_per_beat 16\npatches " + dir + "\n"
                             "channel 1 program=" + program + " cc7=100\n"
                             "pattern note channel 1 bars 2\n0 cc1=" + std::to_string(controller_1) + " cc2=" + std::to_string(controller_2) + " " +
                             flat_note_name(key) + ":110/80\n"
                             "bar 0: note\nend 2\n";
    TuneData tune;
    std::string error;
    EXPECT_TRUE(compile_song_text(text, dir + "/../single_note.song", tune, error)) << error;
    std::vector<uint8_t> image;
    EXPECT_TRUE(encode_tune_image(tune, image, error)) << error;
    return image;
}

// Both sides from the note's start for 1.2 s, at `rate`.
WavData render(const std::vector<uint8_t>& image, uint32_t rate) {
    const auto player = std::make_unique<TunePlayer>();
    WavData wav;
    wav.channels = 2, wav.sample_rate = static_cast<int>(rate);
    if (!tune_player_open(*player, image.data(), static_cast<uint32_t>(image.size()), rate)) return wav;
    tune_player_play_from(*player, 0);
    const uint32_t length = rate * 12 / 10;
    std::vector<float> buffer(2 * length);
    tune_player_render(*player, buffer.data(), length);
    tune_player_close(*player);
    wav.values.resize(2 * length);
    audio_convert(buffer.data(), wav.values.data(), 2 * length);
    return wav;
}

double db(double power_ratio) { return 10 * std::log10(std::max(power_ratio, 1e-30)); }

struct Folding {
    double strongest_partial_hz = 0, worst_fold_hz = 0, worst_fold_db = -300;
};

// Over [from_s, to_s) of the note: the strike (filters opened by their envelopes) or the held tone.
Folding find_folded_partials(const WavData& base, const WavData& fast, double from_s, double to_s) {
    auto spectrum = [&](const WavData& w, size_t size) {
        const size_t first = static_cast<size_t>(from_s * w.sample_rate), last = static_cast<size_t>(to_s * w.sample_rate);
        return average_spectrum(w, first, last - first, size);
    };
    const Spectrum a = spectrum(base, 8192), b = spectrum(fast, 16384);  // the same bin width
    Folding f;
    const size_t last = static_cast<size_t>(20000 / a.bin_hz);
    double strongest = 0;
    for (size_t k = 1; k < last; ++k)
        if (a.power[k] > strongest) strongest = a.power[k], f.strongest_partial_hz = static_cast<double>(k) * a.bin_hz;
    for (size_t k = 2; k < last; ++k) {
        if (a.power[k] < a.power[k - 1] || a.power[k] < a.power[k + 1] || a.power[k] < strongest * 1e-9) continue;
        double near = 0;  // the faster render around the same frequency
        for (size_t j = k - 2; j <= k + 2; ++j) near = std::max(near, b.power[j]);
        if (near * 10 >= a.power[k]) continue;  // a true partial: both renders have it
        const double level = db(a.power[k] / strongest);
        if (level > f.worst_fold_db) f.worst_fold_db = level, f.worst_fold_hz = static_cast<double>(k) * a.bin_hz;
    }
    return f;
}

// Each patch with a tone holds the highest key the song plays on its channel, its filter controller at the
// brightest the song sets, rendered at 44,100 Hz and at 88,200 Hz. Below 20 kHz the faster render
// has the same true partials but almost none of the folded ones (those would have to come from
// above 68 kHz), so a spectral peak of the 44,100 Hz render that the 88,200 Hz render lacks is a
// folded partial. Each must stay 60 dB below the strongest partial.
TEST(SoundtrackPatches, FoldedPartialsAtTheHighestKeysPlayed) {
    struct Case {
        const char* program;
        uint32_t channel;  // index of the song's channel that plays it
    };
    const Case cases[] = {{"kick", 0}, {"snare", 1},  {"bass", 4},  {"pad", 5},    {"lead", 6},  {"pluck", 7},
                          {"bell", 8}, {"riser", 9},  {"stab", 10}, {"pulse", 11}, {"bleep", 12}, {"voice", 15}};
    for (const Case& c : cases) {
        const int key = highest_key(c.channel);
        ASSERT_GE(key, 0) << c.program << " is never played";
        const int brightest = highest_controller(c.channel, 1), bent = highest_controller(c.channel, 2);
        const std::vector<uint8_t> image = single_note_image(c.program, key, brightest, bent);
        const WavData base = render(image, 44100), fast = render(image, 88200);
        ASSERT_FALSE(base.values.empty() || fast.values.empty()) << c.program;
        for (const auto& [part, from_s, to_s] : {std::tuple{"strike", 0.0, 0.38}, {"held", 0.4, 1.2}}) {
            const Folding f = find_folded_partials(base, fast, from_s, to_s);
            EXPECT_LE(f.worst_fold_db, -60.0) << c.program << " at " << flat_note_name(key) << ", controllers 1 and 2 at " << brightest << " and " << bent
                                              << ", " << part << ": a folded partial at " << f.worst_fold_hz << " Hz, "
                                              << f.worst_fold_db << " dB against the partial at " << f.strongest_partial_hz << " Hz";
        }
    }
}

// Pitch of a held A4 (440 Hz) over time, in cents: the signal is shifted down by 440 Hz and
// averaged over 401 samples, which cancels every harmonic (multiples of 44,100 / 401 Hz); the phase
// step of what is left is the deviation from 440 Hz. One value every 5 ms.
std::vector<double> cents_over_time(const WavData& wav) {
    constexpr double pi = 3.14159265358979323846, hz = 440.0;
    constexpr size_t length = 401, hop = 220;
    const size_t total = wav.values.size() / 2;
    std::vector<std::complex<double>> shifted(total);
    for (size_t i = 0; i < total; ++i)
        shifted[i] = std::polar(static_cast<double>(wav.values[2 * i]), -2 * pi * hz * static_cast<double>(i) / wav.sample_rate);
    std::vector<std::complex<double>> averaged;
    for (size_t start = 0; start + length <= total; start += hop) {
        std::complex<double> sum = 0;
        for (size_t i = start; i < start + length; ++i) sum += shifted[i];
        averaged.push_back(sum);
    }
    std::vector<double> cents;
    for (size_t i = 1; i < averaged.size(); ++i) {
        const double step = std::arg(averaged[i] * std::conj(averaged[i - 1]));  // radians per hop
        const double offset_hz = step * wav.sample_rate / (2 * pi * static_cast<double>(hop));
        cents.push_back(1200 * std::log2((hz + offset_hz) / hz));
    }
    return cents;
}

double largest_deviation(const std::vector<double>& cents, double from_s, double to_s) {
    double largest = 0;
    for (size_t i = static_cast<size_t>(from_s / 0.005); i < std::min(cents.size(), static_cast<size_t>(to_s / 0.005)); ++i)
        largest = std::max(largest, std::fabs(cents[i]));
    return largest;
}

// The lead's vibrato swings at most 25 cents either way, and it fades in: the first tenth of a
// second is steadier than the held note.
TEST(SoundtrackPatches, LeadVibratoIsGentleAndFadesIn) {
    const WavData wav = render(single_note_image("lead", 69, 0), 44100);
    ASSERT_FALSE(wav.values.empty());
    const std::vector<double> cents = cents_over_time(wav);
    const double start = largest_deviation(cents, 0.02, 0.1), held = largest_deviation(cents, 0.6, 1.15);
    RecordProperty("cents_first_tenth", std::to_string(start));
    RecordProperty("cents_held", std::to_string(held));
    EXPECT_LE(held, 25.0);
    EXPECT_GE(held, 8.0) << "no vibrato left";
    EXPECT_LT(start, held / 2) << "the vibrato is there from the start";
}

}  // namespace

// The soundtrack's voice against the music under it, phrase by phrase: the voice alone (every other
// channel's notes silenced) and the music alone (the voice's notes silenced), rendered by the tune
// player from the bar of each phrase. The name's fricatives stay well under its vowels, and the
// voice adds nothing above 16 kHz that the music around it does not already have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_output.h"
#include "music/builtin_tune.h"
#include "music/tune_player.h"
#include "tests/soundtrack/soundtrack_sections.h"
#include "tests/soundtrack/spectrum_measure.h"
#include "song/tune_data.h"
#include "song/tune_image.h"

namespace {

constexpr uint32_t voice_channel = 15;
constexpr uint32_t bar_ticks = 576;
constexpr size_t step_samples = 441;  // 10 ms

// The shipped tune with the note-ons of the voice (solo) or of every other channel (!solo) made
// note-offs: controllers, programs and the speech texts stay as they are.
std::vector<uint8_t> image_with(bool solo_voice) {
    TuneData tune;
    std::string error;
    EXPECT_TRUE(decode_tune_image(builtin_tune, builtin_tune_size, tune, error)) << error;
    for (uint32_t c = 0; c < tune_channel_count; ++c)
        if ((c == voice_channel) != solo_voice)
            for (TuneEvent& e : tune.channels[c].lists[tune_list_notes]) e.b = 0;
    std::vector<uint8_t> image;
    EXPECT_TRUE(encode_tune_image(tune, image, error)) << error;
    return image;
}

// Two bars from the start of each of `bars` (in order), from one render of the tune from its start:
// a seek would skip the speech's frames before it and start the texts elsewhere than the song does.
std::vector<WavData> render_bars(const std::vector<uint8_t>& image, const std::vector<uint32_t>& bars) {
    const auto player = std::make_unique<TunePlayer>();
    std::vector<WavData> out;
    if (!tune_player_open(*player, image.data(), static_cast<uint32_t>(image.size()), 44100)) return out;
    tune_player_play_from(*player, 0);
    std::vector<float> buffer(2 * bar_samples);
    uint32_t rendered = 0;  // bars
    for (uint32_t bar : bars) {
        for (; rendered < bar; ++rendered) tune_player_render(*player, buffer.data(), static_cast<uint32_t>(bar_samples));
        WavData wav;
        wav.channels = 2, wav.sample_rate = 44100;
        wav.values.resize(4 * bar_samples);
        for (int half = 0; half < 2; ++half, ++rendered) {
            tune_player_render(*player, buffer.data(), static_cast<uint32_t>(bar_samples));
            audio_convert(buffer.data(), wav.values.data() + half * 2 * bar_samples, 2 * bar_samples);
        }
        out.push_back(std::move(wav));
    }
    tune_player_close(*player);
    return out;
}

double energy(const Spectrum& s, double lo_hz, double hi_hz) {
    double sum = 0;
    for (size_t k = 1; k < s.power.size(); ++k) {
        const double hz = static_cast<double>(k) * s.bin_hz;
        if (hz >= lo_hz && hz < hi_hz) sum += s.power[k];
    }
    return sum;
}

double db(double power) { return 10 * std::log10(std::max(power, 1e-30)); }

// One phrase: the 10 ms steps of the voice alone, each as a 512-point spectrum, and where it sounds
// (the steps within 40 dB of its loudest).
struct Phrase {
    uint32_t bar = 0;
    WavData voice, music;
    std::vector<Spectrum> steps;
    size_t first = 0, last = 0;  // steps, both included
};

std::vector<Phrase> phrases() {
    TuneData tune;
    std::string error;
    EXPECT_TRUE(decode_tune_image(builtin_tune, builtin_tune_size, tune, error)) << error;
    std::vector<uint32_t> bars;
    for (const TuneEvent& e : tune.channels[voice_channel].lists[tune_list_notes])
        if (e.b > 0) bars.push_back(e.tick / bar_ticks);
    const std::vector<WavData> voice = render_bars(image_with(true), bars), music = render_bars(image_with(false), bars);
    std::vector<Phrase> out;
    for (size_t n = 0; n < bars.size() && n < voice.size() && n < music.size(); ++n) {
        Phrase p;
        p.bar = bars[n], p.voice = voice[n], p.music = music[n];
        double loudest = 0;
        for (size_t at = 0; at + 512 <= p.voice.values.size() / 2; at += step_samples) {
            p.steps.push_back(average_spectrum(p.voice, at, 512, 512));
            loudest = std::max(loudest, energy(p.steps.back(), 0, 1e9));
        }
        p.first = p.steps.size(), p.last = 0;
        for (size_t i = 0; i < p.steps.size(); ++i)
            if (energy(p.steps[i], 0, 1e9) > loudest * 1e-4) p.first = std::min(p.first, i), p.last = i;
        out.push_back(std::move(p));
    }
    return out;
}

const std::vector<Phrase>& shipped_phrases() {
    static const std::vector<Phrase> all = phrases();
    return all;
}

TEST(SoundtrackVoice, ThreePhrasesAreSpoken) {
    const std::vector<Phrase>& all = shipped_phrases();
    ASSERT_EQ(all.size(), 3u);
    for (const Phrase& p : all) {
        ASSERT_LT(p.first, p.last) << "nothing is said in bar " << p.bar;
        EXPECT_GT(static_cast<double>(p.last - p.first + 1) * 0.01, 0.4) << "bar " << p.bar;
    }
}

// How periodic the mid signal is over [first, first + count): the highest normalised
// autocorrelation at a lag of 2.5 to 20 ms (a voice at 50 to 400 Hz).
double periodicity(const WavData& w, size_t first, size_t count) {
    auto x = [&](size_t i) { return (w.values[2 * i] + w.values[2 * i + 1]) / 65536.0; };
    double best = 0;
    for (size_t lag = 110; lag <= 882 && first + count + lag <= w.values.size() / 2; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = first; i < first + count; ++i) xy += x(i) * x(i + lag), xx += x(i) * x(i), yy += x(i + lag) * x(i + lag);
        if (xx > 0 && yy > 0) best = std::max(best, xy / std::sqrt(xx * yy));
    }
    return best;
}

// In the name, the voiceless steps (the "f" and the "t": no period) stay 12 dB under its vowels
// (periodic steps within 10 dB of the loudest one), over the whole band and above 1 kHz, where the
// hiss of a fricative is heard against the vowels' upper formants: a fricative as loud as the vowels
// is a slab of hiss, not a consonant. The fricatives are taken at their median, so that the short
// burst of the "t" does not stand for the "f".
TEST(SoundtrackVoice, TheNamesFricativesStayUnderItsVowels) {
    const std::vector<Phrase>& all = shipped_phrases();
    ASSERT_EQ(all.size(), 3u);
    const Phrase& name = all.back();
    for (const double lo_hz : {0.0, 1000.0}) {
        std::vector<double> voiced, voiceless;
        for (size_t i = name.first; i <= name.last; ++i) {
            const size_t at = i * step_samples;
            const double power = lo_hz > 0 ? energy(name.steps[i], lo_hz, 1e9) : energy(name.steps[i], 0, 1e9);
            const double period = periodicity(name.voice, at, 2 * step_samples);
            if (period > 0.8) voiced.push_back(power);
            else if (period < 0.4) voiceless.push_back(power);
        }
        ASSERT_GT(voiced.size(), 10u);
        ASSERT_GT(voiceless.size(), 5u) << "the name has lost its f";
        const double loudest = *std::max_element(voiced.begin(), voiced.end());
        double vowels = 0;
        size_t vowel_steps = 0;
        for (double p : voiced)
            if (p > loudest / 10) vowels += p, ++vowel_steps;
        std::nth_element(voiceless.begin(), voiceless.begin() + voiceless.size() / 2, voiceless.end());
        const double under = db(vowels / static_cast<double>(vowel_steps)) - db(voiceless[voiceless.size() / 2]);
        RecordProperty(lo_hz > 0 ? "fricatives_under_vowels_above_1k_db" : "fricatives_under_vowels_db", std::to_string(under));
        EXPECT_GE(under, 12.0) << "above " << lo_hz << " Hz: " << voiceless.size() << " voiceless steps, " << vowel_steps << " vowel steps";
    }
}

// What the 16-bit output's rounding leaves in [lo_hz, hi_hz) of a Welch spectrum of `size`-point
// Blackman-Harris frames (both sides added): white noise of a twelfth of a step squared. Below it
// neither render has anything to compare.
double rounding_floor(double lo_hz, double hi_hz, size_t size) {
    constexpr double pi = 3.14159265358979323846;
    double window_power = 0;
    for (size_t i = 0; i < size; ++i) {
        const double x = 2 * pi * static_cast<double>(i) / static_cast<double>(size);
        const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        window_power += w * w;
    }
    const double bins = (std::min(hi_hz, 22050.0) - lo_hz) / (44100.0 / static_cast<double>(size));
    return 2 * bins * window_power / (12.0 * 32768.0 * 32768.0);
}

// Above 16 kHz each phrase adds no more than the music under it already has there (or than the
// output's rounding, where the music has nothing there either).
TEST(SoundtrackVoice, NothingOfTheVoiceAbove16kHzOutshinesTheMusic) {
    const double floor = rounding_floor(16000, 1e9, 2048);
    for (const Phrase& p : shipped_phrases()) {
        ASSERT_LT(p.first, p.last);
        const size_t from = p.first * step_samples, count = (p.last - p.first + 1) * step_samples;
        const double voice = energy(average_spectrum(p.voice, from, count, 2048), 16000, 1e9);
        const double music = energy(average_spectrum(p.music, from, count, 2048), 16000, 1e9);
        RecordProperty("voice_over_music_above_16k_db_bar_" + std::to_string(p.bar), std::to_string(db(voice) - db(std::max(music, floor))));
        EXPECT_LE(db(voice), db(std::max(music, floor)) + 1.0) << "bar " << p.bar << ": the voice " << db(voice) << " dB, the music "
                                                           << db(music) << " dB, the rounding " << db(floor) << " dB";
    }
}

}  // namespace

// Speech through the whole synthesizer: channel-16 notes and controllers reach the speech, a held
// sawtooth under a vowel comes out with the vowel's formant bands, and nothing is allocated.
#include <gtest/gtest.h>

#include <complex>
#include <memory>

#include "allocation_counter.h"
#include "speech_harness.h"
#include "synth/synth.h"
#include "tools/speak/speak_render.h"

namespace {

constexpr int rate = 44100;

struct Synth {
    struct alignas(64) Line {
        uint8_t bytes[64];
    };
    std::vector<Line> block;
    SynthState* state;
    const char* texts[speech_text_count] = {};

    explicit Synth(const char* text0) : block((synth_state_size() + 63) / 64) {
        state = reinterpret_cast<SynthState*>(block.data());
        synth_init(state, speak_patch_block, rate);
        synth_set_globals(state, speak_global_block);
        texts[0] = text0;
        speech_set_texts(state, texts);
    }
    SpeechSynth& speech() { return *static_cast<SpeechSynth*>(synth_speech_state(state)); }
    void events(std::initializer_list<uint8_t> bytes) {
        std::vector<uint8_t> message(bytes);
        message.push_back(0xFD);
        synth_process_events(state, message.data());
    }
};

double harmonic_level(const std::vector<float>& stereo, double frequency) {
    std::complex<double> sum = 0.0;
    const std::complex<double> step = std::polar(1.0, -2.0 * M_PI * frequency / rate);
    std::complex<double> phasor = 1.0;
    for (size_t i = 0; i < stereo.size(); i += 2) {
        sum += static_cast<double>(stereo[i]) * phasor;
        phasor *= step;
    }
    return std::abs(sum);
}

double strongest_harmonic(const std::vector<float>& x, double pitch, double lo, double hi) {
    double best = 0.0, best_level = -1.0;
    for (double f = std::ceil(lo / pitch) * pitch; f <= hi; f += pitch) {
        double level = harmonic_level(x, f);
        if (level > best_level) best_level = level, best = f;
    }
    return best;
}

// Key 57 sounds at 110 Hz; the vowel is rendered in the middle of its element.
std::vector<float> render_vowel(const char* text, long* allocated) {
    Synth synth(text);
    const uint8_t note_on[] = {0x9F, 57, 100, 0xFD};
    std::vector<float> out(2 * 20000);
    long before = allocation_count();
    synth_process_events(synth.state, note_on);
    synth_render(synth.state, out.data(), 5000, nullptr, 0);   // onset, discarded
    synth_render(synth.state, out.data(), 20000, nullptr, 0);
    *allocated = allocation_count() - before;
    return out;
}

TEST(SpeechInSynth, HeldNoteUnderAVowelHasItsFormantBandsAndAllocatesNothing) {
    long allocated_aa = -1, allocated_iy = -1;
    std::vector<float> aa = render_vowel("8aa", &allocated_aa);
    std::vector<float> iy = render_vowel("8iy", &allocated_iy);
    EXPECT_EQ(allocated_aa, 0);
    EXPECT_EQ(allocated_iy, 0);
    long before = allocation_count();
    auto probe = std::make_unique<int>(1);
    ASSERT_GT(allocation_count(), before) << "the allocation counter does not see operator new";

    for (const std::vector<float>* out : {&aa, &iy}) {
        float peak = 0.0f;
        for (size_t i = 0; i < out->size(); i += 2) {
            ASSERT_TRUE(std::isfinite((*out)[i]) && std::isfinite((*out)[i + 1]));
            peak = std::max(peak, std::fabs((*out)[i]));
        }
        EXPECT_GT(peak, 0.01f);
        EXPECT_LT(peak, 1.0f);
    }
    // aa: F1 790, F2 880; iy: F1 250, F2 2320.
    EXPECT_NEAR(strongest_harmonic(aa, 110, 500, 1200), 835, 120);
    EXPECT_NEAR(strongest_harmonic(iy, 110, 120, 800), 250, 60);
    EXPECT_NEAR(strongest_harmonic(iy, 110, 1500, 3000), 2320, 150);
    double aa_ratio = harmonic_level(aa, 2310) / harmonic_level(aa, 770);
    double iy_ratio = harmonic_level(iy, 2310) / harmonic_level(iy, 770);
    EXPECT_GT(iy_ratio, 10.0 * aa_ratio);
}

TEST(SpeechInSynth, ChannelSixteenMessagesSteerTheSpeech) {
    Synth synth("!aa");
    std::vector<float> out(2 * 128);
    auto frame = [&] { synth_render(synth.state, out.data(), 128, nullptr, 0); };
    frame();
    EXPECT_EQ(synth.speech().wait_flag, 1u);

    // Notes and controllers on channel 1 do not reach the speech.
    synth.events({0x90, 57, 100, 0xB0, 4, 64, 0xB0, 5, 0});
    frame();
    EXPECT_EQ(synth.speech().wait_flag, 1u);
    EXPECT_EQ(synth.speech().speed, 3);
    EXPECT_EQ(synth.speech().formant_scale, 1.0f);

    // Controller 4 value 64 (1 frame per step), controller 5, and a note on release the wait.
    synth.events({0xBF, 4, 64, 5, 0, 0x9F, 57, 100});
    EXPECT_EQ(synth.speech().speed, 1);
    EXPECT_NEAR(synth.speech().formant_scale, 0.70710678f, 1e-6f);
    frame();
    EXPECT_EQ(synth.speech().wait_flag, 0u);
    EXPECT_EQ(synth.speech().current_element, 4);

    // "_" then waits for a note off on channel 16 (or all notes off).
    synth.speech().hold_flag = 1;
    synth.events({0x80, 57, 0});
    EXPECT_EQ(synth.speech().hold_flag, 1u);
    synth.events({0xBF, 123, 0});
    EXPECT_EQ(synth.speech().hold_flag, 0u);
}

TEST(SpeechInSynth, AaAtSpeedThreeHoldsElementFourFor5760Samples) {
    for (auto [text, samples] : {std::pair{"aa", 5760}, std::pair{"2aa", 11520}}) {
        Synth synth(text);
        synth.events({0x9F, 57, 100});
        float out[2];
        // Sample by sample: within one element t = steps_left x speed + frame_counter falls at each
        // frame start, so the first element lasts until t first fails to fall.
        int counted = 0, last_t = INT_MAX;
        for (int i = 0; i < 3 * samples; ++i) {
            synth_render(synth.state, out, 1, nullptr, 0);
            const SpeechSynth& speech = synth.speech();
            int t = speech.steps_left * speech.speed + speech.frame_counter;
            if (speech.current_element != 4 || t > last_t) break;
            last_t = t;
            ++counted;
        }
        EXPECT_EQ(counted, samples) << text;
    }
}

TEST(SpeechInSynth, SetTextsCopiesSixtyFourTextsAndANullFirstTextIsIdle) {
    Synth synth(nullptr);
    EXPECT_EQ(synth.speech().text_position, nullptr);
    const char* many[70];
    static const char labels[70][3] = {};
    for (int i = 0; i < 70; ++i) many[i] = labels[i];
    speech_set_texts(synth.state, many);
    for (int i = 0; i < speech_text_count; ++i) EXPECT_EQ(synth.speech().texts[i], many[i]);
    EXPECT_EQ(synth.speech().text_start, many[0]);
    EXPECT_EQ(synth.speech().text_position, many[0]);
}

TEST(SpeakTool, OnePassEndsInSilenceAndFitsTheText) {
    // "aa" is 45 frames, counted from the frame before the note (the speech steps without a voice).
    EXPECT_NEAR(speak_text_seconds("aa", 3, rate, 60.0), 45 * 128.0 / rate, 1e-9);
    EXPECT_NEAR(speak_text_seconds("2aa", 3, rate, 60.0), 90 * 128.0 / rate, 1e-9);
    EXPECT_NEAR(speak_text_seconds("b", 3, rate, 60.0), 42 * 128.0 / rate, 1e-9);       // all three elements
    EXPECT_NEAR(speak_text_seconds("aa!iy", 3, rate, 60.0), 46 * 128.0 / rate, 1e-9);   // stops at "!"
    EXPECT_NEAR(speak_text_seconds("9999aa", 3, rate, 0.5), 0.5, 128.0 / rate);         // capped

    SpeakSettings settings;
    settings.text = "8aa";
    std::vector<float> out;
    speak_render(settings, out);
    const size_t samples = out.size() / 2;
    const size_t spoken = static_cast<size_t>(speak_text_seconds("8aa", 3, rate, 60.0) * rate);
    EXPECT_EQ(samples, spoken + static_cast<size_t>(0.25 * rate));
    auto peak_between = [&](size_t from, size_t to) {
        float peak = 0.0f;
        for (size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(out[2 * i]));
        return peak;
    };
    float speech_peak = peak_between(spoken / 2, spoken);
    EXPECT_GT(speech_peak, 0.01f);
    EXPECT_LT(peak_between(samples - rate / 10, samples), 0.01f * speech_peak);
}

}  // namespace

// Patch values in musicians' units become the byte whose sound is nearest, by the synthesizer's
// formulas at the song's rate: each case is checked against the formula written out here, and the
// bytes on either side must be further from the value asked for.
#include "tune_test_support.h"

#include <cmath>
#include <functional>

#include "song/patch_pitch.h"
#include "song/patch_units.h"

namespace {

// Frames at a rate, as the synthesizer's frame: 128 samples at 44,100 Hz, scaled and rounded.
double frame_seconds(double rate) { return std::nearbyint(128.0 * rate / 44100.0 + 0.5) / rate; }

// The formulas of the patch layout, each giving the meaning of byte p.
double attack_seconds(int p, double rate) {
    const float step = std::exp2(7.0f + p * -0.09375f);
    float level = 0;
    int frames = 0;
    do level += step, ++frames;
    while (level < 128.0f);
    return frames * frame_seconds(rate);
}

double fall_seconds(int p, double rate) {
    const float factor = 1.0f - std::exp2(-11.0f * p / 128.0f);
    float level = 128.0f;
    int frames = 0;
    do level *= factor, ++frames;
    while (level > 0.0001220703125f);
    return frames * frame_seconds(rate);
}

double lfo_hz(int p, double rate) {
    const double step = std::nearbyint(std::exp2(10.0 * (p / 128.0 - 1.0)) * 1073741824.0);
    return step / 4294967296.0 / frame_seconds(rate);
}

double cutoff_hz(int p, double rate) {
    const double f = std::exp2(10.0 * (p / 128.0 - 1.0)) * 44100.0 / rate;
    return 2.0 * rate / M_PI * std::asin(f / 2.0);  // two state-variable steps per sample
}

struct Case {
    bool global;
    const char* name;
    int32_t index;
    const char* text;
    double target;                             // the value asked for, in the formula's unit
    std::function<double(int, double)> value;  // byte -> meaning at a rate
    bool ratio;                                // compare as ratios (times, frequencies)
};

double db(double g) { return 20.0 * std::log10(g); }

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {false, "env1.attack", vp_env1_attack, "50ms", 0.050, attack_seconds, true},
        {false, "env2.attack", vp_env1_attack + 6, "1.5s", 1.5, attack_seconds, true},
        {false, "env1.release", vp_env1_release, "300ms", 0.300, fall_seconds, true},
        {false, "env1.decay", vp_env1_decay, "2s", 2.0, fall_seconds, true},
        {false, "lfo1.rate", vp_lfo1_rate, "5.5Hz", 5.5, lfo_hz, true},
        // A quarter note at 125 beats per minute lasts 0.48 s: a cycle per quarter is 2.083 Hz.
        {false, "lfo2.rate", vp_lfo1_rate + 7, "1/4", 1 / 0.48, lfo_hz, true},
        {false, "lfo1.rate", vp_lfo1_rate, "1/8t", 1 / 0.16, lfo_hz, true},
        {false, "filter1.cutoff", vp_filter1_cutoff, "2kHz", 2000, cutoff_hz, true},
        {false, "filter2.cutoff", vp_filter1_cutoff + 3, "440Hz", 440, cutoff_hz, true},
        {false, "env1.sustain", vp_env1_sustain, "-6dB", -6, [](int p, double) { return db(p / 128.0); }, false},
        {false, "osc1.volume", vp_osc1_volume, "-3dB", -3, [](int p, double) { return db(p / 128.0); }, false},
        {false, "channel.volume", static_cast<int32_t>(voice_param_count) + cp_volume, "-10dB", -10,
         [](int p, double) { return db(p / 128.0); }, false},
        {false, "osc2.transpose", vp_osc1_mode + 6 + 2, "-12st", -12, [](int p, double) { return p - 64.0; }, false},
        {false, "osc1.detune", vp_osc1_mode + 3, "+7ct", 7, [](int p, double) { return (p - 64) * 100.0 / 128.0; }, false},
        {false, "distortion.drive", vp_distortion_drive, "+6dB", 6,
         [](int p, double) { return db(std::exp2((p - 32.0) / 16.0)); }, false},
        // The global delay steps 248 samples: a dotted 8th at 125 beats per minute is 0.36 s.
        {true, "delay.left", gp_delay_left, "1/8.", 0.36, [](int p, double rate) { return p * 248.0 / rate; }, true},
        {true, "compressor.threshold", gp_compressor_threshold, "-3dB", -3,
         [](int p, double) { return db(8.0 * std::exp2(10.0 * (p / 128.0 - 1.0))); }, false},
    };
    return table;
}

uint8_t parsed(const Case& c, const UnitContext& units, std::string& error) {
    const std::string text = std::string(c.name) + " = " + c.text + "\n";
    if (c.global) {
        GlobalData g;
        EXPECT_TRUE(parse_global_text(text, "x.globals", g, error, units)) << error;
        return g.params[c.index];
    }
    PatchData p;
    EXPECT_TRUE(parse_patch_text("polyphony = 1\n" + text, "x.patch", p, error, units)) << error;
    return p.params[c.index];
}

TEST(PatchUnits, EveryUnitTakesTheNearestByte) {
    for (const uint32_t rate : {44100u, 48000u}) {
        const UnitContext units{rate, 480000};
        for (const Case& c : cases()) {
            std::string error;
            const int raw = parsed(c, units, error);
            auto distance = [&](int p) {
                const double v = c.value(p, rate);
                return c.ratio ? std::fabs(std::log(v / c.target)) : std::fabs(v - c.target);
            };
            SCOPED_TRACE(std::string(c.name) + " = " + c.text + " at " + std::to_string(rate) + " Hz: byte " +
                         std::to_string(raw) + " means " + std::to_string(c.value(raw, rate)));
            if (raw > 0) {
                EXPECT_LE(distance(raw), distance(raw - 1));
            }
            if (raw < 127) {
                EXPECT_LE(distance(raw), distance(raw + 1));
            }
            // and close: within 7% for times and rates, a step of the byte otherwise
            EXPECT_LT(distance(raw), c.ratio ? 0.07 : std::fabs(c.value(raw + (raw < 127 ? 1 : -1), rate) - c.value(raw, rate)));
            // What extract and dump show beside the byte is the same meaning.
            double shown = 0;
            ASSERT_TRUE(unit_value(c.global, c.index, static_cast<uint8_t>(raw), units, shown));
            EXPECT_NEAR(shown, c.value(raw, rate), std::fabs(c.value(raw, rate)) * 1e-6 + 1e-9);
        }
    }
    // Where the rate matters: the delay counts samples, so the same time is twice the steps at 44,100 Hz
    // as at 22,050 Hz; a note length follows the tempo.
    std::string error;
    const Case& delay = cases()[15];
    ASSERT_STREQ(delay.name, "delay.left");
    EXPECT_EQ(parsed(delay, {44100, 480000}, error), 64);  // 0.36 s = 15,876 samples = 64 x 248
    EXPECT_EQ(parsed(delay, {22050, 480000}, error), 32);
    EXPECT_EQ(parsed(delay, {44100, 240000}, error), 32);  // twice the tempo
}

TEST(PatchUnits, ValuesOutOfReachNameTheRangeAndWrongUnitsAreRefused) {
    const std::pair<const char*, const char*> refused[] = {
        {"env1.attack = 30s", "x.patch:2: env1.attack = 30s: env1.attack is out of reach: the synthesizer reaches 2.9 ms to 11.14 s at 44100 Hz"},
        {"lfo1.rate = 100Hz", "x.patch:2: lfo1.rate = 100Hz: lfo1.rate is out of reach: the synthesizer reaches 0.0841 Hz to 81.6 Hz at 44100 Hz"},
        {"env1.attack = 5Hz", "x.patch:2: env1.attack = 5Hz: env1.attack takes ms or s or a note length such as 1/8"},
        {"pan = 3dB", "x.patch:2: pan = 3dB: pan takes no unit (0 to 127)"},
        {"osc1.volume = -5 dB", "x.patch:2: osc1.volume = -5 dB: the unit follows its number without a blank (-5dB)"},
        {"filter1.cutoff = 3khz", "x.patch:2: filter1.cutoff = 3khz: filter1.cutoff writes the unit as kHz (units are ms, s, Hz, kHz, dB, st and ct, as written)"},
        {"env1.sustain = +3dB", "x.patch:2: env1.sustain = +3dB: env1.sustain is out of reach: the synthesizer reaches -42.1 dB to -0.1 dB at 44100 Hz"},
    };
    for (const auto& [line, message] : refused) {
        PatchData p;
        std::string error;
        EXPECT_FALSE(parse_patch_text(std::string("polyphony = 1\n") + line + "\n", "x.patch", p, error)) << line;
        EXPECT_EQ(error, message);
    }
}

// Written A4 sounds at 440 Hz with the +12 a patch must carry; a tonal patch without it is warned
// about, drums (noise, or a pitch envelope) are not.
TEST(PatchUnits, WrittenPitchWarning) {
    PatchData saw = default_patch();
    saw.params[vp_osc1_mode] = 1;
    EXPECT_EQ(written_pitch_warning(saw, 44100),
              "a written A4 sounds at 220.0 Hz with transpose = 64; transpose = 76 makes written notes sound (A4 = 440 Hz)");
    saw.params[vp_transpose] = 60;  // the suggestion is the transpose that makes A4 440 Hz, not this one + 12
    EXPECT_EQ(written_pitch_warning(saw, 44100),
              "a written A4 sounds at 174.6 Hz with transpose = 60; transpose = 76 makes written notes sound (A4 = 440 Hz)");
    saw.params[vp_transpose] = 64;
    saw.params[vp_osc1_mode + 2] = 59;  // the oscillator itself 5 semitones down
    EXPECT_EQ(written_pitch_warning(saw, 44100),
              "a written A4 sounds at 164.8 Hz with transpose = 64; transpose = 81 makes written notes sound (A4 = 440 Hz)");
    saw.params[vp_osc1_mode + 2] = 64;
    saw.params[vp_transpose] = 76;
    EXPECT_EQ(written_pitch_warning(saw, 44100), "");
    EXPECT_NEAR(written_key_hz(saw, 0, 69, 44100), 440.0, 0.01);
    PatchData noise = default_patch();
    noise.params[vp_osc1_mode] = 4;
    EXPECT_EQ(written_pitch_warning(noise, 44100), "");
    PatchData kick = default_patch();
    kick.params[vp_osc1_mode] = 3;
    kick.routes.push_back({9, 90, vp_osc1_mode + 2});  // envelope 2 sweeps oscillator 1's pitch
    EXPECT_EQ(written_pitch_warning(kick, 44100), "");
    kick.routes[0].source = 10;  // an LFO (vibrato) does not make a drum
    EXPECT_NE(written_pitch_warning(kick, 44100), "");
}

// Decompiled text carries each unit value as a comment, and reads back to the same bytes.
TEST(PatchUnits, DecompiledTextShowsUnitsAndReadsBack) {
    PatchData p = default_patch();
    p.params[vp_env1_attack] = 20;
    p.params[vp_filter1_cutoff] = 100;
    const std::string text = patch_to_text(p);
    EXPECT_NE(text.find("env1.attack = 20                # 11.6 ms\n"), std::string::npos) << text;
    EXPECT_NE(text.find("filter1.cutoff = 100            # 3.09 kHz\n"), std::string::npos) << text;
    PatchData back;
    std::string error;
    ASSERT_TRUE(parse_patch_text(text, "x.patch", back, error)) << error;
    EXPECT_EQ(back, p);
}

}  // namespace

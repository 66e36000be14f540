// Every mode of the filter, distortion and compressor over a loud test signal stays finite (a target for
// the sanitizer build too), and every block gives the same output however a signal is cut into calls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "effects_support.h"
#include "synth/channel_strip.h"
#include "synth/global_effects.h"

using namespace effects_test;

namespace {

// Signals are cut into blocks of 128 samples, and 24 blocks make 3,072 samples, so state carried
// from call to call has time to grow if a setting is unstable. The compressor's level buffers
// below are one block long as well.
constexpr uint32_t frame = 128;
constexpr uint32_t frames = 24;

// Noise with a swept sine on top, peaks near 1.5: louder than a single voice, as a channel sum can be.
std::vector<float> test_signal(uint32_t n, uint32_t seed) {
    std::vector<float> x = noise(n, 0.5f, seed);
    // The factors 0.0005 and 2000 cancel, so the phase is i * i / n radians and its step grows
    // from 0 to nearly 2 radians per sample, about 0.32 of the sample rate. The product starts
    // with a double, so i * i cannot wrap as a 32-bit integer.
    for (uint32_t i = 0; i < n; ++i) x[i] += static_cast<float>(std::sin(0.0005 * i * i / n * 2000.0));
    return x;
}

// Crosses 3 rates, 8 modes, 4 cutoffs and 4 resonances, 384 runs in total, with 0 and 128 among
// both the cutoffs and the resonances.
TEST(EveryMode, FiltersStayFinite) {
    const std::vector<float> x = test_signal(frame * frames, 1);
    for (int32_t rate : {44100, 48000, 96000})
        for (float mode = 0; mode < 8; ++mode)
            for (float cutoff : {0.0f, 40.0f, 100.0f, 128.0f})
                for (float resonance : {0.0f, 64.0f, 110.0f, 128.0f}) {
                    // A new filter per combination keeps a NaN in one run's state from failing the
                    // next run too.
                    VoiceFilter filter{};
                    voice_filter_reset(filter);
                    const float p[3] = {mode, cutoff, resonance};
                    voice_filter_set_parameters(filter, p, rates_at(rate));
                    std::vector<float> y = x;
                    for (uint32_t f = 0; f < frames; ++f)
                        voice_filter_process(filter, y.data() + f * frame, y.data() + f * frame, frame);
                    // One check after the last call covers the whole run, because y still holds
                    // the output of the earlier calls. The ASSERT ends the test at the first bad
                    // combination and names it.
                    ASSERT_TRUE(all_finite(y.data(), y.size()))
                        << "mode " << mode << " cutoff " << cutoff << " resonance " << resonance << " rate " << rate;
                }
}

// The modes run from 0 (off) past the shapers and the decimator, through the filter modes 5 to 11,
// to one value beyond them.
TEST(EveryMode, DistortionsStayFiniteMonoAndStereo) {
    const std::vector<float> x = test_signal(2 * frame * frames, 2);
    for (float mode = 0; mode <= 12; ++mode)
        for (float drive : {0.0f, 32.0f, 100.0f, 128.0f})
            for (float px : {0.0f, 64.0f, 127.0f, 128.0f})
                for (float py : {0.0f, 64.0f, 128.0f}) {
                    Distortion mono{}, stereo{};
                    distortion_reset(mono);
                    distortion_reset(stereo);
                    const float p[4] = {mode, drive, px, py};
                    distortion_set_parameters(mono, p, rates_at(44100));
                    distortion_set_parameters(stereo, p, rates_at(44100));
                    // Both copies hold 6,144 floats. The mono run treats the first 3,072 as one
                    // signal, while the stereo run reads the whole buffer as 3,072 pairs. That is
                    // why its offset is 2 * f * frame, and why the mono check stops at frame *
                    // frames.
                    std::vector<float> a = x, b = x;
                    for (uint32_t f = 0; f < frames; ++f) {
                        distortion_process(mono, a.data() + f * frame, frame);
                        distortion_process_stereo(stereo, b.data() + 2 * f * frame, frame);
                    }
                    ASSERT_TRUE(all_finite(a.data(), frame * frames) && all_finite(b.data(), b.size()))
                        << "mode " << mode << " drive " << drive << " X " << px << " Y " << py;
                }
}

TEST(EveryMode, CompressorsStayFinite) {
    const std::vector<float> x = test_signal(2 * frame * frames, 3);
    // One heap object serves all 192 combinations, so the reset inside the loops is what separates
    // the runs.
    auto c = std::make_unique<Compressor>();
    float level_left[frame], level_right[frame];
    for (float mode : {0.0f, 1.0f, 2.0f, 3.0f})
        for (float stereo : {0.0f, 1.0f})
            for (float auto_gain : {0.0f, 1.0f})
                for (float threshold : {0.0f, 64.0f, 128.0f})
                    for (float ratio : {0.0f, 128.0f})
                        for (float timing : {0.0f, 128.0f}) {
                            compressor_reset(*c);
                            // The timing value sets entries 3 and 6 directly and entry 7 reversed,
                            // so with timing 0 they are 0, 0 and 128, and with timing 128 they are
                            // 128, 128 and 0.
                            const float p[9] = {mode, stereo, auto_gain, timing, threshold, ratio, timing, 128 - timing, 128};
                            compressor_set_parameters(*c, p);
                            std::vector<float> y = x;
                            for (uint32_t f = 0; f < frames; ++f)
                                compressor_process(*c, y.data() + 2 * f * frame, frame, level_left, level_right);
                            ASSERT_TRUE(all_finite(y.data(), y.size()))
                                << "mode " << mode << " stereo " << stereo << " threshold " << threshold;
                        }
}

// Runs a block over a signal in one call, and again on a fresh copy cut into calls of varying sizes.
// process(block, data, offset, count) works on samples [offset, offset + count).
template <typename Block>
void expect_same_in_pieces(const char* name, const std::function<void(Block&)>& init,
                           const std::function<void(Block&, float*, uint32_t, uint32_t)>& process,
                           const std::vector<float>& input, uint32_t samples) {
    // On the heap because a block can be large: the reverb keeps its delay lines inside the
    // object, 13,949 floats by the layout in global_effects_test.cpp.
    auto whole = std::make_unique<Block>();
    init(*whole);
    std::vector<float> a = input;
    process(*whole, a.data(), 0, samples);
    // One round of sizes adds up to 711, so 1,500 samples take two rounds and then calls of 1, 7
    // and 70. The sizes fall below, on and above 128, and the odd ones shift where later calls
    // begin.
    const uint32_t sizes[] = {1, 7, 127, 128, 100, 1, 280, 3, 64};
    auto pieces = std::make_unique<Block>();
    init(*pieces);
    std::vector<float> b = input;
    uint32_t at = 0;
    for (uint32_t k = 0; at < samples; ++k) {
        // The minimum shortens the last call so that it ends exactly at samples.
        const uint32_t count = std::min(sizes[k % 9], samples - at);
        process(*pieces, b.data(), at, count);
        at += count;
    }
    // Compares for equality without a tolerance, so whatever a block needs from earlier samples
    // has to live in its state.
    EXPECT_EQ(a, b) << name;
}

TEST(Pieces, EveryBlockGivesTheSameOutputWhateverTheCallSizes) {
    const uint32_t n = 1500;
    const std::vector<float> mono = test_signal(n, 4);
    const std::vector<float> stereo = test_signal(2 * n, 5);
    const RateConstants rates = rates_at(44100);

    for (float mode : {2.0f, 5.0f, 6.0f, 7.0f}) {
        expect_same_in_pieces<VoiceFilter>(
            "voice filter",
            [&](VoiceFilter& f) {
                voice_filter_reset(f);
                const float p[3] = {mode, 100, 90};
                voice_filter_set_parameters(f, p, rates);
            },
            [](VoiceFilter& f, float* d, uint32_t at, uint32_t count) { voice_filter_process(f, d + at, d + at, count); },
            mono, n);
    }
    // The pole is an argument of the process call and not part of the block, so a reset is the
    // whole setup.
    expect_same_in_pieces<DcBlocker>(
        "dc blocker", [](DcBlocker& b) { dc_blocker_reset(b); },
        [&](DcBlocker& b, float* d, uint32_t at, uint32_t count) { dc_blocker_process(b, rates.dc_pole, d + at, count); },
        mono, n);
    // Covers a shaper without memory (1), the decimator with its phase and held values (4) and a
    // filter mode (9, which is filter mode 5).
    for (float mode : {1.0f, 4.0f, 9.0f}) {
        auto init = [&](Distortion& dist) {
            distortion_reset(dist);
            const float p[4] = {mode, 50, 100, 30};
            distortion_set_parameters(dist, p, rates);
        };
        expect_same_in_pieces<Distortion>(
            "distortion mono", init,
            [](Distortion& dist, float* d, uint32_t at, uint32_t count) { distortion_process(dist, d + at, count); },
            mono, n);
        expect_same_in_pieces<Distortion>("distortion stereo", init,
                                          [](Distortion& dist, float* d, uint32_t at, uint32_t count) {
                                              // For stereo data at and count are in pairs, so the
                                              // float offset is 2 * at.
                                              distortion_process_stereo(dist, d + 2 * at, count);
                                          },
                                          stereo, n);
    }
    for (float mode : {1.0f, 2.0f})
        for (float side : {0.0f, 1.0f}) {
            // Two halves of n floats, since the uncut run passes all 1,500 samples in one call.
            // The pieces reuse the start of both halves, and the levels are not compared.
            std::vector<float> levels(2 * n);
            expect_same_in_pieces<Compressor>(
                "compressor",
                [&](Compressor& c) {
                    compressor_reset(c);
                    const float p[9] = {mode, side, 0, 3, 60, 100, 20, 40, 70};
                    compressor_set_parameters(c, p);
                },
                [&](Compressor& c, float* d, uint32_t at, uint32_t count) {
                    compressor_process(c, d + 2 * at, count, levels.data(), levels.data() + n);
                },
                stereo, n);
        }
    expect_same_in_pieces<BassBoost>(
        "bass boost", [&](BassBoost& b) { bass_boost_reset(b); bass_boost_set_parameters(b, 100, rates); },
        [](BassBoost& b, float* d, uint32_t at, uint32_t count) { bass_boost_process(b, d + 2 * at, count); }, stereo, n);
    expect_same_in_pieces<CutFilters>(
        "cut filters",
        [](CutFilters& c) {
            cut_filters_reset(c);
            // The high cut has to stay below 127, where it would be bypassed. A value of 90 gives
            // the coefficient (91 / 128)^2, about 0.51, so both filters run.
            const float p[2] = {20, 90};
            cut_filters_set_parameters(c, p);
        },
        [](CutFilters& c, float* d, uint32_t at, uint32_t count) { cut_filters_process(c, d + 2 * at, count); }, stereo, n);

    // Blocks with their own lines or buses: the output is the stereo buffer, inputs come from fixed copies.
    std::vector<std::vector<float>> lines;
    // Gives a delay two new zeroed lines, so the whole and the cut run never share history. The
    // left pointer survives the second emplace_back: growing the outer vector moves the inner
    // ones, which keep their storage. The lines vector must outlive the blocks that point into it.
    auto attach = [&](ModDelay& delay, uint32_t length) {
        lines.emplace_back(length);
        float* left = lines.back().data();
        lines.emplace_back(length);
        mod_delay_attach(delay, left, lines.back().data(), length - 1);
        mod_delay_reset(delay);
    };
    expect_same_in_pieces<ModDelay>(
        "chorus",
        [&](ModDelay& m) {
            attach(m, 2048);
            const float p[7] = {100, 30, 20, 40, 100, 80, 90};
            mod_delay_set_parameters(m, p, rates);
        },
        [](ModDelay& m, float* d, uint32_t at, uint32_t count) { mod_delay_process_stereo(m, d + 2 * at, count); },
        stereo, n);
    expect_same_in_pieces<ModDelay>(
        "global delay",
        [&](ModDelay& m) {
            attach(m, 32768);
            const float p[7] = {20, 100, 1, 2, 60, 100, 30};
            mod_delay_set_parameters(m, p, rates);
        },
        [&](ModDelay& m, float* d, uint32_t at, uint32_t count) {
            // The mono input advances by at and the stereo buffer by 2 * at. If the input stayed
            // at its start, the pieces would hear other samples than the whole run.
            mod_delay_process_mono_in(m, mono.data() + at, d + 2 * at, count);
        },
        stereo, n);
    expect_same_in_pieces<Reverb>(
        "reverb",
        [&](Reverb& r) {
            reverb_reset(r);
            const float p[4] = {50, 60, 30, 100};
            reverb_set_parameters(r, p, rates);
        },
        [&](Reverb& r, float* d, uint32_t at, uint32_t count) { reverb_process(r, mono.data() + at, d + 2 * at, count); },
        stereo, n);
}

}  // namespace

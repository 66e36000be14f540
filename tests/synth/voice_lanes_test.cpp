// The side-by-side voice filters and DC blockers must give exactly what the one-voice blocks give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "synth/voice_lanes.h"

namespace {

// Both sides of a comparison get the same constants, so the tests check only that the lanes and
// the one-voice blocks agree, not that either has the right sound at this rate.
RateConstants rate_44100() {
    RateConstants k;
    compute_rate_constants(k, 44100);
    return k;
}

// Four lanes always, eight and sixteen as well where the processor has them.
std::vector<uint32_t> widths() {
    std::vector<uint32_t> supported;
    // A width the processor lacks is left out without failing, so a run covers just the widths of
    // the machine it runs on.
    for (uint32_t w : lane_widths)
        if (lane_width_supported(w)) supported.push_back(w);
    return supported;
}

}  // namespace

// Two copies of each voice start from the same state and input; one goes through the lane call
// with all its neighbours, the other through voice_filter_process alone. Samples and filter state
// must agree after every frame.
TEST(VoiceLanes, FiltersMatchTheOneVoiceFilterBitForBit) {
    const RateConstants rate = rate_44100();
    // The standard fixes the sequence mt19937 gives for a seed, so a failure comes back on the
    // next run. The generator is not reseeded inside the loops, so every width and count sees
    // different data.
    std::mt19937 random(7);
    // Job counts that fill no group, one group, a group and a bit, and the most there can be; every
    // mode in turn, or all low-passes (whose groups skip choosing the output).
    for (uint32_t width : widths()) {
        for (const bool all_low : {false, true})
        for (uint32_t count : {1u, 3u, 4u, 5u, 9u, 23u, 64u}) {
            // These vectors get their full size here and never grow afterwards, because the jobs
            // keep raw pointers into them.
            std::vector<VoiceFilter> lane_filters(count), plain_filters(count);
            std::vector<std::vector<float>> lane_in(count), lane_out(count), plain_in(count), plain_out(count);
            std::vector<FilterLaneJob> jobs(count);
            const uint32_t n = 139;  // the frame at 48 kHz: whole blocks and a tail at either width
            for (uint32_t j = 0; j < count; ++j) {
                VoiceFilter& f = lane_filters[j];
                voice_filter_reset(f);
                // The remainder by 129 gives 0 to 128 with both ends included. The braces evaluate
                // their items from left to right, so the two draws always land in the same places.
                const float p[3] = {static_cast<float>(all_low ? 1 : j % 8), static_cast<float>(random() % 129),
                                    static_cast<float>(random() % 129)};
                voice_filter_set_parameters(f, p, rate);
                // Start from a state that is not all zero.
                f.low = 0.01f * (j % 5);
                // The remainders by 5, 3 and 4 give neighbouring voices different states, so a
                // mix-up between lanes shows. Voice 7, for example, starts with low 0.02, band
                // -0.02 and s[4] 0.036.
                f.band = -0.02f * (j % 3);
                for (int s = 0; s < 5; ++s) f.s[s] = 0.003f * s * (j % 4);
                // The copy comes after the reset, the parameters and the seeded state; taken
                // earlier, the two sides would start apart.
                plain_filters[j] = f;
                lane_in[j].resize(n);
                // The draw is cast to signed before 1000 is subtracted, as an unsigned difference
                // could wrap around for draws below 1000. A draw of 0 gives -1.0, 1500 gives 0.5
                // and 2000 gives 1.0.
                for (float& x : lane_in[j]) x = static_cast<float>(static_cast<int32_t>(random() % 2001) - 1000) / 1000.0f;
                plain_in[j] = lane_in[j];
                lane_out[j].assign(n, 0.0f);
                plain_out[j].assign(n, 0.0f);
                // Voices 0, 3, 6 and so on write over their own input, so separate and shared
                // buffers are mixed within one call. Their lane_out stays at zero.
                const bool in_place = j % 3 == 0;
                jobs[j] = {&lane_filters[j], lane_in[j].data(), in_place ? lane_in[j].data() : lane_out[j].data()};
            }
            for (int frame = 0; frame < 3; ++frame) {  // states carried over frames
                voice_lanes(width).filters(jobs.data(), count, n);
                for (uint32_t j = 0; j < count; ++j) {
                    // The reference must use the same aliasing as the job: an in-place voice
                    // filters its own output again in the next frame, while the others read the
                    // unchanged input each time.
                    float* out = j % 3 == 0 ? plain_in[j].data() : plain_out[j].data();
                    voice_filter_process(plain_filters[j], plain_in[j].data(), out, n);
                    // For in-place voices this compares the output; for the others it proves that
                    // the input was not written to. Comparing bytes also tells 0.0 from -0.0,
                    // which == would not.
                    ASSERT_EQ(0, std::memcmp(lane_in[j].data(), plain_in[j].data(), n * sizeof(float))) << width << " " << all_low << " " << count << " " << j;
                    ASSERT_EQ(0, std::memcmp(lane_out[j].data(), plain_out[j].data(), n * sizeof(float))) << width << " " << count << " " << j;
                    ASSERT_EQ(0, std::memcmp(&lane_filters[j], &plain_filters[j], sizeof(VoiceFilter))) << width << " " << count << " " << j;
                }
            }
        }
    }
}

TEST(VoiceLanes, FilterPassesRunTogetherMatchThePassesOneAfterTheOther) {
    // The frame's three passes: parallel second filters reading the oscillators' sum into the second
    // buffer, every first filter in place, serial second filters in place reading the first's output.
    // Modes of every kind in every pass, mode 0 copying in the parallel pass. The voices mix the three
    // routings, or (37 voices) are all serial, so that the pairs filtered together fill several groups
    // of every pair of kinds, next to pairs whose first or second filter is off.
    const RateConstants rate = rate_44100();
    std::mt19937 random(11);
    for (uint32_t width : widths()) {
        // A count of 37 doubles as the switch for all-serial routing; 21 voices split evenly into
        // seven of each routing.
        for (const auto& [n, count] : {std::pair{3u, 21u}, {128u, 21u}, {139u, 21u}, {279u, 21u}, {3u, 37u}, {139u, 37u}}) {
            const bool all_serial = count == 37;
            std::vector<VoiceFilter> lane_first(count), lane_second(count), plain_first(count), plain_second(count);
            // The second buffers start at 9.0, so a write into the buffer of a voice outside the
            // parallel pass shows up as a difference.
            std::vector<std::vector<float>> lane_work(count), lane_second_buffer(count, std::vector<float>(n, 9.0f));
            std::vector<FilterLaneJob> parallel, first, serial;
            for (uint32_t j = 0; j < count; ++j) {
                for (VoiceFilter* f : {&lane_first[j], &lane_second[j]}) {
                    voice_filter_reset(*f);
                    const float p[3] = {static_cast<float>(random() % 8), static_cast<float>(random() % 129),
                                        static_cast<float>(random() % 129)};
                    voice_filter_set_parameters(*f, p, rate);
                    f->band = 0.01f * (j % 4);
                    f->s[4] = -0.002f * (j % 3);
                }
                plain_first[j] = lane_first[j];
                plain_second[j] = lane_second[j];
                lane_work[j].resize(n);
                for (float& x : lane_work[j]) x = static_cast<float>(static_cast<int32_t>(random() % 2001) - 1000) / 900.0f;
                float* b = lane_work[j].data();
                const uint32_t routing = all_serial ? 1 : j % 3;  // 0 first only, 1 serial, 2 parallel
                if (routing == 2) parallel.push_back({&lane_second[j], b, lane_second_buffer[j].data()});
                // Every voice has a first-filter job, whatever its routing, so this list always
                // holds exactly count entries.
                first.push_back({&lane_first[j], b, b});
                if (routing == 1) serial.push_back({&lane_second[j], b, b});
            }
            // The reference copies must be made before filter_passes runs, since that overwrites
            // lane_work in place.
            std::vector<std::vector<float>> plain_work = lane_work, plain_second_buffer = lane_second_buffer;
            // The order of the passes matters. A parallel second filter has to read the buffer
            // before the first filter overwrites it, and a serial one has to read it afterwards.
            const FilterLanePass passes[3] = {{parallel.data(), static_cast<uint32_t>(parallel.size())},
                                              {first.data(), count},
                                              {serial.data(), static_cast<uint32_t>(serial.size())}};
            voice_lanes(width).filter_passes(passes, 3, n);
            for (uint32_t j = 0; j < count; ++j) {
                float* b = plain_work[j].data();
                const uint32_t routing = all_serial ? 1 : j % 3;
                // The reference finishes one voice before starting the next instead of going pass
                // by pass. The result is the same because no two voices share a buffer or a
                // filter.
                if (routing == 2) voice_filter_process(plain_second[j], b, plain_second_buffer[j].data(), n);
                voice_filter_process(plain_first[j], b, b, n);
                if (routing == 1) voice_filter_process(plain_second[j], b, b, n);
                SCOPED_TRACE(testing::Message() << "width " << width << " n " << n << " voice " << j);
                ASSERT_EQ(0, std::memcmp(lane_work[j].data(), b, n * sizeof(float)));
                ASSERT_EQ(0, std::memcmp(lane_second_buffer[j].data(), plain_second_buffer[j].data(), n * sizeof(float)));
                ASSERT_EQ(0, std::memcmp(&lane_first[j], &plain_first[j], sizeof(VoiceFilter)));
                ASSERT_EQ(0, std::memcmp(&lane_second[j], &plain_second[j], sizeof(VoiceFilter)));
            }
        }
    }
}

TEST(VoiceLanes, DcBlockersMatchTheOneVoiceBlockerBitForBit) {
    const RateConstants rate = rate_44100();
    for (uint32_t width : widths()) {
        for (uint32_t count : {1u, 6u, 9u, 64u}) {
            std::vector<DcBlocker> lane_blockers(count), plain_blockers(count);
            std::vector<std::vector<float>> lane(count), plain(count);
            std::vector<DcLaneJob> jobs(count);
            for (uint32_t j = 0; j < count; ++j) {
                lane_blockers[j] = {0.1f * j, -0.05f * j};
                plain_blockers[j] = lane_blockers[j];
                lane[j].resize(140);
                // Spikes of 1.0 every seventh sample stand among values below 0.000014, so large
                // and tiny numbers meet in the blocker. The spikes shift with the voice: voice 0
                // has them at 0, 7, 14, voice 1 at 6, 13, 20.
                for (uint32_t i = 0; i < 140; ++i) lane[j][i] = (i + j) % 7 == 0 ? 1.0f : 1e-7f * i;
                plain[j] = lane[j];
                jobs[j] = {&lane_blockers[j], lane[j].data()};
            }
            voice_lanes(width).dc_blockers(jobs.data(), count, rate.dc_pole, 140);
            for (uint32_t j = 0; j < count; ++j) {
                dc_blocker_process(plain_blockers[j], rate.dc_pole, plain[j].data(), 140);
                ASSERT_EQ(0, std::memcmp(lane[j].data(), plain[j].data(), 140 * sizeof(float))) << j;
                EXPECT_EQ(lane_blockers[j].x_prev, plain_blockers[j].x_prev);
                EXPECT_EQ(lane_blockers[j].y_prev, plain_blockers[j].y_prev);
            }
        }
    }
}

TEST(VoiceLanes, NoiseOscillatorsMatchTheOneVoiceOscillatorBitForBit) {
    for (uint32_t width : widths()) {
        for (uint32_t count : {1u, 5u, 9u, 64u}) {
            std::vector<Oscillator> lane_osc(count), plain_osc(count);
            std::vector<std::vector<float>> lane(count), plain(count);
            std::vector<NoiseLaneJob> jobs(count);
            for (uint32_t j = 0; j < count; ++j) {
                Oscillator& o = lane_osc[j];
                o = Oscillator{};
                // Voices that share a table entry still get different seeds through the added j:
                // voices 0, 3 and 6 use the first entry plus 0, 3 and 6.
                oscillator_reset(o, oscillator_seeds[j % 3] + j);
                o.mode = osc_noise;
                o.ring = j % 4 == 1;
                o.gain = 0.1f * (j % 9 + 1);
                o.noise_cutoff = 0.05f * (j % 20);
                o.noise_damping = 1.0f - 0.04f * (j % 25);
                o.increment = 1000u * j;
                plain_osc[j] = o;
                // The buffers start at a non-zero level that differs by voice, so the way a voice
                // combines with what is already there is compared too, with and without ring.
                lane[j].assign(139, 0.25f + 0.01f * j);
                plain[j] = lane[j];
                jobs[j] = {&lane_osc[j], lane[j].data()};
            }
            for (int frame = 0; frame < 2; ++frame) {
                voice_lanes(width).noise_oscillators(jobs.data(), count, 139);
                for (uint32_t j = 0; j < count; ++j) {
                    oscillator_render(plain_osc[j], plain[j].data(), 139, nullptr, nullptr);
                    ASSERT_EQ(0, std::memcmp(lane[j].data(), plain[j].data(), 139 * sizeof(float))) << width << " " << count << " " << j;
                    ASSERT_EQ(0, std::memcmp(&lane_osc[j], &plain_osc[j], sizeof(Oscillator))) << width << " " << count << " " << j;
                }
            }
        }
    }
}

// The lanes split the work differently from the reference: dc_ramp blocks DC and applies the
// volume ramp, then pan_into_channel adds the voice to the channel, while voice_mix does ramp and
// pan in one step. Only the states and the final channel can therefore be compared, not the ramped
// buffer.
TEST(VoiceLanes, DcBlockerAndRampThenPanMatchTheOneVoiceBlocksBitForBit) {
    const RateConstants rate = rate_44100();
    for (uint32_t width : widths()) {
        for (uint32_t n : {3u, 128u, 139u}) {
            const uint32_t count = 13;
            std::vector<VoiceState> lane_voices(count), plain_voices(count);
            std::vector<std::vector<float>> ramped(count);
            std::vector<DcRampLaneJob> jobs(count);
            for (uint32_t j = 0; j < count; ++j) {
                VoiceState& v = lane_voices[j];
                v = VoiceState{};
                v.dc_blocker = {0.2f * j, -0.01f * j};
                v.current_volume = 0.07f * j;
                // The step is positive up to voice 8 and negative from voice 9 on, so rising and
                // falling volumes sit side by side in one call.
                v.volume_step = (0.25f - 0.03f * j) / 128.0f;
                // The squares of the two gains add up to 1: voice 0 is fully left, voice 7 has
                // about 0.707 on both sides.
                v.pan_left = std::sqrt(1.0f - j / 14.0f);
                v.pan_right = std::sqrt(j / 14.0f);
                plain_voices[j] = v;
                ramped[j].resize(n);
                for (uint32_t i = 0; i < n; ++i) ramped[j][i] = 0.5f + std::sin(0.13f * (i + 5 * j));
                jobs[j] = {&lane_voices[j].dc_blocker, &lane_voices[j], ramped[j].data()};
            }
            // This copy holds the unprocessed input for the reference, despite its name, and must
            // be taken before dc_ramp changes ramped in place.
            std::vector<std::vector<float>> outputs = ramped;
            voice_lanes(width).dc_ramp(jobs.data(), count, rate.dc_pole, n);
            // Both channels start at 0.125 and collect the voices in the same order. Float
            // addition depends on order, so panning the voices in another order could change the
            // last bits.
            std::vector<float> lane_channel(2 * n, 0.125f), plain_channel(2 * n, 0.125f);
            for (uint32_t j = 0; j < count; ++j) {
                voice_lanes(width).pan_into_channel(ramped[j].data(), lane_voices[j].pan_left, lane_voices[j].pan_right,
                                                    lane_channel.data(), n);
                dc_blocker_process(plain_voices[j].dc_blocker, rate.dc_pole, outputs[j].data(), n);
                voice_mix(plain_voices[j], outputs[j].data(), plain_channel.data(), n);
                SCOPED_TRACE(testing::Message() << "width " << width << " n " << n << " voice " << j);
                EXPECT_EQ(lane_voices[j].current_volume, plain_voices[j].current_volume);
                EXPECT_EQ(lane_voices[j].dc_blocker.x_prev, plain_voices[j].dc_blocker.x_prev);
                EXPECT_EQ(lane_voices[j].dc_blocker.y_prev, plain_voices[j].dc_blocker.y_prev);
            }
            ASSERT_EQ(0, std::memcmp(lane_channel.data(), plain_channel.data(), 2 * n * sizeof(float))) << width << " " << n;
        }
    }
}

TEST(VoiceLanes, OverdriveAndClipMatchTheDistortionBlockBitForBit) {
    const RateConstants rate = rate_44100();
    std::vector<float> input;
    // Both fast_atan forms, their border at 1 and 2, signed zeros, tiny and huge values, infinities.
    for (float x : {0.0f, -0.0f, 1e-30f, -1e-38f, 0.5f, 0.99999994f, 1.0f, -1.0f, 1.5f, -1.9999999f, 2.0f, -2.0f,
                    2.5f, 3.0f, 10.0f, -100.0f, 1e30f, INFINITY, -INFINITY})
        input.push_back(x);
    // Random values from -5 to 5 fill the list up to 133 samples, which is no multiple of 4, 8 or
    // 16, so a remainder is left at each width.
    std::mt19937 random(3);
    while (input.size() < 133) input.push_back((static_cast<int32_t>(random() % 20001) - 10000) / 2000.0f);
    for (uint32_t width : widths()) {
        for (float mode : {1.0f, 2.0f, 0.0f, 3.0f, 4.0f, 7.0f}) {
            for (float drive : {0.0f, 32.0f, 70.0f, 128.0f}) {
                Distortion lanes{}, plain{};
                distortion_reset(lanes);
                const float p[4] = {mode, drive, 100.0f, 40.0f};
                distortion_set_parameters(lanes, p, rate);
                plain = lanes;
                std::vector<float> a = input, b = input;
                // Unlike the other lane calls this one takes no job list, just one distortion
                // state and one buffer.
                voice_lanes(width).distortion(lanes, a.data(), static_cast<uint32_t>(a.size()));
                distortion_process(plain, b.data(), static_cast<uint32_t>(b.size()));
                for (size_t i = 0; i < a.size(); ++i) {
                    // Infinite inputs can lead to NaN, whose sign and payload bits may differ
                    // between equally valid calculations. A NaN on both sides counts as a match; a
                    // NaN against a number still fails below.
                    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
                    ASSERT_EQ(0, std::memcmp(&a[i], &b[i], sizeof(float)))
                        << "width " << width << " mode " << mode << " drive " << drive << " input " << input[i]
                        << ": " << a[i] << " vs " << b[i];
                }
            }
        }
    }
}

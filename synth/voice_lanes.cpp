#include "synth/voice_lanes.h"

#include <cstring>

#include "synth/numeric.h"
#include "synth/rate_constants.h"

namespace {

typedef float v4sf __attribute__((vector_size(16)));
typedef int32_t v4si __attribute__((vector_size(16)));

constexpr uint32_t max_groups = max_lane_jobs / 4;

inline v4sf splat(float x) { return v4sf{x, x, x, x}; }

inline v4sf select(v4si mask, v4sf a, v4sf b) {
    return reinterpret_cast<v4sf>((reinterpret_cast<v4si>(a) & mask) | (reinterpret_cast<v4si>(b) & ~mask));
}

// Unused lanes read silence and write into a scratch buffer.
struct LaneScratch {
    float silence[max_frame_length] = {};
    float sink[max_frame_length];
    VoiceFilter filter{};
    DcBlocker blocker{};
};

struct SvfGroup {
    v4sf f, d, low, band;
    v4si is_low, is_band, is_high, is_notch;  // otherwise mode 5, the sum of all three
    const float* in[4];
    float* out[4];
    VoiceFilter* filter[4];
};

struct LadderGroup {
    v4sf p, k, q, s0, s1, s2, s3, s4;
    v4si high_pass;
    const float* in[4];
    float* out[4];
    VoiceFilter* filter[4];
};

inline v4sf gather(const float* const* in, uint32_t i) { return v4sf{in[0][i], in[1][i], in[2][i], in[3][i]}; }

inline void scatter(float* const* out, uint32_t i, v4sf y) {
    out[0][i] = y[0];
    out[1][i] = y[1];
    out[2][i] = y[2];
    out[3][i] = y[3];
}

void run_svf(SvfGroup* groups, uint32_t count, uint32_t n) {
    const v4sf offset = splat(denormal_offset);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t g = 0; g < count; ++g) {
            SvfGroup& s = groups[g];
            const v4sf x = gather(s.in, i) + offset;
            v4sf low = s.low + s.f * s.band - offset;
            v4sf high = x - s.d * s.band - low;
            v4sf band = s.band + s.f * high;
            low = low + s.f * band;
            high = x - s.d * band - low;
            band = band + s.f * high;
            s.low = low;
            s.band = band;
            const v4sf y = select(s.is_low, low,
                                  select(s.is_band, band,
                                         select(s.is_high, high, select(s.is_notch, high + low, high + band + low))));
            scatter(s.out, i, y);
        }
    }
}

void run_ladder(LadderGroup* groups, uint32_t count, uint32_t n) {
    const v4sf offset = splat(denormal_offset);
    const v4sf sixth = splat(0.166666672f);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t g = 0; g < count; ++g) {
            LadderGroup& s = groups[g];
            const v4sf x = gather(s.in, i);
            v4sf s0 = s.s0, s1 = s.s1, s2 = s.s2, s3 = s.s3, s4 = s.s4;
            for (int half = 0; half < 2; ++half) {
                const v4sf v = x + offset - s.q * s4;
                const v4sf m1 = (v + s0) * s.p + s1 * s.k;
                const v4sf m2 = (m1 + s1) * s.p + s2 * s.k;
                const v4sf m3 = (m2 + s2) * s.p + s3 * s.k;
                v4sf m4 = (m3 + s3) * s.p + s4 * s.k;
                m4 = m4 - m4 * m4 * m4 * sixth - offset;
                s0 = x;
                s1 = m1;
                s2 = m2;
                s3 = m3;
                s4 = m4;
            }
            s.s0 = s0;
            s.s1 = s1;
            s.s2 = s2;
            s.s3 = s3;
            s.s4 = s4;
            scatter(s.out, i, select(s.high_pass, x - s4, s4));
        }
    }
}

}  // namespace

void voice_filters_run_lanes(const FilterLaneJob* jobs, uint32_t count, uint32_t n) {
    LaneScratch scratch;
    SvfGroup svf[max_groups];
    LadderGroup ladder[max_groups];
    uint32_t svf_lanes = 0, ladder_lanes = 0;
    for (uint32_t j = 0; j < count; ++j) {
        const FilterLaneJob& job = jobs[j];
        VoiceFilter& f = *job.filter;
        const int32_t mode = f.mode & 7;
        if (mode == 0) {
            if (job.in != job.out) std::memcpy(job.out, job.in, n * sizeof(float));
        } else if (mode < 6) {
            SvfGroup& g = svf[svf_lanes / 4];
            const uint32_t lane = svf_lanes++ % 4;
            g.f[lane] = f.cutoff;
            g.d[lane] = f.damping;
            g.low[lane] = f.low;
            g.band[lane] = f.band;
            g.is_low[lane] = mode == 1 ? -1 : 0;
            g.is_band[lane] = mode == 2 ? -1 : 0;
            g.is_high[lane] = mode == 3 ? -1 : 0;
            g.is_notch[lane] = mode == 4 ? -1 : 0;
            g.in[lane] = job.in;
            g.out[lane] = job.out;
            g.filter[lane] = &f;
        } else {
            LadderGroup& g = ladder[ladder_lanes / 4];
            const uint32_t lane = ladder_lanes++ % 4;
            g.p[lane] = f.ladder_p;
            g.k[lane] = f.ladder_k;
            g.q[lane] = f.ladder_feedback;
            g.s0[lane] = f.s[0];
            g.s1[lane] = f.s[1];
            g.s2[lane] = f.s[2];
            g.s3[lane] = f.s[3];
            g.s4[lane] = f.s[4];
            g.high_pass[lane] = mode == 7 ? -1 : 0;
            g.in[lane] = job.in;
            g.out[lane] = job.out;
            g.filter[lane] = &f;
        }
    }
    // Fill the last groups' unused lanes with a silent filter.
    for (; svf_lanes % 4; ++svf_lanes) {
        SvfGroup& g = svf[svf_lanes / 4];
        const uint32_t lane = svf_lanes % 4;
        g.f[lane] = g.d[lane] = g.low[lane] = g.band[lane] = 0.0f;
        g.is_low[lane] = -1;
        g.is_band[lane] = g.is_high[lane] = g.is_notch[lane] = 0;
        g.in[lane] = scratch.silence;
        g.out[lane] = scratch.sink;
        g.filter[lane] = &scratch.filter;
    }
    for (; ladder_lanes % 4; ++ladder_lanes) {
        LadderGroup& g = ladder[ladder_lanes / 4];
        const uint32_t lane = ladder_lanes % 4;
        g.p[lane] = g.k[lane] = g.q[lane] = 0.0f;
        g.s0[lane] = g.s1[lane] = g.s2[lane] = g.s3[lane] = g.s4[lane] = 0.0f;
        g.high_pass[lane] = 0;
        g.in[lane] = scratch.silence;
        g.out[lane] = scratch.sink;
        g.filter[lane] = &scratch.filter;
    }
    run_svf(svf, svf_lanes / 4, n);
    run_ladder(ladder, ladder_lanes / 4, n);
    for (uint32_t g = 0; g < svf_lanes / 4; ++g)
        for (int lane = 0; lane < 4; ++lane) {
            svf[g].filter[lane]->low = svf[g].low[lane];
            svf[g].filter[lane]->band = svf[g].band[lane];
        }
    for (uint32_t g = 0; g < ladder_lanes / 4; ++g)
        for (int lane = 0; lane < 4; ++lane) {
            float* s = ladder[g].filter[lane]->s;
            s[0] = ladder[g].s0[lane];
            s[1] = ladder[g].s1[lane];
            s[2] = ladder[g].s2[lane];
            s[3] = ladder[g].s3[lane];
            s[4] = ladder[g].s4[lane];
        }
}

namespace {

struct DcGroup {
    v4sf x_prev, y_prev;
    float* buffer[4];
    DcBlocker* blocker[4];
};

}  // namespace

void dc_blockers_run_lanes(const DcLaneJob* jobs, uint32_t count, float pole, uint32_t n) {
    LaneScratch scratch;
    DcGroup groups[max_groups];
    uint32_t lanes = 0;
    for (uint32_t j = 0; j < count; ++j, ++lanes) {
        DcGroup& g = groups[lanes / 4];
        const uint32_t lane = lanes % 4;
        g.x_prev[lane] = jobs[j].blocker->x_prev;
        g.y_prev[lane] = jobs[j].blocker->y_prev;
        g.buffer[lane] = jobs[j].buffer;
        g.blocker[lane] = jobs[j].blocker;
    }
    for (; lanes % 4; ++lanes) {
        DcGroup& g = groups[lanes / 4];
        const uint32_t lane = lanes % 4;
        g.x_prev[lane] = g.y_prev[lane] = 0.0f;
        g.buffer[lane] = scratch.sink;
        g.blocker[lane] = &scratch.blocker;
    }
    std::memset(scratch.sink, 0, sizeof scratch.sink);
    const uint32_t count_groups = lanes / 4;
    const v4sf r = splat(pole);
    const v4sf offset = splat(denormal_offset);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t g = 0; g < count_groups; ++g) {
            DcGroup& s = groups[g];
            const v4sf x = gather(s.buffer, i);
            v4sf y = x - s.x_prev + r * s.y_prev;
            y = (y + offset) - offset;
            scatter(s.buffer, i, y);
            s.x_prev = x;
            s.y_prev = y;
        }
    }
    for (uint32_t g = 0; g < count_groups; ++g)
        for (int lane = 0; lane < 4; ++lane) {
            groups[g].blocker[lane]->x_prev = groups[g].x_prev[lane];
            groups[g].blocker[lane]->y_prev = groups[g].y_prev[lane];
        }
}

namespace {

typedef uint32_t v4su __attribute__((vector_size(16)));

struct NoiseGroup {
    v4su seed;
    v4sf cutoff, damping, gain, low, band;
    v4si ring;
    float* buffer[4];
    Oscillator* osc[4];
};

}  // namespace

void noise_oscillators_run_lanes(const NoiseLaneJob* jobs, uint32_t count, uint32_t n) {
    LaneScratch scratch;
    Oscillator spare{};
    NoiseGroup groups[max_groups];
    uint32_t lanes = 0;
    for (; lanes < count || lanes % 4; ++lanes) {
        NoiseGroup& g = groups[lanes / 4];
        const uint32_t lane = lanes % 4;
        Oscillator& osc = lanes < count ? *jobs[lanes].osc : spare;
        g.seed[lane] = osc.noise_seed;
        g.cutoff[lane] = osc.noise_cutoff;
        g.damping[lane] = osc.noise_damping;
        g.gain[lane] = osc.gain;
        g.low[lane] = osc.noise_low;
        g.band[lane] = osc.noise_band;
        g.ring[lane] = (osc.ring & 1) ? -1 : 0;
        g.buffer[lane] = lanes < count ? jobs[lanes].buffer : scratch.sink;
        g.osc[lane] = &osc;
    }
    std::memset(scratch.sink, 0, sizeof scratch.sink);
    const uint32_t count_groups = lanes / 4;
    const v4su multiplier = {0x0BB38435u, 0x0BB38435u, 0x0BB38435u, 0x0BB38435u};
    const v4su increment = {0x3619636Bu, 0x3619636Bu, 0x3619636Bu, 0x3619636Bu};
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t gi = 0; gi < count_groups; ++gi) {
            NoiseGroup& g = groups[gi];
            g.seed = g.seed * multiplier + increment;
            const v4sf noise =
                __builtin_convertvector(reinterpret_cast<v4si>(g.seed >> 9), v4sf) * splat(1.0f / 4194304.0f) - splat(1.0f);
            const v4sf low = g.low + g.cutoff * g.band;
            const v4sf high = noise - g.damping * g.band - low;
            const v4sf band = g.band + g.cutoff * high;
            g.low = low;
            g.band = band;
            const v4sf out = g.gain * (band + g.damping * (high + low));
            const v4sf b = gather(g.buffer, i);
            scatter(g.buffer, i, select(g.ring, b * out, b + out));
        }
    }
    for (uint32_t gi = 0; gi < count_groups; ++gi)
        for (int lane = 0; lane < 4; ++lane) {
            Oscillator& osc = *groups[gi].osc[lane];
            osc.noise_seed = groups[gi].seed[lane];
            osc.noise_low = groups[gi].low[lane];
            osc.noise_band = groups[gi].band[lane];
            osc.phase += osc.increment * n;  // the phase runs on as in every mode but the bus inputs
        }
}

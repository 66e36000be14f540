// The modulated delay's sample loop eight samples per vector, for processors with AVX2. Every lane
// performs the operations of one sample in the same order; no FMA.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstring>

#include "synth/mod_delay_blocks.h"
#include "synth/numeric.h"

#pragma GCC target("avx2")

namespace {

typedef float v8sf __attribute__((vector_size(32)));
typedef uint32_t v8su __attribute__((vector_size(32)));
typedef int32_t v8si __attribute__((vector_size(32)));

inline v8sf splat(float x) { return v8sf{x, x, x, x, x, x, x, x}; }
inline v8su splat_u(uint32_t x) { return v8su{x, x, x, x, x, x, x, x}; }

// Both interpolated reads of one side for the eight phases u at the write positions at.
inline v8sf read_side(const float* line, uint32_t mask, int32_t base_delay, uint32_t depth, v8su u, v8su at,
                      uint32_t extra) {
    v8su tri = u << 1;
    tri ^= reinterpret_cast<v8su>(reinterpret_cast<v8si>(u) >> 31);  // NOT where the top bit is set
    // The 64-bit products tri x depth: even lanes, then odd lanes, split into high and low halves.
    const __m256i t = reinterpret_cast<__m256i>(tri);
    const __m256i d = _mm256_set1_epi64x(depth);
    const __m256i even = _mm256_mul_epu32(t, d);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(t, 32), d);
    const v8su high = reinterpret_cast<v8su>(_mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA));
    const v8su low = reinterpret_cast<v8su>(_mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA));
    const v8su whole = splat_u(static_cast<uint32_t>(base_delay)) + high;
    const v8sf fraction = __builtin_convertvector(reinterpret_cast<v8si>(low >> 9), v8sf) * splat(1.0f / 8388608.0f);
    const v8su pos = (at - whole - splat_u(extra)) & splat_u(mask);
    v8sf a, b;
    const v8si at_end = reinterpret_cast<v8si>(pos == splat_u(mask));
    if (_mm256_movemask_ps(reinterpret_cast<__m256>(at_end)) == 0) {
        // No read straddles the end of the line: each lane's two entries are one 64-bit element, loaded
        // one by one (on some processors a gather is slower than eight plain loads).
        alignas(32) uint32_t at_pos[8];
        std::memcpy(at_pos, &pos, sizeof at_pos);
        // A pair of floats is only 4-byte aligned: loaded as 64 unaligned bits, not through a double.
        auto pair = [&](uint32_t l) { return _mm_castsi128_pd(_mm_loadu_si64(line + at_pos[l])); };
        auto two = [&](uint32_t l) { return _mm_unpacklo_pd(pair(l), pair(l + 1)); };
        // Lanes 0, 1 | 4, 5 in one vector and 2, 3 | 6, 7 in the other, so that taking the entries apart
        // stays within each 128-bit half.
        const v8sf first = reinterpret_cast<v8sf>(_mm256_insertf128_pd(_mm256_castpd128_pd256(two(0)), two(4), 1));
        const v8sf second = reinterpret_cast<v8sf>(_mm256_insertf128_pd(_mm256_castpd128_pd256(two(2)), two(6), 1));
        a = __builtin_shufflevector(first, second, 0, 2, 8, 10, 4, 6, 12, 14);
        b = __builtin_shufflevector(first, second, 1, 3, 9, 11, 5, 7, 13, 15);
    } else {
        const v8su next = (pos + splat_u(1u)) & splat_u(mask);
        a = reinterpret_cast<v8sf>(_mm256_i32gather_ps(line, reinterpret_cast<__m256i>(pos), 4));
        b = reinterpret_cast<v8sf>(_mm256_i32gather_ps(line, reinterpret_cast<__m256i>(next), 4));
    }
    return a + (splat(1.0f) - fraction) * (b - a);
}

inline void write_line(float* line, uint32_t mask, uint32_t index, v8sf values) {
    if (index + 8 <= mask + 1) {
        std::memcpy(line + index, &values, sizeof values);
    } else {
        for (uint32_t t = 0; t < 8; ++t) line[(index + t) & mask] = values[t];
    }
}

}  // namespace

uint32_t mod_delay_run_blocks(const ModDelay& delay, const float* in, float* out, uint32_t n, bool mono_in,
                              uint32_t& index, uint32_t& phase) {
    float* left_line = delay.left_line;
    float* right_line = delay.right_line;
    const uint32_t mask = delay.index_mask;
    const uint32_t rate = delay.modulation_rate;
    const v8sf dry = splat(mono_in ? 0.0f : delay.dry);
    const v8sf wet = splat(delay.wet);
    const v8sf feedback = splat(delay.feedback);
    const v8sf offset = splat(denormal_offset);
    const v8su lanes = {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u};
    const v8su steps = lanes * splat_u(rate);
    // The phase and position vectors step on by themselves rather than being put together from the
    // scalars in every block. The positions are used only masked, so they need not wrap with index.
    const v8su phase_step = splat_u(8u * rate), right_offset = splat_u(delay.phase_offset);
    v8su u = splat_u(phase) + steps;
    v8su at = splat_u(index) + lanes;
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8, u += phase_step, at += splat_u(8u)) {
        v8sf x_left, x_right;
        if (mono_in) {
            std::memcpy(&x_left, in + i, sizeof x_left);
            x_right = x_left;
        } else {
            v8sf first, second;
            std::memcpy(&first, in + 2 * i, sizeof first);
            std::memcpy(&second, in + 2 * i + 8, sizeof second);
            x_left = __builtin_shufflevector(first, second, 0, 2, 4, 6, 8, 10, 12, 14);
            x_right = __builtin_shufflevector(first, second, 1, 3, 5, 7, 9, 11, 13, 15);
        }
        // The offset on the inputs keeps the recirculating lines out of the denormal range.
        x_left = x_left + offset;
        x_right = x_right + offset;
        const v8sf d_right = read_side(right_line, mask, delay.delay_right, delay.modulation_depth,
                                       u + right_offset, at, 1);
        const v8sf d_left = read_side(left_line, mask, delay.delay_left, delay.modulation_depth, u, at, 0);
        const v8sf out_left = x_left * dry + d_left * wet;
        const v8sf out_right = x_right * dry + d_right * wet;
        write_line(right_line, mask, index, x_right + d_right * feedback);
        write_line(left_line, mask, index, x_left + d_left * feedback);
        v8sf low = __builtin_shufflevector(out_left, out_right, 0, 8, 1, 9, 2, 10, 3, 11);
        v8sf high = __builtin_shufflevector(out_left, out_right, 4, 12, 5, 13, 6, 14, 7, 15);
        if (mono_in) {
            v8sf old_low, old_high;
            std::memcpy(&old_low, out + 2 * i, sizeof old_low);
            std::memcpy(&old_high, out + 2 * i + 8, sizeof old_high);
            low = old_low + low;
            high = old_high + high;
        }
        std::memcpy(out + 2 * i, &low, sizeof low);
        std::memcpy(out + 2 * i + 8, &high, sizeof high);
        phase += 8u * rate;
        index = (index + 8u) & mask;
    }
    return i;
}
#endif

/*
 * Maps ticks to bars and back for a finished tune, and samples to ticks. The bar functions first
 * reduce the tempo map to a list of signatures and then walk its sections, adding up bars. They
 * must agree that a section's unfinished last bar counts as a full one, or converting a tick to a
 * bar and back would drift. The tempo map has to be in tick order.
 */
#include "song/tune_bars.h"

#include <vector>

namespace {

struct Signature {
    uint32_t tick, numerator, denominator;
};

// One signature per tick where it changes, the last entry at a tick winning.
std::vector<Signature> signatures(const TuneData& tune) {
    // Starting with 4/4 at tick 0 means the list is not empty, even for a tune without tempo
    // entries.
    std::vector<Signature> out{{0, 4, 4}};
    for (const TuneTempoEvent& t : tune.tempo) {
        // Skipping zeros keeps the later divisions by the denominator defined.
        if (!t.numerator || !t.denominator) continue;
        // An entry that repeats the signature in force is not added: it would start a new bar in
        // the middle of one at a mere tempo change.
        if (out.back().tick == t.tick) out.back() = {t.tick, t.numerator, t.denominator};
        else if (out.back().numerator != t.numerator || out.back().denominator != t.denominator)
            out.push_back({t.tick, t.numerator, t.denominator});
    }
    return out;
}

uint64_t bar_ticks(const TuneData& tune, const Signature& s) {
    return static_cast<uint64_t>(tune.ticks_per_beat) * 4 * s.numerator / s.denominator;
}

}  // namespace

BarPosition tune_bar_of_tick(const TuneData& tune, uint32_t tick) {
    const std::vector<Signature> list = signatures(tune);
    uint64_t bars = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const uint64_t length = bar_ticks(tune, list[i]);
        // The last section has no end. If 4/4 at 144 ticks changes at tick 1000, the section
        // counts (1000 + 575) / 576 = 2 bars, the second cut short, and bar 2 starts at 1000.
        const uint64_t end = i + 1 < list.size() ? list[i + 1].tick : UINT64_MAX;
        // A bar of no ticks, possible with very few ticks per beat, ends the walk here before it
        // could be a divisor.
        if (tick < end || length == 0) {
            const uint64_t into = tick - list[i].tick;
            const uint64_t whole = length ? into / length : 0;
            const uint64_t rest = into - whole * length;
            const uint64_t beat = static_cast<uint64_t>(tune.ticks_per_beat) * 4 / list[i].denominator;
            return {static_cast<uint32_t>(bars + whole), static_cast<uint32_t>(beat ? rest / beat : 0),
                    static_cast<double>(bars + whole) + (length ? static_cast<double>(rest) / length : 0.0)};
        }
        // A signature changing inside a bar starts a new bar there.
        bars += (end - list[i].tick + length - 1) / length;
    }
    return {0, 0, 0.0};
}

uint64_t tune_bar_start(const TuneData& tune, uint32_t bar) {
    const std::vector<Signature> list = signatures(tune);
    uint64_t bars = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const uint64_t length = bar_ticks(tune, list[i]);
        // Rounds up as tune_bar_of_tick does, so a bar cut short keeps its number.
        const uint64_t here = i + 1 < list.size() && length ? (list[i + 1].tick - list[i].tick + length - 1) / length
                                                            : UINT64_MAX;
        if (i + 1 == list.size() || bar < bars + here) return list[i].tick + (bar - bars) * length;
        bars += here;
    }
    return 0;
}

std::vector<uint64_t> tune_bar_starts(const TuneData& tune, uint64_t through) {
    const std::vector<Signature> list = signatures(tune);
    std::vector<uint64_t> starts;
    for (size_t i = 0; i < list.size(); ++i) {
        const uint64_t length = bar_ticks(tune, list[i]);
        const uint64_t end = i + 1 < list.size() ? list[i + 1].tick : UINT64_MAX;
        for (uint64_t tick = list[i].tick; tick < end; tick += length) {
            if (tick > 0xFFFFFFFEull) return starts;
            starts.push_back(tick);
            // Tested after the push, so the first start at or after `through` is included.
            if (tick >= through || length == 0) return starts;  // a bar of no ticks ends the count
        }
    }
    return starts;
}

uint32_t tune_tick_of_sample(const TuneData& tune, uint64_t sample, uint32_t sample_rate) {
    // Walk the tempo map in exact arithmetic; the player's conversion drops less than a sample per
    // event, which does not move a shown position.
    double at = 0.0, tick = 0.0;
    // The tempo in force when the map has no entry at tick 0; of several there, the last wins.
    uint32_t usec = 500000;
    size_t i = 0;
    const double target = static_cast<double>(sample);
    while (i < tune.tempo.size() && tune.tempo[i].tick == 0) usec = tune.tempo[i++].usec_per_beat;
    for (;;) {
        // At 500000 us, 144 ticks and 44,100 Hz this is 153.125.
        const double samples_per_tick = usec / 1e6 / tune.ticks_per_beat * sample_rate;
        const double next_tick = i < tune.tempo.size() ? tune.tempo[i].tick : 1e300;
        const double reach = at + (next_tick - tick) * samples_per_tick;
        if (target < reach || i >= tune.tempo.size()) {
            const double t = tick + (target - at) / samples_per_tick;
            // Limited before the cast, since converting a double beyond the 32-bit range is
            // undefined. The cast drops the fraction, giving the tick already reached.
            return t >= 4294967295.0 ? 0xFFFFFFFEu : static_cast<uint32_t>(t);
        }
        at = reach;
        tick = next_tick;
        usec = tune.tempo[i++].usec_per_beat;
    }
}

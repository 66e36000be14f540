/*
 * Turns stored bytes into physical values, and texts with units back into bytes. Both directions
 * read the same tables, one of 128 values per parameter kind and sample rate, so what is printed
 * and what is parsed agree. kind_of finds the kind of an index, compute fills a table by running
 * the synthesizer's own setup code on a byte, and parse_unit_value searches the table for the
 * nearest entry instead of inverting a formula. The tables stay for the life of the program and
 * are shared under a mutex.
 */
#include "song/patch_units.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <numbers>
#include <vector>

#include "synth/envelope.h"
#include "synth/lfo.h"
#include "synth/mod_delay.h"
#include "synth/params.h"
#include "synth/rate_constants.h"
#include "synth/voice_filter.h"

namespace {

// How a byte maps to a value; p is the stored byte. Several kinds share one Unit but follow
// different curves, so each needs its own table.
enum class Kind {
    none,
    attack,        // seconds from silence to the top
    fall,          // decay, release: seconds from the top to the end of the voice
    level,         // envelope sustain: dB below the top
    gain,          // p / 128 in dB
    drive,         // 2^((p - 32) / 16) in dB
    output_gain,   // 2^((p - 64) / 16) in dB
    threshold,     // 8 x 2^(10 (p/128 - 1)) in dB
    semitones,
    cents,
    cutoff,        // Hz
    lfo_rate,      // Hz, or note lengths
    chorus_delay,  // seconds, or note lengths
    global_delay,
};

// The base units of the table values. ms and kHz exist only as suffixes while reading and as
// formats while printing.
enum class Unit { seconds, hertz, decibels, semitones, cents };

// Kind::none falls into the default and comes out as decibels, so callers must test the kind
// before they rely on the unit.
Unit unit_of(Kind k) {
    switch (k) {
        case Kind::attack: case Kind::fall: case Kind::chorus_delay: case Kind::global_delay: return Unit::seconds;
        case Kind::cutoff: case Kind::lfo_rate: return Unit::hertz;
        case Kind::semitones: return Unit::semitones;
        case Kind::cents: return Unit::cents;
        default: return Unit::decibels;
    }
}

// Without `global`, the index runs over the voice parameters and then the channel parameters; c is
// the index rebased to the channel part. Whatever matches nothing is none and takes bare values
// only, so a new parameter with a unit must be added here.
Kind kind_of(bool global, int32_t index) {
    if (global) {
        if (index == gp_delay_left || index == gp_delay_right) return Kind::global_delay;
        if (index == gp_compressor_threshold) return Kind::threshold;
        if (index == gp_compressor_output_gain) return Kind::output_gain;
        return Kind::none;
    }
    if (index >= voice_param_count) {
        const int32_t c = index - voice_param_count;
        if (c == cp_volume) return Kind::gain;  // 0 dB: the strip at full (the mix takes 0.6 of it)
        if (c == cp_chorus_delay_left || c == cp_chorus_delay_right) return Kind::chorus_delay;
        if (c == cp_distortion_drive) return Kind::drive;
        if (c == cp_compressor_threshold) return Kind::threshold;
        if (c == cp_compressor_output_gain) return Kind::output_gain;
        return Kind::none;
    }
    if (index == vp_transpose) return Kind::semitones;
    if (index == vp_distortion_drive) return Kind::drive;
    for (int32_t o = 0; o < 3; ++o) {
        // The offsets below count from each oscillator's mode parameter and must follow the patch
        // layout if it changes.
        const int32_t base = vp_osc1_mode + o * osc_param_stride;
        if (index == base + 2) return Kind::semitones;
        if (index == base + 3) return Kind::cents;
        if (index == base + 5) return Kind::gain;
    }
    for (int32_t f = 0; f < 2; ++f)
        if (index == vp_filter1_cutoff + f * filter_param_stride) return Kind::cutoff;
    for (int32_t e = 0; e < 2; ++e) {
        const int32_t base = vp_env1_attack + e * envelope_param_stride;
        if (index == base) return Kind::attack;
        // Decay and release share one kind: both are given as the time of a full fall, whatever
        // the sustain level.
        if (index == base + 1 || index == base + 4) return Kind::fall;
        if (index == base + 2) return Kind::level;
        if (index == base + 5) return Kind::gain;
    }
    for (int32_t l = 0; l < 2; ++l)
        if (index == vp_lfo1_rate + l * lfo_param_stride) return Kind::lfo_rate;
    return Kind::none;
}

// Frames an envelope takes: from silence to the top (attack) or from the top to its end (fall),
// stepped by the synthesizer's own envelope.
double envelope_frames(Kind kind, uint8_t raw) {
    Envelope env{};
    // The entries not being measured keep these fixed values, so the count depends on raw alone.
    float p[6] = {0, 64, 0, 64, 64, 128};
    if (kind == Kind::attack) p[0] = raw;
    else p[1] = p[4] = raw;
    envelope_set_parameters(env, p);
    uint32_t frames = 0;
    if (kind == Kind::attack) {
        env.level = 0.0f;
        env.state = envelope_off;
        // The envelope starts in envelope_off, so its state says something only after a first step
        // has begun the attack. A plain while loop would end at once with a count of 0.
        do {
            envelope_step(env, 1);
            ++frames;
        } while (env.state == envelope_attack);
    } else {
        // Starting at the ceiling in the release state leaves the attack out of the count. The
        // loop ends only when the envelope reaches envelope_off by itself.
        env.level = envelope_ceiling;
        env.state = envelope_release;
        while (env.state != envelope_off) {
            envelope_step(env, 0);
            ++frames;
        }
    }
    return frames;
}

// Zero gain gives minus infinity instead of a number. format_value prints that as "-inf dB" and
// parse_unit_value skips it, so a byte with that meaning is never picked for a dB value.
double db(double gain) { return gain > 0 ? 20.0 * std::log10(gain) : -INFINITY; }

// Reads only the sample rate from the context. The cache in table() leaves the tempo out of its
// key for that reason; a kind that depended on the tempo would need a wider key.
double compute(Kind kind, uint8_t raw, const UnitContext& c) {
    RateConstants rates;
    compute_rate_constants(rates, static_cast<int32_t>(c.sample_rate));
    // Envelopes and LFOs advance once per frame of frame_length samples, so this length turns
    // frame counts into seconds and per-frame rates into Hz.
    const double frame_seconds = static_cast<double>(rates.frame_length) / c.sample_rate;
    switch (kind) {
        case Kind::attack: case Kind::fall: return envelope_frames(kind, raw) * frame_seconds;
        case Kind::level: return db(raw / 128.0);
        case Kind::gain: return db(raw / 128.0);
        // Byte 32 is unity and 16 steps double the gain: 48 gives a factor of 2, about +6.0 dB.
        case Kind::drive: return db(std::exp2((raw - 32.0) / 16.0));
        case Kind::output_gain: return db(std::exp2((raw - 64.0) / 16.0));
        // Byte 64 gives 8 x 2^-5 = 0.25, about -12.0 dB.
        case Kind::threshold: return db(8.0 * std::exp2(10.0 * (raw / 128.0 - 1.0)));
        case Kind::semitones: return raw - 64.0;
        // Bytes 0 to 127 span -50 to about +49.2 cents; 96 gives 32 x 100 / 128 = 25 cents.
        case Kind::cents: return (raw - 64.0) * 100.0 / 128.0;
        case Kind::cutoff: {
            // The state-variable core runs two steps per sample with F = 2 sin(pi fc / (2 rate)).
            VoiceFilter filter{};
            const float p[3] = {1.0f, static_cast<float>(raw), 0.0f};
            voice_filter_set_parameters(filter, p, rates);
            // Solves that formula for fc. The limit of 2 keeps the argument of asin at 1 or below;
            // beyond it the result would be NaN.
            return 2.0 * c.sample_rate / std::numbers::pi * std::asin(std::fmin(filter.cutoff, 2.0f) / 2.0);
        }
        case Kind::lfo_rate: {
            Lfo lfo{};
            const float p[7] = {0, 0, 0, static_cast<float>(raw), 0, 0, 0};
            lfo_set_parameters(lfo, p);
            // The rate is a phase step per frame where 2^32 is one full cycle, so the first
            // division gives cycles per frame and the second cycles per second.
            return lfo.rate / 4294967296.0 / frame_seconds;
        }
        case Kind::chorus_delay: case Kind::global_delay: {
            ModDelay delay{};
            // The two delay kinds differ only in this mask, which has to be in place before the
            // parameters are set.
            delay.index_mask = kind == Kind::chorus_delay ? 2047 : 32767;
            const float p[7] = {64, 64, static_cast<float>(raw), 0, 0, 0, 64};
            mod_delay_set_parameters(delay, p, rates);
            return static_cast<double>(delay.delay_left) / c.sample_rate;
        }
        case Kind::none: break;
    }
    return 0.0;
}

// The 128 meanings of a parameter kind at a sample rate, computed once.
const std::vector<double>& table(Kind kind, const UnitContext& c) {
    static std::mutex mutex;
    static std::map<std::pair<int, uint32_t>, std::vector<double>> tables;
    // Held while a table is being computed as well, so two threads cannot fill the same one.
    const std::lock_guard<std::mutex> lock(mutex);
    // A missing key creates an empty vector, which the next line takes as not yet computed.
    std::vector<double>& t = tables[{static_cast<int>(kind), c.sample_rate}];
    if (t.empty())
        for (int raw = 0; raw < 128; ++raw) t.push_back(compute(kind, static_cast<uint8_t>(raw), c));
    // The reference stays usable after the lock is released: a std::map does not move its entries
    // when others are added, and a filled table is not changed again.
    return t;
}

// Picks the scale by size: 0.0453 seconds prints as "45.3 ms" and 1850 Hz as "1.85 kHz". Levels
// and pitches carry their sign.
std::string format_value(Unit unit, double v) {
    char text[48];
    if (std::isinf(v)) return "-inf dB";
    switch (unit) {
        case Unit::seconds:
            if (v < 1.0) std::snprintf(text, sizeof text, "%.1f ms", v * 1000.0);
            else std::snprintf(text, sizeof text, "%.2f s", v);
            break;
        case Unit::hertz:
            if (v < 1000.0) std::snprintf(text, sizeof text, "%.3g Hz", v);
            else std::snprintf(text, sizeof text, "%.3g kHz", v / 1000.0);
            break;
        case Unit::decibels: std::snprintf(text, sizeof text, "%+.1f dB", v); break;
        case Unit::semitones: std::snprintf(text, sizeof text, "%+.0f st", v); break;
        case Unit::cents: std::snprintf(text, sizeof text, "%+.1f ct", v); break;
    }
    return text;
}

// "1/8", "1/8." (dotted), "1/8t" (triplet), "3/16": the length in seconds at the song's tempo.
bool note_length_seconds(const std::string& t, const UnitContext& c, double& seconds) {
    const size_t slash = t.find('/');
    if (slash == std::string::npos || slash == 0) return false;
    std::string d = t.substr(slash + 1);
    double factor = 1.0;
    // The mark is removed before the denominator is read, since the number must then fill the rest
    // of the text.
    if (!d.empty() && d.back() == '.') factor = 1.5, d.pop_back();
    else if (!d.empty() && d.back() == 't') factor = 2.0 / 3.0, d.pop_back();
    char* end = nullptr;
    const long n = std::strtol(t.c_str(), &end, 10);
    // The numerator must run right up to the slash, so "1.5/8" is no note length.
    if (end != t.c_str() + slash || n < 1) return false;
    const long den = std::strtol(d.c_str(), &end, 10);
    if (d.empty() || *end || den < 1 || den > 128) return false;
    // A whole note is four beats. With 480000 microseconds a beat, "1/8" is 0.24 s, "1/8." 0.36 s
    // and "1/8t" 0.16 s.
    seconds = static_cast<double>(n) / den * 4.0 * c.usec_per_beat / 1e6 * factor;
    return true;
}

// A number with a unit suffix; false when the token is none.
bool split_unit(const std::string& t, double& number, std::string& suffix) {
    char* end = nullptr;
    number = std::strtod(t.c_str(), &end);
    // strtod also accepts words such as "inf" and "nan"; the finite test keeps them from being
    // read as numbers with a unit.
    if (end == t.c_str() || !std::isfinite(number)) return false;
    suffix = std::string(end);
    return !suffix.empty();
}

const char* unit_names(Unit u) {
    switch (u) {
        case Unit::seconds: return "ms or s";
        case Unit::hertz: return "Hz or kHz";
        case Unit::decibels: return "dB";
        case Unit::semitones: return "st";
        case Unit::cents: return "ct";
    }
    return "";
}

}  // namespace

// `value` is written only when the result is true.
bool unit_value(bool global, int32_t index, uint8_t raw, const UnitContext& context, double& value) {
    const Kind kind = kind_of(global, index);
    if (kind == Kind::none || raw > 127) return false;  // an image may hold any byte; the table has 128
    value = table(kind, context)[raw];
    return true;
}

std::string unit_value_text(bool global, int32_t index, uint8_t raw, const UnitContext& context) {
    double v;
    if (!unit_value(global, index, raw, context, v)) return "";
    const Unit unit = unit_of(kind_of(global, index));
    // A slow rate is easier to judge by its period, so 2 Hz prints as "2 Hz (500.0 ms a cycle)".
    // The test for v above 0 keeps the division valid.
    if (kind_of(global, index) == Kind::lfo_rate && v > 0) return format_value(unit, v) + " (" + format_value(Unit::seconds, 1.0 / v) + " a cycle)";
    return format_value(unit, v);
}

// Works in three steps: recognise the token's unit, check that it suits the parameter, then search
// the table for the nearest byte. `raw` is written only for `converted` and `error` only for
// `refused`.
UnitResult parse_unit_value(bool global, int32_t index, const std::string& token, const UnitContext& context,
                            uint8_t& raw, std::string& error) {
    const Kind kind = kind_of(global, index);
    double number = 0;
    std::string suffix;
    const bool has_suffix = split_unit(token, number, suffix);
    double seconds = 0;
    // Tried even when a suffix was found, because "1/8" also splits into the number 1 and the
    // suffix "/8".
    const bool note = note_length_seconds(token, context, seconds);
    if (!has_suffix && !note) return UnitResult::plain;
    if (has_suffix && suffix.find('/') != std::string::npos && !note) return UnitResult::plain;
    const Unit unit = unit_of(kind);
    double target = 0;
    // A recognised unit on a parameter without one has to be refused, not passed on as plain, so
    // the mismatch is remembered here and reported after the suffix is known.
    bool fits = kind != Kind::none;
    if (note) {
        fits = fits && (unit == Unit::seconds || unit == Unit::hertz);
        // For a rate the note length is one cycle: "1/8" at 0.24 s becomes about 4.17 Hz.
        target = unit == Unit::hertz ? 1.0 / seconds : seconds;
    } else if (suffix == "ms" || suffix == "s") {
        fits = fits && unit == Unit::seconds;
        target = suffix == "ms" ? number / 1000.0 : number;
    } else if (suffix == "Hz" || suffix == "kHz") {
        fits = fits && unit == Unit::hertz;
        target = suffix == "kHz" ? number * 1000.0 : number;
    } else if (suffix == "dB") {
        fits = fits && unit == Unit::decibels;
        target = number;
    } else if (suffix == "st") {
        fits = fits && unit == Unit::semitones;
        target = number;
    } else if (suffix == "ct") {
        fits = fits && unit == Unit::cents;
        target = number;
    } else {
        // Suffixes must match exactly, including case. Anything else goes back to the caller as an
        // ordinary token.
        return UnitResult::plain;
    }
    if (!fits) {
        error = kind == Kind::none ? "takes no unit (0 to 127)"
                                   : std::string("takes ") + unit_names(unit) + (unit == Unit::seconds || unit == Unit::hertz
                                                                                     ? " or a note length such as 1/8"
                                                                                     : "");
        return UnitResult::refused;
    }
    const std::vector<double>& t = table(kind, context);
    const bool ratio = unit == Unit::seconds || unit == Unit::hertz;
    // "0ms" asks for as short as the synthesizer goes.
    if (unit == Unit::seconds && target == 0.0) {
        // Finds the smallest time above 0; entries of 0 are passed over, and of equal times the
        // lowest byte wins.
        int shortest = 0;
        for (int r = 1; r < 128; ++r)
            if (t[r] > 0 && (t[shortest] <= 0 || t[r] < t[shortest])) shortest = r;
        raw = static_cast<uint8_t>(shortest);
        return UnitResult::converted;
    }
    // Times and frequencies are compared by ratio below, and the logarithm needs a positive
    // target.
    if (ratio && !(target > 0)) {
        error = "needs a value above 0";
        return UnitResult::refused;
    }
    // The reachable range leaves out infinite entries and, for ratios, those at or below 0. If
    // none remained, low would stay infinite and the range test would refuse every target, so the
    // search further down does find a byte.
    double low = INFINITY, high = -INFINITY;
    for (double v : t)
        if (std::isfinite(v) && (!ratio || v > 0)) low = std::fmin(low, v), high = std::fmax(high, v);
    // A value a little past the ends still takes the end byte; one further out is refused.
    const double slack_low = ratio ? low * 0.97 : low - 0.5, slack_high = ratio ? high * 1.03 : high + 0.5;
    if (target < slack_low || target > slack_high) {
        error = "is out of reach: the synthesizer reaches " + format_value(unit, low) + " to " + format_value(unit, high) +
                " at " + std::to_string(context.sample_rate) + " Hz";
        return UnitResult::refused;
    }
    int best = -1;
    double best_distance = INFINITY;
    for (int r = 0; r < 128; ++r) {
        const double v = t[r];
        if (!std::isfinite(v) || (ratio && v <= 0)) continue;
        // Ratios are compared by logarithm, as pitch and time are heard: between entries of 100
        // and 200 Hz, a target of 145 Hz takes 200, although 100 is nearer by difference. On a tie
        // the lower byte stays.
        const double distance = ratio ? std::fabs(std::log(v / target)) : std::fabs(v - target);
        if (distance < best_distance) best = r, best_distance = distance;
    }
    raw = static_cast<uint8_t>(best);
    return UnitResult::converted;
}

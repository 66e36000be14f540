/*
 * Renders the playing version into the output's buffer and changes versions at a bar line or at
 * once, with a crossfade. studio_switch only leaves a request; studio_fill finds the sample where
 * it falls due, renders up to there and opens the new version in a free slot. Song time and output
 * time are counted apart, and a ring of segments ties them together so that studio_song_sample_at
 * can turn a heard position back into a place in the song. A version must have been through
 * studio_time_version before it is used here.
 */
#include "studio/player.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_output.h"
#include "synth/synth.h"
#include "song/tune_bars.h"
#include "song/tune_timing.h"

void studio_time_version(StudioVersion& version, uint64_t tail) {
    // Two walks over the events whatever the number of bars: the set-up stays linear in the song.
    const TuneData& tune = version.tune;
    // Events may lie beyond the stated length; the larger of the two keeps them inside the bars
    // and before the end.
    const uint32_t length = std::max(tune.length_ticks, tune_last_tick(tune));
    version.bar_samples = tune_samples_of_ticks(tune, tune_bar_starts(tune, length), studio_rate);
    version.end_sample = tune_sample_of_tick(tune, length, studio_rate) + tail;
}

// The first bar line at or after `sample`. With lines at 0, 88,200 and 176,400, sample 88,200
// gives 1 and 88,201 gives 2; past the last line the result is the table's size.
uint32_t studio_next_bar(const StudioVersion& version, uint64_t sample) {
    const auto& bars = version.bar_samples;
    return static_cast<uint32_t>(std::lower_bound(bars.begin(), bars.end(), sample) - bars.begin());
}

// The bar number plus the fraction of it played: with the same lines, sample 110,250 is 1 + 22,050
// / 88,200 = 1.25. From the last line on the result stays at that line's index.
double studio_bar_position(const StudioVersion& version, uint64_t sample) {
    const auto& bars = version.bar_samples;
    const size_t above = static_cast<size_t>(std::upper_bound(bars.begin(), bars.end(), sample) - bars.begin());
    if (above == 0) return 0.0;
    const size_t bar = above - 1;
    if (above == bars.size()) return static_cast<double>(bar);
    return bar + static_cast<double>(sample - bars[bar]) / static_cast<double>(bars[above] - bars[bar]);
}

namespace {

// The way back from studio_bar_position, in another version's bars: 1.25 lands a quarter into bar
// 1 even if the tempo or the bar's length has changed. Positions beyond the table give the end of
// the version.
uint64_t sample_of_position(const StudioVersion& version, double position) {
    const auto& bars = version.bar_samples;
    const size_t bar = static_cast<size_t>(position);
    if (bar + 1 >= bars.size()) return bar < bars.size() ? bars[bar] : version.end_sample;
    return bars[bar] + static_cast<uint64_t>((position - bar) * static_cast<double>(bars[bar + 1] - bars[bar]));
}

uint64_t range_end(const StudioPlayer& s, const StudioVersion& v) {
    // Widened before adding 1, because the default last bar 0xFFFFFFFF would wrap to 0 in 32 bits.
    // That default plays to end_sample, tail included, while a range ending on a bar line stops
    // there.
    const uint64_t last = static_cast<uint64_t>(s.last_bar) + 1;
    return last < v.bar_samples.size() ? std::min(v.bar_samples[last], v.end_sample) : v.end_sample;
}

void add_segment(StudioPlayer& s, const StudioSegment& segment) {
    s.segments[s.segment_count++ % studio_segment_ring] = segment;
}

// Starts `version` at `start` in a free slot; the current one fades out.
void switch_to(StudioPlayer& s, const StudioVersion& version, uint64_t start) {
    // At most two of the three slots are taken, by the current and the fading version, so the
    // search stops at index 2 at the latest.
    int slot = 0;
    while (slot == s.current || slot == s.fading) ++slot;
    TunePlayer& player = *s.slots[slot];
    tune_player_open(player, version.image.data(), static_cast<uint32_t>(version.image.size()), studio_rate);
    tune_player_play_from(player, static_cast<uint32_t>(std::min<uint64_t>(start, 0xFFFFFFFFull)));
    s.slot_version[slot] = &version;
    s.fading = s.current;
    s.fade_left = studio_crossfade;
    s.current = slot;
    s.song_sample = start;
    add_segment(s, {s.output_sample, start, &version, false});
    s.last_switch_output = s.output_sample;
    s.last_switch_song = start;
    ++s.switches;
}

void render_span(StudioPlayer& s, float* out, uint32_t n) {
    tune_player_render(*s.slots[s.current], out, n);
    if (s.fading >= 0 && s.fade_left > 0) {
        const uint32_t m = std::min(n, s.fade_left);
        float* old = s.scratch.data();
        tune_player_render(*s.slots[s.fading], old, m);
        for (uint32_t i = 0; i < m; ++i) {
            // Starts at 1, all old version, and falls evenly towards 0; the two weights add up to
            // 1. As fade_left carries over, a fade can span several calls.
            const float w = static_cast<float>(s.fade_left - i) / studio_crossfade;  // weight of the old version
            out[2 * i] = out[2 * i] * (1.0f - w) + old[2 * i] * w;
            out[2 * i + 1] = out[2 * i + 1] * (1.0f - w) + old[2 * i + 1] * w;
        }
        s.fade_left -= m;
        if (s.fade_left == 0) s.fading = -1;
    }
    for (uint32_t i = 0; i < 2 * n; ++i) {
        const float a = std::fabs(out[i]);
        s.peak = std::max(s.peak, a);
        s.clipped += a * 32768.0f >= audio_sample_limit;
    }
}

}  // namespace

void studio_create(StudioPlayer& s, const StudioVersion& version, uint32_t first_bar, uint32_t last_bar, bool loop) {
    for (auto& slot : s.slots) {
        slot = std::make_unique<TunePlayer>();
        tune_player_set_time_unit(*slot, studio_rate);  // positions in samples
    }
    s.scratch.assign(2 * studio_crossfade, 0.0f);
    s.first_bar = first_bar;
    s.last_bar = last_bar;
    s.loop = loop;
    // Slot 1 is named current only so that switch_to takes slot 0. It then marks slot 1 as fading
    // although nothing was opened there, so the fade is cancelled afterwards.
    s.current = 1;
    s.fading = -1;
    const uint64_t start = first_bar < version.bar_samples.size() ? version.bar_samples[first_bar] : version.end_sample;
    switch_to(s, version, start);
    s.fading = -1;
    s.fade_left = 0;
}

void studio_switch(StudioPlayer& s, const StudioVersion& version, bool now) {
    // A single request is held: a newer one replaces one not yet carried out.
    s.pending = &version;
    s.pending_now = now;
}

void studio_fill(void* user, float* buffer, uint32_t count) { studio_fill(*static_cast<StudioPlayer*>(user), buffer, count); }

void studio_fill(StudioPlayer& s, float* buffer, uint32_t count) {
    uint32_t done = 0;
    while (done < count && !s.paused && !s.finished) {
        const StudioVersion& v = *s.slot_version[s.current];
        const uint64_t end = range_end(s, v);
        uint64_t boundary = end;
        if (s.pending) {
            const uint32_t bar = studio_next_bar(v, s.song_sample);
            // On a bar line studio_next_bar returns that very bar, so the switch comes at once;
            // with no bar line left it does too.
            const uint64_t at = s.pending_now || bar >= v.bar_samples.size() ? s.song_sample : v.bar_samples[bar];
            boundary = std::min(boundary, at);
        }
        if (boundary <= s.song_sample) {
            // A bar switch falling exactly on the end of the range is left to the branches below:
            // a loop takes the pending version along to the first bar.
            if (s.pending && (boundary < end || s.pending_now || s.song_sample < end)) {
                const StudioVersion& next = *s.pending;
                const uint64_t start = s.pending_now ? sample_of_position(next, studio_bar_position(v, s.song_sample))
                                                     : sample_of_position(next, studio_next_bar(v, s.song_sample));
                s.pending = nullptr;
                switch_to(s, next, start);
            } else if (s.loop) {
                const StudioVersion& next = s.pending ? *s.pending : v;
                s.pending = nullptr;
                switch_to(s, next, s.first_bar < next.bar_samples.size() ? next.bar_samples[s.first_bar] : 0);
            } else {
                s.finished = true;
            }
            continue;
        }
        if (s.silent) {
            add_segment(s, {s.output_sample, s.song_sample, &v, false});
            s.silent = false;
        }
        // Stops at the boundary or at the end of the buffer: with 1,024 samples asked for and 300
        // left before a switch, 300 are rendered, then the new version fills the other 724.
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count - done, boundary - s.song_sample));
        render_span(s, buffer + 2 * done, n);
        s.song_sample += n;
        s.output_sample += n;
        done += n;
    }
    if (done < count) {
        // Silence while paused or after the end moves the output on, not the song.
        if (!s.silent) add_segment(s, {s.output_sample + done, s.song_sample, s.slot_version[s.current], true});
        s.silent = true;
        std::fill(buffer + 2 * done, buffer + 2 * count, 0.0f);
        s.output_sample += count - done;
    }
    SynthState* synth = tune_player_synth(*s.slots[s.current]);
    for (int c = 0; c < 16; ++c) {
        float left = 0, right = 0;
        synth_get_channel_vu(synth, c, &left, &right);
        s.channel_level[c] = std::max(left, right);
    }
}

uint64_t studio_song_sample_at(const StudioPlayer& s, uint64_t heard, const StudioVersion** version) {
    // The latest segment starting at or before `heard` among the ones remembered.
    const uint32_t kept = std::min<uint32_t>(s.segment_count, studio_segment_ring);
    // The oldest segment kept, the answer when `heard` lies before all of them. The search below
    // runs from the newest back.
    const StudioSegment* best = &s.segments[(s.segment_count - kept) % studio_segment_ring];
    for (uint32_t i = 0; i < kept; ++i) {
        const StudioSegment& seg = s.segments[(s.segment_count - 1 - i) % studio_segment_ring];
        if (seg.output_sample <= heard) {
            best = &seg;
            break;
        }
    }
    if (version) *version = best->version;
    // The song stands still in a silent segment; otherwise it moves on with the output: a segment
    // from output 44,100 at song sample 88,200 puts heard 54,100 at 98,200.
    if (best->silent || heard < best->output_sample) return best->song_sample;
    return best->song_sample + (heard - best->output_sample);
}

bool studio_uses(const StudioPlayer& s, const StudioVersion* version) {
    if (s.pending == version) return true;
    // A slot keeps its version pointer after its fade is over, so the pointer counts only while
    // the slot is current or fading.
    for (int i = 0; i < 3; ++i)
        if (s.slot_version[i] == version && (i == s.current || i == s.fading)) return true;
    return false;
}

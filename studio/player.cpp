#include "studio/player.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_output.h"
#include "synth/synth.h"
#include "synth/synth_state.h"
#include "song/tune_bars.h"
#include "song/tune_timing.h"

void studio_time_version(StudioVersion& version, uint64_t tail) {
    // Two walks over the events whatever the number of bars: the set-up stays linear in the song.
    const TuneData& tune = version.tune;
    const uint32_t length = std::max(tune.length_ticks, tune_last_tick(tune));
    version.bar_samples = tune_samples_of_ticks(tune, tune_bar_starts(tune, length), studio_rate);
    version.end_sample = tune_sample_of_tick(tune, length, studio_rate) + tail;
}

void studio_count_beats(StudioVersion& version) {
    version.bar_beats.clear();
    for (size_t bar = 0; bar + 1 < version.bar_samples.size(); ++bar) {
        // The beat that the bar's last tick lies in, counted from 0.
        const uint64_t next = tune_bar_start(version.tune, static_cast<uint32_t>(bar + 1));
        const uint32_t beats = next == 0 || next > 0xFFFFFFFFull
                                   ? 4
                                   : tune_bar_of_tick(version.tune, static_cast<uint32_t>(next - 1)).beat + 1;
        version.bar_beats.push_back(static_cast<uint8_t>(std::min<uint32_t>(beats, 255)));
    }
}

uint32_t studio_next_bar(const StudioVersion& version, uint64_t sample) {
    const auto& bars = version.bar_samples;
    return static_cast<uint32_t>(std::lower_bound(bars.begin(), bars.end(), sample) - bars.begin());
}

double studio_bar_position(const StudioVersion& version, uint64_t sample) {
    const auto& bars = version.bar_samples;
    const size_t above = static_cast<size_t>(std::upper_bound(bars.begin(), bars.end(), sample) - bars.begin());
    if (above == 0) return 0.0;
    const size_t bar = above - 1;
    if (above == bars.size()) return static_cast<double>(bar);
    return bar + static_cast<double>(sample - bars[bar]) / static_cast<double>(bars[above] - bars[bar]);
}

namespace {

uint64_t sample_of_position(const StudioVersion& version, double position) {
    const auto& bars = version.bar_samples;
    const size_t bar = static_cast<size_t>(position);
    if (bar + 1 >= bars.size()) return bar < bars.size() ? bars[bar] : version.end_sample;
    return bars[bar] + static_cast<uint64_t>((position - bar) * static_cast<double>(bars[bar + 1] - bars[bar]));
}

// A loop ends on its last bar line; the whole song looped ends at its end, so that its first bar
// follows its last in time. Played once, the song goes on for its tail.
uint64_t range_end(const StudioPlayer& s, const StudioVersion& v) {
    const uint64_t last = static_cast<uint64_t>(s.last_bar) + 1;
    if (last < v.bar_samples.size()) return std::min(v.bar_samples[last], v.end_sample);
    return s.loop && !v.bar_samples.empty() ? v.bar_samples.back() : v.end_sample;
}

void set_faders(StudioPlayer& s, int slot, bool glide) {
    SynthState* synth = tune_player_synth(*s.slots[slot]);
    for (int32_t c = 0; c < 16; ++c) synth_set_channel_gain(synth, c, s.muted & (1u << c) ? 0.0f : 1.0f, glide);
}

// The beat of `version` that starts at or after `sample`, as a sample (UINT64_MAX past the song),
// and whether it is a bar's first.
uint64_t next_beat(const StudioVersion& v, uint64_t sample, bool& first) {
    const auto& bars = v.bar_samples;
    size_t bar = static_cast<size_t>(std::upper_bound(bars.begin(), bars.end(), sample) - bars.begin());
    bar = bar ? bar - 1 : 0;
    for (; bar + 1 < bars.size(); ++bar) {
        const uint64_t length = bars[bar + 1] - bars[bar];
        const uint32_t beats = bar < v.bar_beats.size() ? v.bar_beats[bar] : 4;
        for (uint32_t b = 0; b < beats; ++b) {
            const uint64_t at = bars[bar] + length * b / beats;
            if (at >= sample) {
                first = b == 0;
                return at;
            }
        }
    }
    return UINT64_MAX;
}

// Adds the click sound from position s.click_at on to n samples of out.
void continue_click(StudioPlayer& s, float* out, uint32_t from, uint32_t n) {
    const std::vector<float>& sound = s.click_sounds[s.click_accent ? 1 : 0];
    for (uint32_t i = from; i < n && s.click_at < studio_click_length; ++i, ++s.click_at) {
        out[2 * i] += sound[s.click_at];
        out[2 * i + 1] += sound[s.click_at];
    }
}

// The clicks of the beats in song samples [song, song + n) on top of out.
void add_clicks(StudioPlayer& s, const StudioVersion& v, float* out, uint64_t song, uint32_t n) {
    continue_click(s, out, 0, n);
    bool first = false;
    for (uint64_t beat = next_beat(v, song, first); beat < song + n; beat = next_beat(v, beat + 1, first)) {
        s.click_at = 0;
        s.click_accent = first;
        continue_click(s, out, static_cast<uint32_t>(beat - song), n);
    }
}

// The keyboard's events waiting at the port, on the keyboard's channel, into the playing synthesizer.
void play_keys(StudioPlayer& s) {
    if (!s.keys) return;
    SynthState* synth = tune_player_synth(*s.slots[s.current]);
    const int64_t now = midi_clock_ns();
    for (bool more = true; more;) {
        size_t at = 0;
        MidiEvent e;
        while (at + 3 < sizeof s.key_bytes && (more = midi_input_next(*s.keys, e))) {
            s.key_bytes[at++] = static_cast<uint8_t>((e.bytes[0] & 0xF0) | s.keys_channel);
            for (uint8_t i = 1; i < e.size; ++i) s.key_bytes[at++] = e.bytes[i] & 0x7F;
            const double wait = (now - e.arrival_ns) / 1e6;
            s.keys_wait_ms += wait;
            s.keys_wait_max_ms = std::max(s.keys_wait_max_ms, wait);
            ++s.keys_events;
        }
        if (at == 0) break;
        s.key_bytes[at] = 0xFD;
        synth_process_events(synth, s.key_bytes);
    }
}

void meter(StudioPlayer& s, const float* out, uint32_t n) {
    float peak = 0.0f;
    uint64_t overs = 0;
    for (uint32_t i = 0; i < 2 * n; ++i) {
        const float a = std::fabs(out[i]);
        peak = std::max(peak, a);
        overs += a * 32768.0f >= audio_sample_limit;
    }
    peak_meter_add(s.mix_meter, peak, overs, n);
}

void add_segment(StudioPlayer& s, const StudioSegment& segment) {
    s.segments[s.segment_count++ % studio_segment_ring] = segment;
}

// Starts `version` at `start` in a free slot; the current one fades out.
void switch_to(StudioPlayer& s, const StudioVersion& version, uint64_t start) {
    int slot = 0;
    while (slot == s.current || slot == s.fading) ++slot;
    TunePlayer& player = *s.slots[slot];
    tune_player_open(player, version.image.data(), static_cast<uint32_t>(version.image.size()), studio_rate);
    tune_player_play_from(player, static_cast<uint32_t>(std::min<uint64_t>(start, 0xFFFFFFFFull)));
    s.slot_version[slot] = &version;
    set_faders(s, slot, false);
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
            const float w = static_cast<float>(s.fade_left - i) / studio_crossfade;  // weight of the old version
            out[2 * i] = out[2 * i] * (1.0f - w) + old[2 * i] * w;
            out[2 * i + 1] = out[2 * i + 1] * (1.0f - w) + old[2 * i + 1] * w;
        }
        s.fade_left -= m;
        if (s.fade_left == 0) s.fading = -1;
    }
    if (s.click) add_clicks(s, *s.slot_version[s.current], out, s.song_sample, n);
}

}  // namespace

void studio_create(StudioPlayer& s, const StudioVersion& version, uint32_t first_bar, uint32_t last_bar, bool loop) {
    for (auto& slot : s.slots) {
        slot = std::make_unique<TunePlayer>();
        tune_player_set_time_unit(*slot, studio_rate);  // positions in samples
    }
    s.scratch.assign(2 * studio_crossfade, 0.0f);
    for (int accent = 0; accent < 2; ++accent) {
        // A short sine blip that dies away, 1 kHz on a beat and 1.5 kHz on a bar's first.
        s.click_sounds[accent].resize(studio_click_length);
        const double hz = accent ? 1500.0 : 1000.0;
        for (uint32_t i = 0; i < studio_click_length; ++i)
            s.click_sounds[accent][i] = static_cast<float>(0.25 * std::exp(-static_cast<double>(i) / 200.0) * std::sin(2 * 3.14159265358979 * hz * i / studio_rate));
    }
    s.first_bar = first_bar;
    s.last_bar = last_bar;
    s.loop = loop;
    s.current = 1;
    s.fading = -1;
    const uint64_t start = first_bar < version.bar_samples.size() ? version.bar_samples[first_bar] : version.end_sample;
    switch_to(s, version, start);
    s.fading = -1;
    s.fade_left = 0;
}

void studio_count_in(StudioPlayer& s, const StudioVersion& v) {
    const size_t bar = std::min<size_t>(s.first_bar, v.bar_samples.size() >= 2 ? v.bar_samples.size() - 2 : 0);
    s.count_in_length = v.bar_samples.size() >= 2 ? static_cast<uint32_t>(v.bar_samples[bar + 1] - v.bar_samples[bar]) : studio_rate * 2;
    s.count_in_left = s.count_in_length;
    s.count_in_beats = bar < v.bar_beats.size() ? v.bar_beats[bar] : 4;
}

void studio_switch(StudioPlayer& s, const StudioVersion& version, bool now) {
    s.pending = &version;
    s.pending_now = now;
}

void studio_fill(void* user, float* buffer, uint32_t count) { studio_fill(*static_cast<StudioPlayer*>(user), buffer, count); }

void studio_fill(StudioPlayer& s, float* buffer, uint32_t count) {
    uint32_t done = 0;
    if (s.seek_bar >= 0) {
        const StudioVersion& v = s.pending ? *s.pending : *s.slot_version[s.current];
        const size_t bars = v.bar_samples.size() >= 2 ? v.bar_samples.size() - 2 : 0;
        s.pending = nullptr;
        s.finished = false;
        switch_to(s, v, v.bar_samples.empty() ? 0 : v.bar_samples[std::min<size_t>(static_cast<size_t>(s.seek_bar), bars)]);
        s.seek_bar = -1;
    }
    for (int slot : {s.current, s.fading})
        if (slot >= 0) set_faders(s, slot, true);
    play_keys(s);
    if (s.count_in_left > 0 && !s.paused) {
        // The count-in: the first bar's beats alone, while the song waits.
        const uint32_t n = std::min(count, s.count_in_left);
        std::fill(buffer, buffer + 2 * n, 0.0f);
        continue_click(s, buffer, 0, n);
        const uint32_t played = s.count_in_length - s.count_in_left;
        for (uint32_t b = 0; b < s.count_in_beats; ++b) {
            const uint32_t at = static_cast<uint32_t>(static_cast<uint64_t>(s.count_in_length) * b / s.count_in_beats);
            if (at < played || at >= played + n) continue;
            s.click_at = 0;
            s.click_accent = b == 0;
            continue_click(s, buffer, at - played, n);
        }
        if (!s.silent) add_segment(s, {s.output_sample, s.song_sample, s.slot_version[s.current], true});
        s.silent = true;
        s.count_in_left -= n;
        s.output_sample += n;
        done = n;
    }
    while (done < count && !s.paused && !s.finished) {
        const StudioVersion& v = *s.slot_version[s.current];
        const uint64_t end = range_end(s, v);
        uint64_t boundary = end;
        if (s.pending) {
            const uint32_t bar = studio_next_bar(v, s.song_sample);
            const uint64_t at = s.pending_now || bar >= v.bar_samples.size() ? s.song_sample : v.bar_samples[bar];
            boundary = std::min(boundary, at);
        }
        if (boundary <= s.song_sample) {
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
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count - done, boundary - s.song_sample));
        render_span(s, buffer + 2 * done, n);
        s.song_sample += n;
        s.output_sample += n;
        done += n;
    }
    if (done < count) {
        // Silence while paused or after the end moves the output on, not the song.
        if (!s.silent) add_segment(s, {s.output_sample, s.song_sample, s.slot_version[s.current], true});
        s.silent = true;
        std::fill(buffer + 2 * done, buffer + 2 * count, 0.0f);
        s.output_sample += count - done;
    }
    meter(s, buffer, count);
    SynthState* synth = tune_player_synth(*s.slots[s.current]);
    for (int c = 0; c < 16; ++c) {
        float left = 0, right = 0;
        synth_get_channel_vu(synth, c, &left, &right);
        // The strip's meter reads before its volume: scaled by it, the level is what the channel adds
        // to the mix, the scale the mix's meter and the output limit are on.
        const float level = std::max(left, right) * synth->channels[c].volume;
        peak_meter_add(s.channel_meters[c], level, level >= 1.0f, count);
    }
}

uint64_t studio_song_sample_at(const StudioPlayer& s, uint64_t heard, const StudioVersion** version) {
    // The latest segment starting at or before `heard` among the ones remembered.
    const uint32_t kept = std::min<uint32_t>(s.segment_count, studio_segment_ring);
    const StudioSegment* best = &s.segments[(s.segment_count - kept) % studio_segment_ring];
    for (uint32_t i = 0; i < kept; ++i) {
        const StudioSegment& seg = s.segments[(s.segment_count - 1 - i) % studio_segment_ring];
        if (seg.output_sample <= heard) {
            best = &seg;
            break;
        }
    }
    if (version) *version = best->version;
    if (best->silent || heard < best->output_sample) return best->song_sample;
    return best->song_sample + (heard - best->output_sample);
}

bool studio_uses(const StudioPlayer& s, const StudioVersion* version) {
    if (s.pending == version) return true;
    for (int i = 0; i < 3; ++i)
        if (s.slot_version[i] == version && (i == s.current || i == s.fading)) return true;
    return false;
}

/*
 * Builds both sides of a comparison between the plugin and the tune player. Timed MIDI messages
 * come from a tune or from a MIDI file, render_plugin feeds such a list to a plugin instance block
 * by block, and render_player gives the player's own output for a tune image. compare then counts
 * where two renders differ. render_plugin walks its list with one forward index, so messages must
 * come in rising sample order.
 */
#include "tests/lv2/tune_events.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "music/tune_player.h"
#include "song/tune_timing.h"

std::vector<TimedMessage> tune_messages(const TuneData& tune, uint32_t sample_rate) {
    std::vector<TimedMessage> out;
    // Index of the next unsent event per channel and list. It moves on only when that event's tick
    // equals the current point's, so the points must cover each tick that holds an event to be
    // sent.
    size_t cursor[tune_channel_count][tune_list_count] = {};
    for (const TuneTimePoint& point : tune_event_samples(tune, sample_rate)) {
        // Each turn of this loop is one batch over the channels, and turns repeat until one sends
        // nothing. Two controller-1 events at one tick therefore take two turns, the second coming
        // after the notes of the first.
        for (bool sent = true; sent;) {
            sent = false;
            for (uint32_t c = 0; c < tune_channel_count; ++c) {
                const TuneChannelEvents& channel = tune.channels[c];
                // A channel without notes is passed over whole, its programs, controllers and
                // bends included.
                if (channel.lists[tune_list_notes].empty()) continue;
                auto due = [&](uint32_t list) {
                    const auto& events = channel.lists[list];
                    return cursor[c][list] < events.size() && events[cursor[c][list]].tick == point.tick;
                };
                auto send = [&](uint32_t list, std::vector<uint8_t> bytes) {
                    out.push_back({point.sample, std::move(bytes)});
                    ++cursor[c][list];
                    sent = true;
                };
                const uint8_t ch = static_cast<uint8_t>(c);
                if (due(tune_list_programs))
                    send(tune_list_programs, {static_cast<uint8_t>(0xC0 | ch),
                                              channel.lists[tune_list_programs][cursor[c][tune_list_programs]].a});
                for (uint32_t k = 0; k < 7; ++k) {
                    const uint32_t list = tune_list_controller_1 + k;
                    if (due(list))
                        send(list, {static_cast<uint8_t>(0xB0 | ch), static_cast<uint8_t>(k + 1),
                                    channel.lists[list][cursor[c][list]].a});
                }
                if (due(tune_list_pitch_bends)) {
                    const TuneEvent& e = channel.lists[tune_list_pitch_bends][cursor[c][tune_list_pitch_bends]];
                    send(tune_list_pitch_bends, {static_cast<uint8_t>(0xE0 | ch), e.a, e.b});
                }
                while (due(tune_list_notes)) {
                    const TuneEvent& e = channel.lists[tune_list_notes][cursor[c][tune_list_notes]];
                    send(tune_list_notes, {static_cast<uint8_t>(0x90 | ch), e.a, e.b});
                }
            }
        }
    }
    return out;
}

namespace {

struct FileEvent {
    uint64_t tick;
    uint32_t track, order;
    std::vector<uint8_t> bytes;  // a channel message, or for tempo: 0xFF 0x51 and three bytes
};

uint32_t big_endian(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

}  // namespace

std::vector<TimedMessage> midi_file_messages(const std::vector<uint8_t>& file, uint32_t sample_rate) {
    if (file.size() < 14 || std::memcmp(file.data(), "MThd", 4) != 0) return {};
    const uint32_t tracks = big_endian(&file[10], 2), division = big_endian(&file[12], 2);
    // A set top bit means time-code units instead of ticks per quarter note, which the tempo
    // arithmetic below cannot use.
    if (division == 0 || division & 0x8000) return {};
    std::vector<FileEvent> events;
    size_t at = 8 + big_endian(&file[4], 4);
    for (uint32_t t = 0; t < tracks; ++t) {
        if (at + 8 > file.size() || std::memcmp(&file[at], "MTrk", 4) != 0) return {};
        const size_t end = at + 8 + big_endian(&file[at + 4], 4);
        if (end > file.size()) return {};
        size_t p = at + 8;
        uint64_t tick = 0;
        uint8_t status = 0;
        uint32_t order = 0;
        // Reads a variable-length number, seven bits per byte, where a set top bit means another
        // byte follows: 0x81 0x48 gives 1 * 128 + 72 = 200.
        auto number = [&]() {
            uint32_t v = 0;
            while (p < end) {
                const uint8_t b = file[p++];
                v = v << 7 | (b & 0x7F);
                if (!(b & 0x80)) break;
            }
            return v;
        };
        while (p < end) {
            tick += number();
            if (p >= end) break;
            // A byte below 0x80 is already data and reuses the previous status (running status).
            if (file[p] & 0x80) status = file[p++];
            if (status == 0xFF) {
                const uint8_t type = file[p++];
                const uint32_t length = number();
                if (type == 0x51 && length == 3) events.push_back({tick, t, order++, {0xFF, 0x51, file[p], file[p + 1], file[p + 2]}});
                p += length;
                status = 0;
            } else if (status == 0xF0 || status == 0xF7) {
                p += number();
                status = 0;
            } else {
                const uint32_t kind = status >> 4;
                const uint32_t n = kind == 0xC || kind == 0xD ? 1 : 2;
                std::vector<uint8_t> bytes = {status};
                for (uint32_t i = 0; i < n; ++i) bytes.push_back(file[p++]);
                events.push_back({tick, t, order++, std::move(bytes)});
            }
        }
        at = end;
    }
    // The events were gathered track by track, so a stable sort keeps each track's own order among
    // events at one tick.
    std::stable_sort(events.begin(), events.end(), [](const FileEvent& a, const FileEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
    });
    // Time in microseconds times `division`, exact, then samples rounded to nearest.
    std::vector<TimedMessage> out;
    uint64_t tempo = 500000, last_tick = 0;
    long double usec_times_division = 0;
    for (const FileEvent& e : events) {
        // The ticks since the last event are charged at the tempo in force before this one, so a
        // tempo event acts from its own tick on.
        usec_times_division += static_cast<long double>(e.tick - last_tick) * tempo;
        last_tick = e.tick;
        if (e.bytes[0] == 0xFF) {
            tempo = big_endian(&e.bytes[2], 3);
            continue;
        }
        // With division 480 and the starting tempo, tick 480 gives 240,000,000 / 480 / 1e6 = 0.5
        // s, which is sample 22,050 at 44,100 Hz. Rounding happens only here, so it does not add
        // up from event to event.
        const long double seconds = usec_times_division / division / 1e6L;
        out.push_back({static_cast<uint64_t>(std::llround(seconds * sample_rate)), e.bytes});
    }
    return out;
}

std::vector<float> render_plugin(HostInstance& host, const std::vector<TimedMessage>& messages, uint64_t samples,
                                 const std::function<uint32_t()>& next_block) {
    std::vector<float> out(2 * samples);
    size_t next = 0;
    std::vector<HostEvent> events;
    // next_block has to give more than 0 for the loop to advance; the last block is cut to what
    // remains.
    for (uint64_t done = 0; done < samples;) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(next_block(), samples - done));
        events.clear();
        // Earlier blocks took the messages before `done`, so the offset falls inside this block:
        // sample 300 with done = 256 and n = 64 gets offset 44.
        while (next < messages.size() && messages[next].sample < done + n) {
            events.push_back({static_cast<uint32_t>(messages[next].sample - done), messages[next].bytes, {}, false});
            ++next;
        }
        host.run(n, events);
        for (uint32_t i = 0; i < n; ++i) {
            out[2 * (done + i)] = host.left()[i];
            out[2 * (done + i) + 1] = host.right()[i];
        }
        host.run_worker();
        host.deliver_responses();
        done += n;
    }
    return out;
}

std::vector<float> render_player(const std::vector<uint8_t>& image, uint64_t samples) {
    const auto player = std::make_unique<TunePlayer>();
    tune_player_set_time_unit(*player, 1000);
    std::vector<float> out(2 * samples);
    // A failed open gives an empty vector, so it cannot be mistaken for a silent render.
    if (!tune_player_open(*player, image.data(), static_cast<uint32_t>(image.size()), 44100)) return {};
    tune_player_play_from(*player, 0);
    constexpr uint64_t chunk = 4096;  // as driftwane-tune render asks
    for (uint64_t done = 0; done < samples; done += chunk)
        tune_player_render(*player, out.data() + 2 * done, static_cast<uint32_t>(std::min(chunk, samples - done)));
    tune_player_close(*player);
    return out;
}

Difference compare(const std::vector<float>& a, const std::vector<float>& b) {
    Difference d;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Bits are compared, not values: 0.0 and -0.0 count as differing although they leave
        // `largest` at 0.
        if (std::memcmp(&a[i], &b[i], sizeof(float)) == 0) continue;
        if (d.differing++ == 0) d.first = i;
        d.largest = std::max(d.largest, std::fabs(static_cast<double>(a[i]) - b[i]));
    }
    // Surplus values of the longer input count as differing, so unequal lengths never pass as
    // identical.
    d.differing += std::max(a.size(), b.size()) - n;
    return d;
}

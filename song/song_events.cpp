/*
 * Sorts each channel's events in place and deals them out to the channel's note, controller, bend
 * and program lists. A count of held notes per key runs alongside, so that "off" and the end of
 * the song can release exactly what is still sounding.
 */
#include "song/song_events.h"

#include <algorithm>

void build_channel_lists(std::vector<SongEvent> (&channel_events)[tune_channel_count],
                         const int (&first_line)[tune_channel_count], uint32_t end, const std::string& path,
                         TuneData& tune, std::vector<std::string>& warnings) {
    auto is_off = [](const SongEvent& r) { return r.kind == ItemKind::off || r.kind == ItemKind::off_all; };
    for (uint32_t c = 0; c < tune_channel_count; ++c) {
        std::vector<SongEvent>& events = channel_events[c];
        if (events.empty()) continue;
        // Within a tick, note-offs go before note-ons, so a note repeated where the previous one
        // ends is released first and then struck again.
        std::sort(events.begin(), events.end(), [&](const SongEvent& x, const SongEvent& y) {
            // Placement start and then order settle what is left, so events of one tick keep a
            // fixed sequence.
            if (x.tick != y.tick) return x.tick < y.tick;
            if (is_off(x) != is_off(y)) return is_off(x);
            if (x.start != y.start) return x.start < y.start;
            return x.order < y.order;
        });
        TuneChannelEvents out;
        // A count, not a flag: a key struck twice before its release needs two note-offs.
        int held[128] = {};
        auto release_all = [&](uint32_t tick) {
            for (int k = 0; k < 128; ++k)
                for (; held[k] > 0; --held[k]) out.lists[tune_list_notes].push_back({tick, static_cast<uint8_t>(k), 0});
        };
        for (const SongEvent& r : events) {
            switch (r.kind) {
                case ItemKind::note:
                    out.lists[tune_list_notes].push_back({r.tick, r.a, r.b});
                    ++held[r.a];
                    break;
                case ItemKind::off:
                    // A note-off is stored in the notes list as velocity 0.
                    out.lists[tune_list_notes].push_back({r.tick, r.a, 0});
                    if (held[r.a] > 0) --held[r.a];
                    break;
                case ItemKind::off_all: release_all(r.tick); break;
                // Controller numbers start at 1, so cc1 goes to the first controller list and cc7
                // six lists further on.
                case ItemKind::controller: out.lists[tune_list_controller_1 + r.a - 1].push_back({r.tick, r.b, 0}); break;
                case ItemKind::bend: out.lists[tune_list_pitch_bends].push_back({r.tick, r.a, r.b}); break;
                case ItemKind::program: out.lists[tune_list_programs].push_back({r.tick, r.a, 0}); break;
            }
        }
        // Appended last, so `end` must not lie before any event's tick or the list would lose its
        // order.
        release_all(end);
        if (out.lists[tune_list_notes].empty()) {
            warnings.push_back(path + ":" + std::to_string(first_line[c]) + ": channel " + std::to_string(c + 1) +
                               " gets events here but plays no notes anywhere: they are left out (a tune image keeps "
                               "no events of a channel without notes)");
            continue;
        }
        tune.channels[c] = std::move(out);
    }
}

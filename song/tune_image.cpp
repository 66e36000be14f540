/*
 * Checks a tune against the limits of the format and the player, encodes it, and reads an image
 * back into a tune. Encoding runs check_tune, write_tune_image and tune_player_accepts in that
 * order; the check must come first because the writer cuts deltas to 24 bits without looking.
 * Decoding pulls counts and byte runs through Reader, whose first failure stops the rest. Both
 * directions fill a local result and hand it over on success, so a caller's old tune or image
 * survives a failure.
 */
#include "song/tune_image.h"

#include <map>
#include <memory>

#include "song/tune_timing.h"
#include "song/tune_image_bytes.h"

namespace {

constexpr uint32_t max_delta = 0xFFFFFF;
// Three bytes of tick delta plus one or two value bytes per event. Each entry must equal 3 +
// tune_list_values(l), or decode_list would read a different span from the one take() has checked.
constexpr uint32_t list_event_bytes[tune_list_count] = {5, 4, 5, 4, 4, 4, 4, 4, 4, 4};

std::string channel_name(uint32_t c) { return "channel " + std::to_string(c + 1); }

// Compares each tick with the one before it, starting from 0 because the first delta is stored
// from tick 0: a first event at tick 16,777,216 is refused just like a later gap of that size.
// Equal ticks pass as a delta of 0.
bool check_times(const std::vector<uint32_t>& ticks, const std::string& where, std::string& error) {
    uint32_t previous = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
        if (ticks[i] < previous) {
            error = where + ": event " + std::to_string(i) + " at tick " + std::to_string(ticks[i]) +
                    " comes before the previous one at tick " + std::to_string(previous);
            return false;
        }
        if (ticks[i] - previous > max_delta) {
            error = where + ": the gap from tick " + std::to_string(previous) + " to " + std::to_string(ticks[i]) +
                    " is longer than 16,777,215 ticks";
            return false;
        }
        if (ticks[i] == tune_no_tick) {
            error = where + ": tick 4,294,967,295 is reserved";
            return false;
        }
        previous = ticks[i];
    }
    return true;
}

std::string ticks_per_beat_error(uint32_t ticks) {
    return "ticks per beat must be 1 to 429,496, not " + std::to_string(ticks);
}

bool check_tune(const TuneData& tune, std::string& error) {
    // Must precede the sample count below, whose clock multiplies this by 10,000 in 32 bits and
    // divides by the product: 429,496 gives 4,294,960,000, which fits, 429,497 would wrap, and 0
    // would divide by zero.
    if (!tune_ticks_per_beat_valid(tune.ticks_per_beat)) {
        error = ticks_per_beat_error(tune.ticks_per_beat);
        return false;
    }
    std::vector<uint32_t> ticks;
    for (const TuneTempoEvent& t : tune.tempo) {
        ticks.push_back(t.tick);
        if (t.usec_per_beat == 0) {
            error = "tempo map: 0 microseconds per beat at tick " + std::to_string(t.tick);
            return false;
        }
    }
    if (!check_times(ticks, "tempo map", error)) return false;

    // Bytes of the first batch at each tick: every note due then, one event of each other list.
    std::map<uint32_t, uint32_t> batch_bytes;
    for (uint32_t c = 0; c < tune_channel_count; ++c) {
        const TuneChannelEvents& channel = tune.channels[c];
        if (channel.lists[tune_list_notes].empty()) {
            // The writer stores just a zero note count for such a channel, so its other events
            // would vanish without this refusal.
            for (uint32_t l = 0; l < tune_list_count; ++l)
                if (!channel.lists[l].empty()) {
                    error = channel_name(c) + " has " + tune_list_name(l) +
                            " but no notes: a channel without notes carries no events in a tune image";
                    return false;
                }
            continue;
        }
        for (uint32_t l = 0; l < tune_list_count; ++l) {
            const std::string where = channel_name(c) + " " + tune_list_name(l);
            ticks.clear();
            // No accepted event has this tick, so the first event of a list is counted even at
            // tick 0.
            uint32_t last_tick = tune_no_tick;
            for (const TuneEvent& e : channel.lists[l]) {
                ticks.push_back(e.tick);
                if (e.a > 127 || (tune_list_values(l) == 2 && e.b > 127)) {
                    error = where + ": a value above 127 at tick " + std::to_string(e.tick);
                    return false;
                }
                // Three bytes an event: 1,365 notes at one tick make 4,095 and pass, 1,366 make
                // 4,098 and do not. In another list, three events at the same tick add 3 bytes,
                // not 9.
                if (l == tune_list_notes || e.tick != last_tick) batch_bytes[e.tick] += 3;
                last_tick = e.tick;
            }
            if (!check_times(ticks, where, error)) return false;
        }
    }
    for (const auto& [tick, bytes] : batch_bytes)
        if (bytes + 1 > tune_batch_bytes) {
            error = "tick " + std::to_string(tick) + " holds " + std::to_string(bytes) +
                    " bytes of events; the player's batch holds 4,095 and the end mark";
            return false;
        }
    // The player counts the samples between two event times in 32 bits.
    const std::vector<TuneTimePoint> points = tune_event_samples(tune, 44100);
    // Relies on the order checks above, as the clock matches tempo events to the sorted event
    // times one after another. The limit is about 27 hours between two neighbouring times.
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].sample - points[i - 1].sample > 0xFFFFFFFFull) {
            error = "the gap from tick " + std::to_string(points[i - 1].tick) + " to " + std::to_string(points[i].tick) +
                    " lasts more than 4,294,967,295 samples at 44,100 Hz";
            return false;
        }
    if (tune.globals.size() > tune_max_global_bytes || tune.patches.size() > tune_max_patch_bytes ||
        tune.speech.size() > tune_max_speech_bytes) {
        error = "a block is too large (globals at most 16,384, patches 1,048,576, speech 8,191 bytes)";
        return false;
    }
    return true;
}

// Walks an image by its counts, reporting where it runs out.
struct Reader {
    const uint8_t* image;
    size_t size;
    size_t at = 0;
    std::string failure;

    // `at` stays at or below `size`, so the subtraction cannot wrap, whatever count the image
    // claims. After one failure each later call returns null, which keeps the message about the
    // first part that ran out.
    const uint8_t* take(uint64_t bytes, const std::string& what) {
        if (!failure.empty()) return nullptr;
        if (bytes > size - at) {
            failure = "the image ends inside " + what + " (" + std::to_string(size) + " bytes, " +
                      std::to_string(at + bytes) + " needed)";
            return nullptr;
        }
        const uint8_t* p = image + at;
        at += bytes;
        return p;
    }
    // 0 also stands for a failed read, so callers look at `failure` or let the 0 end their loop.
    uint32_t u32(const std::string& what) {
        const uint8_t* p = take(4, what);
        return p ? get_u32(p) : 0;
    }
};

std::vector<TuneEvent> decode_list(const uint8_t* planes, uint32_t n, uint32_t values) {
    // The caller has taken the planes before this allocates, so `n` is bounded by the bytes
    // present.
    std::vector<TuneEvent> events(n);
    uint32_t tick = 0;
    uint8_t running[2] = {0, 0};
    for (uint32_t i = 0; i < n; ++i) {
        // Tick bytes 44, 1, 0 add 300. The value planes below hold differences modulo 256: 100
        // then 90 is stored as 100, 246, and 100 + 246 wraps back to 90.
        tick += planes[i] + 256u * planes[n + i] + 65536u * planes[2ull * n + i];
        events[i].tick = tick;
        for (uint32_t k = 0; k < values; ++k) running[k] = static_cast<uint8_t>(running[k] + planes[(3ull + k) * n + i]);
        events[i].a = running[0];
        events[i].b = values == 2 ? running[1] : 0;
    }
    return events;
}

}  // namespace

bool encode_tune_image(const TuneData& tune, std::vector<uint8_t>& image, std::string& error) {
    if (!check_tune(tune, error)) return false;
    std::vector<uint8_t> out = write_tune_image(tune);
    if (!tune_player_accepts(out, error)) return false;
    image = std::move(out);
    return true;
}

bool decode_tune_image(const uint8_t* image, size_t size, TuneData& tune, std::string& error) {
    Reader in{image, size, 0, {}};
    TuneData t;
    t.ticks_per_beat = in.u32("the header");
    if (in.failure.empty() && !tune_ticks_per_beat_valid(t.ticks_per_beat)) {
        error = ticks_per_beat_error(t.ticks_per_beat);
        return false;
    }
    t.length_ticks = in.u32("the header");
    const uint32_t n = in.u32("the header");
    // The product must be 64-bit: in 32 bits, 429,496,730 events would seem to need 4 bytes and
    // pass.
    const uint8_t* map = in.take(10ull * n, "the tempo map");
    for (uint32_t i = 0; map && i < n; ++i) {
        TuneTempoEvent e;
        e.tick = (i ? t.tempo.back().tick : 0) + map[i] + 256u * map[n + i] + 65536u * map[2ull * n + i];
        e.usec_per_beat = get_u32(map + 3ull * n + 4ull * i);
        e.numerator = map[7ull * n + i];
        e.denominator = map[8ull * n + i];
        e.third = map[9ull * n + i];
        t.tempo.push_back(e);
    }
    for (uint32_t c = 0; c < tune_channel_count && in.failure.empty(); ++c) {
        const std::string where = "channel " + std::to_string(c + 1) + "'s ";
        const uint32_t notes = in.u32(where + "note count");
        // A zero note count is the channel's whole section, with no list counts after it. A failed
        // read gives 0 too, and then the loop condition ends the walk.
        if (notes == 0) continue;
        for (uint32_t l = 0; l < tune_list_count; ++l) {
            const uint32_t count = l == tune_list_notes ? notes : in.u32(where + tune_list_name(l) + " count");
            const uint8_t* planes = in.take(static_cast<uint64_t>(list_event_bytes[l]) * count, where + tune_list_name(l));
            if (planes) t.channels[c].lists[l] = decode_list(planes, count, tune_list_values(l));
        }
    }
    std::vector<uint8_t>* blocks[3] = {&t.globals, &t.patches, &t.speech};
    const char* names[3] = {"the global parameter block", "the patch block", "the speech block"};
    for (int b = 0; b < 3 && in.failure.empty(); ++b) {
        uint32_t block_size = in.u32(names[b]);
        // An unused speech block (size 0 or 8,192 and above) carries no bytes the player reads.
        if (b == 2 && block_size > tune_max_speech_bytes) block_size = 0;
        const uint8_t* p = in.take(block_size, names[b]);
        if (p) blocks[b]->assign(p, p + block_size);
    }
    if (!in.failure.empty()) {
        error = in.failure;
        return false;
    }
    // The result is dropped because names are optional: an image whose names section is absent or
    // malformed still decodes, with no names.
    read_program_names(image + in.at, size - in.at, t.program_names);
    tune = std::move(t);
    return true;
}

bool tune_player_accepts(const std::vector<uint8_t>& image, std::string& error) {
    // The player holds the whole synthesizer (3 MiB): one instance, reused.
    static std::unique_ptr<TunePlayer> player;
    if (!player) {
        player = std::make_unique<TunePlayer>();
        tune_player_set_time_unit(*player, 1000);
    }
    const bool ok = tune_player_open(*player, image.data(), static_cast<uint32_t>(image.size()), 44100);
    tune_player_close(*player);
    if (!ok) error = "the tune player rejects the image";
    return ok;
}

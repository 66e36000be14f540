/*
 * Turns a TuneData into image bytes, and holds the integer and names readers that the decoder
 * shares. write_tune_image appends section after section to one vector and each helper adds at its
 * end, so the order of calls is the layout of the image. Events are stored in planes: all low
 * delta bytes, then the middle and the high ones, then the values as differences from the event
 * before.
 */
#include "song/tune_image_bytes.h"

#include <algorithm>
#include <cstring>

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The top byte is widened before its shift, as 128 and above would reach the sign bit of an int.
uint32_t get_u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

namespace {

constexpr char names_magic[4] = {'D', 'W', 'P', 'N'};

// Deltas and running-value bytes, plane by plane.
void put_list(std::vector<uint8_t>& out, const std::vector<TuneEvent>& events, uint32_t values) {
    const size_t n = events.size();
    const size_t base = out.size();
    out.resize(base + (3 + values) * n);
    // Taken after the resize, which may move the storage. Two notes at ticks 0 and 300 fill ten
    // bytes: 0 44, 0 1, 0 0, then two bytes of `a` differences and two of `b`.
    uint8_t* planes = out.data() + base;
    uint32_t previous = 0;
    uint8_t running[2] = {0, 0};
    for (size_t i = 0; i < n; ++i) {
        const uint32_t delta = events[i].tick - previous;
        previous = events[i].tick;
        planes[i] = static_cast<uint8_t>(delta);
        planes[n + i] = static_cast<uint8_t>(delta >> 8);
        planes[2 * n + i] = static_cast<uint8_t>(delta >> 16);
        const uint8_t v[2] = {events[i].a, events[i].b};
        for (uint32_t k = 0; k < values; ++k) {
            planes[(3 + k) * n + i] = static_cast<uint8_t>(v[k] - running[k]);
            running[k] = v[k];
        }
    }
}

void put_tempo_map(std::vector<uint8_t>& out, const std::vector<TuneTempoEvent>& tempo) {
    const size_t n = tempo.size();
    std::vector<uint8_t> map(10 * n);
    uint32_t previous = 0;
    for (size_t i = 0; i < n; ++i) {
        const TuneTempoEvent& t = tempo[i];
        const uint32_t delta = t.tick - previous;
        previous = t.tick;
        map[i] = static_cast<uint8_t>(delta);
        map[n + i] = static_cast<uint8_t>(delta >> 8);
        map[2 * n + i] = static_cast<uint8_t>(delta >> 16);
        // The tempo is kept whole, four bytes per event with the low byte first, not split into
        // planes: 500,000 becomes 32, 161, 7, 0.
        for (int b = 0; b < 4; ++b) map[3 * n + 4 * i + b] = static_cast<uint8_t>(t.usec_per_beat >> (8 * b));
        map[7 * n + i] = t.numerator;
        map[8 * n + i] = t.denominator;
        map[9 * n + i] = t.third;
    }
    out.insert(out.end(), map.begin(), map.end());
}

}  // namespace

void put_program_names(std::vector<uint8_t>& out, const std::vector<std::string>& names) {
    std::vector<uint8_t> body;
    for (size_t p = 0; p < names.size() && p < 128; ++p) {
        if (names[p].empty()) continue;
        const size_t length = std::min<size_t>(names[p].size(), 255);
        // The index is the program number: "Lead" at index 5 adds 5, 4 and its four letters, 6
        // bytes in all.
        body.push_back(static_cast<uint8_t>(p));
        body.push_back(static_cast<uint8_t>(length));
        body.insert(body.end(), names[p].begin(), names[p].begin() + static_cast<long>(length));
    }
    // Without names nothing is appended, and the image ends with the speech block.
    if (body.empty()) return;
    out.insert(out.end(), names_magic, names_magic + 4);
    put_u32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

bool read_program_names(const uint8_t* bytes, size_t size, std::vector<std::string>& names) {
    names.clear();
    if (size < 8 || std::memcmp(bytes, names_magic, 4) != 0) return false;
    const uint32_t length = get_u32(bytes + 4);
    if (length > size - 8) return false;
    const uint8_t* p = bytes + 8;
    const uint8_t* end = p + length;
    // An entry needs two bytes before its name. A single byte left over ends the loop with `p`
    // short of `end`, and all names are dropped.
    while (end - p >= 2) {
        const uint8_t program = p[0], n = p[1];
        if (program > 127 || n > end - p - 2) {
            names.clear();
            return false;
        }
        // Program numbers passed over become empty names, which put_program_names skips again.
        if (names.size() <= program) names.resize(program + 1u);
        names[program].assign(reinterpret_cast<const char*>(p + 2), n);
        p += 2 + n;
    }
    if (p != end) names.clear();
    return p == end;
}

std::vector<uint8_t> write_tune_image(const TuneData& tune, const TuneImageSizeFields& fields) {
    std::vector<uint8_t> out;
    put_u32(out, tune.ticks_per_beat);
    put_u32(out, tune.length_ticks);
    put_u32(out, static_cast<uint32_t>(tune.tempo.size()));
    put_tempo_map(out, tune.tempo);
    for (const TuneChannelEvents& channel : tune.channels) {
        const auto& notes = channel.lists[tune_list_notes];
        put_u32(out, static_cast<uint32_t>(notes.size()));
        // decode_tune_image expects no list counts after a zero note count.
        if (notes.empty()) continue;
        for (uint32_t l = 0; l < tune_list_count; ++l) {
            if (l != tune_list_notes) put_u32(out, static_cast<uint32_t>(channel.lists[l].size()));
            put_list(out, channel.lists[l], tune_list_values(l));
        }
    }
    const std::optional<uint32_t>* size_fields[3] = {&fields.globals, &fields.patches, &fields.speech};
    const std::vector<uint8_t>* blocks[3] = {&tune.globals, &tune.patches, &tune.speech};
    for (int b = 0; b < 3; ++b) {
        put_u32(out, size_fields[b]->value_or(static_cast<uint32_t>(blocks[b]->size())));
        out.insert(out.end(), blocks[b]->begin(), blocks[b]->end());
    }
    put_program_names(out, tune.program_names);
    return out;
}

/*
 * Flattens a tune description into one byte image, with every multi-byte number stored low byte
 * first. The image opens with the timing header and tempo map, goes on with the event lists
 * channel by channel, and ends with the global, patch and speech blocks, each behind its size.
 * Nothing in it is tagged, so a reader finds each part only by walking the counts and sizes in
 * this same order.
 */
#include "tools/tune_image/tune_image_writer.h"

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The caller must ensure that four bytes exist from `at`. The top byte is widened to unsigned
// before its shift, as 128 or more would otherwise reach the sign bit of an int.
uint32_t get_u32(const std::vector<uint8_t>& in, size_t at) {
    return in[at] | in[at + 1] << 8 | in[at + 2] << 16 | static_cast<uint32_t>(in[at + 3]) << 24;
}

namespace {

// Planes: delta low, middle, high, then `value_planes` delta-coded value planes.
void put_list(std::vector<uint8_t>& out, const std::vector<TestEvent>& events, int value_planes) {
    const size_t n = events.size();
    std::vector<uint8_t> planes((3 + value_planes) * n);
    uint32_t previous_tick = 0;
    uint8_t running[2] = {0, 0};
    for (size_t i = 0; i < n; ++i) {
        // Events must be in time order and less than 16,777,216 ticks apart, since only three
        // bytes of the difference are kept. Ticks 0 and 300 give differences 0 and 300, the latter
        // stored as 44 low, 1 middle, 0 high.
        const uint32_t delta = events[i].tick - previous_tick;
        previous_tick = events[i].tick;
        planes[i] = static_cast<uint8_t>(delta);
        planes[n + i] = static_cast<uint8_t>(delta >> 8);
        planes[2 * n + i] = static_cast<uint8_t>(delta >> 16);
        const uint8_t values[2] = {events[i].value0, events[i].value1};
        for (int v = 0; v < value_planes; ++v) {
            // Differences wrap modulo 256: key 72 followed by 69 stores 253, and adding that in a
            // byte gives 69 again.
            planes[(3 + v) * n + i] = static_cast<uint8_t>(values[v] - running[v]);
            running[v] = values[v];
        }
    }
    out.insert(out.end(), planes.begin(), planes.end());
}

void put_block(std::vector<uint8_t>& out, const std::vector<uint8_t>& block, std::optional<uint32_t> size_field) {
    // An override changes only the stated size; the block's bytes still follow in full.
    put_u32(out, size_field ? *size_field : static_cast<uint32_t>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
}

}  // namespace

std::vector<uint8_t> make_patch_block(uint32_t programs, uint32_t routes) {
    std::vector<uint8_t> block;
    const uint32_t patch_bytes = 90 + 3 * routes;
    // Offsets count from the start of the block, past the table itself: 12 programs without routes
    // start at 48, 138, 228 and so on.
    for (uint32_t p = 0; p < programs; ++p) put_u32(block, 4 * programs + p * patch_bytes);
    for (uint32_t p = 0; p < programs; ++p) {
        std::vector<uint8_t> patch(patch_bytes, 64);
        patch[88] = 4;  // polyphony
        patch[89] = static_cast<uint8_t>(routes);
        block.insert(block.end(), patch.begin(), patch.end());
    }
    return block;
}

std::vector<uint8_t> make_speech_block(const std::vector<std::string>& texts) {
    std::vector<uint8_t> block;
    put_u32(block, static_cast<uint32_t>(texts.size()));
    // The first text lies past the count and the offset table: "ab" and "c" get offsets 12 and 15,
    // terminating zero included.
    uint32_t offset = 4 + 4 * static_cast<uint32_t>(texts.size());
    for (const std::string& text : texts) {
        put_u32(block, offset);
        offset += static_cast<uint32_t>(text.size()) + 1;
    }
    for (const std::string& text : texts) {
        block.insert(block.end(), text.begin(), text.end());
        block.push_back(0);
    }
    return block;
}

std::vector<uint8_t> build_tune_image(const TestTune& tune) {
    std::vector<uint8_t> out;
    put_u32(out, tune.ticks_per_beat);
    put_u32(out, tune.length_ticks);
    const size_t n = tune.tempo.size();
    put_u32(out, static_cast<uint32_t>(n));
    std::vector<uint8_t> map(10 * n);
    uint32_t previous = 0;
    for (size_t i = 0; i < n; ++i) {
        const TestTempo& t = tune.tempo[i];
        const uint32_t delta = t.tick - previous;
        previous = t.tick;
        map[i] = static_cast<uint8_t>(delta);
        map[n + i] = static_cast<uint8_t>(delta >> 8);
        map[2 * n + i] = static_cast<uint8_t>(delta >> 16);
        // The tempo value stays together as four bytes per entry, not split into planes: with two
        // entries, the second occupies bytes 10 to 13 of the map.
        for (int b = 0; b < 4; ++b) map[3 * n + 4 * i + b] = static_cast<uint8_t>(t.usec_per_beat >> (8 * b));
        map[7 * n + i] = t.numerator;
        map[8 * n + i] = t.denominator;
        map[9 * n + i] = t.third;
    }
    out.insert(out.end(), map.begin(), map.end());

    for (const TestChannel& channel : tune.channels) {
        put_u32(out, static_cast<uint32_t>(channel.notes.size()));
        // A channel without notes is just a zero count; its programs, bends and controllers are
        // left out.
        if (channel.notes.empty()) continue;
        put_list(out, channel.notes, 2);
        put_u32(out, static_cast<uint32_t>(channel.programs.size()));
        put_list(out, channel.programs, 1);
        put_u32(out, static_cast<uint32_t>(channel.bends.size()));
        put_list(out, channel.bends, 2);
        for (const std::vector<TestEvent>& list : channel.controllers) {
            put_u32(out, static_cast<uint32_t>(list.size()));
            put_list(out, list, 1);
        }
    }
    put_block(out, tune.globals, tune.global_size_field);
    put_block(out, tune.patches.empty() ? make_patch_block(12) : tune.patches, tune.patch_size_field);
    put_block(out, tune.speech, tune.speech_size_field);
    return out;
}

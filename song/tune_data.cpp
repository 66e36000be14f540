/*
 * Names event lists, finds a tune's last tick, and packs and unpacks the speech block. The block
 * is little-endian: a count, one offset per text measured from the block's start, then the
 * zero-terminated texts, and the writer and reader must keep to the same layout.
 */
#include "song/tune_data.h"

#include <algorithm>
#include <cstring>

std::string tune_list_name(uint32_t list) {
    switch (list) {
        case tune_list_notes: return "notes";
        case tune_list_programs: return "program changes";
        case tune_list_pitch_bends: return "pitch bends";
        // Controllers are numbered from 1, in list order.
        default: return "controller " + std::to_string(list - tune_list_controller_1 + 1);
    }
}

uint32_t tune_last_tick(const TuneData& tune) {
    uint32_t last = 0;
    for (const TuneTempoEvent& t : tune.tempo) last = std::max(last, t.tick);
    for (const TuneChannelEvents& channel : tune.channels)
        for (const auto& list : channel.lists)
            for (const TuneEvent& e : list) last = std::max(last, e.tick);
    return last;
}

namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t get_u32(const uint8_t* p) {
    // The top byte is widened first, because shifting it as an int could reach the sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::vector<uint8_t> make_speech_block(const std::vector<std::string>& texts) {
    std::vector<uint8_t> block;
    put_u32(block, static_cast<uint32_t>(texts.size()));
    // The first text follows the table: "AB" and "C" get offsets 12 and 15 in a block of 17 bytes.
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

bool read_speech_block(const std::vector<uint8_t>& block, std::vector<std::string>& texts) {
    texts.clear();
    // An empty block is valid and holds no texts; one to three bytes cannot hold the count.
    if (block.size() < 4) return block.empty();
    const uint32_t count = get_u32(block.data());
    // The 4ull makes the size sum 64-bit, so a huge count cannot wrap past the check.
    if (count > tune_text_count || 4 + 4ull * count > block.size()) return false;
    for (uint32_t j = 0; j < count; ++j) {
        const uint32_t offset = get_u32(block.data() + 4 + 4 * j);
        if (offset >= block.size()) return false;
        // The search is bounded by the block's end, so a text without a terminator fails. Texts
        // read before a failure stay in the list.
        const void* end = std::memchr(block.data() + offset, 0, block.size() - offset);
        if (!end) return false;
        texts.emplace_back(reinterpret_cast<const char*>(block.data() + offset),
                           static_cast<const uint8_t*>(end) - (block.data() + offset));
    }
    return true;
}

/*
 * Turns channel lists and bar ranges from text into masks and numbers, and derives masks of muted
 * and sounding channels. The parsers return false with a message quoting the whole input.
 */
#include "studio/channel_selection.h"

#include <sstream>

#include "song/text_lines.h"

bool parse_channel_list(const std::string& text, uint16_t& mask, std::string& error) {
    mask = 0;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        // is_integer has to come first, since std::stoll throws on text that is no number.
        // "1,3,16" sets bits 0, 2 and 15, mask 0x8005.
        if (!is_integer(part) || std::stoll(part) < 1 || std::stoll(part) > 16) {
            error = "expected channels 1 to 16 separated by commas (such as 1,3,16), found '" + text + "'";
            return false;
        }
        mask |= static_cast<uint16_t>(1u << (std::stoll(part) - 1));
    }
    // Reached with an empty mask when the text is empty, as getline then yields no part.
    if (!mask) error = "expected channels 1 to 16 separated by commas (such as 1,3,16), found '" + text + "'";
    return mask != 0;
}

// Solo on channels 1 and 3 (0x0005) mutes 0xFFFA, whatever `mute` holds.
uint16_t muted_channels(uint16_t solo, uint16_t mute) { return solo ? static_cast<uint16_t>(~solo) : mute; }

uint16_t sounding_channels(const TuneData& tune) {
    uint16_t mask = 0;
    for (uint32_t c = 0; c < tune_channel_count; ++c)
        for (const TuneEvent& e : tune.channels[c].lists[tune_list_notes])
            if (e.b) {
                mask |= static_cast<uint16_t>(1u << c);
                break;
            }
    return mask;
}

bool parse_bar_range(const std::string& text, uint32_t& first, uint32_t& last, std::string& error) {
    const size_t dash = text.find('-');
    // One bar serves as both ends: "7" gives 7 and 7. Splitting at the first dash leaves "-2" as
    // the end of "4--2", which the sign check refuses.
    const std::string a = text.substr(0, dash), b = dash == std::string::npos ? a : text.substr(dash + 1);
    if (!is_integer(a) || !is_integer(b) || a[0] == '-' || b[0] == '-' || a[0] == '+' || b[0] == '+' ||
        std::stoll(a) > 1000000 || std::stoll(b) < std::stoll(a) || std::stoll(b) > 1000000) {
        error = "expected bars A-B (from 0, A at most B) or one bar, found '" + text + "'";
        return false;
    }
    first = static_cast<uint32_t>(std::stoll(a));
    last = static_cast<uint32_t>(std::stoll(b));
    return true;
}

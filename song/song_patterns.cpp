/*
 * Turns a pattern header and the row lines under it into tick-sorted items, in two stages. The
 * header alone fixes name, channel, velocity and length; the rows must wait until the song's
 * signatures and rows per beat are known, because row numbers become ticks through them. A length
 * in bars has no fixed tick count, so it is worked out anew for the bar where the pattern is
 * placed.
 */
#include "song/song_patterns.h"

#include <algorithm>
#include <cctype>

#include "song/text_lines.h"

void read_pattern_header(const TextLine& line, const std::deque<Pattern>& patterns, Pattern& p) {
    const std::string what = "a pattern name (letters, digits and _, not a number)";
    const std::string& name = line.token(1, what);
    if (is_integer(name) || !std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        }))
        line.expected(what, 1);
    // The pattern being read may already sit in the deque, so it is skipped by address.
    for (const Pattern& other : patterns)
        if (&other != &p && other.name == name)
            line.fail("pattern " + name + " is defined twice (first on line " + std::to_string(other.line) + ")");
    p.name = name;
    p.line = line.number;
    if (line.token(2, "'channel'") != "channel") line.expected("'channel'", 2);
    // Channels 1 to 16 in the text are stored as 0 to 15.
    p.channel = static_cast<uint32_t>(parse_integer(line, 3, 1, 16, "a channel") - 1);
    // Options are word and value pairs, and a later one wins: "bars 2 rows 8" leaves 8 rows.
    for (size_t t = 4; t < line.tokens.size(); t += 2) {
        const std::string& word = line.tokens[t];
        if (word == "bars" || word == "rows") {
            p.length_count = static_cast<uint32_t>(parse_integer(line, t + 1, 1, 100000, "a length in " + word));
            p.length_in_bars = word == "bars";
        } else if (word == "velocity") {
            p.velocity = static_cast<uint8_t>(parse_integer(line, t + 1, 1, 127, "a velocity"));
        } else {
            line.expected("'bars N', 'rows N', 'velocity V' or the end of the line", t);
        }
    }
}

uint64_t pattern_length_at(const SongTimeline& time, const Pattern& p, uint64_t bar) {
    if (!p.length_in_bars) return static_cast<uint64_t>(p.length_count) * time.row_ticks();
    return bar_start_tick(time, bar + p.length_count) - bar_start_tick(time, bar);
}

void read_pattern_rows(ItemContext& context, const SongTimeline& time, const std::string& path, Pattern& p) {
    // Rows are counted in the longest bar of the song's signatures.
    const uint64_t length = static_cast<uint64_t>(p.length_count) *
                            (p.length_in_bars ? longest_bar_ticks(time) : time.row_ticks());
    if (length > song_max_tick) TextLine{path, p.line, {}}.fail("pattern " + p.name + " is longer than a tune can be");
    const int64_t rows = static_cast<int64_t>(length / time.row_ticks());
    for (const TextLine* line : p.rows) {
        const uint32_t row = static_cast<uint32_t>(parse_integer(*line, 0, 0, rows - 1, "a row of pattern " + p.name));
        if (line->tokens.size() < 2) line->expected(song_item_forms, 1);
        // The length check above keeps this product within 32 bits.
        for (size_t t = 1; t < line->tokens.size(); ++t)
            parse_item(context, *line, t, row * time.row_ticks(), p.velocity, true, p.items);
    }
    // Rows may come in any order and ramps reach past their own row; the stable sort keeps the
    // text's order among items at one tick.
    std::stable_sort(p.items.begin(), p.items.end(), [](const Item& a, const Item& b) { return a.tick < b.tick; });
}

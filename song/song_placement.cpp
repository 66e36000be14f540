/*
 * Reads the pattern names and options of a bar line and renders a pattern's items as that
 * placement plays them. A name token creates a Placement, the option tokens after it modify it,
 * and the items are then derived from a copy, so one pattern can be placed many times with
 * different settings. Placements point into the caller's patterns, which must outlive them.
 */
#include "song/song_placement.h"

#include <algorithm>
#include <cmath>

#include "song/note_names.h"
#include "song/text_lines.h"

Placement parse_placement_name(const std::deque<Pattern>& patterns, const TextLine& line, size_t token) {
    const std::string& t = line.tokens[token];
    Placement placement;
    std::string name = t;
    // A pattern name holds no sign, so the first one splits the token: "bass-12" is pattern bass,
    // 12 semitones down. A sign in front of everything is left in the name and matches no pattern.
    const size_t sign = t.find_first_of("+-");
    if (sign != std::string::npos && sign > 0) {
        const std::string amount = t.substr(sign + 1);
        // A second sign, as in "bass+-3", is refused here even though the rest would read as an
        // integer.
        if (!is_integer(amount) || amount[0] == '+' || amount[0] == '-' || std::stoll(amount) > 127)
            line.expected("a transposition of 0 to 127 semitones after '" + t.substr(0, sign + 1) + "'", token);
        placement.transpose = static_cast<int>(std::stoll(amount)) * (t[sign] == '-' ? -1 : 1);
        name = t.substr(0, sign);
    }
    for (const Pattern& p : patterns)
        if (p.name == name) {
            placement.pattern = &p;
            return placement;
        }
    line.expected("the name of a pattern", token);
}

namespace {

double parse_number(const std::string& text, bool& ok) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The number must use up the whole text and be finite, so "58x", "inf" and "nan" fail.
    ok = !text.empty() && end == text.c_str() + text.size() && std::isfinite(v);
    return v;
}

}  // namespace

// False means the token is no option at all and the caller reads it as a pattern name; a known
// option with a bad value fails the line instead.
bool parse_placement_option(Placement& placement, const TextLine& line, size_t token) {
    const std::string& t = line.tokens[token];
    if (t.rfind("swing=", 0) == 0) {
        const std::string what = "a swing such as swing=58% or swing=62%/8 (50% to 75%, pairs of 16th or 8th notes)";
        std::string value = t.substr(6);
        const size_t slash = value.find('/');
        if (slash != std::string::npos) {
            const std::string note = value.substr(slash + 1);
            if (note != "8" && note != "16") line.expected(what, token);
            placement.swing_note = note == "8" ? 8 : 16;
            value = value.substr(0, slash);
        }
        bool ok = !value.empty() && value.back() == '%';
        // The flag first says whether the suffix was there, then whether the number before it
        // parsed.
        const double percent = ok ? parse_number(value.substr(0, value.size() - 1), ok) : 0;
        if (!ok || percent < 50 || percent > 75) line.expected(what, token);
        placement.swing = percent / 100.0;
        return true;
    }
    if (t.rfind("gain=", 0) == 0) {
        const std::string what = "a gain such as gain=-3dB (-40dB to +12dB)";
        const std::string value = t.substr(5);
        bool ok = value.size() > 2 && value.compare(value.size() - 2, 2, "dB") == 0;
        const double db = ok ? parse_number(value.substr(0, value.size() - 2), ok) : 0;
        if (!ok || db < -40 || db > 12) line.expected(what, token);
        placement.gain_db = db;
        return true;
    }
    return false;
}

std::vector<Item> placed_items(const SongTimeline& time, const Placement& placement, const TextLine& line) {
    const Pattern& p = *placement.pattern;
    std::vector<Item> items = p.items;
    const double gain = std::pow(10.0, placement.gain_db / 20.0);
    // Swing moves a tick inside each pair of notes: the first half of the pair is stretched to
    // `swing` of it, the second half squeezed into the rest.
    const uint64_t unit = static_cast<uint64_t>(time.ticks_per_beat) * 4 / placement.swing_note;
    // With 6 ticks per beat a bar of four beats has 24 ticks: 8ths are 3 ticks each, but 16ths
    // would be 1.5. Straight placements skip this check, and the early return below keeps them
    // from dividing by a unit that may be 0.
    if (placement.swing != 0.5 && (time.ticks_per_beat * 4) % placement.swing_note != 0)
        line.fail("swing needs " + std::to_string(placement.swing_note) + "th notes of whole ticks; " +
                  std::to_string(time.ticks_per_beat) + " ticks per beat do not divide");
    auto swung = [&](uint64_t tick) -> uint64_t {
        if (placement.swing == 0.5) return tick;
        const uint64_t pair = 2 * unit, base = tick / pair * pair, at = tick - base;
        const double first = placement.swing * pair;
        // At 96 ticks per beat and 58%, a 16th is 24 ticks and a pair 48, with 27.84 for the first
        // half: tick 12 moves to 14, 24 to 28 and 36 to 38, while 48 stays.
        const double moved = at < unit ? at * first / unit : first + (at - unit) * (pair - first) / unit;
        return base + static_cast<uint64_t>(std::llround(moved));
    };
    for (Item& item : items) {
        // Note-offs move with their notes so that they still name the sounding key; in the other
        // kinds this byte is no key.
        if (item.kind == ItemKind::note || item.kind == ItemKind::off) {
            const int key = item.a + placement.transpose;
            if (key < 0 || key > 127)
                line.fail("pattern " + p.name + " transposed by " + std::to_string(placement.transpose) + " moves " +
                          note_name(item.a) + " (line " + std::to_string(item.line) + ") outside C-1 to G9");
            item.a = static_cast<uint8_t>(key);
        }
        // Velocity 100 at -6dB becomes 50; the lower bound of 1 keeps a soft note from reaching
        // velocity 0.
        if (item.kind == ItemKind::note)
            item.b = static_cast<uint8_t>(std::clamp<long>(std::lround(item.b * gain), 1, 127));
        const uint64_t start = swung(item.tick);
        // Both ends are swung and the length is their difference: at 58% a 24-tick note at tick 0
        // grows to 28, the next one shrinks to 20. A length of 0 must stay 0, since it marks a
        // held note.
        if (item.length) item.length = static_cast<uint32_t>(swung(static_cast<uint64_t>(item.tick) + item.length) - start);
        item.tick = static_cast<uint32_t>(start);
    }
    return items;
}

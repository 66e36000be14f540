/*
 * Turns a song's bars, beats and tempo texts into ticks, and its changes into one tempo map. The
 * bar functions walk the sorted meter list, which must hold an entry for bar 0. Positions are
 * resolved against the meters present at the time of the call, so a meter added later at an
 * earlier bar would move them. The parsers report bad input by throwing through the line they
 * read, while check_rows throws its own error with the meter's line. song_tempo_map then merges
 * meters and tempo changes in tick order.
 */
#include "song/song_timeline.h"

#include <algorithm>
#include <cmath>

#include "song/song_model.h"
#include "song/text_lines.h"

namespace {

// A beat here is a quarter note, so a whole note is four of them: at 144 ticks, 6/8 gives 144 * 4
// * 6 / 8 = 432. Multiplying before dividing keeps the precision, and the cast keeps the product
// in 64 bits.
uint64_t meter_bar_ticks(const SongTimeline& time, const SongMeter& m) {
    return static_cast<uint64_t>(time.ticks_per_beat) * 4 * m.numerator / m.denominator;
}

uint64_t beat_ticks(const SongTimeline& time, const SongMeter& m) {
    return static_cast<uint64_t>(time.ticks_per_beat) * 4 / m.denominator;
}

// Finds the last meter that starts at or before the bar. It stops at the first later one, so the
// list must be sorted, and it must not be empty.
const SongMeter& meter_at(const SongTimeline& time, uint64_t bar) {
    size_t i = 0;
    while (i + 1 < time.meters.size() && time.meters[i + 1].bar <= bar) ++i;
    return time.meters[i];
}

}  // namespace

uint64_t bar_length_ticks(const SongTimeline& time, uint64_t bar) { return meter_bar_ticks(time, meter_at(time, bar)); }

// Each meter contributes the bars from its own up to the next meter or the bar asked for. With 4/4
// from bar 0 and 3/4 from bar 2 at 144 ticks, bar 3 starts at 2 * 576 + 1 * 432 = 1584.
uint64_t bar_start_tick(const SongTimeline& time, uint64_t bar) {
    uint64_t tick = 0;
    for (size_t i = 0; i < time.meters.size(); ++i) {
        const uint64_t from = time.meters[i].bar;
        if (from >= bar) break;
        const uint64_t to = i + 1 < time.meters.size() ? std::min(time.meters[i + 1].bar, bar) : bar;
        tick += (to - from) * meter_bar_ticks(time, time.meters[i]);
    }
    return tick;
}

uint64_t longest_bar_ticks(const SongTimeline& time) {
    uint64_t longest = 0;
    for (const SongMeter& m : time.meters) longest = std::max(longest, meter_bar_ticks(time, m));
    return longest;
}

void add_meter(SongTimeline& time, const SongMeter& meter) {
    // The first entry not before the new bar is either the one to replace or the place to insert
    // in front of, which keeps the list sorted with one meter per bar.
    auto at = std::find_if(time.meters.begin(), time.meters.end(), [&](const SongMeter& m) { return m.bar >= meter.bar; });
    if (at != time.meters.end() && at->bar == meter.bar) *at = meter;
    else time.meters.insert(at, meter);
}

SongMeter parse_meter(const TextLine& line, size_t token) {
    const std::string what = "a time signature such as 4/4 (denominator 1, 2, 4, 8, 16 or 32)";
    const std::string& t = line.token(token, what);
    const size_t slash = t.find('/');
    // A second slash fails here too, since the text after the first one is then no integer.
    if (slash == std::string::npos || !is_integer(t.substr(0, slash)) || !is_integer(t.substr(slash + 1)))
        line.expected(what, token);
    const long long n = std::stoll(t.substr(0, slash)), d = std::stoll(t.substr(slash + 1));
    if (n < 1 || n > 32 || (d != 1 && d != 2 && d != 4 && d != 8 && d != 16 && d != 32)) line.expected(what, token);
    // The bar is left at 0 for the caller to set; the line number is kept for check_rows to
    // report.
    return {0, static_cast<uint32_t>(n), static_cast<uint32_t>(d), line.number};
}

uint64_t parse_song_position(const SongTimeline& time, const TextLine& line, size_t token) {
    const std::string what = "a position BAR, BAR:BEAT or BAR:BEAT:TICK (from 0)";
    const std::string& t = line.token(token, what);
    // Parts not written stay 0, so "5" means the first tick of bar 5.
    uint64_t parts[3] = {0, 0, 0};
    size_t count = 0, at = 0;
    while (count < 3) {
        const size_t colon = t.find(':', at);
        const std::string part = t.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        // An empty part, as in "3:", is no integer and fails. The limit of 1000000 keeps the tick
        // sums below well within 64 bits.
        if (!is_integer(part) || part[0] == '-' || part[0] == '+' || std::stoll(part) > 1000000) line.expected(what, token);
        parts[count++] = static_cast<uint64_t>(std::stoll(part));
        if (colon == std::string::npos) break;
        at = colon + 1;
        // A colon after the third part means a fourth one follows.
        if (count == 3) line.expected(what, token);
    }
    const SongMeter& m = meter_at(time, parts[0]);
    if (parts[1] >= m.numerator)
        line.fail("expected a beat of bar " + std::to_string(parts[0]) + " (0 to " + std::to_string(m.numerator - 1) +
                  " in " + std::to_string(m.numerator) + "/" + std::to_string(m.denominator) + "), found '" + t + "'");
    const uint64_t beat = beat_ticks(time, m);
    if (parts[2] >= beat)
        line.fail("expected a tick of the beat (0 to " + std::to_string(beat - 1) + "), found '" + t + "'");
    // In 4/4 at 144 ticks, 1:2:10 gives 576 + 2 * 144 + 10 = 874.
    const uint64_t tick = bar_start_tick(time, parts[0]) + parts[1] * beat + parts[2];
    if (tick > song_max_tick)
        line.fail("this lies beyond the last tick a tune can have (" + std::to_string(song_max_tick) + ")");
    return tick;
}

uint32_t parse_tempo(const TextLine& line, size_t token) {
    // One range for both spellings: 4 to 1,000 beats per minute is 15,000,000 to 60,000 us per beat.
    const std::string what =
        "a tempo of 4 to 1000 beats per minute (such as 125 or 132.5) or 60000us to 15000000us per beat (480000us)";
    const std::string& t = line.token(token, what);
    // std::stod throws std::logic_error types for text that is no number or is out of range.
    // TextError is a runtime_error, so the failures raised inside the block pass this catch
    // unchanged.
    try {
        size_t used = 0;
        if (t.size() > 2 && t.compare(t.size() - 2, 2, "us") == 0) {
            const std::string digits = t.substr(0, t.size() - 2);
            if (!is_integer(digits)) line.expected(what, token);
            const long long usec = std::stoll(digits);
            if (usec < 60000 || usec > 15000000) line.expected(what, token);
            return static_cast<uint32_t>(usec);
        }
        const double bpm = std::stod(t, &used);
        // Comparing used with the size refuses trailing characters, and the negated range test
        // also refuses NaN. A tempo of 132.5 becomes 452830 us per beat after rounding.
        if (used != t.size() || !(bpm >= 4 && bpm <= 1000)) line.expected(what, token);
        return static_cast<uint32_t>(std::lround(60000000.0 / bpm));
    } catch (const std::logic_error&) {
        line.expected(what, token);
    }
}

void check_rows(const SongTimeline& time, const std::string& path, int rows_line) {
    for (const SongMeter& m : time.meters) {
        const uint64_t whole = static_cast<uint64_t>(time.ticks_per_beat) * 4 * m.numerator;
        // The first test must come first: it guards against more rows than ticks, where
        // row_ticks() would be 0 and the modulo would divide by it. At 144 ticks and 4 rows a row
        // is 36 ticks, so a 7/16 bar of 252 passes and a 7/32 bar of 126 fails.
        if (time.ticks_per_beat % time.rows_per_beat == 0 && whole % m.denominator == 0 &&
            (whole / m.denominator) % time.row_ticks() == 0 && (time.ticks_per_beat * 4) % m.denominator == 0)
            continue;
        // A meter without a line of its own, such as the default 4/4, is reported at the rows
        // line, or by path alone if that is 0 too.
        const int line = m.line ? m.line : rows_line;
        const std::string where = line ? path + ":" + std::to_string(line) : path;
        throw TextError(where + ": expected rows per beat that divide the " + std::to_string(time.ticks_per_beat) +
                        " ticks of a beat into whole rows and a bar into whole rows" +
                        (m.bar ? " (the bars of " + std::to_string(m.numerator) + "/" + std::to_string(m.denominator) +
                                     " from bar " + std::to_string(m.bar) + ")"
                               : ""));
    }
}

std::vector<TuneTempoEvent> song_tempo_map(const SongTimeline& time) {
    struct Change {
        uint64_t tick;
        int kind;  // 0 tempo, 1 signature
        uint32_t usec;
        const SongMeter* meter;
    };
    std::vector<Change> changes;
    for (const SongTempoChange& t : time.tempo_changes) changes.push_back({t.tick, 0, t.usec_per_beat, nullptr});
    // Meter 0 is skipped because it goes into the map's first entry.
    for (size_t i = 1; i < time.meters.size(); ++i)
        changes.push_back({bar_start_tick(time, time.meters[i].bar), 1, 0, &time.meters[i]});
    // The stable sort keeps text order among tempo changes at one tick, so the later line wins.
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.tick < b.tick; });
    std::vector<TuneTempoEvent> map;
    TuneTempoEvent now{0, time.usec_per_beat, static_cast<uint8_t>(time.meters[0].numerator),
                       static_cast<uint8_t>(time.meters[0].denominator), 8};
    map.push_back(now);
    // The running entry carries the value that did not change. Changes at one tick merge into one
    // entry, and one at tick 0 overwrites the first.
    for (const Change& c : changes) {
        if (c.kind == 0) now.usec_per_beat = c.usec;
        else now.numerator = static_cast<uint8_t>(c.meter->numerator), now.denominator = static_cast<uint8_t>(c.meter->denominator);
        now.tick = static_cast<uint32_t>(c.tick);
        if (map.back().tick == now.tick) map.back() = now;
        else map.push_back(now);
    }
    return map;
}

/*
 * Compiles a song text into tune data and, for a file, into an encoded image. The text is walked
 * more than once: the first walk gathers settings and pattern rows, a second adds later
 * signatures, and only then are rows turned into items and the channel, tempo, bar and end lines
 * read. Those lines add to one event list per channel, from which build() makes the finished tune.
 * Errors travel as TextError up to compile_song_text, which turns them into a false return and a
 * message.
 */
#include "song/song_text.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>

#include "song/song_events.h"
#include "song/song_items.h"
#include "song/song_patterns.h"
#include "song/song_placement.h"
#include "song/song_timeline.h"
#include "song/speech_check.h"
#include "song/text_lines.h"
#include "song/tune_image.h"

namespace fs = std::filesystem;

namespace {

// Holds the state of a single compile. The lists and counters are not reset, so a new object is
// made for each text. Patterns and patches_line_ keep pointers into lines_, which must not be
// resized or replaced once read_settings has run.
class SongCompiler {
public:
    explicit SongCompiler(const std::string& path) : path_(path) {}

    SongBuild compile(const std::string& text) {
        lines_ = split_lines(text, path_);
        for (TextLine& line : lines_) join_assignments(line);
        read_settings();
        check_rows(time_, path_, rows_line_);
        if (patches_line_) load_patches();  // without one the song draws on the library alone
        // Made only now because the row length is copied in; the patch set and units are
        // references, so patches added while items are parsed show up in patch_set_.
        ItemContext items{time_.row_ticks(), patch_set_, units_};
        for (Pattern& p : patterns_) read_pattern_rows(items, time_, path_, p);
        read_song_lines(items);
        return build();
    }

private:
    std::string path_;
    std::vector<TextLine> lines_;
    SongTimeline time_;
    UnitContext units_;
    std::map<std::string, int> set_lines_;  // setting -> line
    // 0 while the text has no rows_per_beat line.
    int rows_line_ = 0;
    std::vector<std::string> spill_warnings_;
    const TextLine* patches_line_ = nullptr;
    PatchSet patch_set_;
    std::map<uint32_t, std::string> speech_;
    std::map<uint32_t, int> speech_lines_;   // text number -> line
    std::deque<Pattern> patterns_;           // in text order; a deque keeps `current` valid
    std::vector<SongEvent> channel_events_[tune_channel_count];
    // Filled in the order the lines are read, not by tick; 0 means the channel has no event yet.
    int first_event_line_[tune_channel_count] = {};
    // One counter for all channels, raised for each event stored, so it also tells apart events
    // with equal tick and rank.
    uint64_t order_ = 0;
    uint32_t placed_end_ = 0;                // tick after the last placed pattern
    std::optional<uint32_t> end_tick_;
    int end_line_ = 0;

    // A failed emplace leaves the first entry in place, which is why the message can name the
    // first line.
    void once(const TextLine& line) {
        const auto [at, fresh] = set_lines_.emplace(line.tokens[0], line.number);
        if (!fresh) line.fail(line.tokens[0] + " is set twice (first on line " + std::to_string(at->second) + ")");
    }

    static void end_of_line(const TextLine& line, size_t token) {
        if (line.tokens.size() > token) line.expected("the end of the line", token);
    }

    // "tempo 120" has two tokens and is the opening value; "tempo 120 at 5" has four and is a
    // change. A third token other than "at" also counts as a change and is refused where changes
    // are read.
    static bool changes_at(const TextLine& line) { return line.tokens.size() > 2; }

    // Settings, in any position; patterns collect their row lines. Lines that need the settings
    // (channel, bar, end, tempo changes) are read afterwards.
    void read_settings() {
        Pattern* current = nullptr;
        for (const TextLine& line : lines_) {
            const std::string& key = line.tokens[0];
            if (is_integer(key)) {
                if (!current) line.fail("expected a keyword (a row needs a 'pattern' line before it), found '" + key + "'");
                current->rows.push_back(&line);
                continue;
            }
            // A keyword line closes the open pattern, so a row after, say, a tempo line fails
            // instead of joining the pattern above it.
            current = nullptr;
            if (key == "ticks_per_beat") {
                once(line);
                time_.ticks_per_beat = static_cast<uint32_t>(parse_integer(line, 1, 1, 429496, "ticks per beat"));
                end_of_line(line, 2);
            } else if (key == "rows_per_beat") {
                once(line);
                time_.rows_per_beat = static_cast<uint32_t>(parse_integer(line, 1, 1, 1024, "rows per beat"));
                rows_line_ = line.number;
                end_of_line(line, 2);
            } else if (key == "time_signature") {
                if (changes_at(line)) continue;  // a change at a later bar: read with the song lines
                once(line);
                SongMeter meter = parse_meter(line, 1);
                meter.line = 0;  // the first signature's rows are blamed on rows_per_beat
                time_.meters[0] = meter;
                end_of_line(line, 2);
            } else if (key == "tempo") {
                if (changes_at(line)) continue;
                once(line);
                time_.usec_per_beat = parse_tempo(line, 1);
            } else if (key == "patches") {
                once(line);
                const std::string& t = line.token(1, "a patch directory");
                // The name is only checked here. Loading waits until the settings are read, and
                // load_patches takes the name from the saved line again.
                const std::string dir = t.front() == '"' ? unquote(line, 1) : t;
                if (dir.find('\0') != std::string::npos) line.fail("a patch directory name cannot hold a NUL byte");
                end_of_line(line, 2);
                patches_line_ = &line;
            } else if (key == "speech") {
                const uint32_t index = read_speech_line(line, speech_);
                speech_lines_[index] = line.number;
            } else if (key == "pattern") {
                patterns_.push_back(Pattern{});
                current = &patterns_.back();
                read_pattern_header(line, patterns_, *current);
            } else if (key != "channel" && key != "bar" && key != "end") {
                // These three keywords are left for read_song_lines, which runs when the bars and
                // patterns they refer to are known.
                line.expected("a keyword (ticks_per_beat, tempo, time_signature, rows_per_beat, patches, speech, "
                              "channel, pattern, bar, end)",
                              0);
            }
        }
        // Later signatures shape the bars every position is counted in: read them before the rest.
        for (const TextLine& line : lines_)
            if (line.tokens[0] == "time_signature" && changes_at(line)) {
                // By now the whole text has been seen, so the opening signature is in place even
                // if its line comes after this one.
                SongMeter meter = parse_meter(line, 1);
                if (line.tokens[2] != "at") line.expected("'at BAR' or the end of the line", 2);
                // Bars count from 0, and bar 0 belongs to the opening signature, so a change
                // starts at bar 1 or later.
                meter.bar = static_cast<uint64_t>(parse_integer(line, 3, 1, 1000000, "a bar"));
                end_of_line(line, 4);
                add_meter(time_, meter);
            }
    }

    void load_patches() {
        const TextLine& line = *patches_line_;
        const std::string dir = line.tokens[1].front() == '"' ? unquote(line, 1) : line.tokens[1];
        // Copied after the settings walk, so the tempo line may stand below the patches line.
        units_.usec_per_beat = time_.usec_per_beat;
        std::string error;
        // A relative directory is taken from the song file's folder, not the working directory; an
        // absolute one replaces that folder.
        if (!load_patch_directory((fs::path(path_).parent_path() / dir).string(), patch_set_, error, units_))
            line.fail(error);
    }

    // `rank` orders equal ticks: 0 for channel lines, then 1 + the placement's start tick, so a
    // pattern placed later overrides what an earlier placement leaves at the same tick.
    void add_items(uint32_t channel, uint32_t start, uint32_t rank, const std::vector<Item>& items) {
        // Item ticks are relative to the placement, and adding `start` makes them song ticks.
        for (const Item& item : items) {
            if (!first_event_line_[channel]) first_event_line_[channel] = item.line;
            // The sum is taken in 64 bits, where it cannot wrap. Once it passes, both the event's
            // tick and its note-off's tick fit the 32-bit fields below.
            if (static_cast<uint64_t>(start) + item.tick + item.length > song_max_tick)
                TextLine{path_, item.line, {}}.fail("this event lies beyond the last tick a tune can have (" +
                                                    std::to_string(song_max_tick) + ")");
            const uint32_t tick = start + item.tick;
            channel_events_[channel].push_back({tick, item.kind, item.a, item.b, rank, order_++, item.line});
            // A note with a length becomes two events: one at tick 96 lasting 24 also stores an
            // off for its key at 120. A held note gets none here and relies on an off written in
            // the text.
            if (item.kind == ItemKind::note && item.length)
                channel_events_[channel].push_back({tick + item.length, ItemKind::off, item.a, 0, rank, order_++, item.line});
        }
    }

    // The first tick of a bar; a bar beyond the ticks a tune can count fails the line.
    uint32_t bar_tick(const TextLine& line, uint64_t bar) const {
        // The bar start is compared as 64 bits before it is narrowed.
        const uint64_t tick = bar_start_tick(time_, bar);
        if (tick > song_max_tick)
            line.fail("this lies beyond the last tick a tune can have (" + std::to_string(song_max_tick) + ")");
        return static_cast<uint32_t>(tick);
    }

    void read_channel_line(ItemContext& context, const TextLine& line) {
        const uint32_t channel = static_cast<uint32_t>(parse_integer(line, 1, 1, 16, "a channel") - 1);
        if (line.tokens.size() < 3) line.expected("cc1=V to cc7=V, bend=V or program=NAME", 2);
        std::vector<Item> items;
        // Channel lines set the state a channel starts with, so their items go to tick 0 with rank
        // 0, ahead of what patterns place there.
        for (size_t t = 2; t < line.tokens.size(); ++t) parse_item(context, line, t, 0, 0, false, items);
        add_items(channel, 0, 0, items);
    }

    void read_tempo_change(const TextLine& line) {
        const uint32_t usec = parse_tempo(line, 1);
        // The third token exists, because changes_at let this line through.
        if (line.tokens[2] != "at") line.expected("'at BAR' or the end of the line", 2);
        const uint64_t tick = parse_song_position(time_, line, 3);
        end_of_line(line, 4);
        time_.tempo_changes.push_back({tick, usec, line.number});
    }

    void read_bar_line(const TextLine& line) {
        const std::string what = "a bar or a range of bars (such as 4 or 4-7)";
        // The colon may be glued to the range, stand alone or be left out: "4-7: bass", "4-7 :
        // bass" and "4-7 bass" are the same, and `names` is the index of the first pattern name.
        std::string range = line.token(1, what);
        size_t names = 2;
        if (!range.empty() && range.back() == ':') range.pop_back();
        else if (line.tokens.size() > 2 && line.tokens[2] == ":") names = 3;
        const size_t dash = range.find('-');
        // Without a dash the range is one bar, with first and last the same.
        const std::string first = range.substr(0, dash), last = dash == std::string::npos ? first : range.substr(dash + 1);
        if (!is_integer(first) || !is_integer(last) || std::stoll(first) < 0 || std::stoll(last) < std::stoll(first) ||
            std::stoll(last) > 1000000)
            line.expected(what, 1);
        if (line.tokens.size() <= names) line.expected("the name of a pattern", names);
        const uint64_t from = static_cast<uint64_t>(std::stoll(first)), to = static_cast<uint64_t>(std::stoll(last));
        std::vector<Placement> placements;
        for (size_t t = names; t < line.tokens.size(); ++t) {
            // An option belongs to the placement just before it: in "bass swing=58% drums" only
            // bass swings. The first token has nothing to modify and must be a name.
            if (!placements.empty() && parse_placement_option(placements.back(), line, t)) continue;
            placements.push_back(parse_placement_name(patterns_, line, t));
        }
        for (const Placement& placement : placements) {
            const Pattern& p = *placement.pattern;
            // The items are relative to the placement's start, so one rendering serves all its
            // repeats in the range.
            const std::vector<Item> items = placed_items(time_, placement, line);
            // The range limits where repeats start, not where they end: a two-bar pattern on 4-6
            // starts at bars 4 and 6 and runs through bar 7. The length is taken again each time
            // because a signature may change in between.
            for (uint64_t bar = from; bar <= to;) {
                const uint32_t start = bar_tick(line, bar);
                const uint64_t length = pattern_length_at(time_, p, bar);
                if (start + length > song_max_tick)
                    line.fail("this lies beyond the last tick a tune can have (" + std::to_string(song_max_tick) + ")");
                if (p.length_in_bars) warn_of_spill(line, p, bar, length, items);
                // A start at tick 384 gives rank 385; adding 1 keeps a pattern at tick 0 behind
                // the channel lines.
                add_items(p.channel, start, 1 + start, items);
                // Counts the pattern's full length, so silence after its last note still belongs
                // to the song.
                placed_end_ = std::max<uint32_t>(placed_end_, static_cast<uint32_t>(start + length));
                // The next repeat starts on the first bar line at or after this one's end.
                uint64_t next = bar + 1;
                while (bar_start_tick(time_, next) < start + length) ++next;
                // `next` is at least one bar further, so a pattern shorter than a bar sounds once
                // per bar and the loop always advances.
                bar = next;
            }
        }
    }

    // Rows of a bars-long pattern are counted in the song's longest bar: placed in a shorter one, its
    // last rows fall into the next bar, which is worth a word.
    void warn_of_spill(const TextLine& line, const Pattern& p, uint64_t bar, uint64_t length, const std::vector<Item>& items) {
        uint64_t last = 0;
        bool spills = false;
        for (const Item& item : items)
            if (item.tick >= length && item.kind == ItemKind::note) spills = true, last = std::max<uint64_t>(last, item.tick);
        if (!spills) return;
        // In a 3/4 bar at 4 rows per beat, a note on row 14 of a pattern written for 4/4 is
        // reported as "rows 12 to 14": the first number is the first row past the bar, which need
        // not hold a note itself.
        const uint64_t first_row = length / time_.row_ticks(), last_row = last / time_.row_ticks();
        spill_warnings_.push_back(path_ + ":" + std::to_string(line.number) + ": pattern " + p.name + " at bar " +
                                  std::to_string(bar) + " has notes on " +
                                  (first_row == last_row ? "row " + std::to_string(first_row)
                                                         : "rows " + std::to_string(first_row) + " to " + std::to_string(last_row)) +
                                  ", past the " +
                                  std::to_string(length / time_.row_ticks()) +
                                  " rows of that bar: they sound in the bar after it (rows N makes a pattern's length its own)");
    }

    // Lines are taken in text order, and that order decides between events with equal tick and
    // rank. Patterns are complete by now, so a bar line may stand above the pattern it names.
    void read_song_lines(ItemContext& context) {
        for (const TextLine& line : lines_) {
            const std::string& key = line.tokens[0];
            if (key == "channel") {
                read_channel_line(context, line);
            } else if (key == "tempo" && changes_at(line)) {
                read_tempo_change(line);
            } else if (key == "bar") {
                read_bar_line(line);
            } else if (key == "end") {
                if (end_tick_) line.fail("end is set twice (first on line " + std::to_string(end_line_) + ")");
                // The song stops where this bar begins: "end 9" makes bar 8 the last one heard.
                end_tick_ = bar_tick(line, static_cast<uint64_t>(parse_integer(line, 1, 1, 1000000, "the bar the song ends at")));
                end_of_line(line, 2);
                end_line_ = line.number;
            }
        }
    }

    // Runs last, as it needs every event, tempo change and patch the earlier steps collected.
    SongBuild build() {
        SongBuild result;
        TuneData& tune = result.tune;
        tune.ticks_per_beat = time_.ticks_per_beat;
        tune.tempo = song_tempo_map(time_);

        // Starts from the end of the last placed pattern, then grows if an event, such as the off
        // of a long note, lies later.
        uint32_t last = placed_end_;
        for (const auto& events : channel_events_)
            for (const SongEvent& r : events) last = std::max(last, r.tick);
        // An event exactly on the end tick is allowed, so notes may be released there.
        if (end_tick_ && last > *end_tick_) {
            // Only the tick of the end was kept, so the bar number for the message is found by
            // counting up.
            uint64_t bar = 0;
            while (bar_start_tick(time_, bar) < *end_tick_) ++bar;
            throw TextError(path_ + ":" + std::to_string(end_line_) + ": the song has events up to tick " +
                            std::to_string(last) + ", after its end at tick " + std::to_string(*end_tick_) + " (bar " +
                            std::to_string(bar) + ")");
        }
        for (const TuneTempoEvent& t : tune.tempo)
            if (end_tick_ && t.tick > *end_tick_)
                throw TextError(path_ + ":" + std::to_string(end_line_) + ": a tempo or time signature change at tick " +
                                std::to_string(t.tick) + " lies after the song's end at tick " + std::to_string(*end_tick_));
        const uint32_t end = end_tick_ ? *end_tick_ : last;
        build_channel_lists(channel_events_, first_event_line_, end, path_, tune, result.warnings);
        // Checked after the song lines, since a program=NAME in a row or channel line can still
        // add the patch for program 0.
        if (patch_set_.present.empty() || !patch_set_.present[0])
            throw TextError(path_ + ": expected a line 'patches DIR' naming the patch directory, or a program=NAME "
                                    "from the patch library (every channel starts on program 0)");
        put_patch_set(patch_set_, tune);
        // The patch directory's texts go in first and the song's are added to them; a number used
        // by both passes only when the two texts are equal.
        std::map<uint32_t, std::string> texts = patch_set_.speech;
        // The same text in both (as extract writes it) is no conflict.
        for (const auto& [index, text] : speech_)
            if (!texts.emplace(index, text).second && texts.at(index) != text)
                TextLine{path_, speech_lines_.at(index), {}}.fail("speech text " + std::to_string(index) +
                                                                  " is also in the patch directory's speech.txt");
        if (!texts.empty()) tune.speech = make_numbered_speech_block(texts);
        for (const auto& [index, text] : texts) {
            const std::string problems = speech_text_problems(text);
            if (problems.empty()) continue;
            // Blames the song's own line when the text stands there, including when both places
            // hold the same one; otherwise the patch directory's file is named.
            const std::string where = speech_lines_.count(index) && speech_.count(index) && speech_.at(index) == text
                                          ? path_ + ":" + std::to_string(speech_lines_.at(index))
                                          : std::string("speech.txt");
            result.warnings.push_back(where + ": speech text " + std::to_string(index) + ": " + problems +
                                      "; the codes are " + speech_phoneme_codes());
        }
        // `end` is the song's length; without it the song ends with its last event.
        tune.length_ticks = std::max(tune_last_tick(tune), end_tick_.value_or(0));
        // Warnings from the channel lists and the speech texts are already in; those of the
        // patches and the spilled rows follow.
        result.warnings.insert(result.warnings.end(), patch_set_.warnings.begin(), patch_set_.warnings.end());
        result.warnings.insert(result.warnings.end(), spill_warnings_.begin(), spill_warnings_.end());
        result.files.push_back(path_);
        result.files.insert(result.files.end(), patch_set_.files.begin(), patch_set_.files.end());
        return result;
    }
};

}  // namespace

// `build` is assigned only after a compile succeeds, so a failure leaves the caller's old value.
// Exceptions other than TextError pass through.
bool compile_song_text(const std::string& text, const std::string& path, SongBuild& build, std::string& error) {
    try {
        build = SongCompiler(path).compile(text);
        return true;
    } catch (const TextError& e) {
        error = e.what();
        return false;
    }
}

// For callers that want the tune alone; warnings and the file list are dropped, and `tune` is left
// as it was on failure.
bool compile_song_text(const std::string& text, const std::string& path, TuneData& tune, std::string& error) {
    SongBuild build;
    if (!compile_song_text(text, path, build, error)) return false;
    tune = std::move(build.tune);
    return true;
}

// Stops at the first step that fails, with its message in `error`. `out` may be null and is filled
// only after the image has been encoded.
bool build_song_file(const std::string& path, std::vector<uint8_t>& image, std::string& error, SongBuild* out) {
    std::string text;
    SongBuild build;
    if (!read_text_file(path, text, error) || !compile_song_text(text, path, build, error)) return false;
    if (!encode_tune_image(build.tune, image, error)) {
        // The encoder is not given the path, so its message gets it here.
        error = path + ": " + error;
        return false;
    }
    if (out) *out = std::move(build);
    return true;
}

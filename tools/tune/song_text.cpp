/*
 * Compiles the text of a song into a TuneData and loads the patch directory it names. SongCompiler
 * reads the lines twice: the first pass takes settings, patches, speech and pattern headers and
 * collects the pattern rows; the second, once bar and row lengths are known, places patterns and
 * channel events on absolute ticks. build() then sorts these events per channel and deals them out
 * into the tune's lists. Inside, errors travel as TextError with path and line; the public
 * functions at the end turn them into a false result and a message.
 */
#include "tools/tune/song_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>

#include "tools/tune/text_lines.h"
#include "tools/tune/tune_image.h"

namespace fs = std::filesystem;

namespace {

// Quoted by the error messages for pattern items, so it has to follow what parse_item accepts.
const char* const item_forms =
    "a note (C4, C#4:100, Db4:90/2), off, off:KEY, cc1=V to cc7=V, cc1=A..B/ROWS, bend=V or program=NAME";

// off releases a single key, while off_all stands for whatever the channel holds when it comes up
// in build().
enum class ItemKind { note, off, off_all, controller, bend, program };

constexpr uint64_t max_tick = 0xFFFFFFFEull;  // 2^32 - 1 marks "no event" in the player

struct Item {
    ItemKind kind;
    uint32_t tick;          // from the pattern start (or the song start for channel lines)
    uint8_t a = 0, b = 0;   // key and velocity, controller number and value, bend bytes, program
    uint32_t length = 0;    // note length in ticks, 0 while held until an off
    int line = 0;
};

struct Pattern {
    std::string name;
    uint32_t channel = 0;
    uint32_t length = 0;    // ticks
    uint8_t velocity = 100;
    uint32_t length_count = 1;  // in bars or rows: the ticks are known once the settings are read
    bool length_in_bars = true;
    int line = 0;
    // These point into SongCompiler's lines_, which must not be refilled or resized between the
    // first pass and read_pattern_rows.
    std::vector<const TextLine*> rows;
    std::vector<Item> items;
};

// The defaults hold for a song that leaves a setting out. The two derived lengths are right only
// after the first pass has read and checked the settings, because their divisions drop remainders.
struct Settings {
    uint32_t ticks_per_beat = 144;
    uint32_t usec_per_beat = 480000;  // 125 beats per minute
    uint32_t numerator = 4, denominator = 4;
    uint32_t rows_per_beat = 4;
    // 4/4 at 144 ticks gives 144 * 4 * 4 / 4 = 576 ticks, 6/8 gives 144 * 6 * 4 / 8 = 432. With
    // the limits the parser sets, the largest product is 429496 * 32 * 4 = 54,975,488, which fits
    // 32 bits.
    uint32_t bar_ticks() const { return ticks_per_beat * numerator * 4 / denominator; }
    // 144 ticks at 4 rows per beat make rows of 36 ticks.
    uint32_t row_ticks() const { return ticks_per_beat / rows_per_beat; }
};

// One event of a channel before the lists are built; `order` keeps the text's order among equals.
struct Raw {
    uint32_t tick;
    ItemKind kind;
    uint8_t a, b;
    uint32_t start;   // tick where the placement began; channel lines count as starting before tick 0
    uint64_t order;
    int line;
};

// Declared ahead because the class below calls it, while its definition follows the class;
// load_patch_directory uses it for speech.txt as well.
uint32_t read_speech_line(const TextLine& line, std::map<uint32_t, std::string>& texts);

// Returns microseconds per beat for both spellings: 125 becomes 60000000 / 125 = 480000, 132.5 is
// rounded to 452830, and 480000us is taken as it stands.
uint32_t parse_tempo(const TextLine& line, size_t token) {
    const std::string what = "a tempo in beats per minute (such as 125 or 132.5) or microseconds per beat (480000us)";
    const std::string& t = line.token(token, what);
    try {
        size_t used = 0;
        if (t.size() > 2 && t.compare(t.size() - 2, 2, "us") == 0) {
            const std::string digits = t.substr(0, t.size() - 2);
            if (!is_integer(digits)) line.expected(what, token);
            const long long usec = std::stoll(digits);
            // 16777215 is the largest value of the three bytes a MIDI file has for a tempo.
            if (usec < 1 || usec > 16777215) line.expected(what, token);
            return static_cast<uint32_t>(usec);
        }
        const double bpm = std::stod(t, &used);
        // The count of used characters refuses trailing text such as 125x. The range is written as
        // a negated test so that NaN, which fails both comparisons, is refused too.
        if (used != t.size() || !(bpm >= 4 && bpm <= 1000)) line.expected(what, token);
        return static_cast<uint32_t>(std::lround(60000000.0 / bpm));
    } catch (const std::logic_error&) {
        // std::stod throws invalid_argument or out_of_range, both logic errors; here they become
        // an ordinary message about the line.
        line.expected(what, token);
    }
}

class SongCompiler {
public:
    SongCompiler(const std::string& path) : path_(path) {}

    // The order matters: rows need the final tick settings and the loaded patch names, placements
    // need the items and lengths of the patterns, and build() needs the placed events. A compiler
    // object serves one text, as its members are filled and not cleared.
    TuneData compile(const std::string& text) {
        lines_ = split_lines(text, path_);
        read_settings();
        if (!have_patches_) throw TextError(path_ + ": expected a line 'patches DIR' naming the patch directory");
        for (Pattern& p : patterns_) read_pattern_rows(p);
        read_song_lines();
        return build();
    }

private:
    std::string path_;
    std::vector<TextLine> lines_;
    Settings settings_;
    std::map<std::string, int> set_lines_;  // setting -> line
    bool have_patches_ = false;
    PatchSet patch_set_;
    std::map<uint32_t, std::string> speech_;
    std::map<uint32_t, int> speech_lines_;   // text number -> line
    std::deque<Pattern> patterns_;           // in text order; a deque keeps `current` valid
    std::vector<TuneTempoEvent> tempo_;
    std::vector<Raw> channel_events_[tune_channel_count];
    // 0 means that the channel has no event yet; build() names this line when it refuses a
    // channel.
    int first_event_line_[tune_channel_count] = {};
    // Counts events across the whole song, so that no two of them share a number and sorting has a
    // last, unique key.
    uint64_t order_ = 0;
    uint32_t placed_end_ = 0;                // tick after the last placed pattern
    std::optional<uint32_t> end_tick_;
    int end_line_ = 0;

    void once(const TextLine& line) {
        // emplace leaves an existing entry as it is, so the message can name the line of the first
        // setting.
        const auto [at, fresh] = set_lines_.emplace(line.tokens[0], line.number);
        if (!fresh) line.fail(line.tokens[0] + " is set twice (first on line " + std::to_string(at->second) + ")");
    }

    // `token` is the index of the first word that is one too many.
    static void end_of_line(const TextLine& line, size_t token) {
        if (line.tokens.size() > token) line.expected("the end of the line", token);
    }

    // Settings, in any position; patterns collect their row lines. Lines that need the settings
    // (channel, bar, end, tempo changes) are read afterwards.
    void read_settings() {
        Pattern* current = nullptr;
        for (const TextLine& line : lines_) {
            const std::string& key = line.tokens[0];
            // A line that starts with a number is a row of the pattern being read. It is kept
            // unparsed, since a row's length in ticks may be set further down in the text.
            if (is_integer(key)) {
                if (!current) line.fail("expected a keyword (a row needs a 'pattern' line before it), found '" + key + "'");
                current->rows.push_back(&line);
                continue;
            }
            // A keyword line ends the pattern above it, so a row after a tempo line, for instance,
            // is refused and not added to that pattern.
            current = nullptr;
            if (key == "ticks_per_beat") {
                once(line);
                settings_.ticks_per_beat = static_cast<uint32_t>(parse_integer(line, 1, 1, 429496, "ticks per beat"));
                end_of_line(line, 2);
            } else if (key == "rows_per_beat") {
                once(line);
                settings_.rows_per_beat = static_cast<uint32_t>(parse_integer(line, 1, 1, 1024, "rows per beat"));
                end_of_line(line, 2);
            } else if (key == "time_signature") {
                once(line);
                const std::string what = "a time signature such as 4/4 (denominator 1, 2, 4, 8, 16 or 32)";
                const std::string& t = line.token(1, what);
                const size_t slash = t.find('/');
                if (slash == std::string::npos || !is_integer(t.substr(0, slash)) || !is_integer(t.substr(slash + 1)))
                    line.expected(what, 1);
                const long long n = std::stoll(t.substr(0, slash)), d = std::stoll(t.substr(slash + 1));
                if (n < 1 || n > 32 || (d != 1 && d != 2 && d != 4 && d != 8 && d != 16 && d != 32))
                    line.expected(what, 1);
                settings_.numerator = static_cast<uint32_t>(n);
                settings_.denominator = static_cast<uint32_t>(d);
                end_of_line(line, 2);
            } else if (key == "tempo") {
                // once() is skipped for these, so a song can have many tempo changes beside its
                // one starting tempo.
                if (line.tokens.size() > 2) continue;  // a tempo change at a bar: read with the song lines
                once(line);
                settings_.usec_per_beat = parse_tempo(line, 1);
            } else if (key == "patches") {
                once(line);
                const std::string& t = line.token(1, "a patch directory");
                const std::string dir = t.front() == '"' ? unquote(line, 1) : t;
                if (dir.find('\0') != std::string::npos) line.fail("a patch directory name cannot hold a NUL byte");
                end_of_line(line, 2);
                // The directory is taken relative to the song file's folder, not the working
                // directory; an absolute path replaces the base when the two are joined.
                const fs::path base = fs::path(path_).parent_path();
                std::string error;
                if (!load_patch_directory((base / dir).string(), patch_set_, error)) line.fail(error);
                have_patches_ = true;
            } else if (key == "speech") {
                const uint32_t index = read_speech_line(line, speech_);
                // Remembered for build(), where a clash with the directory's speech texts is found
                // long after this line was read.
                speech_lines_[index] = line.number;
            } else if (key == "pattern") {
                // The pattern is added before its header is read, so the search for duplicate
                // names has to leave out the pattern itself.
                patterns_.push_back(Pattern{});
                current = &patterns_.back();
                read_pattern_header(line, *current);
            } else if (key != "channel" && key != "bar" && key != "end") {
                line.expected("a keyword (ticks_per_beat, tempo, time_signature, rows_per_beat, patches, speech, "
                              "channel, pattern, bar, end)",
                              0);
            }
        }
        // Checked after the loop because the settings may come in any order. The first test must
        // stay first: it refuses more rows than ticks, which would make row_ticks() 0 and the last
        // remainder a division by zero. At 144 ticks, 5 rows per beat fail with a remainder of 4;
        // in 3/8, 1 row per beat fails because a bar of 216 ticks does not hold whole rows of 144.
        if (settings_.ticks_per_beat % settings_.rows_per_beat != 0 ||
            (settings_.ticks_per_beat * settings_.numerator * 4) % settings_.denominator != 0 ||
            settings_.bar_ticks() % settings_.row_ticks() != 0) {
            const auto at = set_lines_.find("rows_per_beat");
            const std::string where = at == set_lines_.end() ? path_ : path_ + ":" + std::to_string(at->second);
            throw TextError(where + ": expected rows per beat that divide the " +
                            std::to_string(settings_.ticks_per_beat) +
                            " ticks of a beat into whole rows and a bar into whole rows");
        }
    }

    void read_pattern_header(const TextLine& line, Pattern& p) {
        const std::string what = "a pattern name (letters, digits and _, not a number)";
        const std::string& name = line.token(1, what);
        // Keeping + and - out of names is what lets find_pattern cut a transposition off a name
        // without doubt.
        if (is_integer(name) || !std::all_of(name.begin(), name.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
            }))
            line.expected(what, 1);
        for (const Pattern& other : patterns_)
            if (&other != &p && other.name == name)
                line.fail("pattern " + name + " is defined twice (first on line " + std::to_string(other.line) + ")");
        p.name = name;
        p.line = line.number;
        if (line.token(2, "'channel'") != "channel") line.expected("'channel'", 2);
        // Channels are counted from 1 in the text and from 0 in everything stored.
        p.channel = static_cast<uint32_t>(parse_integer(line, 3, 1, 16, "a channel") - 1);
        size_t t = 4;
        while (t < line.tokens.size()) {
            // The words come in pairs with their values, in any order; a repeated one replaces the
            // earlier value. A header without a length keeps the default of one bar.
            const std::string& word = line.tokens[t];
            if (word == "bars" || word == "rows") {
                p.length_count = static_cast<uint32_t>(parse_integer(line, t + 1, 1, 100000, "a length in " + word));
                p.length_in_bars = word == "bars";
            } else if (word == "velocity") {
                p.velocity = static_cast<uint8_t>(parse_integer(line, t + 1, 1, 127, "a velocity"));
            } else {
                line.expected("'bars N', 'rows N', 'velocity V' or the end of the line", t);
            }
            t += 2;
        }
    }

    // `value` is the part after the equals sign, while `token` serves the message, which quotes
    // the whole word. A number and a name lead to the same result, and a program without a patch
    // is refused either way.
    uint8_t parse_program(const TextLine& line, size_t token, const std::string& value) {
        const std::string what = "a program name or number that has a patch";
        int program = -1;
        if (is_integer(value)) {
            const long long n = std::stoll(value);
            if (n >= 0 && n < static_cast<long long>(patch_set_.present.size()) && patch_set_.present[n])
                program = static_cast<int>(n);
        } else {
            // load_patch_directory refuses two programs of one name, so at most one entry matches.
            for (size_t i = 0; i < patch_set_.names.size(); ++i)
                if (patch_set_.present[i] && patch_set_.names[i] == value) program = static_cast<int>(i);
        }
        if (program < 0) line.fail("expected " + what + ", found '" + line.tokens[token] + "'");
        return static_cast<uint8_t>(program);
    }

    // `text` may be just a piece of the word, such as one end of a ramp; the message still shows
    // the whole word, so that it can be found in the song.
    static uint8_t parse_byte_value(const TextLine& line, size_t token, const std::string& text, int high,
                                    const std::string& what) {
        const std::string range = what + " (0 to " + std::to_string(high) + ")";
        if (!is_integer(text)) line.fail("expected " + range + ", found '" + line.tokens[token] + "'");
        const long long v = std::stoll(text);
        if (v < 0 || v > high) line.fail("expected " + range + ", found '" + line.tokens[token] + "'");
        return static_cast<uint8_t>(v);
    }

    // One item of a row or channel line at `tick`; ramps add one controller item per row.
    void parse_item(const TextLine& line, size_t token, uint32_t tick, uint8_t velocity, bool in_pattern,
                    std::vector<Item>& out) {
        const std::string& t = line.tokens[token];
        const uint32_t row = settings_.row_ticks();
        // line.expected throws, so nothing after a call of bad() runs. The forms it lists depend
        // on the kind of line, as channel lines take no notes, offs or ramps.
        auto bad = [&]() { line.expected(in_pattern ? item_forms : "cc1=V to cc7=V, bend=V or program=NAME", token); };
        if (t == "off" && in_pattern) {
            out.push_back({ItemKind::off_all, tick, 0, 0, 0, line.number});
            return;
        }
        if (t.rfind("off:", 0) == 0 && in_pattern) {
            const int key = parse_note_name(t.substr(4));
            if (key < 0) line.fail("expected a note name after 'off:' (such as off:C4), found '" + t + "'");
            out.push_back({ItemKind::off, tick, static_cast<uint8_t>(key), 0, 0, line.number});
            return;
        }
        // The forms with an equals sign are dealt with before notes; a word that has one but no
        // known name ends in bad().
        const size_t eq = t.find('=');
        if (eq != std::string::npos) {
            const std::string name = t.substr(0, eq), value = t.substr(eq + 1);
            if (name.size() == 3 && name.rfind("cc", 0) == 0 && name[2] >= '1' && name[2] <= '7') {
                const uint8_t number = static_cast<uint8_t>(name[2] - '0');
                const size_t dots = value.find("..");
                // Without two dots it is a single value. With them the word is a ramp, which needs
                // the slash and a pattern, since channel lines have no rows.
                if (dots == std::string::npos) {
                    out.push_back({ItemKind::controller, tick, number,
                                   parse_byte_value(line, token, value, 127, "a controller value"), 0, line.number});
                    return;
                }
                const size_t slash = value.find('/', dots);
                if (!in_pattern || slash == std::string::npos)
                    line.fail("expected a ramp cc" + std::string(1, name[2]) + "=FROM..TO/ROWS in a pattern, found '" + t + "'");
                const uint8_t from = parse_byte_value(line, token, value.substr(0, dots), 127, "a controller value");
                const uint8_t to = parse_byte_value(line, token, value.substr(dots + 2, slash - dots - 2), 127, "a controller value");
                const std::string rows_text = value.substr(slash + 1);
                // At least 2 rows, because the step below divides by rows - 1.
                if (!is_integer(rows_text) || std::stoll(rows_text) < 2 || std::stoll(rows_text) > 65536)
                    line.fail("expected the rows of the ramp (2 to 65536) after '/', found '" + t + "'");
                // One value per row over `rows` rows: FROM on the first, TO on the last.
                const int rows = static_cast<int>(std::stoll(rows_text));
                for (int i = 0; i < rows; ++i) {
                    // cc1=0..127/4 gives 0, 42.33, 84.67 and 127, stored as 0, 42, 85 and 127.
                    // Working from the start value each time keeps rounding errors from adding up,
                    // and falling ramps need no case of their own.
                    const double v = from + (static_cast<double>(to) - from) * i / (rows - 1);
                    out.push_back({ItemKind::controller, tick + i * row, number, static_cast<uint8_t>(std::lround(v)), 0,
                                   line.number});
                }
                return;
            }
            if (name == "bend") {
                const std::string what = "a pitch bend (0 to 16383, 8192 is centre)";
                if (!is_integer(value) || std::stoll(value) < 0 || std::stoll(value) > 16383)
                    line.fail("expected " + what + ", found '" + t + "'");
                const uint32_t v = static_cast<uint32_t>(std::stoll(value));
                // The 14 bits are split into two bytes of 7, the low one first: 8192 becomes 0 and
                // 64, 16383 becomes 127 and 127.
                out.push_back({ItemKind::bend, tick, static_cast<uint8_t>(v & 127), static_cast<uint8_t>(v >> 7), 0,
                               line.number});
                return;
            }
            if (name == "program") {
                out.push_back({ItemKind::program, tick, parse_program(line, token, value), 0, 0, line.number});
                return;
            }
            bad();
        }
        if (!in_pattern) bad();
        // KEY[:VELOCITY][/LENGTH]
        const size_t colon = t.find(':'), slash = t.find('/');
        // npos is larger than any position, so the smaller of the two ends the key at whichever
        // sign comes first, or takes the whole word if there is none. Db4:90/2 splits into Db4, 90
        // and 2.
        const std::string key_text = t.substr(0, std::min(colon, slash));
        const int key = parse_note_name(key_text);
        if (key < 0) bad();
        uint8_t v = velocity;
        if (colon != std::string::npos) {
            const std::string vt = t.substr(colon + 1, slash == std::string::npos ? std::string::npos : slash - colon - 1);
            // 0 is refused because a velocity of 0 marks a release in the note lists that build()
            // writes.
            if (!is_integer(vt) || std::stoll(vt) < 1 || std::stoll(vt) > 127)
                line.fail("expected a velocity (1 to 127) after ':', found '" + t + "'");
            v = static_cast<uint8_t>(std::stoll(vt));
        }
        // 0 stays for a note without a length: add_items then writes no release, and an off or the
        // end of the song has to end the note.
        uint32_t length = 0;
        if (slash != std::string::npos) {
            const std::string lt = t.substr(slash + 1);
            if (!is_integer(lt) || std::stoll(lt) < 1 || std::stoll(lt) > 65536)
                line.fail("expected a length in rows (1 to 65536) after '/', found '" + t + "'");
            length = static_cast<uint32_t>(std::stoll(lt)) * row;
        }
        out.push_back({ItemKind::note, tick, static_cast<uint8_t>(key), v, length, line.number});
    }

    // Turns the rows collected in the first pass into items with ticks counted from the pattern's
    // start. This has to wait until the settings have been checked.
    void read_pattern_rows(Pattern& p) {
        // Worked out in 64 bits, since 100000 of the longest bars go far beyond 32 bits; the test
        // against max_tick makes the narrowing below exact.
        const uint64_t length =
            static_cast<uint64_t>(p.length_count) * (p.length_in_bars ? settings_.bar_ticks() : settings_.row_ticks());
        if (length > max_tick) TextLine{path_, p.line, {}}.fail("pattern " + p.name + " is longer than a tune can be");
        p.length = static_cast<uint32_t>(length);
        // With the default settings a pattern of one bar has 576 / 36 = 16 rows, so row numbers 0
        // to 15 are accepted.
        const uint32_t rows = p.length / settings_.row_ticks();
        for (const TextLine* line : p.rows) {
            const uint32_t row = static_cast<uint32_t>(parse_integer(*line, 0, 0, rows - 1, "a row of pattern " + p.name));
            if (line->tokens.size() < 2) line->expected(item_forms, 1);
            for (size_t t = 1; t < line->tokens.size(); ++t)
                parse_item(*line, t, row * settings_.row_ticks(), p.velocity, true, p.items);
        }
        // Rows may be written in any order and a ramp reaches into later rows, so the items are
        // sorted by tick. The sort is stable to keep the text's order within a tick.
        std::stable_sort(p.items.begin(), p.items.end(), [](const Item& a, const Item& b) { return a.tick < b.tick; });
    }

    // "NAME", or "NAME+N" / "NAME-N" for the pattern transposed by N semitones.
    const Pattern& find_pattern(const TextLine& line, size_t token, int& transpose) {
        const std::string& t = line.tokens[token];
        std::string name = t;
        transpose = 0;
        // riff-12 gives the name riff and -12 semitones. The sign must not be the first character,
        // as a name has to come before it.
        const size_t sign = t.find_first_of("+-");
        if (sign != std::string::npos && sign > 0) {
            const std::string amount = t.substr(sign + 1);
            // A second sign is refused, so riff+-3 is an error and not a step down.
            if (!is_integer(amount) || amount[0] == '+' || amount[0] == '-' || std::stoll(amount) > 127)
                line.expected("a transposition of 0 to 127 semitones after '" + t.substr(0, sign + 1) + "'", token);
            transpose = static_cast<int>(std::stoll(amount)) * (t[sign] == '-' ? -1 : 1);
            name = t.substr(0, sign);
        }
        for (const Pattern& p : patterns_)
            if (p.name == name) return p;
        line.expected("the name of a pattern", token);
    }

    std::vector<Item> transposed(const TextLine& line, const Pattern& p, int transpose) {
        // Works on a copy, because the same pattern can be placed elsewhere with another
        // transposition.
        std::vector<Item> items = p.items;
        for (Item& item : items) {
            // Offs move together with notes, or they would release the wrong keys. In the other
            // kinds `a` is a controller number, a bend byte or a program and must stay.
            if (item.kind != ItemKind::note && item.kind != ItemKind::off) continue;
            // An int, so that a key below 0 shows up as negative and does not wrap round in a
            // byte.
            const int key = item.a + transpose;
            if (key < 0 || key > 127)
                line.fail("pattern " + p.name + " transposed by " + std::to_string(transpose) + " moves " +
                          note_name(item.a) + " (line " + std::to_string(item.line) + ") outside C-1 to G9");
            item.a = static_cast<uint8_t>(key);
        }
        return items;
    }

    // `rank` orders equal ticks: 0 for channel lines, then 1 + the placement's start tick, so a
    // pattern placed later overrides what an earlier placement leaves at the same tick.
    void add_items(uint32_t channel, uint32_t start, uint32_t rank, const std::vector<Item>& items) {
        for (const Item& item : items) {
            if (!first_event_line_[channel]) first_event_line_[channel] = item.line;
            // The sum is taken in 64 bits and includes the note's length, so both the start and
            // the release below fit 32 bits.
            if (static_cast<uint64_t>(start) + item.tick + item.length > max_tick)
                TextLine{path_, item.line, {}}.fail("this event lies beyond the last tick a tune can have (" +
                                                    std::to_string(max_tick) + ")");
            const uint32_t tick = start + item.tick;
            channel_events_[channel].push_back({tick, item.kind, item.a, item.b, rank, order_++, item.line});
            // A note with a length becomes two events. One at tick 144 of its pattern, 72 ticks
            // long and placed at bar 1 of 576 ticks, starts at 720 and is released at 792.
            if (item.kind == ItemKind::note && item.length)
                channel_events_[channel].push_back(
                    {tick + item.length, ItemKind::off, item.a, 0, rank, order_++, item.line});
        }
    }

    // The first tick of a bar; a bar beyond the ticks a tune can count fails the line.
    uint32_t bar_tick(const TextLine& line, uint32_t bar) const {
        const uint64_t tick = static_cast<uint64_t>(bar) * settings_.bar_ticks();
        if (tick > max_tick) line.fail("this lies beyond the last tick a tune can have (" + std::to_string(max_tick) + ")");
        return static_cast<uint32_t>(tick);
    }

    // The second pass over the lines. It places events on absolute ticks, which needs bar lengths
    // and finished patterns, so a bar line may name a pattern that is defined further down.
    void read_song_lines() {
        const uint32_t bar_ticks = settings_.bar_ticks();
        std::vector<TextLine*> song_lines;
        for (TextLine& line : lines_) {
            const std::string& key = line.tokens[0];
            if (key == "channel") {
                const uint32_t channel = static_cast<uint32_t>(parse_integer(line, 1, 1, 16, "a channel") - 1);
                if (line.tokens.size() < 3) line.expected("cc1=V to cc7=V, bend=V or program=NAME", 2);
                std::vector<Item> items;
                for (size_t t = 2; t < line.tokens.size(); ++t) parse_item(line, t, 0, 0, false, items);
                // Rank 0 puts these before pattern events of the same kind at tick 0, so a
                // pattern's own controller or program comes later and wins.
                add_items(channel, 0, 0, items);
            } else if (key == "tempo" && line.tokens.size() > 2) {
                const uint32_t usec = parse_tempo(line, 1);
                if (line.tokens[2] != "at") line.expected("'at BAR' or the end of the line", 2);
                // Bars start at 1 here: the tempo of bar 0 is the plain tempo setting, which
                // build() puts at tick 0.
                const uint32_t bar = static_cast<uint32_t>(parse_integer(line, 3, 1, 1000000, "a bar"));
                end_of_line(line, 4);
                tempo_.push_back({bar_tick(line, bar), usec, static_cast<uint8_t>(settings_.numerator),
                                  static_cast<uint8_t>(settings_.denominator), 8});
            } else if (key == "bar") {
                const std::string what = "a bar or a range of bars (such as 4 or 4-7)";
                std::string range = line.token(1, what);
                size_t names = 2;
                // The colon may stick to the bars or stand alone: "4-7: riff" and "4-7 : riff"
                // read the same, with the pattern names one word further on in the second.
                if (!range.empty() && range.back() == ':') range.pop_back();
                else if (line.tokens.size() > 2 && line.tokens[2] == ":") names = 3;
                const size_t dash = range.find('-');
                const std::string first = range.substr(0, dash), last = dash == std::string::npos ? first : range.substr(dash + 1);
                if (!is_integer(first) || !is_integer(last) || std::stoll(first) < 0 || std::stoll(last) < std::stoll(first) ||
                    std::stoll(last) > 1000000)
                    line.expected(what, 1);
                if (line.tokens.size() <= names) line.expected("the name of a pattern", names);
                const uint32_t from = static_cast<uint32_t>(std::stoll(first)), to = static_cast<uint32_t>(std::stoll(last));
                // The patterns named on one line are layered: each starts again at the first bar
                // of the range.
                for (size_t t = names; t < line.tokens.size(); ++t) {
                    int transpose = 0;
                    const Pattern& p = find_pattern(line, t, transpose);
                    const std::vector<Item> items = transposed(line, p, transpose);
                    // Rounded up to whole bars, so that repeats begin on a bar line: 864 ticks in
                    // bars of 576 give a step of 2.
                    const uint32_t step = (p.length + bar_ticks - 1) / bar_ticks;
                    // A range of 4-7 with a pattern of two bars places it at bars 4 and 6. The
                    // range limits where a repeat starts and does not cut it: with 4-6 the second
                    // one still runs through bar 7.
                    for (uint32_t bar = from; bar <= to; bar += step) {
                        const uint32_t start = bar_tick(line, bar);
                        // Called for its error alone: a bar has at least one tick, so bar
                        // 4294967295 lies past max_tick and the call throws the message for this
                        // line.
                        if (static_cast<uint64_t>(start) + p.length > max_tick) bar_tick(line, ~0u);
                        add_items(p.channel, start, 1 + start, items);
                        // Counts the pattern's full length, so empty rows at its end still
                        // lengthen the song.
                        placed_end_ = std::max(placed_end_, start + p.length);
                    }
                }
            } else if (key == "end") {
                if (end_tick_) line.fail("end is set twice (first on line " + std::to_string(end_line_) + ")");
                // The song ends at the first tick of this bar: end 8 with bars of 576 ticks is
                // tick 4608, after bars 0 to 7.
                end_tick_ = bar_tick(line, static_cast<uint32_t>(parse_integer(line, 1, 1, 1000000, "the bar the song ends at")));
                end_of_line(line, 2);
                end_line_ = line.number;
            }
        }
    }

    // Makes the tune from what the two passes gathered: the tempo map, the end of the song, the
    // event lists per channel, then patches, speech and length. The length comes last because it
    // is taken from the finished tune.
    TuneData build() {
        TuneData tune;
        tune.ticks_per_beat = settings_.ticks_per_beat;
        tune.tempo.push_back({0, settings_.usec_per_beat, static_cast<uint8_t>(settings_.numerator),
                              static_cast<uint8_t>(settings_.denominator), 8});
        // Changes may be written in any order; the stable sort keeps two at the same bar in the
        // order of the text.
        std::stable_sort(tempo_.begin(), tempo_.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
        tune.tempo.insert(tune.tempo.end(), tempo_.begin(), tempo_.end());

        // Events can lie after the last pattern's end, such as the release of a long note or the
        // rest of a ramp, so both are looked at.
        uint32_t last = placed_end_;
        for (const auto& events : channel_events_)
            for (const Raw& r : events) last = std::max(last, r.tick);
        // An event exactly on the end tick is accepted, since releases fall there when a note
        // fills the last bar.
        if (end_tick_ && last > *end_tick_)
            throw TextError(path_ + ":" + std::to_string(end_line_) + ": the song has events up to tick " +
                            std::to_string(last) + ", after its end at tick " + std::to_string(*end_tick_) +
                            " (bar " + std::to_string(*end_tick_ / settings_.bar_ticks()) + ")");
        const uint32_t end = end_tick_ ? *end_tick_ : last;

        for (uint32_t c = 0; c < tune_channel_count; ++c) {
            std::vector<Raw>& events = channel_events_[c];
            if (events.empty()) continue;
            // Within a tick, note-offs go before note-ons, so a note repeated where the previous one
            // ends is released first and then struck again.
            auto is_off = [](const Raw& r) { return r.kind == ItemKind::off || r.kind == ItemKind::off_all; };
            // After tick and offs come the placement's start and the running number. The number is
            // unique, so no two events compare as equal and a plain sort gives the same result
            // each time.
            std::sort(events.begin(), events.end(), [&](const Raw& x, const Raw& y) {
                if (x.tick != y.tick) return x.tick < y.tick;
                if (is_off(x) != is_off(y)) return is_off(x);
                if (x.start != y.start) return x.start < y.start;
                return x.order < y.order;
            });
            TuneChannelEvents& out = tune.channels[c];
            // Counts the strikes per key that still wait for a release. Two overlapping placements
            // can strike the same key twice, so a flag would not do.
            int held[128] = {};
            auto release_all = [&](uint32_t tick) {
                // Writes one release per open strike and leaves the counts at 0.
                for (int k = 0; k < 128; ++k)
                    for (; held[k] > 0; --held[k]) out.lists[tune_list_notes].push_back({tick, static_cast<uint8_t>(k), 0});
            };
            for (const Raw& r : events) {
                switch (r.kind) {
                    case ItemKind::note:
                        out.lists[tune_list_notes].push_back({r.tick, r.a, r.b});
                        ++held[r.a];
                        break;
                    case ItemKind::off:
                        out.lists[tune_list_notes].push_back({r.tick, r.a, 0});
                        // The release is written even if nothing is held, for instance when an off
                        // came before the note's own length ran out; the count just does not go
                        // below 0.
                        if (held[r.a] > 0) --held[r.a];
                        break;
                    // As offs sort first within a tick, a row with off and C4 releases the older
                    // notes and then strikes C4, whichever is written first.
                    case ItemKind::off_all: release_all(r.tick); break;
                    case ItemKind::controller:
                        // The controller lists follow one another, so cc1 goes to the first and
                        // cc7 six places on.
                        out.lists[tune_list_controller_1 + r.a - 1].push_back({r.tick, r.b, 0});
                        break;
                    case ItemKind::bend: out.lists[tune_list_pitch_bends].push_back({r.tick, r.a, r.b}); break;
                    case ItemKind::program: out.lists[tune_list_programs].push_back({r.tick, r.a, 0}); break;
                }
            }
            // Notes without a release end with the song. No event lies after `end`, so appending
            // here keeps the list in tick order.
            release_all(end);
            // A channel line such as cc1=100 on a channel with no pattern placed ends here.
            if (out.lists[tune_list_notes].empty())
                throw TextError(path_ + ":" + std::to_string(first_event_line_[c]) + ": channel " +
                                std::to_string(c + 1) +
                                " gets events here but plays no notes anywhere: a tune image keeps no events of a "
                                "channel without notes");
        }
        put_patch_set(patch_set_, tune);
        // Starts from the directory's texts and adds the song's. A number in both is an error, so
        // neither silently replaces the other; the joined block then takes the place of the one
        // put_patch_set stored.
        std::map<uint32_t, std::string> texts = patch_set_.speech;
        for (const auto& [index, text] : speech_)
            if (!texts.emplace(index, text).second)
                TextLine{path_, speech_lines_.at(index), {}}.fail("speech text " + std::to_string(index) +
                                                                  " is also in the patch directory's speech.txt");
        if (!texts.empty()) tune.speech = make_numbered_speech_block(texts);
        tune.length_ticks = tune_last_tick(tune);
        return tune;
    }
};

}  // namespace

namespace {

// speech N "TEXT": stores the text and returns N.
uint32_t read_speech_line(const TextLine& line, std::map<uint32_t, std::string>& texts) {
    // The number comes back to the caller, which can note the line it was set on.
    const uint32_t index = static_cast<uint32_t>(parse_integer(line, 1, 0, 255, "a speech text number"));
    const std::string text = unquote(line, 2);
    if (line.tokens.size() > 3) line.expected("the end of the line", 3);
    if (!texts.emplace(index, text).second) line.fail("speech text " + std::to_string(index) + " is set twice");
    return index;
}

}  // namespace

// Returns the key from 0 to 127, or -1 for text that is no note. C4 is 0 + 12 * 5 = 60 and Db4 is
// 2 - 1 + 60 = 61. The letter may be in either case, but a flat is a small b.
int parse_note_name(const std::string& t) {
    static const int steps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (t.size() < 2) return -1;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    if (letter < 'A' || letter > 'G') return -1;
    // An accidental may push this outside 0 to 11, which is meant to cross the octave: Cb4 is -1 +
    // 60 = 59, the same key as B3.
    int key = steps[letter - 'A'];
    size_t i = 1;
    if (t[i] == '#') ++key, ++i;
    else if (t[i] == 'b') --key, ++i;
    const std::string octave = t.substr(i);
    if (!is_integer(octave) || octave[0] == '+') return -1;
    const long long o = std::stoll(octave);
    if (o < -1 || o > 9) return -1;
    key += static_cast<int>(12 * (o + 1));
    // The octave test alone is not enough: G9 is 127, but G#9 would be 128, and Cb-1 would be -1.
    return key >= 0 && key <= 127 ? key : -1;
}

// The reverse of parse_note_name for keys from 0: 60 gives C4. Black keys are spelled as sharps,
// so a Db4 from the text is shown as C#4.
std::string note_name(int key) {
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names[key % 12] + std::to_string(key / 12 - 1);
}

// Fills a local set and moves it to `out` at the very end, so a failure leaves the caller's set as
// it was.
bool load_patch_directory(const std::string& directory, PatchSet& out, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) {
        error = directory + ": expected a patch directory";
        return false;
    }
    PatchSet set;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, ec)) files.push_back(entry.path());
    // A directory is listed in no particular order; sorting makes the messages about duplicates
    // name the same files on each run.
    std::sort(files.begin(), files.end());
    static const std::regex patch_name(R"(([0-9]{1,3})-([A-Za-z0-9_]+)\.patch)");
    std::string globals_file;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        std::string text;
        if (file.extension() == ".globals") {
            // One such file at most is accepted. Without one, the set keeps the globals a new
            // PatchSet starts with.
            if (!globals_file.empty()) {
                error = directory + ": two global parameter files, " + globals_file + " and " + name;
                return false;
            }
            globals_file = name;
            if (!read_text_file(file.string(), text, error) ||
                !parse_global_text(text, file.string(), set.globals, error))
                return false;
            continue;
        }
        if (name == "speech.txt") {
            // The line reader reports by exception, while this function reports by result and
            // message, so the exception is caught here.
            try {
                if (!read_text_file(file.string(), text, error)) return false;
                for (const TextLine& line : split_lines(text, file.string())) {
                    if (line.tokens[0] != "speech") line.expected("'speech N \"TEXT\"'", 0);
                    read_speech_line(line, set.speech);
                }
            } catch (const TextError& e) {
                error = e.what();
                return false;
            }
            continue;
        }
        if (file.extension() != ".patch") continue;
        std::smatch m;
        // The whole name has to match. Three digits at most keep the conversion from overflowing,
        // and the number is still tested, as 128 to 999 fit the pattern too.
        if (!std::regex_match(name, m, patch_name) || std::stoi(m[1]) > 127) {
            error = file.string() + ": expected a file name '<program 0 to 127>-<name>.patch'";
            return false;
        }
        const size_t program = std::stoul(m[1]);
        // The three vectors grow together and share the program number as index. With programs 0
        // and 5 there are six entries, of which 1 to 4 hold the default patch and are marked as
        // not present.
        if (set.programs.size() <= program) {
            set.programs.resize(program + 1, default_patch());
            set.present.resize(program + 1, false);
            set.names.resize(program + 1);
        }
        // Needed although file names differ: 7-bass.patch and 007-lead.patch both mean program 7.
        if (set.present[program]) {
            error = directory + ": two patches for program " + std::to_string(program) + ", " + set.names[program] +
                    " and " + m[2].str();
            return false;
        }
        // Names have to be unique because songs select programs by name as well as by number.
        for (size_t p = 0; p < set.names.size(); ++p)
            if (set.present[p] && set.names[p] == m[2].str()) {
                error = directory + ": two programs named " + m[2].str();
                return false;
            }
        if (!read_text_file(file.string(), text, error) ||
            !parse_patch_text(text, file.string(), set.programs[program], error))
            return false;
        // Set after the text has been parsed, so a present program has a patch that was read in
        // full.
        set.present[program] = true;
        set.names[program] = m[2];
    }
    if (set.present.empty() || !set.present[0]) {
        error = directory + ": expected a patch for program 0 (0-<name>.patch): every channel starts on it";
        return false;
    }
    out = std::move(set);
    return true;
}

// Gaps in the program numbers are passed on through `present`. The speech block is replaced only
// if the set has texts; otherwise the tune keeps the one it has.
void put_patch_set(const PatchSet& set, TuneData& tune) {
    tune.patches = build_patch_block(set.programs, set.present);
    tune.globals = globals_to_bytes(set.globals);
    if (!set.speech.empty()) tune.speech = make_numbered_speech_block(set.speech);
}

std::vector<uint8_t> make_numbered_speech_block(const std::map<uint32_t, std::string>& texts) {
    // Also guards the next line, since an empty map has no last entry to read.
    if (texts.empty()) return {};
    // The map is ordered, so its last key is the highest number. Texts 0 and 3 make a list of
    // four, in which 1 and 2 are a single space to keep the later numbers in place.
    std::vector<std::string> list(texts.rbegin()->first + 1, " ");
    for (const auto& [index, text] : texts) list[index] = text;
    return make_speech_block(list);
}

bool compile_song_text(const std::string& text, const std::string& path, TuneData& tune, std::string& error) {
    try {
        SongCompiler compiler(path);
        // The tune is assigned only when compile() returns, so an error leaves the caller's tune
        // untouched.
        tune = compiler.compile(text);
        return true;
    } catch (const TextError& e) {
        error = e.what();
        return false;
    }
}

bool build_song_file(const std::string& path, std::vector<uint8_t>& image, std::string& error) {
    std::string text;
    TuneData tune;
    // The steps stop at the first failure, whose message is passed on as it is.
    if (!read_text_file(path, text, error) || !compile_song_text(text, path, tune, error)) return false;
    if (!encode_tune_image(tune, image, error)) {
        // The encoder is given no path, so the song's is put in front of its message.
        error = path + ": " + error;
        return false;
    }
    return true;
}

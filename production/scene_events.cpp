// A scene's music events (`on ...`) and the values it drives every frame (`drive ...`).
#include "production/compiler.h"
#include "production/fields.h"
#include "production/line_tokens.h"

namespace {

// Bars are checked against this before they are multiplied into rows: with 4 beats of 16 ticks the
// largest product is 2^20 * 64 = 2^26, well inside an int.
constexpr int max_bar = 1 << 20;

// bar:beat:tick, beat 0..3 and tick 0..15; the rows count from the bar's start.
bool read_position(const std::string& word, int* bar, int* row) {
    const size_t a = word.find(':');
    // Without a first colon b is npos too, so one test refuses both "3" and "3:1". A third colon
    // ends up in the tick's text, where parse_int refuses it.
    const size_t b = a == std::string::npos ? a : word.find(':', a + 1);
    if (b == std::string::npos) return false;
    int beat = 0, tick = 0;
    if (!parse_int(word.substr(0, a), bar) || !parse_int(word.substr(a + 1, b - a - 1), &beat) ||
        !parse_int(word.substr(b + 1), &tick))
        return false;
    // *bar is already written here, *row only once the ranges hold. At 16 rows a beat, 2:1:3 gives
    // bar 2 and row 1 * 16 + 3 = 19.
    if (*bar < 0 || *bar > max_bar || beat < 0 || beat > 3 || tick < 0 || tick > 15) return false;
    *row = beat * rows_per_beat + tick;
    return true;
}

const char* const position_help = "a position is BAR:BEAT:TICK, beats 0 to 3 and ticks 0 to 15 (16 ticks a beat)";

// These words end a trigger's list of envelopes and the options after 'every', so a new action has
// to be added here as well as in the loop that reads the actions.
bool is_action(const std::string& w) { return w == "trigger" || w == "pulse" || w == "next_greeting" || w == "scene"; }

}  // namespace

// Reads the timing first, then one or more actions into a single SyncEvent. Both forms yield a bar
// range, an interval and an offset in rows: 'on 4:2:0' becomes bars 4 to 4, an interval of one bar
// and the offset of beat 2. The event joins the scene only after the whole line has been read.
bool compile_event(Compiler& c, int line, Scene& scene) {
    // A copy, because the trigger action below overwrites c.words while the loop still walks the
    // line.
    const std::vector<std::string> w = c.words;
    SyncEvent e;
    e.line = line;
    size_t i = 1;
    if (i < w.size() && w[i] == "every") {
        int bars = 0, rows = 0;
        if (i + 1 >= w.size() || !read_position(w[i + 1], &bars, &rows))
            return c.fail(line, std::string("'every' takes an interval: ") + position_help);
        const int interval = bars * rows_per_bar + rows;
        // 1:0:0 gives exactly rows_per_bar, the largest interval; 1:0:1 is one row too many.
        if (interval < 1 || interval > rows_per_bar) return c.fail(line, "the interval is 0:0:1 to 1:0:0 (one bar)");
        e.interval = interval;
        e.offset = 0;
        i += 2;
        while (i < w.size() && !is_action(w[i])) {
            if (w[i] == "at" && i + 1 < w.size()) {
                int at_bar = 0, at_row = 0;
                if (!read_position(w[i + 1], &at_bar, &at_row) || at_bar != 0)
                    return c.fail(line, std::string("'at' takes the row in the bar, 0:BEAT:TICK; ") + position_help);
                // With 'every 0:1:0' (16 rows) the offset may be 0 to 15, so 'at 0:1:0' is
                // refused. w[2] is the interval as written.
                if (at_row >= interval) return c.fail(line, "'at' lies inside the interval: before " + w[2]);
                e.offset = at_row;
                i += 2;
            } else if ((w[i] == "bars" || w[i] == "bar") && i + 1 < w.size()) {
                const std::string& r = w[i + 1];
                const size_t dots = r.find("..");
                int first = 0, last = 0;
                // A lone bar N means N..N: the comma expression copies first to last and keeps the
                // condition true. "4..7" is split at the dots into 4 and 7.
                bool ok = dots == std::string::npos ? parse_int(r, &first) && (last = first, true)
                                                    : parse_int(r.substr(0, dots), &first) &&
                                                          parse_int(r.substr(dots + 2), &last);
                if (!ok || first < 0 || last < first || last > max_bar)
                    return c.fail(line, "'bars' takes FIRST..LAST (bars of the music from 0, first up to last)");
                e.first_bar = first;
                e.last_bar = last;
                i += 2;
            } else if (w[i] == "except") {
                i += 1;
                int bar = 0;
                // The list ends at the first word that is not a whole number, which goes back to
                // the option loop: 'except 3 7 trigger flash' takes 3 and 7.
                while (i < w.size() && parse_int(w[i], &bar)) {
                    if (bar < 0 || e.except_bars.size() >= 100) return c.fail(line, "'except' takes up to 100 bars from 0");
                    e.except_bars.push_back(bar);
                    i += 1;
                }
                if (e.except_bars.empty()) return c.fail(line, "'except' takes the bars left out");
            } else {
                return c.fail(line, "after 'every INTERVAL': at, bars, except, then the actions "
                                    "(trigger, pulse, next_greeting, scene), not '" + w[i] + "'");
            }
        }
    } else {
        int bar = 0, row = 0;
        if (i >= w.size() || !read_position(w[i], &bar, &row))
            return c.fail(line, std::string("write 'on BAR:BEAT:TICK ACTION' or 'on every INTERVAL ... ACTION'; ") +
                                    position_help);
        e.first_bar = e.last_bar = bar;
        e.interval = rows_per_bar;
        e.offset = row;
        i += 1;
    }
    if (i >= w.size()) return c.fail(line, "the event has no action: trigger, pulse, next_greeting or scene");
    while (i < w.size()) {
        if (w[i] == "trigger") {
            size_t end = i + 1;
            while (end < w.size() && !is_action(w[end])) ++end;
            // read_envelope_list works on c.words, so it is handed just this action's part of the
            // line: from 'trigger flash beat pulse 4' it gets 'trigger flash beat', with the names
            // from word 1.
            c.words.assign(w.begin() + static_cast<long>(i), w.begin() + static_cast<long>(end));
            if (!read_envelope_list(c, line, 1, &e.trigger_mask)) return false;
            i = end;
        } else if (w[i] == "pulse") {
            float rate = 0.0f;
            if (i + 1 >= w.size() || !parse_float(w[i + 1], &rate) || rate < 0.0f || rate > 1000.0f)
                return c.fail(line, "pulse takes its rate, 0 to 1000 (per second)");
            e.pulse_rate = rate;
            i += 2;
        } else if (w[i] == "next_greeting") {
            e.next_greeting = true;
            i += 1;
        } else if (w[i] == "scene") {
            if (i + 1 >= w.size()) return c.fail(line, "'scene' takes the name of the scene to set up");
            // The name is not looked up here. It is kept with its line, the index of this scene,
            // which has to be the last in c.out.scenes, and the index this event gets when it is
            // pushed below; nothing else may be pushed to scene.events before that.
            c.pending.push_back({w[i + 1], line, static_cast<int>(c.out.scenes.size()) - 1,
                                 static_cast<int>(scene.events.size())});
            i += 2;
        } else {
            return c.fail(line, "unknown action '" + w[i] + "'; the actions are trigger, pulse, next_greeting, scene");
        }
    }
    if (scene.events.size() >= 1000) return c.fail(line, "more than 1000 events in a scene");
    scene.events.push_back(std::move(e));
    return true;
}

// drive FIELD [= BASE] by [1-]ENVELOPE [times K]
bool compile_drive(Compiler& c, int line, Scene& scene) {
    const std::vector<std::string>& w = c.words;
    const char* const form = "write 'drive FIELD [= BASE] by [1-]ENVELOPE [times K]'";
    if (w.size() < 4) return c.fail(line, form);
    const FieldInfo* f = find_field(w[1]);
    if (f == nullptr || (f->kind != FieldKind::number && f->kind != FieldKind::colour))
        return c.fail(line, "drive sets a number or a colour field, not '" + w[1] + "'");
    FrameDrive d;
    d.line = line;
    size_t i = 2;
    if (w[i] == "=") {
        size_t by = i + 1;
        while (by < w.size() && w[by] != "by") ++by;
        // A missing 'by' runs the count to the end of the line, and is then caught by the count or
        // by the form check below.
        const size_t count = by - i - 1;
        float v[3];
        bool ok = count == (f->kind == FieldKind::colour ? 3u : 1u);
        for (size_t k = 0; ok && k < count; ++k) ok = parse_float(w[i + 1 + k], &v[k]) && v[k] >= f->low && v[k] <= f->high;
        if (!ok)
            return c.fail(line, std::string("the base of ") + f->name +
                                    (f->kind == FieldKind::colour ? " is three numbers 0 to 1" : " is one number in its range"));
        // A number's base fills all three components: 0.5 is stored as 0.5, 0.5, 0.5.
        d.base = count == 3 ? Rgb{v[0], v[1], v[2]} : Rgb{v[0], v[0], v[0]};
        i = by;
    }
    if (i + 1 >= w.size() || w[i] != "by") return c.fail(line, form);
    std::string source = w[i + 1];
    // The "1-" has to touch the name: '1-fade' sets inverted and leaves 'fade', while '1 - fade'
    // is refused.
    if (source.rfind("1-", 0) == 0) {
        d.inverted = true;
        source = source.substr(2);
    }
    const int e = envelope_index(source);
    if (e < 0) return c.fail(line, "no envelope is named '" + source + "'; the envelopes are flash, fade, sync1, sync2, beat");
    d.source = static_cast<Envelope>(e);
    i += 2;
    if (i < w.size()) {
        if (w[i] != "times" || i + 2 != w.size() || !parse_float(w[i + 1], &d.scale) || d.scale < 0.0f ||
            d.scale > 1000.0f)
            return c.fail(line, "after the envelope: 'times K', K 0 to 1000");
    }
    // Only a colour sets d.target; a number leaves it as FrameDrive initialises it.
    if (f->kind == FieldKind::colour) {
        d.target = FrameDrive::Target::colour;
        d.colour = f->colour;
    } else {
        d.number = f->number;
    }
    if (scene.drives.size() >= 100) return c.fail(line, "more than 100 drives in a scene");
    scene.drives.push_back(d);
    return true;
}

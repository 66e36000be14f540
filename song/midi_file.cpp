/*
 * Turns a tune into the bytes of a Standard MIDI File and back. On export, tempo_events and
 * channel_events build event lists with absolute ticks, and put_track encodes them as delta times
 * inside a track chunk. On import, MidiReader decodes the tracks into one flat list, which
 * midi_to_tune sorts by time and deals out to the channel lists and the tempo map; route_channels
 * must then run before drop_held_steps, which depends on the final channel numbers. The two
 * directions mirror each other: the repeated controller values that export adds are recognised and
 * removed on import by the same test, repeat_is_silent. Failures inside the reader travel as
 * Damage exceptions and become an error text, while the public functions return false.
 */
#include "song/midi_file.h"

#include <algorithm>
#include <map>

#include "song/text_lines.h"

namespace {

// Most significant byte first, the byte order of MIDI files: 6 becomes 00 00 00 06.
void put_u32_be(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_u16_be(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Splits the value into groups of 7 bits, lowest first, then writes them backwards with the top
// bit set on all but the last byte. 480 (0x1E0) gives the groups 0x60 and 3, and so the bytes 83
// 60. The do loop makes 0 one byte, 00, where a plain while would write nothing.
void put_vlq(std::vector<uint8_t>& out, uint32_t v) {
    // 32 bits need five groups of 7; callers that check delta_fits first use at most four.
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n--) out.push_back(static_cast<uint8_t>(bytes[n] | (n ? 0x80 : 0)));
}

// One event of a track being written: its bytes with the status first (meta events start with FF).
struct OutEvent {
    // An absolute time; put_track turns it into the distance from the event before.
    uint32_t tick;
    std::vector<uint8_t> bytes;
};

// Four groups of 7 bits make 28 bits, and the vlq reader below refuses a fifth byte.
constexpr uint32_t max_delta_ticks = 0x0FFFFFFF;  // what four bytes of a variable-length number hold

// Expects `to` at or after `from`: the subtraction is unsigned, so an earlier `to` would wrap to a
// huge distance. From tick 0, tick 268,435,455 still fits and 268,435,456 fails.
bool delta_fits(uint32_t from, uint32_t to, std::string& error) {
    if (to - from <= max_delta_ticks) return true;
    error = "the " + std::to_string(to - from) + " ticks from tick " + std::to_string(from) + " to tick " +
            std::to_string(to) + " are more than a MIDI delta time can hold (268,435,455)";
    return false;
}

// Expects `events` in tick order. The track is built in a buffer of its own because its length
// stands before its data, and so a failure leaves `out` without a half-written chunk.
bool put_track(std::vector<uint8_t>& out, const std::vector<OutEvent>& events, uint32_t end_tick, std::string& error) {
    std::vector<uint8_t> track;
    uint32_t tick = 0;
    // 0 stands for no running status; no channel message has it as its status, so the first one is
    // written whole.
    uint8_t running = 0;
    for (const OutEvent& e : events) {
        if (!delta_fits(tick, e.tick, error)) return false;
        put_vlq(track, e.tick - tick);
        tick = e.tick;
        const uint8_t status = e.bytes[0];
        const bool channel_message = status < 0xF0;
        // Running status between channel messages; meta events cancel it.
        size_t first = channel_message && status == running ? 1 : 0;
        running = channel_message ? status : 0;
        // With `first` at 1 the status byte is left out: 90 3C 64 followed by 90 3E 64 is written
        // as 90 3C 64, then a delta time, then 3E 64.
        track.insert(track.end(), e.bytes.begin() + static_cast<long>(first), e.bytes.end());
    }
    // An `end_tick` before the last event counts as the tick of that event, so the end-of-track
    // event is never placed earlier than what it closes.
    if (!delta_fits(tick, std::max(end_tick, tick), error)) return false;
    put_vlq(track, std::max(end_tick, tick) - tick);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    put_u32_be(out, static_cast<uint32_t>(track.size()));
    out.insert(out.end(), track.begin(), track.end());
    return true;
}

// The channel's events in the order the player sends them at each tick: program change, controllers
// 1 to 7, pitch bend, notes.
std::vector<uint8_t> meta_text(uint8_t type, const std::string& text) {
    // FF, the type, the length as a variable-length number, then the text: a track name "abc"
    // becomes FF 03 03 61 62 63.
    std::vector<uint8_t> bytes = {0xFF, type};
    put_vlq(bytes, static_cast<uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// A program beyond the name table gives the same empty string as one without a name, so callers
// test for empty alone.
std::string program_name(const TuneData& tune, uint32_t program) {
    return program < tune.program_names.size() ? tune.program_names[program] : "";
}

// Hosts that turn a file's controllers into a lane draw a line from each value to the next and play
// the values along it. A step is kept a step by its old value once more one tick before it. Not where
// sending the old value again acts: on the speech channel controller 4 below 63 starts a text anew,
// and after a program change between the two controllers 1 to 6 are 0, not the old value.
// Whether `before`'s value sent again at `tick` (after it, before the next event) changes nothing.
bool repeat_is_silent(const TuneChannelEvents& channel, uint32_t c, uint8_t controller, const TuneEvent& before,
                      uint32_t tick) {
    // The last channel is the speech channel, so `c` must be the channel number in the tune, not
    // the one in the file being imported.
    if (c == tune_channel_count - 1 && controller == 4 && before.a < 63) return false;
    if (controller == 7) return true;
    // Both ends of the span count, so a program change at the tick of `before` or at `tick` itself
    // already rules the repeat out.
    for (const TuneEvent& program : channel.lists[tune_list_programs])
        if (program.tick >= before.tick && program.tick <= tick) return false;
    return true;
}

bool holds_before_step(const TuneChannelEvents& channel, uint32_t c, uint8_t controller, const TuneEvent& before,
                       const TuneEvent& step) {
    // The step must come at least two ticks after the old value, or the repeat would have no tick
    // of its own between them. With controller 7 at 100 on tick 0 and at 40 on tick 480, the
    // repeat of 100 goes on tick 479; with the 40 on tick 1 there is none. The tick test stands
    // before the call, so `step.tick - 1` cannot wrap below 0.
    return step.a != before.a && step.tick > before.tick + 1 && repeat_is_silent(channel, c, controller, before, step.tick - 1);
}

// On import, the repeats export writes before a step are left out (a silent repeat one tick before
// another value), so that a tune comes back with the events it had.
void drop_held_steps(TuneData& t) {
    // Needs lists in tick order and channels already at their final numbers. It cannot tell an
    // exported repeat from one that came with the file in the same shape; both go, which changes
    // nothing heard because the repeat is silent.
    for (uint32_t c = 0; c < tune_channel_count; ++c) {
        TuneChannelEvents& channel = t.channels[c];
        for (uint8_t controller = 1; controller <= 7; ++controller) {
            auto& list = channel.lists[tune_list_controller_1 + controller - 1];
            std::vector<TuneEvent> kept;
            for (size_t i = 0; i < list.size(); ++i) {
                const TuneEvent& e = list[i];
                // The comparison is with the last event kept, not the last one read, so an event
                // already dropped is no reference for the next. For 100 at tick 0, 100 at 479 and
                // 40 at 480, the middle event goes; with the 40 at 481 it stays, as it is not one
                // tick before the step.
                const bool hold = !kept.empty() && e.a == kept.back().a && e.tick > kept.back().tick &&
                                  i + 1 < list.size() && list[i + 1].tick == e.tick + 1 && list[i + 1].a != e.a &&
                                  repeat_is_silent(channel, c, controller, kept.back(), e.tick);
                if (!hold) kept.push_back(e);
            }
            list = std::move(kept);
        }
    }
}

// Collects the events of all lists with a sort key of tick, rank and index, sorts them and strips
// the key. `c` counts from 0 and becomes the low four bits of the status bytes.
std::vector<OutEvent> channel_events(const TuneData& tune, const TuneChannelEvents& channel, uint32_t c) {
    // The position in this table, not the list number, decides which event goes first at a tick.
    // Programs lead so that the controllers after them act on the new program, and notes come last
    // so that they start with everything set.
    static const uint32_t order[tune_list_count] = {tune_list_programs, 3, 4, 5, 6, 7, 8, 9, tune_list_pitch_bends,
                                                    tune_list_notes};
    struct Keyed {
        uint32_t tick, rank, index;
        OutEvent event;
    };
    std::vector<Keyed> keyed;
    const auto& programs = channel.lists[tune_list_programs];
    // The track is named after the first program change, whenever it comes; without one, or
    // without a name for it, the title is just "channel 1" and so on.
    const std::string track = programs.empty() ? "" : program_name(tune, programs.front().a);
    keyed.push_back({0, 0, 0, {0, meta_text(0x03, "channel " + std::to_string(c + 1) + (track.empty() ? "" : ": " + track))}});
    for (uint32_t rank = 0; rank < tune_list_count; ++rank) {
        const uint32_t l = order[rank];
        const auto& list = channel.lists[l];
        for (uint32_t i = 0; i < list.size(); ++i) {
            const TuneEvent& e = list[i];
            std::vector<uint8_t> bytes;
            if (l == tune_list_notes) bytes = {static_cast<uint8_t>(0x90 | c), e.a, e.b};
            else if (l == tune_list_programs) {
                // The program's name goes just before its change (rank 0 sorts ahead of it).
                const std::string name = program_name(tune, e.a);
                if (!name.empty()) keyed.push_back({e.tick, 0, i, {e.tick, meta_text(0x04, name)}});
                bytes = {static_cast<uint8_t>(0xC0 | c), e.a};
            }
            else if (l == tune_list_pitch_bends) bytes = {static_cast<uint8_t>(0xE0 | c), e.a, e.b};
            else {
                const uint8_t controller = static_cast<uint8_t>(l - tune_list_controller_1 + 1);
                bytes = {static_cast<uint8_t>(0xB0 | c), controller, e.a};
                // The first event of a list has no earlier value to hold. The repeat takes the
                // same rank as its controller, so at its tick it sorts among the other events like
                // any controller event.
                if (i > 0 && holds_before_step(channel, c, controller, list[i - 1], e))
                    keyed.push_back({e.tick - 1, rank + 1, i, {e.tick - 1, {bytes[0], controller, list[i - 1].a}}});
            }
            keyed.push_back({e.tick, rank + 1, i, {e.tick, bytes}});
        }
    }
    // std::sort does not keep equal elements in order, so the index is part of the key: two notes
    // of one tick stay in list order.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.rank != b.rank) return a.rank < b.rank;
        return a.index < b.index;
    });
    std::vector<OutEvent> out;
    for (Keyed& k : keyed) out.push_back(std::move(k.event));
    return out;
}

bool tempo_events(const TuneData& tune, std::vector<OutEvent>& out, std::string& error) {
    // No byte equals -1, so the first tempo entry writes its time signature too; later entries
    // write one when a part of it changes.
    int numerator = -1, denominator = -1, third = -1;
    for (const TuneTempoEvent& t : tune.tempo) {
        if (t.numerator != numerator || t.denominator != denominator || t.third != third) {
            // MIDI stores the denominator as a power of two: 8 is written as 3. Powers 0 to 7
            // cover 1 to 128; for a denominator such as 6, or 0, the search runs to 8 and the
            // export fails.
            int power = 0;
            while (power < 8 && (1 << power) != t.denominator) ++power;
            if (power == 8) {
                error = "the time signature " + std::to_string(t.numerator) + "/" + std::to_string(t.denominator) +
                        " at tick " + std::to_string(t.tick) + " has no MIDI form (the denominator must be a power of two)";
                return false;
            }
            // The signature goes ahead of the tempo event of its tick, because midi_to_tune
            // applies a signature to the tempo events that follow it there. The byte before
            // `third` is constant, and import does not read it back.
            out.push_back({t.tick, {0xFF, 0x58, 0x04, t.numerator, static_cast<uint8_t>(power), 24, t.third}});
            numerator = t.numerator, denominator = t.denominator, third = t.third;
        }
        if (t.usec_per_beat > 0xFFFFFF) {
            error = "the tempo at tick " + std::to_string(t.tick) + " is slower than MIDI can say (16,777,215 usec per beat)";
            return false;
        }
        // The tempo takes three bytes, highest first: 500,000 (0x07A120) becomes 07 A1 20. The
        // check above keeps a larger value from losing its top byte here.
        out.push_back({t.tick, {0xFF, 0x51, 0x03, static_cast<uint8_t>(t.usec_per_beat >> 16),
                                static_cast<uint8_t>(t.usec_per_beat >> 8), static_cast<uint8_t>(t.usec_per_beat)}});
    }
    return true;
}

// ---- reading ----

struct TrackEvent {
    // An absolute time, summed from the delta times of its track.
    uint32_t tick;
    uint32_t track;
    // The position within its track, which keeps events of one track and tick in file order when
    // the tracks are merged.
    uint32_t index;
    uint8_t status;         // channel status, 0xFF meta, 0xF0 system exclusive
    uint8_t type = 0;       // meta type
    // What follows the status, or the length of a meta event; empty for system exclusive events,
    // whose content is skipped.
    std::vector<uint8_t> data;
};

// Thrown by MidiReader and caught in midi_to_tune, which puts "damaged MIDI file: " before the
// text.
struct Damage {
    std::string text;
};

// Decodes the chunks of a file held in memory. It keeps a reference, so the file must outlive the
// reader; the events returned own copies of their data and do not depend on it.
class MidiReader {
public:
    MidiReader(const std::vector<uint8_t>& file) : file_(file) {}

    std::vector<TrackEvent> read(uint32_t& format, uint32_t& division, uint32_t& unknown_chunks) {
        // 14 bytes are the 8 of a chunk's tag and length and the 6 of the smallest header, so the
        // fixed-position reads below stay inside the file.
        if (file_.size() < 14 || std::string(file_.begin(), file_.begin() + 4) != "MThd")
            throw Damage{"not a MIDI file (no MThd header)"};
        const uint32_t header_length = u32(4);
        // The sum is made in 64 bits, since a length near 2^32 would wrap in 32 bits and pass. A
        // header longer than 6 bytes is accepted, and its extra bytes are stepped over.
        if (header_length < 6 || 8ull + header_length > file_.size()) throw Damage{"the MThd header is cut short"};
        format = u16(8);
        const uint32_t tracks = u16(10);
        division = u16(12);
        if (format > 1) throw Damage{"format " + std::to_string(format) + " is not supported (only formats 0 and 1)"};
        if (division & 0x8000) throw Damage{"SMPTE time division is not supported (only ticks per quarter note)"};
        if (division == 0) throw Damage{"0 ticks per quarter note"};
        if (format == 0 && tracks != 1) throw Damage{"a format 0 file must hold exactly one track, not " + std::to_string(tracks)};
        std::vector<TrackEvent> events;
        size_t at = 8 + header_length;
        uint32_t found = 0;
        unknown_chunks = 0;
        // Chunks of other kinds do not count towards the announced tracks. Reading stops at the
        // last announced track, so whatever follows it is neither read nor counted.
        while (found < tracks) {
            if (at + 8 > file_.size())
                throw Damage{"the header announces " + std::to_string(tracks) + " tracks, the file holds " +
                             std::to_string(found)};
            const std::string id(file_.begin() + static_cast<long>(at), file_.begin() + static_cast<long>(at) + 4);
            const uint32_t length = u32(at + 4);
            if (at + 8 + static_cast<uint64_t>(length) > file_.size())
                throw Damage{"chunk " + id + " at byte " + std::to_string(at) + " runs past the end of the file"};
            if (id == "MTrk") read_track(found++, at + 8, at + 8 + length, events);
            else ++unknown_chunks;
            // The next chunk is found from the stated length, not from where read_track stopped,
            // so bytes after an end-of-track event do not shift it.
            at += 8 + length;
        }
        return events;
    }

private:
    const std::vector<uint8_t>& file_;

    uint32_t u32(size_t at) const {
        // No bounds check here: callers make sure that four bytes follow. The cast comes before
        // the shift because a byte of 0x80 or more, shifted by 24 as an int, would reach the sign
        // bit.
        return static_cast<uint32_t>(file_[at]) << 24 | file_[at + 1] << 16 | file_[at + 2] << 8 | file_[at + 3];
    }
    uint32_t u16(size_t at) const { return file_[at] << 8 | file_[at + 1]; }

    void read_track(uint32_t track, size_t at, size_t end, std::vector<TrackEvent>& events) {
        const std::string where = "track " + std::to_string(track + 1);
        // Checks against the end of the chunk, not of the file, so a broken track cannot read on
        // into the next one.
        auto byte = [&](const char* what) -> uint8_t {
            if (at >= end) throw Damage{where + " ends inside " + std::string(what) + " at byte " + std::to_string(at)};
            return file_[at++];
        };
        // The reverse of put_vlq: 83 60 gives 3, then 3 * 128 + 0x60 = 480.
        auto vlq = [&](const char* what) {
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i) {
                const uint8_t b = byte(what);
                v = v << 7 | (b & 0x7F);
                if (!(b & 0x80)) return v;
            }
            throw Damage{where + ": a variable-length number longer than 4 bytes at byte " + std::to_string(at - 4)};
        };
        // Kept in 64 bits so that the sum cannot wrap before the check. The highest tick accepted
        // is 2^32 - 2, which leaves room for the `tick + 1` in drop_held_steps.
        uint64_t tick = 0;
        uint8_t running = 0;
        uint32_t index = 0;
        // A track that ends without an end-of-track event is accepted, provided it ends between
        // two events.
        while (at < end) {
            tick += vlq("a delta time");
            if (tick >= 0xFFFFFFFFull) throw Damage{where + ": event times run past 2^32 ticks"};
            const size_t start = at;
            uint8_t status = byte("an event");
            TrackEvent e{static_cast<uint32_t>(tick), track, index++, 0, 0, {}};
            if (status < 0x80) {
                if (!running) throw Damage{where + ": a data byte without a status at byte " + std::to_string(start)};
                status = running;
                // The byte just read is the first data byte of an event without a status of its
                // own, so it is given back for the data loop to read.
                --at;
            }
            if (status == 0xFF) {
                // Meta events should cancel running status, but files that keep it across them are common
                // enough to be read as meant.
                e.status = 0xFF;
                e.type = byte("a meta event");
                const uint32_t length = vlq("a meta event");
                // `at` never passes `end`, so the subtraction cannot wrap, whereas `at + length`
                // might where size_t is narrow.
                if (length > end - at) throw Damage{where + " ends inside a meta event at byte " + std::to_string(start)};
                e.data.assign(file_.begin() + static_cast<long>(at), file_.begin() + static_cast<long>(at + length));
                at += length;
                if (e.type == 0x2F) {
                    events.push_back(std::move(e));
                    return;  // end of track: anything after it is not part of the track
                }
            } else if (status == 0xF0 || status == 0xF7) {
                running = 0;
                e.status = 0xF0;
                const uint32_t length = vlq("a system exclusive event");
                if (length > end - at)
                    throw Damage{where + " ends inside a system exclusive event at byte " + std::to_string(start)};
                at += length;
            } else if (status >= 0xF0) {
                throw Damage{where + ": status byte " + hex(status) + " at byte " + std::to_string(start) +
                             " does not belong in a MIDI file"};
            } else {
                running = status;
                e.status = status;
                // Program change and channel pressure carry one data byte, the other channel
                // messages two. A wrong count would put all later delta times of the track out of
                // step.
                const int count = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
                for (int i = 0; i < count; ++i) {
                    const uint8_t d = byte("a channel message");
                    if (d & 0x80)
                        throw Damage{where + ": status byte " + hex(d) + " at byte " + std::to_string(at - 1) +
                                     " where a data byte was due"};
                    e.data.push_back(d);
                }
            }
            events.push_back(std::move(e));
        }
    }

    static std::string hex(uint8_t b) {
        static const char digits[] = "0123456789ABCDEF";
        return std::string("0x") + digits[b >> 4] + digits[b & 15];
    }
};

// Wording for the warnings about skipped events; the type number stands beside it there, so
// "unknown" still tells which one it was.
std::string meta_name(uint8_t type) {
    switch (type) {
        case 0x00: return "sequence number";
        case 0x01: return "text";
        case 0x02: return "copyright";
        case 0x03: return "track name";
        case 0x04: return "instrument name";
        case 0x05: return "lyric";
        case 0x06: return "marker";
        case 0x07: return "cue point";
        case 0x08: return "program name";
        case 0x20: return "channel prefix";
        case 0x21: return "port";
        case 0x54: return "SMPTE offset";
        case 0x59: return "key signature";
        case 0x7F: return "sequencer-specific";
        default: return "unknown";
    }
}

// The speech channel and the program map: the file's channels move so that the chosen one is
// channel 16 (none: the file's channel 16 moves to a channel it leaves free), then programs map.
void route_channels(TuneData& t, const MidiImportOptions& options, std::vector<std::string>& warnings) {
    // The notes list also holds the note ends, stored with a `b` of 0, so its size would count
    // most notes twice.
    auto notes_of = [&](int c) {
        size_t struck = 0;
        for (const TuneEvent& e : t.channels[c].lists[tune_list_notes]) struck += e.b > 0;
        return struck;
    };
    // A swap, so nothing is lost: with 9 chosen, the file's channel 10 becomes channel 16 and its
    // channel 16 becomes channel 10. An index from 0 to 14 is expected here.
    if (options.speech_channel >= 0 && options.speech_channel != 15) {
        std::swap(t.channels[options.speech_channel], t.channels[15]);
    } else if (options.speech_channel < 0 && notes_of(15)) {
        // Takes the highest free channel. Free means without any events: this runs before channels
        // without notes are emptied, so one that holds just a controller is passed over.
        int free = -1;
        for (int c = 14; c >= 0 && free < 0; --c)
            if (t.channels[c].empty()) free = c;
        if (free < 0) {
            warnings.push_back("channel 16 stays the speech channel: the file leaves no channel free to move it to");
        } else {
            std::swap(t.channels[free], t.channels[15]);
            warnings.push_back("channel 16 of the file plays on channel " + std::to_string(free + 1) +
                               " (channel 16 is the speech channel)");
        }
    }
    if (notes_of(15) && options.speech_channel == 15)
        warnings.push_back("channel 16 is the speech channel: its " + std::to_string(notes_of(15)) +
                           " notes sound only through the speech synthesizer, silent without a speech text "
                           "(--speech-channel none moves them to a free channel)");
    for (TuneChannelEvents& ch : t.channels)
        for (TuneEvent& e : ch.lists[tune_list_programs]) {
            // Each program is looked up once, so mappings do not chain: with 0 to 5 and 5 to 7,
            // program 0 becomes 5 and not 7. Programs missing from the map keep their number.
            const auto mapped = options.program_map.find(e.a);
            if (mapped != options.program_map.end()) e.a = static_cast<uint8_t>(mapped->second);
        }
}

}  // namespace

// Brings the three spellings of a line to two tokens and checks them in one place. Entries are
// added to what `map` already holds, and after a failure those of the earlier lines remain in it.
bool read_program_map(const std::string& path, std::map<int, int>& map, std::string& error) {
    std::string text;
    if (!read_text_file(path, text, error)) return false;
    try {
        for (TextLine line : split_lines(text, path)) {
            join_assignments(line);
            std::vector<std::string> parts = line.tokens;
            if (parts.size() == 1 && parts[0].find('=') != std::string::npos) {
                const size_t eq = parts[0].find('=');
                parts = {parts[0].substr(0, eq), parts[0].substr(eq + 1)};
            } else if (parts.size() == 3 && parts[1] == "->") {
                parts = {parts[0], parts[2]};
            }
            // The parts go back into the line because parse_integer and `expected` address its
            // tokens by position: "12=3" now has 12 at 0 and 3 at 1.
            line.tokens = parts;
            const int from = static_cast<int>(parse_integer(line, 0, 0, 127, "a program of the MIDI file"));
            const int to = static_cast<int>(parse_integer(line, 1, 0, 127, "a program of the patch folder"));
            if (line.tokens.size() > 2) line.expected("the end of the line", 2);
            // emplace leaves an existing entry alone and reports it, so a second mapping of a
            // program is an error even when both agree.
            if (!map.emplace(from, to).second) line.fail("program " + std::to_string(from) + " is mapped twice");
        }
    } catch (const TextError& e) {
        error = e.what();
        return false;
    }
    return true;
}

// Expects a format of 0 or 1. `file` is replaced only at the end, so a failed export leaves it as
// it was.
bool tune_to_midi(const TuneData& tune, int format, std::vector<uint8_t>& file, std::string& error) {
    // The division field has 15 bits for ticks per beat; its top bit would announce SMPTE time,
    // which MidiReader refuses.
    if (tune.ticks_per_beat > 0x7FFF || tune.ticks_per_beat == 0) {
        error = "ticks per beat " + std::to_string(tune.ticks_per_beat) + " do not fit a MIDI file (1 to 32,767)";
        return false;
    }
    std::vector<OutEvent> tempo;
    if (!tempo_events(tune, tempo, error)) return false;
    std::vector<std::vector<OutEvent>> channels;
    for (uint32_t c = 0; c < tune_channel_count; ++c)
        if (!tune.channels[c].lists[tune_list_notes].empty()) channels.push_back(channel_events(tune, tune.channels[c], c));
    // A `length_ticks` that falls before the last event is raised to it.
    const uint32_t end = std::max(tune.length_ticks, tune_last_tick(tune));

    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    put_u32_be(out, 6);
    put_u16_be(out, static_cast<uint32_t>(format));
    if (format == 0) {
        // One track: at each tick the tempo map first, then the channels in order.
        std::vector<OutEvent> all = tempo;
        for (const auto& events : channels) all.insert(all.end(), events.begin(), events.end());
        // Compares ticks alone and relies on the stable sort to keep the order of joining within a
        // tick: tempo first, then the channels by number, each in the order channel_events gave
        // it.
        std::stable_sort(all.begin(), all.end(), [](const OutEvent& a, const OutEvent& b) { return a.tick < b.tick; });
        put_u16_be(out, 1);
        put_u16_be(out, tune.ticks_per_beat);
        if (!put_track(out, all, end, error)) return false;
    } else {
        put_u16_be(out, static_cast<uint32_t>(1 + channels.size()));
        put_u16_be(out, tune.ticks_per_beat);
        if (!put_track(out, tempo, end, error)) return false;
        // The channel tracks end at the song's length too, where one delta time reaches it from their
        // last event; the tempo track carries the length in any case.
        for (const auto& events : channels) {
            const uint32_t last = events.empty() ? 0 : events.back().tick;
            // With the last event at tick 1,000 and the end at tick 300,000,000, the gap is over
            // 268,435,455, so this track closes at 1,000 rather than failing the export. The tempo
            // track has no such way out: too long a gap after its last event fails.
            if (!put_track(out, events, end - last <= max_delta_ticks ? end : last, error)) return false;
        }
    }
    file = std::move(out);
    return true;
}

// Builds a fresh tune and moves it into `tune` at the very end, so damage found on the way leaves
// the caller's tune untouched.
bool midi_to_tune(const std::vector<uint8_t>& file, TuneData& tune, std::vector<std::string>& warnings,
                  std::string& error, const MidiImportOptions& options) {
    std::vector<TrackEvent> events;
    uint32_t format = 0, division = 0, unknown_chunks = 0;
    try {
        events = MidiReader(file).read(format, division, unknown_chunks);
    } catch (const Damage& d) {
        error = "damaged MIDI file: " + d.text;
        return false;
    }
    // Merges the tracks into one time line. The channel lists are filled in this order and so come
    // out sorted by tick, even when one channel is spread over several tracks.
    std::stable_sort(events.begin(), events.end(), [](const TrackEvent& a, const TrackEvent& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.track != b.track) return a.track < b.track;
        return a.index < b.index;
    });

    TuneData t;
    t.ticks_per_beat = division;
    // The number sets the order of the warnings: controllers by their number, up to 127, then key
    // and channel pressure at 130 and 131, system exclusive at 200 and meta events from 300.
    std::map<std::pair<int, std::string>, uint32_t> skipped;  // (report order, kind) -> count
    // These point into `events`, which must not grow or be reordered from here on.
    std::vector<const TrackEvent*> tempo_meta;  // tempo and time-signature events, in time order
    uint32_t end_of_tracks = 0;
    for (const TrackEvent& e : events) {
        if (e.status == 0xFF) {
            if (e.type == 0x2F) {
                end_of_tracks = std::max(end_of_tracks, e.tick);
            } else if (e.type == 0x51) {
                if (e.data.size() != 3) {
                    error = "damaged MIDI file: a tempo event of " + std::to_string(e.data.size()) + " bytes at tick " +
                            std::to_string(e.tick) + " (3 expected)";
                    return false;
                }
                if ((e.data[0] | e.data[1] | e.data[2]) == 0) {
                    error = "damaged MIDI file: a tempo of 0 microseconds per beat at tick " + std::to_string(e.tick);
                    return false;
                }
                tempo_meta.push_back(&e);
            } else if (e.type == 0x58) {
                // A power of at most 7 keeps `1 << d[1]` at 128 or less, so the denominator fits
                // its byte.
                if (e.data.size() != 4 || e.data[1] > 7) {
                    error = "damaged MIDI file: a time signature event that is not 4 bytes with a denominator power "
                            "0 to 7 at tick " + std::to_string(e.tick);
                    return false;
                }
                tempo_meta.push_back(&e);
            } else if (e.type != 0x03 && e.type != 0x04 && e.type != 0x08) {  // track, instrument and program names only describe
                ++skipped[{300 + e.type, "meta events of type " + std::to_string(e.type) + " (" + meta_name(e.type) + ")"}];
            }
            continue;
        }
        if (e.status == 0xF0) {
            ++skipped[{200, "system exclusive events"}];
            continue;
        }
        const uint32_t c = e.status & 15;
        TuneChannelEvents& ch = t.channels[c];
        switch (e.status & 0xF0) {
            // A note off is stored as a note with a `b` of 0, the same form as a note on with
            // velocity 0; its release velocity is not kept.
            case 0x80: ch.lists[tune_list_notes].push_back({e.tick, e.data[0], 0}); break;
            case 0x90: ch.lists[tune_list_notes].push_back({e.tick, e.data[0], e.data[1]}); break;
            case 0xA0: ++skipped[{130, "key pressure events"}]; break;
            case 0xB0:
                if (e.data[0] >= 1 && e.data[0] <= 7)
                    ch.lists[tune_list_controller_1 + e.data[0] - 1].push_back({e.tick, e.data[1], 0});
                else
                    ++skipped[{e.data[0], "events of controller " + std::to_string(e.data[0])}];
                break;
            case 0xC0: ch.lists[tune_list_programs].push_back({e.tick, e.data[0], 0}); break;
            case 0xD0: ++skipped[{131, "channel pressure events"}]; break;
            case 0xE0: ch.lists[tune_list_pitch_bends].push_back({e.tick, e.data[0], e.data[1]}); break;
        }
    }
    // The tempo map: a time signature applies to the tempo events that follow it at its tick; one that
    // no tempo event follows at its tick makes an entry of its own at the tempo in force.
    uint32_t usec = 500000;
    uint8_t numerator = 4, denominator = 4, third = 8;
    const TrackEvent* pending = nullptr;
    // Writes the waiting signature with the values now in force, so it has to run before those
    // change.
    auto flush = [&]() {
        if (pending) t.tempo.push_back({pending->tick, usec, numerator, denominator, third});
        pending = nullptr;
    };
    for (const TrackEvent* e : tempo_meta) {
        // Signatures of one tick replace each other, and a later tick closes the one waiting. With
        // 3/4 at tick 960 and the next event at tick 1920, the entry for 960 is made here, before
        // the new event's values are taken in.
        if (pending && e->tick != pending->tick) flush();
        const std::vector<uint8_t>& d = e->data;
        if (e->type == 0x58) {
            numerator = d[0], denominator = static_cast<uint8_t>(1 << d[1]), third = d[3];
            pending = e;
        } else {
            usec = static_cast<uint32_t>(d[0]) << 16 | d[1] << 8 | d[2];
            t.tempo.push_back({e->tick, usec, numerator, denominator, third});
            pending = nullptr;
        }
    }
    // A signature after the last tempo event is still waiting when the loop ends.
    flush();

    route_channels(t, options, warnings);
    drop_held_steps(t);
    for (uint32_t c = 0; c < tune_channel_count; ++c) {
        TuneChannelEvents& ch = t.channels[c];
        // Done after routing, so the warning names the channel the events would have played on,
        // and a speech channel moved into place is judged by its own notes.
        if (!ch.lists[tune_list_notes].empty() || ch.empty()) continue;
        size_t count = 0;
        for (const auto& list : ch.lists) count += list.size();
        warnings.push_back("channel " + std::to_string(c + 1) + " has no notes: its " + std::to_string(count) +
                           " events are dropped (a tune image keeps no events of a channel without notes)");
        ch = TuneChannelEvents{};
    }
    size_t bends = 0;
    for (const TuneChannelEvents& ch : t.channels) bends += ch.lists[tune_list_pitch_bends].size();
    if (bends)
        warnings.push_back("kept " + std::to_string(bends) +
                           " pitch bends, which the synthesizer takes but does not play (notes sound unbent)");
    for (const auto& [kind, count] : skipped) warnings.push_back("skipped " + std::to_string(count) + " " + kind.second);
    if (unknown_chunks) warnings.push_back("skipped " + std::to_string(unknown_chunks) + " chunks that are not tracks");
    // The end-of-track events count too, so silence after the last note is kept, as is the length
    // of a tune whose late events were dropped above.
    t.length_ticks = std::max(tune_last_tick(t), end_of_tracks);
    // The blocks do not come from a MIDI file, so they are carried over from the old tune before
    // it is replaced.
    t.globals = std::move(tune.globals);
    t.patches = std::move(tune.patches);
    t.speech = std::move(tune.speech);
    tune = std::move(t);
    return true;
}

/*
 * Prints a tune as readable text in two forms: dump_tune summarizes the header, tempo map,
 * channels, patches, globals and speech, and dump_tune_events lists single events in time order.
 * Both take bar positions from tune_bars and sample times from tune_event_samples, at a fixed
 * 44,100 Hz. Damaged patch and speech data is reported in its place in the text, and the dump goes
 * on with what follows.
 */
#include "song/tune_dump.h"

#include <cstdarg>
#include <cstdio>

#include <algorithm>

#include "song/patch_text.h"
#include "song/song_text.h"
#include "song/text_lines.h"
#include "song/tune_bars.h"
#include "song/tune_timing.h"

namespace {

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 511 characters, so text of open length, such as the list of silent channels
// or an event header, is better appended directly than passed through here.
std::string format(const char* f, ...) {
    char buffer[512];
    va_list args;
    va_start(args, f);
    std::vsnprintf(buffer, sizeof buffer, f, args);
    va_end(args);
    return buffer;
}

// Walks the signatures anew on each call, so the cost of a listing grows with its rows times the
// tempo entries.
double bars_of(const TuneData& tune, uint32_t tick) { return tune_bar_of_tick(tune, tick).fraction; }

// Eight names in each table, matching the & 7 applied to the mode bytes, so that no byte value can
// index outside them.
const char* const osc_modes[8] = {"off", "saw", "pulse", "sine", "noise", "fm", "aux_a", "aux_b"};
const char* const filter_modes[8] = {"off", "lowpass", "bandpass", "highpass", "notch", "all", "ladder_lp", "ladder_hp"};

}  // namespace

std::string dump_tune(const TuneData& tune, size_t image_bytes) {
    std::string out;
    out += format("image: %zu bytes\n", image_bytes);
    out += format("header: ticks_per_beat %u, length_ticks %u, tempo events %zu\n", tune.ticks_per_beat,
                  tune.length_ticks, tune.tempo.size());

    out += "\ntempo map:\n";
    if (tune.tempo.empty()) out += "  (none: 500000 usec per beat, 120 bpm)\n";
    else out += "  tick        bar       usec/beat   bpm       signature  samples/tick at 44,100 Hz\n";
    for (const TuneTempoEvent& t : tune.tempo) {
        // The player's tick-to-sample conversion is exact only when a tick is a whole number of samples.
        const uint64_t scale = 441ull * t.usec_per_beat, divisor = 10000ull * tune.ticks_per_beat;
        const std::string per_tick = scale % divisor == 0 ? std::to_string(scale / divisor) + " (exact)"
                                                          : format("%.4f (inexact)", static_cast<double>(scale) / divisor);
        // The signature is formatted on its own first, so that it can be padded as one column.
        out += format("  %-10u  %-8.3f  %-10u  %-8.3f  %-9s  %s\n", t.tick, bars_of(tune, t.tick), t.usec_per_beat,
                      60000000.0 / t.usec_per_beat, format("%u/%u, %u", t.numerator, t.denominator, t.third).c_str(),
                      per_tick.c_str());
    }

    const uint32_t last = tune_last_tick(tune);
    bool overflow = false;
    const std::vector<TuneTimePoint> points = tune_event_samples(tune, 44100, &overflow);
    // The last point stands for the last event; a tune without points shows sample 0.
    const uint64_t last_sample = points.empty() ? 0 : points.back().sample;
    out += format("\nlast event: tick %u, bar %.3f, sample %llu at 44,100 Hz (%.3f s)%s\n", last, bars_of(tune, last),
                  static_cast<unsigned long long>(last_sample), last_sample / 44100.0,
                  overflow ? "; an interval overflows the player's 32-bit sample count" : "");

    out += "\nchannels (1 to 16):\n  ch  notes   bends   programs set, in order       controllers (number: events)\n";
    uint32_t total_notes = 0, releases = 0;
    std::string silent;
    for (uint32_t c = 0; c < tune_channel_count; ++c) {
        const TuneChannelEvents& ch = tune.channels[c];
        const auto& notes = ch.lists[tune_list_notes];
        // A channel without notes gets no row, even if it has programs or controllers. Its number
        // is collected for the line after the table.
        if (notes.empty()) {
            silent += ' ';
            silent += std::to_string(c + 1);
            continue;
        }
        total_notes += static_cast<uint32_t>(notes.size());
        // The comparison adds 1 for each note event with velocity 0, which ends a note.
        for (const TuneEvent& e : notes) releases += e.b == 0;
        std::string programs;
        for (const TuneEvent& e : ch.lists[tune_list_programs]) programs += (programs.empty() ? "" : ", ") + std::to_string(e.a);
        // 25 characters and three dots fill the column's 28 exactly, so a long program list does
        // not shift the controllers.
        if (programs.size() > 28) programs = programs.substr(0, 25) + "...";
        std::string controllers;
        for (uint32_t n = 1; n <= 7; ++n) {
            // The controller lists lie next to each other, so controller n is n - 1 past the
            // first; those without events are left out.
            const size_t count = ch.lists[tune_list_controller_1 + n - 1].size();
            if (count) controllers += (controllers.empty() ? "" : ", ") + std::to_string(n) + ": " + std::to_string(count);
        }
        out += format("  %-2u  %-6zu  %-6zu  %-28s %s\n", c + 1, notes.size(), ch.lists[tune_list_pitch_bends].size(),
                      programs.empty() ? "none" : programs.c_str(), controllers.empty() ? "none" : controllers.c_str());
    }
    out += format("  %u note events (%u with velocity 0)", total_notes, releases);
    // silent has a blank before each number, so it follows the colon directly.
    out += silent.empty() ? "\n" : "; channels without notes:" + silent + "\n";

    // The count comes from the block itself, not from the names, which may be fewer.
    const uint32_t programs = patch_block_program_count(tune.patches.data(), tune.patches.size());
    out += format("\npatches: block %zu bytes, %u programs\n", tune.patches.size(), programs);
    out += "  prog  name        offset  bytes  poly  routes  osc1/osc2/osc3          filter1/filter2\n";
    for (uint32_t p = 0; p < programs; ++p) {
        PatchData patch;
        const uint8_t* e = tune.patches.data() + 4 * p;
        // The block begins with a table of 4-byte little-endian offsets, one per program. It is
        // read here directly so that the offset can be shown even if the patch cannot be read.
        const uint32_t offset = e[0] | e[1] << 8 | e[2] << 16 | static_cast<uint32_t>(e[3]) << 24;
        // The bound is tested before the name is looked up; an absent or empty name shows as "-".
        const std::string name = p < tune.program_names.size() && !tune.program_names[p].empty() ? tune.program_names[p] : "-";
        // A patch that cannot be read gets a short row, and the loop goes on to the next program.
        if (!patch_from_block(tune.patches.data(), tune.patches.size(), p, patch)) {
            out += format("  %-4u  %-10s  %-6u  (runs past the block)\n", p, name.c_str(), offset);
            continue;
        }
        const std::string oscs = std::string(osc_modes[patch.params[vp_osc1_mode] & 7]) + "/" +
                                 osc_modes[patch.params[vp_osc2_mode] & 7] + "/" + osc_modes[patch.params[vp_osc3_mode] & 7];
        const std::string filters = std::string(filter_modes[patch.params[vp_filter1_mode] & 7]) + "/" +
                                    filter_modes[patch.params[vp_filter2_mode] & 7];
        // The size is computed, not stored: 90 bytes plus 3 per route, so a patch with 4 routes
        // shows 102.
        out += format("  %-4u  %-10s  %-6u  %-5zu  %-4u  %-6zu  %-22s  %s\n", p, name.c_str(), offset,
                      90 + 3 * patch.routes.size(), patch.polyphony, patch.routes.size(), oscs.c_str(), filters.c_str());
        // The amplitude envelope and the first cutoff, raw and in units.
        std::string units;
        // Each value is printed raw with its unit text in brackets, using a default UnitContext,
        // so units that depend on a context show it with default settings.
        for (const int32_t index : {vp_env1_attack, vp_env1_decay, vp_env1_sustain, vp_env1_release, vp_filter1_cutoff}) {
            const uint8_t raw = patch.params[index];
            units += format("%s%s %u (%s)", units.empty() ? "" : ", ", patch_param_name(index), raw,
                            unit_value_text(false, index, raw, UnitContext{}).c_str());
        }
        out += "        " + units + "\n";
    }

    out += format("\nglobal parameters: %zu bytes\n", tune.globals.size());
    for (size_t i = 0; i < tune.globals.size(); ++i) {
        // Bytes past the known parameters have no name to look up, so they are shown by index.
        if (i >= static_cast<size_t>(global_param_count)) {
            out += format("  byte %zu = %u (not read)\n", i, tune.globals[i]);
            continue;
        }
        // Not every parameter needs a unit; an empty text drops the separating blanks too.
        const std::string unit = unit_value_text(true, static_cast<int32_t>(i), tune.globals[i], UnitContext{});
        out += format("  %-24s %3u%s%s\n", global_param_name(static_cast<int32_t>(i)), tune.globals[i],
                      unit.empty() ? "" : "  ", unit.c_str());
    }

    // Filled by read_speech_block in the condition below, so it may be used only in that branch.
    // An absent block and a damaged one get messages of their own.
    std::vector<std::string> texts;
    if (tune.speech.empty()) {
        out += "speech: none (every text is the blank)\n";
    } else if (read_speech_block(tune.speech, texts)) {
        out += format("speech: block %zu bytes, %zu text%s\n", tune.speech.size(), texts.size(), texts.size() == 1 ? "" : "s");
        // Quoting escapes control bytes, so a text cannot break the layout of the dump.
        for (size_t i = 0; i < texts.size(); ++i) out += format("  %zu %s\n", i, quote(texts[i]).c_str());
    } else {
        out += format("speech: block %zu bytes with a damaged text table\n", tune.speech.size());
    }
    return out;
}

std::string dump_tune_events(const TuneData& tune) {
    // The four numbers form the sort key: tick, then channel, then the kind of event, then the
    // place in its list.
    struct Line {
        uint32_t tick, channel, rank, index;
        std::string message;
    };
    std::vector<Line> lines;
    // Channel 0 puts tempo entries before the channels' events at the same tick; it prints as "-".
    for (uint32_t i = 0; i < tune.tempo.size(); ++i)
        lines.push_back({tune.tempo[i].tick, 0, 0, i, "tempo " + std::to_string(tune.tempo[i].usec_per_beat)});
    // The kinds in their order within one tick: program, controllers, bends, then notes, so the
    // settings are listed before the notes they apply to. The numbers 3 to 9 are the list indexes
    // of controllers 1 to 7.
    static const uint32_t order[tune_list_count] = {tune_list_programs, 3, 4, 5, 6, 7, 8, 9, tune_list_pitch_bends,
                                                    tune_list_notes};
    for (uint32_t c = 0; c < tune_channel_count; ++c) {
        if (tune.channels[c].lists[tune_list_notes].empty()) continue;  // the player skips the channel
        for (uint32_t rank = 0; rank < tune_list_count; ++rank) {
            const uint32_t l = order[rank];
            const auto& list = tune.channels[c].lists[l];
            for (uint32_t i = 0; i < list.size(); ++i) {
                const TuneEvent& e = list[i];
                std::string m;
                // The bend joins two 7-bit halves, low one first: bytes 0 and 64 give 64 * 128 =
                // 8192.
                if (l == tune_list_notes) m = e.b ? "note " + note_name(e.a) + " " + std::to_string(e.b) : "off " + note_name(e.a);
                else if (l == tune_list_programs) m = "program " + std::to_string(e.a);
                else if (l == tune_list_pitch_bends) m = "bend " + std::to_string(e.a | e.b << 7);
                else m = "cc" + std::to_string(l - tune_list_controller_1 + 1) + " " + std::to_string(e.a);
                // The rank starts at 1 and the channel is shown from 1, as in the summary.
                lines.push_back({e.tick, c + 1, 1 + rank, i, m});
            }
        }
    }
    // std::sort does not keep equal elements in order, so the index decides last and events of one
    // list stay as they were.
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.channel != b.channel) return a.channel < b.channel;
        if (a.rank != b.rank) return a.rank < b.rank;
        return a.index < b.index;
    });
    // The points must be in tick order like the lines, because p only moves forward and both are
    // walked in a single pass.
    const std::vector<TuneTimePoint> points = tune_event_samples(tune, 44100);
    std::string out = "events:\n  tick        bar         sample      seconds     ch  event\n";
    size_t p = 0;
    for (const Line& l : lines) {
        while (p + 1 < points.size() && points[p].tick < l.tick) ++p;
        // The walk stops at the first point not before the line's tick, or at the last point if
        // there is none.
        const uint64_t sample = points.empty() ? 0 : points[p].sample;
        // The temporary strings behind c_str() live until the end of this statement, long enough
        // for format to copy them.
        out += format("  %-10u  %-10.4f  %-10llu  %-10.5f  %-2s  %s\n", l.tick, bars_of(tune, l.tick),
                      static_cast<unsigned long long>(sample), sample / 44100.0,
                      l.channel ? std::to_string(l.channel).c_str() : "-", l.message.c_str());
    }
    return out;
}

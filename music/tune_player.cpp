#include "music/tune_player.h"

#include <cstring>

#include "synth/synth.h"

TunePlayer tune_player;

namespace {

constexpr uint32_t header_bytes = 12;
constexpr uint32_t tempo_event_bytes = 10;
constexpr uint32_t globals_read_by_synth = 22;
constexpr uint32_t patch_header_bytes = 90;  // voice and channel parameters, polyphony, route count
constexpr uint32_t patch_route_count_at = 89;

// Bytes per event of each list (three delta planes plus the value planes), in image order.
constexpr uint32_t list_event_bytes[tune_list_count] = {5, 4, 5, 4, 4, 4, 4, 4, 4, 4};
constexpr uint32_t value_planes(uint32_t list) { return list_event_bytes[list] - 3; }

uint32_t read_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Delta of the event at `read` in a list of `count` events (planes low, middle, high).
uint32_t read_delta(const uint8_t* read, uint32_t count) {
    return read[0] + 256u * read[count] + 65536u * read[2 * static_cast<size_t>(count)];
}

// Walks the image by its own counts, refusing anything that runs past its end.
struct ImageReader {
    const uint8_t* image;
    uint32_t length;
    uint64_t at = 0;
    bool ok = true;

    const uint8_t* take(uint64_t bytes) {
        if (!ok || bytes > length - at) {
            ok = false;
            return nullptr;
        }
        const uint8_t* p = image + at;
        at += bytes;
        return p;
    }
    uint32_t u32() {
        const uint8_t* p = take(4);
        return p ? read_u32(p) : 0;
    }
};

// Replays one list's times and running values: false when a time reaches 2^32 - 1 (the "none
// pending" mark) or a running value leaves 0..127. Programs selected are marked in `programs`.
bool check_list(const TuneEventList& list, uint32_t planes, bool* programs) {
    uint64_t tick = 0;
    uint8_t running[2] = {0, 0};
    for (uint32_t i = 0; i < list.count; ++i) {
        tick += read_delta(list.start + i, list.count);
        if (tick >= tune_no_tick) return false;
        for (uint32_t v = 0; v < planes; ++v) {
            running[v] = static_cast<uint8_t>(running[v] + list.start[(3 + v) * static_cast<size_t>(list.count) + i]);
            if (running[v] > 127) return false;
        }
        if (programs) programs[running[0]] = true;
    }
    return true;
}

bool check_tempo_times(const uint8_t* map, uint32_t count) {
    uint64_t tick = 0;
    for (uint32_t i = 0; i < count; ++i) {
        tick += read_delta(map + i, count);
        if (tick >= tune_no_tick) return false;
    }
    return true;
}

// The synthesizer finds a channel's patch through the table entry of its program.
bool patch_inside_block(const uint8_t* block, uint32_t size, uint32_t program) {
    const uint64_t entry = 4ull * program;
    if (entry + 4 > size) return false;
    const uint64_t offset = read_u32(block + entry);
    if (offset + patch_header_bytes > size) return false;
    const uint32_t routes = block[offset + patch_route_count_at];
    return offset + patch_header_bytes + 3ull * routes <= size;
}

// The texts the speech synthesizer may read must lie inside the block, each with its zero byte.
bool read_speech_texts(TunePlayer& player, const uint8_t* block, uint32_t size) {
    if (size < 4) return false;
    const uint32_t count = read_u32(block);
    if (count > tune_text_count || 4 + 4ull * count > size) return false;
    for (uint32_t j = 0; j < count; ++j) {
        const uint32_t offset = read_u32(block + 4 + 4 * j);
        if (offset >= size || !std::memchr(block + offset, 0, size - offset)) return false;
        player.texts[j] = reinterpret_cast<const char*>(block + offset);
    }
    return true;
}

bool parse_image(TunePlayer& player, const uint8_t* image, uint32_t length) {
    ImageReader in{image, length};
    player.ticks_per_beat = in.u32();
    player.length_ticks = in.u32();
    player.tempo_event_count = in.u32();
    if (!in.ok || !tune_ticks_per_beat_valid(player.ticks_per_beat)) return false;
    player.tick_divisor = player.ticks_per_beat * 10000;
    player.tempo_map = in.take(static_cast<uint64_t>(tempo_event_bytes) * player.tempo_event_count);
    if (!in.ok || !check_tempo_times(player.tempo_map, player.tempo_event_count)) return false;

    bool programs[256] = {};
    programs[0] = true;  // every channel starts on program 0 and the synthesizer reads its patch each frame
    for (TuneChannel& channel : player.channels) {
        channel = TuneChannel{};
        channel.note_count = in.u32();
        if (channel.note_count == 0) continue;  // the section ends with its count
        for (uint32_t l = 0; l < tune_list_count; ++l) {
            TuneEventList& list = channel.lists[l];
            list.count = l == tune_list_notes ? channel.note_count : in.u32();
            list.start = in.take(static_cast<uint64_t>(list_event_bytes[l]) * list.count);
            if (!in.ok) return false;
            if (!check_list(list, value_planes(l), l == tune_list_programs ? programs : nullptr)) return false;
        }
    }

    // Sizes are tested as signed values: the top bit set is a negative size.
    const uint32_t global_size = in.u32();
    if (!in.ok || static_cast<int32_t>(global_size) < 0 || global_size > tune_max_global_bytes) return false;
    const uint8_t* globals = in.take(global_size);
    const uint32_t patch_size = in.u32();
    if (!in.ok || static_cast<int32_t>(patch_size) < 0 || patch_size > tune_max_patch_bytes) return false;
    player.patch_block = in.take(patch_size);
    if (!in.ok) return false;
    for (uint32_t program = 0; program < 128; ++program)
        if (programs[program] && !patch_inside_block(player.patch_block, patch_size, program)) return false;

    // The synthesizer reads 22 bytes whatever the size: a shorter block is passed zero-padded.
    if (global_size >= globals_read_by_synth) {
        player.global_block = globals;
    } else {
        std::memset(player.padded_globals, 0, sizeof player.padded_globals);
        if (global_size) std::memcpy(player.padded_globals, globals, global_size);
        player.global_block = player.padded_globals;
    }

    const uint32_t speech_size = in.u32();
    if (!in.ok) return false;
    static const char blank_text[] = " ";
    if (speech_size == 0 || speech_size > tune_max_speech_bytes) {
        player.speech_block = nullptr;
        for (const char*& text : player.texts) text = blank_text;
    } else {
        player.speech_block = in.take(speech_size);
        if (!in.ok || !read_speech_texts(player, player.speech_block, speech_size)) return false;
    }
    return true;
}

void rewind(TunePlayer& player) {
    player.current_tick = 0;
    player.next_tick = tune_no_tick;
    player.tempo_index = 0;
    player.tempo_next_tick = tune_no_tick;
    if (player.tempo_event_count > 0) {
        player.tempo_next_tick = read_delta(player.tempo_map, player.tempo_event_count);
        if (player.tempo_next_tick < player.next_tick) player.next_tick = player.tempo_next_tick;
    }
    for (uint32_t c = 0; c < tune_channel_count; ++c) {
        const TuneChannel& channel = player.channels[c];
        if (channel.note_count == 0) continue;
        for (uint32_t l = 0; l < tune_list_count; ++l) {
            TuneListCursor& cursor = player.cursors[c][l];
            const TuneEventList& list = channel.lists[l];
            cursor.read = list.start;
            cursor.index = 0;
            cursor.value[0] = cursor.value[1] = 0;
            cursor.next_tick = tune_no_tick;
            if (list.count > 0) {
                cursor.next_tick = read_delta(list.start, list.count);
                if (cursor.next_tick < player.next_tick) player.next_tick = cursor.next_tick;
            }
        }
    }
    player.tempo_scale = player.sample_rate * 5000;  // 500,000 microseconds per beat
    player.time_signature[0] = 4;
    player.time_signature[1] = 4;
    player.time_signature[2] = 8;
    player.tick_fraction = 0;
    if (player.sample_rate != 0) {
        SynthState* synth = tune_player_synth(player);
        synth_init(synth, player.patch_block, static_cast<int32_t>(player.sample_rate));
        synth_set_globals(synth, player.global_block);
        speech_set_texts(synth, player.texts);
    }
}

// The batch being built by advance: running status within the batch.
struct BatchWriter {
    uint8_t* bytes;
    uint32_t used = 0;
    int last_status = -1;

    // Room for the longest message and the closing 0xFD.
    bool has_room() const { return used + 3 + 1 <= tune_batch_bytes; }
    void status(uint8_t s) {
        if (s != last_status) bytes[used++] = s;
        last_status = s;
    }
    void data(uint8_t d) { bytes[used++] = d; }
};

// Applies the stored value bytes of the list's current event and steps to the next event.
void step_list(TuneListCursor& cursor, const TuneEventList& list, uint32_t planes, uint32_t current_tick) {
    for (uint32_t v = 0; v < planes; ++v)
        cursor.value[v] = static_cast<uint8_t>(cursor.value[v] + cursor.read[(3 + v) * static_cast<size_t>(list.count)]);
    ++cursor.index;
    ++cursor.read;
    cursor.next_tick = cursor.index < list.count ? current_tick + read_delta(cursor.read, list.count) : tune_no_tick;
}

bool due(const TuneListCursor& cursor, const TuneEventList& list, uint32_t tick) {
    return cursor.index < list.count && cursor.next_tick == tick;
}

void take_next(TunePlayer& player, const TuneListCursor& cursor, const TuneEventList& list) {
    if (cursor.index < list.count && cursor.next_tick < player.next_tick) player.next_tick = cursor.next_tick;
}

void advance(TunePlayer& player) {
    if (player.play_state != tune_sequencing) return;
    const uint32_t tick = player.current_tick = player.next_tick;
    player.next_tick = tune_no_tick;
    BatchWriter batch{player.batch};

    if (player.tempo_index < player.tempo_event_count && player.tempo_next_tick == tick) {
        const uint32_t n = player.tempo_event_count;
        const uint32_t i = player.tempo_index;
        const uint8_t* map = player.tempo_map;
        player.tempo_scale = (player.sample_rate / 100) * read_u32(map + 3 * static_cast<size_t>(n) + 4 * static_cast<size_t>(i));
        player.time_signature[0] = map[7 * static_cast<size_t>(n) + i];
        player.time_signature[1] = map[8 * static_cast<size_t>(n) + i];
        player.time_signature[2] = map[9 * static_cast<size_t>(n) + i];
        player.tempo_index = i + 1;
        player.tempo_next_tick = i + 1 < n ? tick + read_delta(map + i + 1, n) : tune_no_tick;
    }
    if (player.tempo_index < player.tempo_event_count && player.tempo_next_tick < player.next_tick)
        player.next_tick = player.tempo_next_tick;

    for (uint32_t c = 0; c < tune_channel_count; ++c) {
        const TuneChannel& channel = player.channels[c];
        if (channel.note_count == 0) continue;
        TuneListCursor* cursors = player.cursors[c];

        {  // one program change at most
            TuneListCursor& cursor = cursors[tune_list_programs];
            const TuneEventList& list = channel.lists[tune_list_programs];
            if (due(cursor, list, tick) && batch.has_room()) {
                step_list(cursor, list, 1, tick);
                batch.status(static_cast<uint8_t>(0xC0 + c));
                batch.data(cursor.value[0]);
            }
            take_next(player, cursor, list);
        }
        for (uint32_t number = 1; number <= 7; ++number) {  // one message per controller list
            TuneListCursor& cursor = cursors[tune_list_controller_1 + number - 1];
            const TuneEventList& list = channel.lists[tune_list_controller_1 + number - 1];
            if (due(cursor, list, tick) && batch.has_room()) {
                step_list(cursor, list, 1, tick);
                batch.status(static_cast<uint8_t>(0xB0 + c));
                batch.data(static_cast<uint8_t>(number));
                batch.data(cursor.value[0]);
            }
            take_next(player, cursor, list);
        }
        {  // one pitch bend at most
            TuneListCursor& cursor = cursors[tune_list_pitch_bends];
            const TuneEventList& list = channel.lists[tune_list_pitch_bends];
            if (due(cursor, list, tick) && batch.has_room()) {
                step_list(cursor, list, 2, tick);
                batch.status(static_cast<uint8_t>(0xE0 + c));
                batch.data(cursor.value[0]);
                batch.data(cursor.value[1]);
            }
            take_next(player, cursor, list);
        }
        {  // every note of this tick; a full batch leaves the rest for the next one, zero samples later
            TuneListCursor& cursor = cursors[tune_list_notes];
            const TuneEventList& list = channel.lists[tune_list_notes];
            while (due(cursor, list, tick) && batch.has_room()) {
                step_list(cursor, list, 2, tick);
                batch.status(static_cast<uint8_t>(0x90 + c));
                batch.data(cursor.value[0]);
                batch.data(cursor.value[1]);
            }
            take_next(player, cursor, list);
        }
    }

    player.batch[batch.used] = 0xFD;
    synth_process_events(tune_player_synth(player), player.batch);
    if (player.next_tick == tune_no_tick) player.play_state = tune_running_out;
}

// Samples from the current tick to the next one at the tempo in force. The remainder accumulates in
// units of 1 / tick divisor sample and carries only when its 32-bit sum wraps: the music's timing
// against the fixed screen schedule depends on exactly this rounding.
void samples_until(TunePlayer& player) {
    const uint64_t product = static_cast<uint64_t>(player.next_tick - player.current_tick) * player.tempo_scale;
    uint32_t samples = static_cast<uint32_t>(product / player.tick_divisor);
    const uint32_t remainder = static_cast<uint32_t>(product % player.tick_divisor);
    const uint32_t before = player.tick_fraction;
    player.tick_fraction = before + remainder;
    if (player.tick_fraction < before) samples += 1;
    player.samples_to_next = samples;
}

void advance_and_count(TunePlayer& player) {
    advance(player);
    if (player.play_state == tune_sequencing)
        samples_until(player);
    else
        player.samples_to_next = tune_no_tick;
}

}  // namespace

void tune_player_set_time_unit(TunePlayer& player, uint32_t unit) {
    player.time_unit = unit;
    player.opened = 0;
}

bool tune_player_open(TunePlayer& player, const uint8_t* image, uint32_t length, uint32_t sample_rate) {
    tune_player_close(player);
    player.opened = 0;
    player.sample_rate = sample_rate;
    // Texts of an earlier image are not kept: they may point into memory that is gone.
    for (const char*& text : player.texts) text = nullptr;
    if (!image || synth_state_size() > tune_player_synth_bytes || !parse_image(player, image, length)) return false;
    rewind(player);
    player.opened = 1;
    return true;
}

void tune_player_close(TunePlayer& player) {
    if (!player.opened) return;
    if (player.play_state != tune_stopped) tune_player_stop(player);
    player.opened = 0;
}

void tune_player_stop(TunePlayer& player) {
    if (player.opened) player.play_state = tune_stopped;
}

void tune_player_play_from(TunePlayer& player, uint32_t position) {
    if (!player.opened || player.sample_rate == 0) return;
    tune_player_stop(player);
    rewind(player);
    player.opened = 0;  // a concurrent render produces silence meanwhile
    // In 64 bits: the 32-bit product would wrap for seeks past about 97 s at 44,100 Hz.
    const uint32_t unit = player.time_unit ? player.time_unit : 1000;
    const uint64_t target = static_cast<uint64_t>(position) * player.sample_rate / unit;
    player.play_state = tune_sequencing;
    player.samples_to_next = 0;
    player.tick_fraction = 0;
    uint64_t done = 0;
    while (done + player.samples_to_next < target && player.play_state == tune_sequencing) {
        done += player.samples_to_next;
        advance_and_count(player);
    }
    player.samples_to_next -= static_cast<uint32_t>(target - done);
    player.opened = 1;
}

void tune_player_render(TunePlayer& player, float* buffer, uint32_t count) {
    if (!buffer) return;
    SynthState* synth = tune_player_synth(player);
    if (player.opened && player.play_state == tune_sequencing) {
        uint32_t remaining = count;
        while (remaining > 0) {
            const uint32_t n = remaining < player.samples_to_next ? remaining : player.samples_to_next;
            if (n > 0) {
                synth_render(synth, buffer, static_cast<int32_t>(n), nullptr, 0);
                buffer += 2 * static_cast<size_t>(n);
                remaining -= n;
                player.samples_to_next -= n;
            }
            if (player.samples_to_next == 0) advance_and_count(player);
        }
    } else if (player.opened && player.play_state == tune_running_out) {
        synth_render(synth, buffer, static_cast<int32_t>(count), nullptr, 0);
    } else {
        std::memset(buffer, 0, 2 * sizeof(float) * count);
    }
}

void tune_player_fill(void* user, float* buffer, uint32_t count) {
    tune_player_render(*static_cast<TunePlayer*>(user), buffer, count);
}

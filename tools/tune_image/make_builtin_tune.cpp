// Writes the small built-in tune: eight bars of a lead over a bass line on channels 0 and 1, with
// two patches and the global parameters. It exercises the whole path from image to sound until the
// real soundtrack takes its place.
//   driftwane-builtin-tune OUT.cpp [OUT.bin]
#include <algorithm>
#include <cstdio>
#include <vector>

#include "tools/tune_image/tune_image_writer.h"

namespace {

constexpr uint32_t beat = 128;  // ticks per beat

// A patch: two detuned saws through a low-pass, a plucked envelope; the channel volume follows
// controller 7 through the route (7, 127, 59), the loudness the velocity.
std::vector<uint8_t> make_patch(uint8_t cutoff, uint8_t osc2_transpose, uint8_t decay, uint8_t reverb_send) {
    std::vector<uint8_t> p(90, 0);
    uint8_t* v = p.data();
    v[0] = 64;                                  // pan centre
    v[1] = 64;                                  // voice transpose 0
    v[2] = 1, v[4] = 64, v[5] = 64, v[6] = 0, v[7] = 90;              // oscillator 1: saw
    v[8] = 1, v[10] = osc2_transpose, v[11] = 70, v[12] = 0, v[13] = 70;  // oscillator 2: saw, detuned
    v[14] = 0;                                  // oscillator 3 off
    v[20] = 1, v[21] = cutoff, v[22] = 70;      // filter 1 low-pass
    v[23] = 0, v[26] = 0, v[27] = 64;           // filter 1 only, balanced
    v[28] = 0, v[29] = 32, v[30] = 64, v[31] = 64;  // no distortion
    v[32] = 20, v[33] = decay, v[34] = 70, v[35] = 64, v[36] = 72, v[37] = 90;  // envelope 1
    v[38] = 20, v[39] = 64, v[40] = 64, v[41] = 64, v[42] = 64, v[43] = 0;      // envelope 2 unused
    v[50] = 0, v[57] = 0;                       // LFOs silent
    uint8_t* c = p.data() + 59;
    c[0] = 0;                                   // channel volume from controller 7 (route below)
    c[5] = reverb_send, c[6] = 20;              // reverb and delay sends
    c[9] = 0, c[10] = 32, c[11] = 64, c[12] = 64;  // no channel distortion
    c[13] = 64, c[14] = 64;                     // chorus dry
    c[20] = 0, c[24] = 64, c[25] = 64, c[28] = 64;  // compressor off
    p[88] = 6;                                  // polyphony
    const uint8_t routes[][3] = {{7, 127, 59}, {0, 96, 37}};
    p[89] = 2;
    for (const auto& r : routes) p.insert(p.end(), r, r + 3);
    return p;
}

std::vector<uint8_t> patch_block() {
    const std::vector<std::vector<uint8_t>> patches = {make_patch(100, 76, 60, 30), make_patch(60, 52, 70, 10)};
    std::vector<uint8_t> block;
    uint32_t offset = 4 * static_cast<uint32_t>(patches.size());
    for (const auto& p : patches) {
        put_u32(block, offset);
        offset += static_cast<uint32_t>(p.size());
    }
    for (const auto& p : patches) block.insert(block.end(), p.begin(), p.end());
    return block;
}

void note(std::vector<TestEvent>& notes, uint32_t tick, uint32_t length, uint8_t key, uint8_t velocity) {
    notes.push_back({tick, key, velocity});
    notes.push_back({tick + length, key, 0});
}

TestTune builtin() {
    TestTune tune;
    tune.ticks_per_beat = beat;
    tune.tempo.push_back({0, 371519});
    // The global block: reverb, delay, cuts and main compressor.
    tune.globals = {69, 52, 0, 40, 79, 87, 31, 30, 0, 127, 0, 0, 127, 2, 1, 1, 127, 115, 32, 5, 127, 67, 0};
    tune.patches = patch_block();

    TestChannel& lead = tune.channels[0];
    TestChannel& bass = tune.channels[1];
    lead.programs.push_back({0, 0});
    bass.programs.push_back({0, 1});
    lead.controllers[6].push_back({0, 110});
    bass.controllers[6].push_back({0, 120});

    // A minor progression, one chord per bar: A, F, C, G; played twice.
    const uint8_t roots[4] = {45, 41, 48, 43};
    const uint8_t melody[4][8] = {{69, 72, 76, 72, 74, 72, 71, 69},
                                  {65, 69, 72, 69, 72, 74, 72, 69},
                                  {67, 72, 76, 79, 76, 74, 72, 71},
                                  {67, 71, 74, 79, 74, 71, 67, 71}};
    std::vector<std::pair<uint32_t, TestEvent>> lead_events, bass_events;
    for (uint32_t bar = 0; bar < 8; ++bar) {
        const uint32_t start = bar * 4 * beat;
        for (uint32_t i = 0; i < 8; ++i)
            note(lead.notes, start + i * beat / 2, beat / 2 - 8, melody[bar % 4][i], static_cast<uint8_t>(i % 2 ? 80 : 105));
        for (uint32_t i = 0; i < 4; ++i)
            note(bass.notes, start + i * beat, beat - 16, static_cast<uint8_t>(roots[bar % 4] - (i == 3 ? 12 : 0)), 110);
    }
    // Note-offs and note-ons fall on the same ticks: keep the events in time order.
    auto by_tick = [](const TestEvent& a, const TestEvent& b) { return a.tick < b.tick; };
    std::stable_sort(lead.notes.begin(), lead.notes.end(), by_tick);
    std::stable_sort(bass.notes.begin(), bass.notes.end(), by_tick);
    tune.length_ticks = std::max(lead.notes.back().tick, bass.notes.back().tick);
    return tune;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: driftwane-builtin-tune OUT.cpp [OUT.bin]\n");
        return 2;
    }
    const std::vector<uint8_t> image = build_tune_image(builtin());
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "driftwane-builtin-tune: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(out, "// Generated by driftwane-builtin-tune: the small built-in tune.\n");
    std::fprintf(out, "#include \"music/builtin_tune.h\"\n\nalignas(4) extern const uint8_t builtin_tune[] = {");
    for (size_t i = 0; i < image.size(); ++i) std::fprintf(out, "%s%u,", i % 24 ? "" : "\n    ", image[i]);
    std::fprintf(out, "\n};\nextern const uint32_t builtin_tune_size = %zu;\n", image.size());
    const bool ok = std::fclose(out) == 0;
    if (argc > 2) {
        std::FILE* bin = std::fopen(argv[2], "wb");
        if (!bin || std::fwrite(image.data(), 1, image.size(), bin) != image.size() || std::fclose(bin) != 0) {
            std::fprintf(stderr, "driftwane-builtin-tune: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    return ok ? 0 : 1;
}

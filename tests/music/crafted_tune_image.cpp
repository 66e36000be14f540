/*
 * Turns the tests' compact tune descriptions into image bytes: make_patch_block gives a patch
 * block with a table and equal-sized patches, and build_tune_image copies a TestTune into a
 * TuneData and passes it, with any forced size fields, to write_tune_image.
 */
#include "tests/music/crafted_tune_image.h"

uint32_t get_u32(const std::vector<uint8_t>& in, size_t at) { return get_u32(in.data() + at); }

namespace {

std::vector<TuneEvent> events_of(const std::vector<TestEvent>& list) {
    std::vector<TuneEvent> out;
    for (const TestEvent& e : list) out.push_back({e.tick, e.value0, e.value1});
    return out;
}

}  // namespace

std::vector<uint8_t> make_patch_block(uint32_t programs, uint32_t routes) {
    std::vector<uint8_t> block;
    // A patch is 90 bytes plus 3 per route, and table offsets count from the block's start: two
    // programs with one route each have an 8-byte table and patches at 8 and 101.
    const uint32_t patch_bytes = 90 + 3 * routes;
    for (uint32_t p = 0; p < programs; ++p) put_u32(block, 4 * programs + p * patch_bytes);
    for (uint32_t p = 0; p < programs; ++p) {
        std::vector<uint8_t> patch(patch_bytes, 64);
        // Only the polyphony and the route count are set; the other bytes, the routes included,
        // keep the filler 64.
        patch[88] = 4;  // polyphony
        patch[89] = static_cast<uint8_t>(routes);
        block.insert(block.end(), patch.begin(), patch.end());
    }
    return block;
}

std::vector<uint8_t> build_tune_image(const TestTune& test) {
    TuneData tune;
    tune.ticks_per_beat = test.ticks_per_beat;
    tune.length_ticks = test.length_ticks;
    for (const TestTempo& t : test.tempo) tune.tempo.push_back({t.tick, t.usec_per_beat, t.numerator, t.denominator, t.third});
    for (uint32_t c = 0; c < 16; ++c) {
        const TestChannel& from = test.channels[c];
        TuneChannelEvents& to = tune.channels[c];
        to.lists[tune_list_notes] = events_of(from.notes);
        to.lists[tune_list_programs] = events_of(from.programs);
        to.lists[tune_list_pitch_bends] = events_of(from.bends);
        for (uint32_t n = 0; n < 7; ++n) to.lists[tune_list_controller_1 + n] = events_of(from.controllers[n]);
    }
    tune.globals = test.globals;
    tune.patches = test.patches.empty() ? make_patch_block(12) : test.patches;
    tune.speech = test.speech;
    return write_tune_image(tune, {test.global_size_field, test.patch_size_field, test.speech_size_field});
}

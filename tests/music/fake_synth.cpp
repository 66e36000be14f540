/*
 * Replaces the synthesizer with one that records what it is given and renders a predictable
 * signal. The functions ignore the state passed to them and share one global log, so there is in
 * effect a single synth, and a test should reset the log before it starts. Rendering advances a
 * sample count, and each event batch is stamped with that count.
 */
#include "tests/music/fake_synth.h"

#include <cstring>

#include "synth/synth.h"

FakeSynthLog fake_synth;

// Runs from 0.001 at i = 0 to 0.997 at i = 996, then repeats; it is never zero, so rendered
// samples differ from cleared ones.
float fake_synth_value(uint64_t i) { return 0.001f * static_cast<float>(i % 997 + 1); }

void reset_fake_synth() { fake_synth = FakeSynthLog{}; }

uint32_t synth_state_size() { return 4096; }

// Restarts the sample count and the batches, while the call counters, globals and texts survive.
// Only the patch map's pointer is kept, not its contents.
void synth_init(SynthState*, const uint8_t* patch_map, int32_t sample_rate) {
    ++fake_synth.init_calls;
    fake_synth.patch_map = patch_map;
    fake_synth.sample_rate = sample_rate;
    fake_synth.rendered = 0;
    fake_synth.batches.clear();
}

void synth_set_globals(SynthState*, const uint8_t* globals) { fake_synth.globals = globals; }

void speech_set_texts(SynthState*, const char* const* texts) { fake_synth.texts = texts; }

void synth_process_events(SynthState*, const uint8_t* events) {
    FakeBatch batch{fake_synth.rendered, {}};
    // Messages carry at most 3 bytes and the player keeps data bytes below 0x80, so 0xFD ends it.
    for (const uint8_t* p = events; *p != 0xFD; ++p) batch.bytes.push_back(*p);
    fake_synth.batches.push_back(batch);
}

void synth_render(SynthState*, float* buffer, int32_t count, float*, int32_t) {
    ++fake_synth.render_calls;
    for (int32_t i = 0; i < count; ++i) {
        const float v = fake_synth_value(fake_synth.rendered + static_cast<uint64_t>(i));
        // The right side is the left negated, so swapped sides show up.
        buffer[2 * i] = v;
        buffer[2 * i + 1] = -v;
    }
    fake_synth.rendered += static_cast<uint64_t>(count);
}

void synth_set_vu_mode(SynthState*, uint32_t) {}
void synth_get_channel_vu(SynthState*, int32_t, float* left, float* right) { *left = *right = 0.0f; }
void synth_get_main_vu(SynthState*, float* left, float* right) { *left = *right = 0.0f; }
void synth_get_poly(SynthState*, int32_t out[17]) { std::memset(out, 0, 17 * sizeof(int32_t)); }
void synth_get_programs(SynthState*, int32_t out[16]) { std::memset(out, 0, 16 * sizeof(int32_t)); }
uint32_t synth_frame_length(SynthState*) { return 128; }
void* synth_speech_state(SynthState*) { return nullptr; }

// Nothing in synth_init, synth_process_events or synth_render may touch the heap. This program counts
// every call of the global allocation functions and of malloc and friends while they run.
#include <gtest/gtest.h>

// The replacement operators below pair new with malloc and delete with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>

#include "synth_test_support.h"

namespace {
// Gates the counter, so that allocations made by gtest, by the fixtures and before main starts are
// left out. Only the stretch between setting it and clearing it is measured.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// Runs inside malloc and operator new themselves, so it must not allocate, or it would call itself
// without end. Relaxed order is enough because only the total matters.
void note_allocation() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

void* operator new(std::size_t size) {
    note_allocation();
    // A request for zero bytes is raised to one because malloc(0) may return null, which would be
    // taken here for exhausted memory and thrown as bad_alloc.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The array forms forward to the single-object forms, which do the counting, so a new[] is not
// noted twice at this level.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    note_allocation();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t align) {
    note_allocation();
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 40 bytes at alignment 32 become (40 + 31) / 32 * 32 = 64.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
// Every delete form can end in free because the new forms above take their memory from malloc or
// aligned_alloc. Frees are not counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

// The C allocator too (glibc lets a program interpose it), except under the sanitizers, which own it.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
// glibc's own entry points. The replacements below must call these, since calling malloc from
// inside malloc would recurse.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) {
    note_allocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    note_allocation();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
    note_allocation();
    return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t align, std::size_t size) {
    note_allocation();
    return __libc_memalign(align, size);
}
void* memalign(std::size_t align, std::size_t size) {
    note_allocation();
    return __libc_memalign(align, size);
}
int posix_memalign(void** out, std::size_t align, std::size_t size) {
    note_allocation();
    *out = __libc_memalign(align, size);
    // posix_memalign reports failure through its return value, not through errno, hence zero for
    // success and a nonzero code when the pointer is null.
    return *out ? 0 : 12;
}
void free(void* p) { __libc_free(p); }
}
// Tells the first test that malloc is counted too, which changes the number it expects.
#define SYNTH_COUNTS_MALLOC 1
#endif

using namespace synth_test;

TEST(Allocation, CounterSeesAllocations) {
    // The counter itself must work, or the test below proves nothing.
    counting = true;
    allocations = 0;
    auto* p = new int(3);
    void* q = std::malloc(16);
    counting = false;
    delete p;
    std::free(q);
#ifdef SYNTH_COUNTS_MALLOC
    EXPECT_GE(allocations.load(), 2);  // operator new goes through malloc and is seen twice
#else
    // Without the malloc replacements only operator new is noted; the direct std::malloc call goes
    // unseen.
    EXPECT_EQ(allocations.load(), 1);
#endif
}

TEST(Allocation, InitEventsAndRenderNeverTouchTheHeap) {
    // The patch switches on many optional stages, since a stage left off would not run and its
    // allocations would be missed.
    std::vector<uint8_t> patch = plain_patch();
    patch[vp_osc2_mode] = 4;
    patch[vp_osc3_mode] = 5;
    patch[vp_filter1_mode] = 6;
    patch[vp_distortion_mode] = 1;
    patch[vp_lfo1_mode] = 4;
    add_route(patch, 10, 100, vp_filter1_cutoff);
    patch[patch_channel_params_offset + cp_compressor_mode] = 2;
    patch[patch_channel_params_offset + cp_chorus_amount] = 100;
    patch[patch_channel_params_offset + cp_reverb_send] = 100;
    // The same patch stands in both slots, so the program change to 1 in the events below has an
    // entry to select.
    const std::vector<uint8_t> map = make_patch_map({patch, patch});
    std::vector<uint8_t> globals = neutral_globals();
    globals[gp_reverb_volume] = 100;
    globals[gp_delay_amount] = 100;
    globals[gp_compressor_mode] = 2;
    // Running status gives two notes on channel 0, then come a note on channel 15, a controller, a
    // program change with a note on channel 1, and the terminator 0xFD.
    const uint8_t events[] = {0x90, 60, 100, 64, 100, 0x9F, 50, 90, 0xB0, 7, 100, 0xC1, 1, 0x91, 40, 90, 0xFD};
    // Ends with the reset message 0xFF, so reinitialising from within event processing is measured
    // as well.
    const uint8_t release[] = {0x80, 60, 0, 0xB0, 123, 0, 0xFF, 0xFD};
    const char* texts[64] = {"hehlow"};
    auto state = std::make_unique<SynthState>();
    std::vector<float> out(2 * 5000);

    counting = true;
    allocations = 0;
    // Everything the calls need was built before counting began. No vector may grow and no gtest
    // macro may run until counting is off again.
    synth_init(state.get(), map.data(), 44100);
    synth_set_globals(state.get(), globals.data());
    speech_set_texts(state.get(), texts);
    synth_process_events(state.get(), events);
    synth_render(state.get(), out.data(), 3000, nullptr, 0);
    synth_process_events(state.get(), release);
    // Initialises a state that has already played, now at another sample rate, and the render
    // below passes a second buffer where the first passed null.
    synth_init(state.get(), map.data(), 48000);
    synth_set_globals(state.get(), globals.data());
    synth_process_events(state.get(), events);
    synth_render(state.get(), out.data(), 2000, out.data() + 5000, 1);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

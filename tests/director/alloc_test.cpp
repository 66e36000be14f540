// draw_frame's work allocates nothing: a counting operator new over a run of drawn frames on
// several screens, with the overlay on (after one warm-up frame per screen). The GL driver
// (llvmpipe compiles its state variants with LLVM, in C++) allocates on its own when it meets new
// state; only allocations made from this program's own code, directly or through one library
// call, are counted.
#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "director/director_state.h"
#include "director/frame.h"
#include "director/frame_clock.h"
#include "gl/shell_state.h"
#include "render_support.h"

namespace {
std::atomic<long> allocations{0};
std::atomic<bool> counting{false};
thread_local bool inside = false;
const void* program_base = nullptr;

bool in_program(void* address) {
    Dl_info info;
    return dladdr(address, &info) != 0 && info.dli_fbase == program_base;
}

void count_allocation() {
    if (!counting.load(std::memory_order_relaxed) || inside) return;
    inside = true;
    void* frames[4];
    const int n = backtrace(frames, 4);
    // frames[0] is this function's caller (operator new); [1] who called new; [2] its caller.
    if ((n > 2 && in_program(frames[2])) || (n > 3 && in_program(frames[3])))
        allocations.fetch_add(1, std::memory_order_relaxed);
    inside = false;
}
}  // namespace

// Plain malloc and free underneath; the compiler cannot pair them with new and delete here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    count_allocation();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(DirectorAllocation, DrawnFramesAllocateNothing) {
    if (!open_production_window(320, 180)) GTEST_SKIP() << "no GL 2.0 context";
    Dl_info self;
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&in_program), &self), 0);
    program_base = self.dli_fbase;
    void* warm[4];
    backtrace(warm, 4);  // the first call loads the unwinder
    reset_production();
    shell.show_overlay = true;
    // Boot console, emblem and effect 11, title, greetings, towers, closing console.
    const float moments[] = {0.5f, 3.0f, 5.0f, 30.0f, 51.7f, 55.0f, 150.0f, 215.0f, 230.0f};
    long during = 0;
    int frames = 0;
    for (float t : moments) {
        render_at(t);  // warm-up: set-up of the screen
        const long before = allocations.load();
        counting = true;
        for (int i = 1; i <= 20; ++i) {
            render_at(t + static_cast<float>(i) / 60.0f);
            frames += 1;
        }
        counting = false;
        during += allocations.load() - before;
    }
    shell.show_overlay = false;
    EXPECT_EQ(frames, 180);
    EXPECT_EQ(during, 0);

    // The counter sees allocations made from this program's code.
    counting = true;
    int* probe = new int(7);
    counting = false;
    EXPECT_EQ(allocations.load(), during + 1);
    delete probe;
    close_production_window();
}

}  // namespace

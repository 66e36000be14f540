// Nothing may allocate on the audio thread once the output runs: the whole fill path (output,
// tune player, synthesizer on the built-in tune) is run against a counting allocator.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "audio/audio_output.h"
#include "music/builtin_tune.h"
#include "music/tune_player.h"
#include "tests/audio/sound_double.h"

namespace {
// One flag per thread, so allocations by the test's own thread stay out of the count while the
// output thread's go in.
thread_local bool on_audio_thread = false;
std::atomic<long> audio_thread_allocations{0};
}  // namespace

// Replaces the global operator for the whole test program. A size of 0 asks malloc for 1 byte,
// because malloc(0) may return null and would be taken for a failure.
void* operator new(std::size_t size) {
    if (on_audio_thread) ++audio_thread_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    if (on_audio_thread) ++audio_thread_allocations;
    const std::size_t a = static_cast<std::size_t>(align);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 100 bytes
    // at alignment 64 become 128.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
// Memory from malloc and from aligned_alloc both goes back through free, so every form of delete
// can share it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using namespace std::chrono_literals;

std::atomic<int> fills{0};

void counted_fill(void* user, float* buffer, uint32_t count) {
    // Set at the first fill and not cleared on this thread, so what the thread does between later
    // fills is counted too, but not its work before the first one.
    on_audio_thread = true;
    tune_player_fill(user, buffer, count);
    ++fills;
}

TEST(AudioThreadAllocations, NoneAfterStartWhilePlayingAndRestarting) {
    SoundDouble sound;
    sound.real_time = true;
    sound.log_locks = false;  // the double's own record would allocate
    sound.install();
    {
        on_audio_thread = true;  // the counter counts on this thread too while the flag is set
        // Calls the operator directly, since a compiler may drop an unused new expression. The
        // exchange below expects this one allocation and sets the count back to 0.
        void* probe = ::operator new(16);
        ::operator delete(probe);
        on_audio_thread = false;
        ASSERT_EQ(audio_thread_allocations.exchange(0), 1);
    }
    tune_player_set_time_unit(tune_player, 1000);
    ASSERT_TRUE(tune_player_open(tune_player, builtin_tune, builtin_tune_size, 44100));
    auto* output = new AudioOutput();
    ASSERT_TRUE(audio_output_start(*output, counted_fill, &tune_player, nullptr));
    // The fill thread already runs here, so the player is changed only under the fill lock.
    audio_output_lock(*output);
    tune_player_play_from(tune_player, 0);
    audio_output_unlock(*output);
    const auto until = std::chrono::steady_clock::now() + 400ms;
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(60ms);
        audio_output_lock(*output);
        tune_player_stop(tune_player);
        tune_player_play_from(tune_player, 0);
        audio_output_unlock(*output);
        audio_output_position_bytes(*output);
    }
    // The output closes first because its thread fills from the player, and the double goes last
    // because closing calls into it.
    audio_output_close(*output);
    tune_player_close(tune_player);
    SoundDouble::uninstall();
    delete output;
    // Without enough fills, a count of 0 would prove nothing.
    EXPECT_GE(fills.load(), 10);
    EXPECT_EQ(audio_thread_allocations.load(), 0);
}

}  // namespace

/*
 * Stands in for the sound device and the performance counter, so that tests can drive the audio
 * output without hardware. Installing it puts these functions into a copy of the native backend
 * table; they reach the installed object through one shared pointer. Tests set its cursor and
 * pending failures, then read back its call counts and ring. It must be installed before the
 * output starts and stay until the output has closed, as the functions use the pointer unchecked.
 */
#include "tests/audio/sound_double.h"

#include <chrono>
#include <cstring>

namespace {

SoundDouble* active = nullptr;
platform::SoundDevice* handle() { return reinterpret_cast<platform::SoundDevice*>(active); }

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Uses up one pending failure, if there is one. A failed exchange reloads n, so two threads cannot
// take the same failure and the count does not drop below 0.
bool take(std::atomic<int>& pending) {
    int n = pending.load();
    while (n > 0)
        if (pending.compare_exchange_weak(n, n - 1)) return true;
    return false;
}

platform::SoundDevice* open(const platform::SoundFormat& format, uint32_t ring_bytes, platform::Window*) {
    ++active->opens;
    if (active->fail_open || ring_bytes != 65536 || format.channels != 2 || format.bits_per_sample != 16 ||
        format.samples_per_second != 44100)
        return nullptr;
    std::memset(active->ring, 0x55, sizeof active->ring);  // start must clear it
    return handle();
}

platform::SoundResult play(platform::SoundDevice*) {
    ++active->plays;
    // Origin of the real-time cursor, which reads 0 at this moment.
    active->play_started_ns = now_ns();
    return active->play_result;
}

platform::SoundResult get_cursor(platform::SoundDevice*, uint32_t* cursor) {
    ++active->cursor_reads;
    if (take(active->lost_cursor_reads)) return platform::SoundResult::lost;
    if (active->real_time) {
        // 44,100 samples of 4 bytes make 176,400 bytes a second. After 5 ms that is 882, cut to
        // 880 by the mask so the cursor stays on a whole stereo sample.
        const int64_t bytes = (now_ns() - active->play_started_ns) * 176400 / 1000000000;
        *cursor = static_cast<uint32_t>(bytes & ~int64_t{3}) % 65536;
    } else {
        *cursor = active->cursor.load();
    }
    return platform::SoundResult::ok;
}

platform::SoundResult lock(platform::SoundDevice*, uint32_t offset, uint32_t bytes, platform::SoundRegion* region) {
    ++active->locks;
    // One call uses up at most one failure, in this order. A failing call is counted in locks but
    // does not reach the log.
    if (take(active->failed_initial_locks)) return platform::SoundResult::failed;
    if (take(active->lost_locks)) return platform::SoundResult::lost;
    if (take(active->failed_locks)) return platform::SoundResult::failed;
    if (active->log_locks) {
        std::lock_guard<std::mutex> guard(active->log_mutex);
        active->lock_log.push_back({offset, bytes});
    }
    // Splits a range that passes the ring's end: offset 60,000 with 9,536 bytes gives 5,536 there
    // and 4,000 from byte 0.
    const uint32_t first = bytes < 65536 - offset ? bytes : 65536 - offset;
    region->first = active->ring + offset;
    region->first_bytes = first;
    region->second = bytes > first ? active->ring : nullptr;
    region->second_bytes = bytes - first;
    return platform::SoundResult::ok;
}

platform::SoundResult unlock(platform::SoundDevice*, const platform::SoundRegion&) {
    // The regions point straight into the ring, so there is nothing to copy back; tests wait on
    // this count to follow the fill thread.
    ++active->unlocks;
    return platform::SoundResult::ok;
}

platform::SoundResult restore(platform::SoundDevice*) {
    ++active->restores;
    return take(active->failed_restores) ? platform::SoundResult::failed : platform::SoundResult::ok;
}

void close(platform::SoundDevice*) { ++active->closes; }

// One tick is a microsecond, so 1,000,000 ticks are a second, or 176,400 bytes of sound.
int64_t frequency() { return 1000000; }
int64_t read_counter() { return active->counter.load(); }

}  // namespace

void SoundDouble::install() {
    active = this;
    // Entries not replaced below keep their native functions.
    table = platform::native_backend();
    table.name = "sound double";
    table.open_sound_device = open;
    table.sound_play_looping = play;
    table.sound_get_play_cursor = get_cursor;
    table.sound_lock = lock;
    table.sound_unlock = unlock;
    table.sound_restore = restore;
    table.close_sound_device = close;
    table.sound_get_health = nullptr;
    table.performance_frequency = frequency;
    table.performance_counter = read_counter;
    platform::set_platform_backend(&table);
}

void SoundDouble::uninstall() {
    platform::set_platform_backend(nullptr);
    active = nullptr;
}

std::vector<std::pair<uint32_t, uint32_t>> SoundDouble::locks_seen() {
    // Returns a copy made under the mutex, because the fill thread may be adding to the log.
    std::lock_guard<std::mutex> guard(log_mutex);
    return lock_log;
}

int16_t SoundDouble::ring_value(uint32_t byte_offset) const {
    // Joins the two bytes low byte first.
    return static_cast<int16_t>(ring[byte_offset] | ring[byte_offset + 1] << 8);
}

// A test double of the platform's sound device (and performance counter): a 65,536-byte ring whose
// play cursor the test sets, or that follows the steady clock like a playing card, with results the
// test can turn into failures and a record of every lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/platform.h"

struct SoundDouble {
    uint8_t ring[65536] = {};
    std::atomic<uint32_t> cursor{0};
    std::atomic<bool> real_time{false};  // cursor follows the steady clock from play on
    std::atomic<int64_t> counter{1000};  // performance counter, 1,000,000 per second
    std::atomic<int> opens{0}, plays{0}, cursor_reads{0}, locks{0}, unlocks{0}, restores{0}, closes{0};

    // Failures to report: counts of upcoming calls (decremented as they are used).
    bool fail_open = false;
    platform::SoundResult play_result = platform::SoundResult::ok;
    std::atomic<int> lost_cursor_reads{0}, lost_locks{0}, failed_locks{0}, failed_restores{0};
    std::atomic<int> failed_initial_locks{0};

    bool log_locks = true;
    std::mutex log_mutex;
    std::vector<std::pair<uint32_t, uint32_t>> lock_log;  // (offset, bytes)

    platform::PlatformBackend table{};
    int64_t play_started_ns = 0;

    // Installs a copy of the native backend with the sound device and counter replaced.
    void install();
    static void uninstall();
    std::vector<std::pair<uint32_t, uint32_t>> locks_seen();
    int16_t ring_value(uint32_t byte_offset) const;  // 16-bit value stored at that ring offset
};

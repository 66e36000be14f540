#include "audio/audio_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include "tests/audio/sound_double.h"

namespace {

using namespace std::chrono_literals;

// Writes sample k (counted over all calls) as the 16-bit value k % 30,000 on the left and its
// negative on the right, so the ring shows which sample landed where.
struct CountingSource {
    std::atomic<uint32_t> calls{0};
    uint32_t next = 0;
    std::vector<uint32_t> counts;
    static void fill(void* user, float* buffer, uint32_t count) {
        CountingSource& s = *static_cast<CountingSource*>(user);
        s.counts.push_back(count);
        for (uint32_t i = 0; i < count; ++i, ++s.next) {
            const float v = static_cast<float>(s.next % 30000) / 32768.0f;
            buffer[2 * i] = v;
            buffer[2 * i + 1] = -v;
        }
        ++s.calls;
    }
};

struct OutputFixture : ::testing::Test {
    std::unique_ptr<SoundDouble> sound = std::make_unique<SoundDouble>();
    std::unique_ptr<AudioOutput> output = std::make_unique<AudioOutput>();
    CountingSource source;

    void SetUp() override { sound->install(); }
    void TearDown() override {
        audio_output_close(*output);
        SoundDouble::uninstall();
    }
    bool start(AudioThreading threading) {
        return audio_output_start(*output, CountingSource::fill, &source, nullptr, threading);
    }
    // Waits until the fill thread has unlocked the ring `n` more times.
    void wait_for_unlocks(int n) {
        const int target = sound->unlocks + n;
        const auto give_up = std::chrono::steady_clock::now() + 5s;
        while (sound->unlocks < target && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
        ASSERT_GE(sound->unlocks, target);
    }
};

TEST(AudioConversion, FloatTo16BitRoundsToEvenAndLimitsAt32600) {
    struct Case {
        float in;
        int16_t out;
    } cases[] = {
        {1.0f, 32600},           {-1.0f, -32600},         {0.5f, 16384},           {-0.5f, -16384},
        {0.0f, 0},               {0.5f / 32768, 0},       {1.5f / 32768, 2},       {2.5f / 32768, 2},
        {-2.5f / 32768, -2},     {3.5f / 32768, 4},       {32599.5f / 32768, 32600}, {32600.5f / 32768, 32600},
        {2.0f, 32600},           {-7.0f, -32600},         {1e-9f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 32600},
    };
    for (const Case& c : cases) EXPECT_EQ(audio_sample_to_int16(c.in), c.out) << c.in;
}

TEST_F(OutputFixture, FillConvertsTheCallbackIntoTheRingInterleaved) {
    struct Values {
        static void fill(void*, float* buffer, uint32_t count) {
            const float table[8] = {1.0f, -1.0f, 0.5f, 2.5f / 32768, -3.0f, 0.25f, 0.0f, -0.5f};
            for (uint32_t i = 0; i < 2 * count; ++i) buffer[i] = table[i % 8];
        }
    };
    ASSERT_TRUE(audio_output_start(*output, Values::fill, nullptr, nullptr, AudioThreading::caller));
    for (uint32_t i = 0; i < 65536; i += 2) ASSERT_EQ(sound->ring_value(i), 0) << "ring cleared at start";
    sound->cursor = 64;
    audio_output_fill_cycle(*output);
    const int16_t expected[8] = {32600, -32600, 16384, 2, -32600, 8192, 0, -16384};
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(sound->ring_value(2 * i), expected[i % 8]) << i;
    EXPECT_EQ(sound->ring_value(64), 0);  // nothing past the cursor
}

TEST_F(OutputFixture, FillThatWrapsTheRingEndContinuesInTheSecondRegion) {
    ASSERT_TRUE(start(AudioThreading::caller));
    sound->cursor = 60000;
    audio_output_fill_cycle(*output);
    sound->cursor = 4000 + 17;  // rounds down to 4,000
    audio_output_fill_cycle(*output);

    // One callback of (65,536 - 60,000 + 4,000) / 4 samples for the wrapped region.
    ASSERT_EQ(source.counts, (std::vector<uint32_t>{15000, 2384}));
    const auto locks = sound->locks_seen();
    ASSERT_EQ(locks.size(), 3u);  // the clearing lock at start, then the two fills
    EXPECT_EQ(locks[2], (std::pair<uint32_t, uint32_t>{60000, 9536}));
    // Sample 15,000 is the first of the second fill: at ring byte 60,000; after the end, byte 0.
    EXPECT_EQ(sound->ring_value(60000), 15000);
    EXPECT_EQ(sound->ring_value(60002), -15000);
    EXPECT_EQ(sound->ring_value(65532), 15000 + 1383);
    EXPECT_EQ(sound->ring_value(0), 15000 + 1384);
    EXPECT_EQ(sound->ring_value(3996), 15000 + 2383);
    EXPECT_EQ(sound->ring_value(4000), 1000);  // still the first lap's sample 1,000
}

TEST_F(OutputFixture, CycleIsSkippedWhenTheCursorHasNotMovedAWholeBlock) {
    ASSERT_TRUE(start(AudioThreading::caller));
    sound->cursor = 320;
    audio_output_fill_cycle(*output);
    const int locks = sound->locks;
    for (uint32_t cursor : {320u, 321u, 351u}) {
        sound->cursor = cursor;
        audio_output_fill_cycle(*output);
    }
    EXPECT_EQ(source.calls, 1u);
    EXPECT_EQ(sound->locks, locks);
    sound->cursor = 352;
    audio_output_fill_cycle(*output);
    EXPECT_EQ(source.counts, (std::vector<uint32_t>{80, 8}));
}

TEST_F(OutputFixture, PositionCountsPlayedBytesAndStallsWhenTheFillFallsBehind) {
    // The caller-driven output has no silent ring: it counts from 0.
    ASSERT_TRUE(start(AudioThreading::caller));
    EXPECT_EQ(audio_output_position_bytes(*output), 0);
    sound->cursor = 100;
    EXPECT_EQ(audio_output_position_bytes(*output), 100);
    audio_output_fill_cycle(*output);  // fills 96 bytes, 4 played since
    EXPECT_EQ(audio_output_position_bytes(*output), 100);
    sound->cursor = 96 + 16383;
    EXPECT_EQ(audio_output_position_bytes(*output), 96 + 16383);
    sound->cursor = 96 + 16384;  // 16,384 bytes behind the last fill: no jump, the last value again
    EXPECT_EQ(audio_output_position_bytes(*output), 96 + 16383);
    sound->cursor = 96 + 40000;
    EXPECT_EQ(audio_output_position_bytes(*output), 96 + 16383);
    audio_output_fill_cycle(*output);  // catches up
    EXPECT_EQ(audio_output_position_bytes(*output), 96 + 40000);
}

TEST_F(OutputFixture, PositionStartsAtMinusOneRingAndReachesZeroWhenTheFirstCallbackSamplePlays) {
    ASSERT_TRUE(start(AudioThreading::own_thread));
    EXPECT_EQ(audio_output_position_bytes(*output), audio_start_position);
    // Play the silent ring in steps the thread follows; the callback's first sample went to byte 0
    // and is heard when the cursor comes round to 0 again.
    int32_t previous = audio_start_position;
    for (uint32_t cursor = 8192; cursor <= 65536; cursor += 8192) {
        sound->cursor = cursor % 65536;
        wait_for_unlocks(1);
        const int32_t position = audio_output_position_bytes(*output);
        EXPECT_EQ(position, audio_start_position + static_cast<int32_t>(cursor));
        EXPECT_GT(position, previous);
        previous = position;
    }
    EXPECT_EQ(previous, 0);
    sound->cursor = 4;
    EXPECT_EQ(audio_output_position_bytes(*output), 4);
    EXPECT_EQ(source.counts.front(), 2048u);
}

TEST_F(OutputFixture, LostRingIsRestoredAndTheCycleRetried) {
    ASSERT_TRUE(start(AudioThreading::caller));
    sound->lost_cursor_reads = 1;
    sound->cursor = 640;
    audio_output_fill_cycle(*output);
    EXPECT_EQ(sound->restores, 1);
    EXPECT_EQ(source.counts, (std::vector<uint32_t>{160}));

    // Lost at the lock: restored, the cursor read again, the bytes counted once.
    sound->lost_locks = 1;
    sound->cursor = 1280;
    audio_output_fill_cycle(*output);
    EXPECT_EQ(sound->restores, 2);
    EXPECT_EQ(source.counts, (std::vector<uint32_t>{160, 160}));
    EXPECT_EQ(audio_output_position_bytes(*output), 1280);

    // A failed restore gives the cycle up; the next one does the work.
    sound->lost_cursor_reads = 1;
    sound->failed_restores = 1;
    sound->cursor = 1920;
    audio_output_fill_cycle(*output);
    EXPECT_EQ(source.calls, 2u);
    audio_output_fill_cycle(*output);
    EXPECT_EQ(source.counts, (std::vector<uint32_t>{160, 160, 160}));
}

TEST_F(OutputFixture, FailedLockStillRendersButWritesNothing) {
    ASSERT_TRUE(start(AudioThreading::caller));
    sound->failed_locks = 1;
    sound->cursor = 320;
    audio_output_fill_cycle(*output);
    EXPECT_EQ(source.counts, (std::vector<uint32_t>{80}));  // the music's time goes on
    EXPECT_EQ(sound->ring_value(4), 0);
    EXPECT_EQ(output->write_position, 320u);
    sound->cursor = 640;
    audio_output_fill_cycle(*output);
    EXPECT_EQ(sound->ring_value(320), 80);  // the next fill continues with sample 80
}

TEST_F(OutputFixture, StartFailuresReleaseTheDeviceAndFallBackToTheCounter) {
    struct Case {
        const char* what;
        bool fail_open;
        int failed_initial_locks;
        platform::SoundResult play;
        int closes;
    } cases[] = {
        {"no device", true, 0, platform::SoundResult::ok, 0},
        {"initial lock fails", false, 1, platform::SoundResult::ok, 1},
        {"play fails", false, 0, platform::SoundResult::failed, 1},
    };
    for (const Case& c : cases) {
        SoundDouble& s = *sound;
        s.closes = 0;
        s.fail_open = c.fail_open;
        s.failed_initial_locks = c.failed_initial_locks;
        s.play_result = c.play;
        s.counter = 5000000;
        EXPECT_FALSE(start(AudioThreading::own_thread)) << c.what;
        EXPECT_EQ(s.closes, c.closes) << c.what;
        EXPECT_FALSE(output->thread.joinable()) << c.what;
        // The position runs on the performance counter from 0, in whole samples.
        EXPECT_EQ(audio_output_position_bytes(*output), 0) << c.what;
        s.counter = 5000000 + 1000000;
        EXPECT_EQ(audio_output_position_bytes(*output), 176400) << c.what;
        s.counter = 5000000 + 10;  // 1.764 bytes: rounded down to 0
        EXPECT_EQ(audio_output_position_bytes(*output), 0) << c.what;
        s.counter = 5000000 + 25;  // 4.41 bytes
        EXPECT_EQ(audio_output_position_bytes(*output), 4) << c.what;
        audio_output_close(*output);
    }
}

TEST_F(OutputFixture, CloseDuringARenderWaitsForTheCycleToEnd) {
    struct Slow {
        std::atomic<bool> inside{false}, finished{false};
        static void fill(void* user, float* buffer, uint32_t count) {
            Slow& s = *static_cast<Slow*>(user);
            s.inside = true;
            std::this_thread::sleep_for(200ms);
            for (uint32_t i = 0; i < 2 * count; ++i) buffer[i] = 0.0f;
            s.finished = true;
        }
    } slow;
    ASSERT_TRUE(audio_output_start(*output, Slow::fill, &slow, nullptr, AudioThreading::own_thread));
    sound->cursor = 4096;
    while (!slow.inside) std::this_thread::sleep_for(1ms);
    const auto before = std::chrono::steady_clock::now();
    audio_output_close(*output);
    EXPECT_TRUE(slow.finished);
    EXPECT_EQ(sound->closes, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 900ms);
}

TEST_F(OutputFixture, CloseGivesUpAfterOneSecondAndLeavesTheDeviceToTheStuckThread) {
    struct Stuck {
        std::atomic<bool> inside{false}, release{false};
        static void fill(void* user, float* buffer, uint32_t count) {
            Stuck& s = *static_cast<Stuck*>(user);
            s.inside = true;
            while (!s.release) std::this_thread::sleep_for(1ms);
            for (uint32_t i = 0; i < 2 * count; ++i) buffer[i] = 0.0f;
        }
    } stuck;
    ASSERT_TRUE(audio_output_start(*output, Stuck::fill, &stuck, nullptr, AudioThreading::own_thread));
    sound->cursor = 4096;
    while (!stuck.inside) std::this_thread::sleep_for(1ms);
    const auto before = std::chrono::steady_clock::now();
    audio_output_close(*output);
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, 950ms);
    EXPECT_LT(waited, 3s);
    EXPECT_EQ(sound->closes, 0);  // still in use by the thread
    // Let the detached thread finish before the output and the double go away.
    stuck.release = true;
    std::unique_lock<std::mutex> lock(output->wake_mutex);
    EXPECT_TRUE(output->done.wait_for(lock, 2s, [&] { return output->thread_done; }));
}

}  // namespace

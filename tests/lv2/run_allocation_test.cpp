// Nothing in run allocates, locks or touches a file: neither a block with notes, program changes,
// controllers, the sustain pedal, the panic trigger and patch messages, nor the bank swap between
// blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "tests/lv2/lv2_host.h"
#include "tests/lv2/test_support.h"
#include "tests/lv2/realtime_interposer.h"

namespace {

void expect_no_calls(const char* where) {
    EXPECT_EQ(realtime_calls(call_allocation), 0) << where << ": allocations";
    EXPECT_EQ(realtime_calls(call_lock), 0) << where << ": mutex locks";
    EXPECT_EQ(realtime_calls(call_file), 0) << where << ": file calls";
}

// The plugin's own calls reach the counter: its instantiate, called straight through its
// descriptor, allocates the synthesizer state and the bank.
TEST(Lv2RunAllocation, TheCounterSeesThePluginsOwnAllocations) {
    HostWorld world;
    ASSERT_NE(world.plugin, nullptr);
    HostInstance host(world, 48000);
    ASSERT_TRUE(host.ok());
    const LV2_Descriptor* descriptor = lilv_instance_get_descriptor(host.lilv_instance());
    char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(world.plugin)), nullptr);
    const std::string bundle = path;
    lilv_free(path);
    realtime_reset();
    realtime_watch(true);
    LV2_Handle second = descriptor->instantiate(descriptor, 48000, bundle.c_str(), host.features());
    realtime_watch(false);
    ASSERT_NE(second, nullptr);
    EXPECT_GT(realtime_calls(call_allocation), 0);
    descriptor->cleanup(second);
}

TEST(Lv2RunAllocation, BlocksAndTheBankSwapAllocateLockAndTouchNoFile) {
    HostWorld world;
    HostInstance host(world, 48000);
    ASSERT_TRUE(host.ok());
    // Every kind of event, prepared before the watch: the host's own vectors allocate.
    std::mt19937 random(7);
    std::vector<std::vector<HostEvent>> blocks;
    std::vector<uint32_t> sizes;
    for (int b = 0; b < 300; ++b) {
        const uint32_t n = 1 + random() % 2048;
        std::vector<HostEvent> events;
        for (uint32_t f = 0; f < n; f += 1 + random() % 300) {
            const int channel = static_cast<int>(random() % 16), key = 36 + static_cast<int>(random() % 48);
            switch (random() % 6) {
                case 0: events.push_back({f, note_on(channel, key, 100), {}, false}); break;
                case 1: events.push_back({f, note_off(channel, key), {}, false}); break;
                case 2: events.push_back({f, program_change(channel, static_cast<int>(random() % 20)), {}, false}); break;
                case 3: {
                    static const int controllers[] = {1, 2, 3, 4, 5, 6, 7, 64, 120, 123};
                    events.push_back({f, control_change(channel, controllers[random() % 10], static_cast<int>(random() % 128)), {}, false});
                    break;
                }
                case 4: events.push_back({f, {0xE0, 0, 64}, {}, false}); break;
                default: events.push_back({f, {0xF0, 0x7E, 0xF7}, {}, false}); break;
            }
        }
        if (b == 100) events.push_back({n / 2, {}, demo_song, false});
        if (b == 150) events.push_back({0, {}, {}, true});
        blocks.push_back(std::move(events));
        sizes.push_back(n);
    }
    realtime_reset();
    for (size_t b = 0; b < blocks.size(); ++b) {
        host.panic = b % 50 == 10 ? 1.0f : 0.0f;
        host.gain_db = b < 200 ? 0.0f : -6.0f;
        realtime_watch(true);
        host.run(sizes[b], blocks[b]);
        realtime_watch(false);
        host.run_worker();  // compiles the bank: allowed to allocate, off the audio thread
        realtime_watch(true);
        host.deliver_responses();
        realtime_watch(false);
    }
    expect_no_calls("run and work_response");
    EXPECT_EQ(host.reported_bank(), demo_song) << "the bank swap happened";
    EXPECT_EQ(host.log_errors(), 0u) << host.log_text();
}

}  // namespace
